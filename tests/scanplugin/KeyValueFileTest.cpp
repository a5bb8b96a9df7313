/*
 * Checks how key=value text is read into pairs and how pairs are set. Text is split at CR, LF,
 * CRLF and NUL, and blank lines are dropped. Each line is trimmed and split at its first "=", and
 * keys match without regard to case, the later value winning. Values undergo escapes: "%" becomes
 * CRLF, "%%" a percent sign and "\n" a newline. Load replaces any pairs already held, even when
 * the file is missing, while SetValue and ParseLine change single pairs.
 */
#include "scanplugin/KeyValueFile.h"

#include "common/ScratchDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

KeyValueFile LoadText(const ScratchDir& dir, const std::string& text)
{
    const std::string path = dir.File("kesptools.ini");
    // Written in binary so CR and NUL bytes reach the loader unchanged; each call overwrites the
    // same file.
    std::ofstream(path, std::ios::binary) << text;
    KeyValueFile file;
    file.Load(path);
    return file;
}

}  // namespace

TEST(KeyValueFile, ReadsPairsWhateverTheLineEnds)
{
    ScratchDir dir;
    // Five pairs: CRLF, a lone CR, LF and a NUL byte all end a line, and the two empty lines add
    // nothing.
    const KeyValueFile file = LoadText(dir, std::string("a=1\r\nb=2\rc=3\n\n\nd=4") + '\0' + "e=5");
    EXPECT_EQ(file.GetCount(), 5u);
    EXPECT_EQ(file.GetValue("a"), "1");
    EXPECT_EQ(file.GetValue("c"), "3");
    EXPECT_EQ(file.GetValue("e"), "5");
    EXPECT_EQ(file.GetValue("missing"), "");
}

TEST(KeyValueFile, LaterKeyReplacesAnEarlierOneWithoutRegardToCase)
{
    ScratchDir dir;
    const KeyValueFile file = LoadText(dir, "timeOut=3\nTIMEOUT=5\n");
    EXPECT_EQ(file.GetCount(), 1u);
    EXPECT_EQ(file.GetValue("timeout"), "5");
}

TEST(KeyValueFile, LineRules)
{
    struct Case {
        const char* line;
        const char* key;
        const char* value;  // null: the key is absent
    };
    const Case cases[] = {
        {"errorForBright=", "errorForBright", ""},  // stored as " ", read as empty
        {"v=a%b", "v", "a\r\nb"},
        {"v=a%%b", "v", "a%b"},
        {"v=a\\nb", "v", "a\nb"},
        {"v=%%%", "v", "%\r\n"},
        {"key=  x", "key", "  x"},  // spaces after "=" belong to the value
        {"  spaced key \t=y  ", "spaced key", "y"},  // the line is trimmed, the key too
        {"// note=1", "// note", nullptr},  // a comment
        {"/=x", "/", "x"},
        {"=x", "", nullptr},
        {"noequals", "noequals", nullptr},
        {" =x", "", nullptr},
        {"a=b=c", "a", "b=c"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const KeyValueFile file = LoadText(dir, std::string(c.line) + "\n");
        // A null value means the line must yield no pair at all.
        if (c.value) {
            EXPECT_EQ(file.GetCount(), 1u) << c.line;
            EXPECT_EQ(file.GetValue(c.key), c.value) << c.line;
        } else {
            EXPECT_EQ(file.GetCount(), 0u) << c.line;
        }
    }
}

TEST(KeyValueFile, TwoSlashesAloneAreNoComment)
{
    ScratchDir dir;
    EXPECT_EQ(LoadText(dir, "//\n").GetCount(), 0u);  // skipped, but only for want of "="
    EXPECT_EQ(LoadText(dir, "//=1\n").GetCount(), 0u);  // longer than two characters: a comment
}

TEST(KeyValueFile, MissingFileGivesNoPairs)
{
    ScratchDir dir;
    KeyValueFile file;
    // The pair set beforehand is gone after loading a file that does not exist.
    file.SetValue("stale", "1");
    file.Load(dir.File("absent.ini"));
    EXPECT_EQ(file.GetCount(), 0u);
    EXPECT_EQ(file.GetValue("stale"), "");
}

TEST(KeyValueFile, SetValueReplacesOrAppends)
{
    KeyValueFile file;
    file.SetValue("Key", "1");
    file.SetValue("KEY", "2");
    file.SetValue("other", "3");
    EXPECT_EQ(file.GetCount(), 2u);
    EXPECT_EQ(file.GetValue("key"), "2");
    // ParseLine of a single line replaces the value under a key set earlier, again regardless of
    // case.
    file.ParseLine("other=4");
    EXPECT_EQ(file.GetValue("OTHER"), "4");
}
