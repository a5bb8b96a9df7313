// A small text file of key=value lines, read into memory and looked up by key.
//
// Lines end at CR, LF or NUL; empty lines are skipped; a trimmed line longer than two characters that
// starts with "//" is a comment. A pair splits at its first "="; the key is trimmed, the value is not.
// In a value "%%" stands for "%", a lone "%" for CR LF and backslash-n for LF. Keys match without
// regard to case (ASCII). Nothing in the plug-in writes such a file: users edit it by hand.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class KeyValueFile {
public:
    // Replaces the contents with the pairs of the file; a file that cannot be opened leaves none.
    void Load(const std::string& path);
    // The value of the first key equal to `key`; empty when missing or when the value is empty.
    std::string GetValue(const std::string& key) const;
    // Replaces the value of the first equal key, or appends the pair.
    void SetValue(const std::string& key, const std::string& value);
    // Splits, unescapes and stores one trimmed line.
    void ParseLine(const std::string& line);
    // The next line of an open file: leading CR, LF and NUL bytes skipped, up to the next one or the end.
    static std::string ReadLine(std::FILE* file);

    size_t GetCount() const { return keys_.size(); }

private:
    int Find(const std::string& key) const;

    std::vector<std::string> keys_;
    std::vector<std::string> values_;  // " " stands for an empty value
};
