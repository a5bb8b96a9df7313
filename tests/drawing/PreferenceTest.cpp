/*
 * Checks Preference: its defaults, and how Load takes values from a settings store, clamping
 * sizes, skipping values stored as another type and matching names without regard to case. It also
 * checks what Save writes. The fixture gives each test its own settings file in a scratch
 * directory, with values under Preference::kSettingsKey. The last test uses the shared preference
 * with its default store and restores the value it changes.
 */
#include "drawing/Preference.h"

#include "common/ScratchDir.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class PreferenceStore : public ::testing::Test {
protected:
    void StoreDword(const char* name, uint32_t value) { ASSERT_TRUE(store.SetDword(Preference::kSettingsKey, name, value)); }

    ScratchDir dir;
    SettingsStore store{dir.File("settings.reg")};
};

TEST(Preference, DefaultsOfAFreshObject)
{
    const Preference pref;
    EXPECT_EQ(pref.CursorColor, 0xFFFFFFu);
    EXPECT_EQ(pref.CursorSize, 10);
    EXPECT_EQ(pref.HalfSelBoxWidth, 5);
    EXPECT_EQ(pref.HalfOSnapBoxWidth, 5);
    EXPECT_EQ(pref.OSnapMarkerSize, 6);
    EXPECT_EQ(pref.OSnapMarkerColor, 0x00FFFFu);
    EXPECT_EQ(pref.OSnapMode, 0x25u);
    EXPECT_FALSE(pref.Ortho);
    EXPECT_EQ(pref.CmdLineNumber, 3);
    EXPECT_TRUE(pref.RBtnMenu);
    EXPECT_EQ(pref.EdgeMode, 0);
    EXPECT_EQ(pref.HoverDelay, 500u);
    EXPECT_EQ(pref.GripColor, 5);
    EXPECT_EQ(pref.HotGripColor, 1);
    EXPECT_EQ(pref.GripHalfSize, 4);
    EXPECT_TRUE(pref.HighltEntity);
    EXPECT_EQ(pref.DegreeSign, "\xC2\xB0");
    EXPECT_NE(pref.DecimalSeparator, '\0');
}

TEST(Preference, CommandBoxShadesFollowTheWindowColour)
{
    // Each shift picks one byte of the two colours; per byte the input shade may be at most 40
    // above the history's.
    const Preference pref;
    // The input line is lighter than the history, unless the window colour is at an extreme.
    for (int shift : {0, 8, 16}) {
        const int input = int((pref.CmdInputBgColor >> shift) & 0xFF);
        const int history = int((pref.CmdLineBgColor >> shift) & 0xFF);
        EXPECT_GE(input, history);
        EXPECT_LE(input - history, 40);
    }
}

TEST_F(PreferenceStore, MissingKeyKeepsEveryValue)
{
    // Nothing is stored yet, so Load finds no values and each field keeps what was set before it.
    Preference pref;
    pref.CursorSize = 42;
    pref.CmdLineNumber = 7;
    pref.Load(store);
    EXPECT_EQ(pref.CursorSize, 42);
    EXPECT_EQ(pref.CmdLineNumber, 7);
    EXPECT_EQ(pref.OSnapMode, 0x25u);
}

struct ClampCase {
    const char* name;
    uint32_t stored;
    int expected;
};

// Maps a stored name to its loaded field so the clamp cases can share one loop; flags read back as
// 0 or 1.
int ReadBack(const Preference& pref, const std::string& name)
{
    if (name == "CursorSize") return pref.CursorSize;
    if (name == "HalfSelBoxWidth") return pref.HalfSelBoxWidth;
    if (name == "HalfOSnapBoxWidth") return pref.HalfOSnapBoxWidth;
    if (name == "OSnapMarkerSize") return pref.OSnapMarkerSize;
    if (name == "CmdLineNumber") return pref.CmdLineNumber;
    if (name == "EdgeMode") return pref.EdgeMode;
    if (name == "HighltEntity") return pref.HighltEntity;
    if (name == "RBtnMenu") return pref.RBtnMenu;
    ADD_FAILURE() << name;
    return -1;
}

TEST_F(PreferenceStore, LoadClampsSizesAsUnsignedNumbers)
{
    // Stored numbers are clamped as unsigned: 0xFFFFFFFF gives the top of a range (100 for
    // CursorSize), not the bottom as -1 would. 0x101 clamps to 15 instead of being cut to its low
    // byte, and 0x100 for a flag reads as true. The ranges shown are CursorSize 5 to 100, both box
    // widths 1 to 15, marker size 1 to 9 and rows 1 to 100.
    const ClampCase cases[] = {
        {"CursorSize", 0, 5},           {"CursorSize", 4, 5},          {"CursorSize", 5, 5},
        {"CursorSize", 100, 100},       {"CursorSize", 250, 100},      {"CursorSize", 0xFFFFFFFF, 100},
        {"HalfSelBoxWidth", 0, 1},      {"HalfSelBoxWidth", 7, 7},     {"HalfSelBoxWidth", 16, 15},
        {"HalfSelBoxWidth", 0x101, 15}, {"HalfOSnapBoxWidth", 0, 1},   {"HalfOSnapBoxWidth", 300, 15},
        {"OSnapMarkerSize", 0, 1},      {"OSnapMarkerSize", 9, 9},     {"OSnapMarkerSize", 12, 9},
        {"CmdLineNumber", 0, 1},        {"CmdLineNumber", 7, 7},       {"CmdLineNumber", 42, 42},
        {"CmdLineNumber", 100, 100},    {"CmdLineNumber", 101, 100},   {"CmdLineNumber", 0xFFFFFFFF, 100},
        {"HighltEntity", 0, 0},         {"HighltEntity", 2, 1},        {"RBtnMenu", 0, 0},
        {"RBtnMenu", 0x100, 1},         {"EdgeMode", 1, 1},
    };
    for (const ClampCase& c : cases) {
        // Each case overwrites the same name in the shared store before a fresh Preference loads
        // it.
        StoreDword(c.name, c.stored);
        Preference pref;
        pref.Load(store);
        EXPECT_EQ(ReadBack(pref, c.name), c.expected) << c.name << " = " << c.stored;
    }
}

TEST_F(PreferenceStore, ValuesOfAnotherTypeAreIgnored)
{
    // A string and a 4-byte binary under known names are skipped, not converted, so the defaults
    // stay.
    ASSERT_TRUE(store.SetString(Preference::kSettingsKey, "CursorSize", "50"));
    ASSERT_TRUE(store.SetBinary(Preference::kSettingsKey, "HalfSelBoxWidth", {9, 0, 0, 0}));
    ASSERT_TRUE(store.SetBinary(Preference::kSettingsKey, "OSnapMode", {1, 0, 0, 0}));
    Preference pref;
    pref.Load(store);
    EXPECT_EQ(pref.CursorSize, 10);
    EXPECT_EQ(pref.HalfSelBoxWidth, 5);
    EXPECT_EQ(pref.OSnapMode, 0x25u);
}

TEST_F(PreferenceStore, ColoursAndModesLoadWholeAndNamesIgnoreCase)
{
    // These names differ from the stored ones only in case; colours and modes load whole, without
    // clamping.
    StoreDword("cursorcolor", 0x123456);
    StoreDword("OSNAPMARKERCOLOR", 0xFF00FF);
    StoreDword("OSnapMode", 0x4025);
    Preference pref;
    pref.Load(store);
    EXPECT_EQ(pref.CursorColor, 0x123456u);
    EXPECT_EQ(pref.OSnapMarkerColor, 0xFF00FFu);
    EXPECT_EQ(pref.OSnapMode, 0x4025u);
}

TEST_F(PreferenceStore, SaveWritesEveryStoredValueAsNumber)
{
    Preference pref;
    // Values outside the load ranges are written as they stand.
    pref.CursorSize = -3;
    pref.CmdLineNumber = 12;
    pref.HighltEntity = false;
    pref.CmdLineBgColor = 0x0A0B0C;
    pref.Save(store);
    const char* names[] = {"CursorColor", "CursorSize", "HalfSelBoxWidth", "HalfOSnapBoxWidth",
                           "OSnapMarkerSize", "OSnapMarkerColor", "OSnapMode", "CmdLineBgColor",
                           "CmdLineFgColor", "CmdLineNumber", "HighltEntity", "EdgeMode", "RBtnMenu"};
    for (const char* name : names)
        EXPECT_TRUE(store.GetDword(Preference::kSettingsKey, name).has_value()) << name;
    // Exactly these thirteen values are written, and no others.
    EXPECT_EQ(store.ValueNames(Preference::kSettingsKey).size(), std::size(names));
    // -3 is stored as its 32-bit two's-complement pattern.
    EXPECT_EQ(store.GetDword(Preference::kSettingsKey, "CursorSize"), 0xFFFFFFFDu);  // sign kept
    EXPECT_EQ(store.GetDword(Preference::kSettingsKey, "HighltEntity"), 0u);
    EXPECT_EQ(store.GetDword(Preference::kSettingsKey, "RBtnMenu"), 1u);
    EXPECT_EQ(store.GetDword(Preference::kSettingsKey, "CmdLineBgColor"), 0x0A0B0Cu);
}

TEST_F(PreferenceStore, CommandBoxRowsSurviveARestart)
{
    Preference before;
    before.CmdLineNumber = 7;
    before.CursorSize = 100;
    before.CmdLineBgColor = 0x010203;
    before.Save(store);

    // A second store opened on the same file reads what the first one wrote.
    SettingsStore reopened(dir.File("settings.reg"));
    Preference after;
    // The default background shade, taken before loading; Load does not apply the saved 0x010203.
    const COLORREF desktopShade = after.CmdLineBgColor;
    after.Load(reopened);
    EXPECT_EQ(after.CmdLineNumber, 7);
    EXPECT_EQ(after.CursorSize, 100);
    EXPECT_EQ(after.CmdLineBgColor, desktopShade);  // the colours start from the desktop's
}

TEST(Preference, UserStoreRoundTrip)
{
    // The shared instance and its default store: the row count of 5 must come back from the store
    // after the value in memory is overwritten with 3.
    Preference& pref = GetPreference();
    const int16_t saved = pref.CmdLineNumber;
    pref.CmdLineNumber = 5;
    pref.Save();
    pref.CmdLineNumber = 3;
    pref.Load();
    EXPECT_EQ(pref.CmdLineNumber, 5);
    pref.CmdLineNumber = saved;
}

}  // namespace
