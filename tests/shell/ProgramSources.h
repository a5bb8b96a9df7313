// The program's sources read as text, for tests that hold the English package and the manual against
// what the code says: the string literals of every file (comments skipped, adjacent literals joined,
// escapes left as written).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The folders of kespcad's code that show texts to the user.
inline const char* const kCodeFolders[] = {"platform", "drawing", "display", "engine",  "commands", "controls",
                                           "shell",    "raster",  "trace",   "traceui", "expr"};

struct Literal {
    size_t begin;  // offset of the opening quote
    size_t end;    // offset after the closing quote
    std::string text;
};

struct SourceFile {
    std::string path;  // relative to the source root
    std::string text;
    std::vector<Literal> literals;
};

inline std::vector<Literal> ReadLiterals(const std::string& text)
{
    std::vector<Literal> literals;
    size_t i = 0;
    const auto skipQuoted = [&text](size_t from, char quote) {
        size_t j = from + 1;
        while (j < text.size() && text[j] != quote)
            j += text[j] == '\\' ? 2 : 1;
        return j;
    };
    while (i < text.size()) {
        if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (text.compare(i, 2, "/*") == 0) {
            i = text.find("*/", i + 2);
            if (i == std::string::npos)
                break;
            i += 2;
        } else if (text[i] == '\'') {
            i = skipQuoted(i, '\'') + 1;
        } else if (text[i] == '"') {
            const size_t close = skipQuoted(i, '"');
            const std::string body = text.substr(i + 1, close - i - 1);
            const bool joins = !literals.empty()
                && text.find_first_not_of(" \t\r\n", literals.back().end) == i;
            if (joins) {
                literals.back().text += body;
                literals.back().end = close + 1;
            } else {
                literals.push_back({i, close + 1, body});
            }
            i = close + 1;
        } else {
            ++i;
        }
    }
    return literals;
}

inline std::vector<SourceFile> ReadSources()
{
    namespace fs = std::filesystem;
    std::vector<SourceFile> files;
    for (const char* folder : kCodeFolders) {
        for (const auto& entry : fs::directory_iterator(fs::path(KESP_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            SourceFile file{std::string(folder) + "/" + entry.path().filename().string(), buffer.str(), {}};
            file.literals = ReadLiterals(file.text);
            files.push_back(std::move(file));
        }
    }
    return files;
}
