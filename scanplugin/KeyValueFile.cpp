/*
 * Reads a hand-edited key=value file into two parallel vectors, keys_ and values_, kept at equal
 * length so that an index from Find serves both. Load reads lines through ReadLine and passes each
 * kept one to ParseLine, which unescapes the value and stores it through SetValue. A key seen
 * again replaces the earlier value, so the last line for a key wins.
 */
#include "scanplugin/KeyValueFile.h"

#include <cctype>

namespace {

// Marks an empty value so that no stored value is an empty string; GetValue turns it back into an
// empty result.
constexpr const char* kEmptyValue = " ";

bool IsLineEnd(int c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Replaces every occurrence of `from`, left to right, before the caller's next step.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // scanned again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

void KeyValueFile::Load(const std::string& path)
{
    keys_.clear();
    values_.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    keys_.reserve(128);
    values_.reserve(128);
    for (;;) {
        // Peeks one byte and puts it back, so the loop ends exactly at end of file.
        const int next = std::fgetc(file);
        if (next == EOF)
            break;
        std::ungetc(next, file);
        std::string line = Trim(ReadLine(file));
        if (line.size() > 2 && line[0] == '/' && line[1] == '/')
            line.clear();
        if (!line.empty())
            ParseLine(line);
    }
    std::fclose(file);
    while (values_.size() < keys_.size())
        values_.push_back(kEmptyValue);
}

std::string KeyValueFile::ReadLine(std::FILE* file)
{
    int c = std::fgetc(file);
    while (c != EOF && IsLineEnd(c))
        c = std::fgetc(file);
    std::string line;
    while (c != EOF && !IsLineEnd(c)) {
        line.push_back(char(c));
        c = std::fgetc(file);
    }
    return line;
}

void KeyValueFile::ParseLine(const std::string& line)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
        return;
    const std::string key = Trim(line.substr(0, equals));
    if (key.empty())
        return;
    std::string value = line.substr(equals + 1);
    if (value.empty())
        value = kEmptyValue;
    // Double percent signs are parked in a 0x01 byte first so the lone-percent step does not split
    // them: "50%%%x" becomes "50\x01%x", then "50\x01\r\nx", then "50%\r\nx".
    ReplaceAll(value, "%%", "\x01");
    ReplaceAll(value, "%", "\r\n");
    ReplaceAll(value, "\x01", "%");
    ReplaceAll(value, "\\n", "\n");
    SetValue(key, value);
}

int KeyValueFile::Find(const std::string& key) const
{
    for (size_t i = 0; i < keys_.size(); ++i)
        if (EqualNoCase(keys_[i], key))
            return int(i);
    return -1;
}

std::string KeyValueFile::GetValue(const std::string& key) const
{
    const int i = Find(key);
    if (i < 0 || size_t(i) >= values_.size() || values_[size_t(i)] == kEmptyValue)
        return {};
    return values_[size_t(i)];
}

void KeyValueFile::SetValue(const std::string& key, const std::string& value)
{
    const int i = Find(key);
    if (i >= 0) {
        values_[size_t(i)] = value;
        return;
    }
    keys_.push_back(key);
    values_.push_back(value);
}
