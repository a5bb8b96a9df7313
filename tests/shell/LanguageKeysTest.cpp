// The English package against the program's sources: every language key that the program asks for
// has an English text, and no Chinese text of the code reaches the user without going through a key.
//
// The sources are read as text. The keys asked for are followed back from the lookup (LanguageKeyScan.h);
// a Chinese literal is a key's built-in default when it follows a literal that looks like an identifier
// and a comma, as every call and table of the program writes them ("SaveError", "保存失败").

#include "LanguageKeyScan.h"
#include "ProgramSources.h"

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

// Functions that take the built-in default of a key that they name themselves (the select prompt
// "SelectObject", the refusal "INVALID_INPUT", the count line "Select_Count1", ...).
const std::set<std::string> kDefaultTakers = {"SelectEditSet", "SelectEditSetAndBase", "AskTwoPoints",
                                              "Refuse",        "RefuseSelection",      "PrintCountLine"};

// Chinese literals that are not interface texts: the drawing content of the text command's sample.
const std::set<std::string> kNotInterfaceTexts = {"1234567890- ZIVAR器期 - 文字测试 !"};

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

// Every key the program asks for (followed from the sources to the lookup) shows an English text: the
// package's, or the built-in default given with the key wherever it is asked for.
TEST_F(LanguageKeys, EveryKeyTheProgramAsksForHasAnEnglishText)
{
    const language_key_scan::KeyScan scan(sources_);
    const auto& keys = scan.Keys();
    for (const auto& [key, use] : keys) {
        if (const LanguageEntry* entry = GetLanguageTable().Find(key.c_str())) {
            EXPECT_FALSE(HasChinese(entry->value)) << key << " = " << entry->value;
            continue;
        }
        bool english = use.everyUseHasADefault;
        for (const std::string& text : use.defaults)
            english = english && !text.empty() && !HasChinese(text);
        EXPECT_TRUE(english) << "no English text for \"" << key << "\" (" << use.where << ")";
    }
    // One key of each way the code passes them on, so that the scan is known to follow it: the lookup
    // itself, helper functions (with and without a built-in default), constants and tables of structs
    // (a std::array, an array, a local table, a member's initialiser, several keys to an instance), a
    // member set by a function, and English built-in defaults.
    for (const char* key : {"HelpNoViewer", "SaveFileFail", "TraceUndo", "SP_FIRST_POINT", "DLGSNAP_ON", "NEED_POINT",
                            "EndPoint", "clRed", "SelSameLayer", "OPDLG_CROSSHAIRSIZE", "Trim_Sel1", "Trim_inf1",
                            "ExprIfHelp", "BadNumberInput", "TextInsertPoint"})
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
