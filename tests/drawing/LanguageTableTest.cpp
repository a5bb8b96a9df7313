/*
 * Tests LanguageTable, which parses the "key=value" lines of a language package into buckets
 * chosen by the key's first byte, and the lookups built on it. The fixture feeds every kPackage
 * line through ParseLine in order before each lookup test. Other tests build tables directly with
 * Insert, or go through the shared table that GetLanguageTable and GetLangString use. The last two
 * tests check that the snap mode name table has contiguous indices and distinct defaults, and that
 * each single snap bit maps to one name.
 */
#include "drawing/LanguageTable.h"
#include "drawing/SnapModeNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A language package as the menu file carries it, with the quirks the loader must survive.
const std::vector<std::string> kPackage = {
    "//UI",
    "Fade=fade",
    "clGreen=green",
    "  Spaced Key \t=  spaced value  ",
    "Dup=first",
    "Dup=second",
    "DUP=third",
    "digit=1st",
    "Capital=Already",
    "Chinese=\xE4\xB8\xAD\xE6\x96\x87",
    "TwoEq=a=b",
    "NoValue=",
    "NoValueBlank=   ",
    "=NoKey",
    "\xE4\xB8\xAD\xE6\x96\x87Key=value",
    "Ideo=\xE3\x80\x80wide\xE3\x80\x80",
    "\xE3\x80\x80IdeoKey=ok",
    "//File",
};

// Each test gets a fresh table filled in kPackage order, so the Dup/DUP cases see "first" as the
// earlier definition.
class LanguagePackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::string& line : kPackage)
            table.ParseLine(line);
    }
    LanguageTable table;
};

struct LookupCase {
    const char* key;
    bool capitalise;
    const char* expected;
};

TEST_F(LanguagePackage, LooksUpKeysByTheFileRules)
{
    // A marker that matches no stored value, so a fallback to the default shows up plainly in the
    // results.
    const char* def = "<default>";
    const LookupCase cases[] = {
        {"Fade", true, "Fade"},
        {"Fade", false, "fade"},
        {"clGreen", false, "green"},
        {"clGreen", true, "Green"},
        {"Spaced Key", false, "spaced value"},
        {"Dup", false, "first"},          // the first definition wins
        {"DUP", false, "first"},          // later letters compare without regard to case
        {"dup", false, def},              // another first letter is another bucket
        {"fADE", false, def},
        {"FADE", false, "fade"},
        {"digit", true, "1st"},           // no capitalised form: the value itself
        {"Capital", true, "Already"},
        {"Chinese", true, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"TwoEq", false, "a"},            // the value ends at a second "="
        {"NoValue", false, def},
        {"NoValueBlank", false, def},
        {"\xE4\xB8\xAD\xE6\x96\x87Key", false, def},  // a multibyte first byte is never stored
        {"Ideo", false, "wide"},          // the ideographic space is trimmed like a blank
        {"IdeoKey", false, "ok"},
        {"//UI", false, def},
        {"Missing", true, def},
    };
    // The key and flag are streamed into the failure message so a failing row can be told apart
    // from the others.
    for (const LookupCase& c : cases)
        EXPECT_EQ(table.GetString(c.key, def, c.capitalise), c.expected) << c.key << " cap " << c.capitalise;
}

TEST_F(LanguagePackage, MissingKeyOrDefault)
{
    // A null key gives back the default, a null default becomes an empty string, and Find with a
    // null key returns nullptr.
    EXPECT_EQ(table.GetString(nullptr, "def", false), "def");
    EXPECT_EQ(table.GetString("Missing", nullptr, false), "");
    EXPECT_EQ(table.Find(nullptr), nullptr);
}

struct ParseCase {
    const char* line;
    bool inserted;
};

TEST(LanguageTable, ParseLineAcceptsOnlyKeyValueLines)
{
    // All rows run in order on one table, so "Key=Other" is refused only because "Key=Value" was
    // inserted first.
    const ParseCase cases[] = {
        {"Key=Value", true},
        {"Key=Other", false},        // already present
        {"//Comment", false},
        {"", false},
        {"=", false},
        {" = value", false},
        {"key2 = ", false},
        {"\xC3\xA9t\xC3\xA9=summer", false},  // first byte >= 0x80
        {"A=b=c=d", true},
        {"\tTabbed\t=\tx\t", true},
    };
    LanguageTable table;
    for (const ParseCase& c : cases)
        EXPECT_EQ(table.ParseLine(c.line), c.inserted) << c.line;
    // "A=b=c=d" was inserted with the value "b": the value stops at the second "=".
    EXPECT_EQ(table.GetString("A", "", false), "b");
    // Tabs around the key and value are trimmed the same way as spaces.
    EXPECT_EQ(table.GetString("Tabbed", "", false), "x");
}

TEST(LanguageTable, InsertRejectsMissingTextsAndMultibyteKeys)
{
    LanguageTable table;
    EXPECT_FALSE(table.Insert(nullptr, "v"));
    EXPECT_FALSE(table.Insert("k", nullptr));
    // The byte 0x80 is the first rejected value: 0x80 and 0xFF fail, while 0x7F is accepted as an
    // ordinary first byte.
    EXPECT_FALSE(table.Insert("\x80key", "v"));
    EXPECT_FALSE(table.Insert("\xFFkey", "v"));
    EXPECT_TRUE(table.Insert("\x7Fkey", "v"));
    EXPECT_TRUE(table.Insert("k", "lower"));
    ASSERT_NE(table.Find("k"), nullptr);
    EXPECT_EQ(table.Find("K"), nullptr);  // "K" is another bucket than "k"
    // The capitalised form upper-cases the first letter of the value, so "lower" becomes "Lower".
    EXPECT_EQ(table.Find("k")->capitalisedValue, "Lower");
}

TEST(LanguageTable, BucketKeepsInsertionOrderWithLinks)
{
    LanguageTable table;
    for (const char* key : {"a1", "a2", "a3", "b1"})
        ASSERT_TRUE(table.Insert(key, "v"));
    // The three "a" keys share one bucket, linked through prev and next in insertion order; "b1"
    // lands in a separate bucket.
    const LanguageBucket& bucket = table.Bucket('a');
    ASSERT_EQ(bucket.Count(), 3);
    EXPECT_EQ(bucket.First()->key, "a1");
    EXPECT_EQ(bucket.First()->prev, nullptr);
    EXPECT_EQ(bucket.First()->next->key, "a2");
    EXPECT_EQ(bucket.Last()->key, "a3");
    EXPECT_EQ(bucket.Last()->prev->key, "a2");
    EXPECT_EQ(bucket.Last()->next, nullptr);
    EXPECT_EQ(table.Bucket('b').Count(), 1);
}

TEST(LanguageBucket, ClearFreesEveryNode)
{
    // After Clear the count and both ends are reset, so the next AddNode makes one node that is
    // both first and last.
    LanguageBucket bucket;
    bucket.AddNode()->key = "one";
    bucket.AddNode()->key = "two";
    EXPECT_EQ(bucket.Count(), 2);
    bucket.Clear();
    EXPECT_EQ(bucket.Count(), 0);
    EXPECT_EQ(bucket.First(), nullptr);
    EXPECT_EQ(bucket.Last(), nullptr);
    LanguageEntry* again = bucket.AddNode();
    EXPECT_EQ(again, bucket.First());
    EXPECT_EQ(again, bucket.Last());
    EXPECT_EQ(bucket.Count(), 1);
}

TEST(GetLangString, FallsBackToTheBuiltInDefault)
{
    // The table is process-wide, so the keys carry a test prefix. On a miss the default comes back
    // exactly as given, even with capitalise set.
    EXPECT_EQ(GetLangString("GetLangStringTestMissing", "\xE9\xBB\x98\xE8\xAE\xA4", true), "\xE9\xBB\x98\xE8\xAE\xA4");
    EXPECT_EQ(GetLangString("GetLangStringTestMissing", nullptr, false), "");
    EXPECT_EQ(GetLangString(nullptr, "d", false), "d");
    // This insert stays in the shared table for the rest of the process.
    ASSERT_TRUE(GetLanguageTable().Insert("GetLangStringTestKey", "value"));
    EXPECT_EQ(GetLangString("GetLangStringTestKey", "d", true), "Value");
    // The first letter must match exactly and the rest ignore case, so "getLang..." misses and
    // "GETLANG..." hits.
    EXPECT_EQ(GetLangString(std::string("getLangStringTestKey"), "d", false), "d");
    EXPECT_EQ(GetLangString(std::string("GETLANGSTRINGTESTKEY"), "d", false), "value");
}

TEST(SnapModeNames, EverySnapHasItsOwnNonEmptyDefault)
{
    std::set<std::string> defaults;
    // The indices must run without gaps from kFirstSnapNameIndex through kSnapNameIndexRefPoint.
    // The set catches any default text used twice.
    int32_t expectedIndex = kFirstSnapNameIndex;
    for (const SnapModeName& name : kSnapModeNames) {
        EXPECT_EQ(name.index, expectedIndex++);
        EXPECT_FALSE(std::string(name.defaultText).empty()) << name.key;
        EXPECT_TRUE(defaults.insert(name.defaultText).second) << name.key << " repeats a default";
    }
    EXPECT_EQ(expectedIndex, kSnapNameIndexRefPoint + 1);
    // With no language package the overlay shows the built-in names.
    EXPECT_EQ(GetLangString(kSnapModeNames[6].key, kSnapModeNames[6].defaultText, true), "\xE5\x9E\x82\xE8\xB6\xB3");
    EXPECT_EQ(GetLangString(kSnapModeNames[7].key, kSnapModeNames[7].defaultText, true), "\xE5\x88\x87\xE7\x82\xB9");
}

TEST(SnapModeNames, FindsTheNameOfOneSnapBit)
{
    // Each case is one bit from 0x001 to 0x200. The value 0, the two-bit value 3 and 0x400, which
    // lies past the table, all yield nullptr.
    const struct {
        uint32_t bit;
        const char* key;
    } cases[] = {{0x001, "EndPoint"}, {0x002, "MidPoint"}, {0x004, "Center"}, {0x008, "Node"},
                 {0x010, "Quadrant"}, {0x020, "Intersection"}, {0x040, "Insertion"},
                 {0x080, "Perpendicular"}, {0x100, "Tangent"}, {0x200, "Nearest"}};
    for (const auto& c : cases) {
        const SnapModeName* name = FindSnapModeName(c.bit);
        ASSERT_NE(name, nullptr) << c.bit;
        EXPECT_STREQ(name->key, c.key);
    }
    EXPECT_EQ(FindSnapModeName(0), nullptr);
    EXPECT_EQ(FindSnapModeName(3), nullptr);
    EXPECT_EQ(FindSnapModeName(0x400), nullptr);
}

}  // namespace
