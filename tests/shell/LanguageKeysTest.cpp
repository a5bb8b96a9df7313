// The English package against the program's sources: every language key that the code names has an
// English text, and no Chinese text of the code reaches the user without going through a key.
//
// The sources are read as text: string literals are collected (comments skipped, adjacent literals
// joined), and a key is a literal that looks like an identifier followed by a comma and its built-in
// default, as every call and table of the program writes them ("SaveError", "保存失败").

#include "drawing/LanguageTable.h"
#include "engine/CommandEngine.h"
#include "shell/MenuBarBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The folders of kespcad's code that show texts to the user.
const char* const kCodeFolders[] = {"platform", "drawing", "display", "engine",  "commands", "controls",
                                    "shell",    "raster",  "trace",   "traceui", "expr"};

// Functions that take the built-in default of a key that they name themselves (the select prompt
// "SelectObject", the refusal "INVALID_INPUT", the count line "Select_Count1", ...).
const std::set<std::string> kDefaultTakers = {"SelectEditSet", "SelectEditSetAndBase", "AskTwoPoints",
                                              "Refuse",        "RefuseSelection",      "PrintCountLine"};

// Chinese literals that are not interface texts: the drawing content of the text command's sample.
const std::set<std::string> kNotInterfaceTexts = {"1234567890- ZIVAR器期 - 文字测试 !"};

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

std::vector<Literal> ReadLiterals(const std::string& text)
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

std::vector<SourceFile> ReadSources()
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

bool IsKeyLike(const std::string& text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

// CJK ideographs and punctuation, the fullwidth forms among them.
bool HasChinese(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        char32_t code = byte & (0xFF >> (length + 1));
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if ((code >= 0x2E80 && code <= 0x9FFF) || (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFFEF))
            return true;
        i += static_cast<size_t>(length);
    }
    return false;
}

// A literal that follows a key and a comma is that key's built-in default.
bool FollowsKey(const SourceFile& file, size_t index)
{
    if (index == 0 || !IsKeyLike(file.literals[index - 1].text))
        return false;
    const size_t from = file.literals[index - 1].end;
    const std::string between = file.text.substr(from, file.literals[index].begin - from);
    return between.find_first_not_of(" \t\r\n,") == std::string::npos && std::count(between.begin(), between.end(), ',') == 1;
}

// The name of the last call opened on the literal's line before it.
std::string EnclosingCall(const SourceFile& file, const Literal& literal)
{
    const size_t lineStart = file.text.rfind('\n', literal.begin) + 1;
    const std::string before = file.text.substr(lineStart, literal.begin - lineStart);
    std::string name;
    for (size_t open = before.find('('); open != std::string::npos; open = before.find('(', open + 1)) {
        size_t start = open;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(before[start - 1])) || before[start - 1] == '_'))
            --start;
        if (start < open)
            name = before.substr(start, open - start);
    }
    return name;
}

// The global keywords of a selection keyword list such as "全部,ALL 窗围,W 放弃,U": typed or picked
// names that the program compares, never shown.
std::set<std::string> KeywordListWords(const std::vector<SourceFile>& files)
{
    std::set<std::string> words;
    for (const SourceFile& file : files) {
        for (const Literal& literal : file.literals) {
            if (literal.text.find(",") == std::string::npos || !HasChinese(literal.text)
                || literal.text.find(' ') == std::string::npos)
                continue;
            std::istringstream list(literal.text);
            std::string pair;
            bool isList = true;
            std::set<std::string> found;
            while (list >> pair) {
                const size_t comma = pair.find(',');
                if (comma == std::string::npos || comma == 0 || comma + 1 == pair.size()) {
                    isList = false;
                    break;
                }
                found.insert(pair.substr(0, comma));
            }
            if (isList) {
                words.insert(found.begin(), found.end());
                words.insert(literal.text);
            }
        }
    }
    return words;
}

class LanguageKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadMenuFile(engine_));
        sources_ = ReadSources();
        ASSERT_GT(sources_.size(), 100u);
    }

    CommandEngine engine_;
    std::vector<SourceFile> sources_;
};

TEST_F(LanguageKeys, EveryKeyNamedInTheCodeHasAnEnglishText)
{
    std::map<std::string, std::string> keys;  // key -> where it is named
    for (const SourceFile& file : sources_) {
        for (size_t i = 0; i < file.literals.size(); ++i) {
            const Literal& literal = file.literals[i];
            if (FollowsKey(file, i) && (HasChinese(literal.text) || literal.text.empty()))
                keys.emplace(file.literals[i - 1].text, file.path);
            // Text("KEY"): a key whose default is empty.
            if (IsKeyLike(literal.text) && literal.begin >= 5 && file.text.compare(literal.begin - 5, 5, "Text(") == 0
                && file.text.compare(literal.end, 1, ")") == 0)
                keys.emplace(literal.text, file.path);
        }
    }
    EXPECT_GT(keys.size(), 250u);
    for (const auto& [key, where] : keys) {
        const LanguageEntry* entry = GetLanguageTable().Find(key.c_str());
        if (!entry) {
            ADD_FAILURE() << "no English text for \"" << key << "\" (" << where << ")";
            continue;
        }
        EXPECT_FALSE(HasChinese(entry->value)) << key << " = " << entry->value;
    }
    // The keys of the failed save, the trace undo step and the dynamic input box, checked by name.
    for (const char* key :
         {"SaveFileFail", "TraceUndo", "BadNumberInput", "JoinUndo", "TextInsertPoint", "ExprIfHelp", "ExprEqHelp"})
        EXPECT_TRUE(keys.count(key)) << key;
}

TEST_F(LanguageKeys, NoChineseTextReachesTheUserWithoutAKey)
{
    const std::set<std::string> keywords = KeywordListWords(sources_);
    EXPECT_TRUE(keywords.count("放弃"));
    // A constant with the same text as a key's default (kept for its callers) is that default.
    std::set<std::string> defaults;
    for (const SourceFile& file : sources_) {
        for (size_t i = 0; i < file.literals.size(); ++i) {
            if (FollowsKey(file, i))
                defaults.insert(file.literals[i].text);
        }
    }
    for (const SourceFile& file : sources_) {
        for (size_t i = 0; i < file.literals.size(); ++i) {
            const Literal& literal = file.literals[i];
            if (!HasChinese(literal.text) || FollowsKey(file, i) || defaults.count(literal.text) || keywords.count(literal.text)
                || kNotInterfaceTexts.count(literal.text) || kDefaultTakers.count(EnclosingCall(file, literal)))
                continue;
            ADD_FAILURE() << file.path << ": \"" << literal.text << "\" is shown without a language key";
        }
    }
}

TEST_F(LanguageKeys, TheTextsOfTheEnglishInterfaceAreEnglish)
{
    // A few texts the user meets first, as the English package turns them.
    EXPECT_EQ(GetLangString("SaveFileFail", "保存文件失败", true), "Saving the file failed");
    EXPECT_EQ(GetLangString("TraceUndo", "绘制多义线段", false), "Trace");
    for (int bucket = 0; bucket < LanguageTable::kBucketCount; ++bucket) {
        for (const LanguageEntry* entry = GetLanguageTable().Bucket(bucket).First(); entry; entry = entry->next)
            EXPECT_FALSE(HasChinese(entry->value)) << entry->key;
    }
}

TEST_F(LanguageKeys, TheEnglishLanguageFileShipsBesideTheProgramWithThePackage)
{
    std::ifstream in(std::string(KESP_PROGRAM_DIR) + "/English.lan", std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "English");  // the display name the language page lists
    LanguageTable file;
    int entries = 0;
    while (std::getline(in, line))
        entries += file.ParseLine(line);
    EXPECT_GT(entries, 280);
    for (int bucket = 0; bucket < LanguageTable::kBucketCount; ++bucket) {
        for (const LanguageEntry* entry = GetLanguageTable().Bucket(bucket).First(); entry; entry = entry->next) {
            const LanguageEntry* same = file.Find(entry->key.c_str());
            ASSERT_NE(same, nullptr) << entry->key;
            EXPECT_EQ(same->value, entry->value) << entry->key;
        }
    }
}

}  // namespace
