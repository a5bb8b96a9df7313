/*
 * Tests pin down how TraceOptions behaves: the values the global TraceSettings starts with, the
 * three built-in chart types, the trace method's choice of tolerance, deep copying, and saving and
 * loading named chart types in a key-value store. Each saved chart type becomes one subkey under a
 * fixed root, with one value per field. The store tests use the TraceStoreTest fixture, where
 * Store() reaches the backing store and messages_ collects the failure texts shown to the user.
 * Loading matches names regardless of case. A field whose value is missing takes a load default,
 * and a value of the wrong type or size is not taken. A name that matches nothing leaves "Unnamed"
 * defaults.
 */
#include "TraceTestSupport.h"

#include "trace/TraceOptions.h"

#include <cstring>

namespace {

// Root key of the stored chart types; tests append a chart type's name, e.g. "Maps", to reach its
// subkey.
const std::string kChartRoot = "Software\\KESP\\CAD\\OptionList\\";

// Native byte image of a double, so a binary value written for d_MaxDis can be compared byte for
// byte; it copies exactly 8 bytes, the size this code takes a double to be.
std::vector<uint8_t> DoubleBytes(double value)
{
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// A fresh instance with SetDefaults applied, so each test starts from known values and not from
// whatever the global TraceSettings holds.
TraceOptions Defaults()
{
    TraceOptions options;
    options.SetDefaults();
    return options;
}

} // namespace

TEST(TraceOptions, DefaultsOfTheGlobalSettings)
{
    // Reads the global instance itself, not a Defaults() copy, so these are the values it holds
    // without any explicit SetDefaults call here.
    const TraceOptions& o = TraceSettings;
    EXPECT_EQ(o.ModalName, "pre_Default");
    EXPECT_TRUE(o.b_CalcWidth);
    // By default the width series is empty and unnamed, while the angle series is the named
    // "Default" one with 9 entries.
    EXPECT_EQ(o.s_WidthSeries.GetName(), "");
    EXPECT_EQ(o.s_WidthSeries.Count(), 0);
    EXPECT_EQ(o.s_WidthSeries.Unit, 2);
    EXPECT_EQ(o.s_WidthSeries.MoreWidth, 2);
    EXPECT_TRUE(o.b_DelLine);
    EXPECT_EQ(o.i_DelLine_Length, 10u);
    EXPECT_TRUE(o.b_RecogniseCirArc);
    EXPECT_EQ(o.d_MaxDis, 2.0);
    EXPECT_TRUE(o.b_ForceOrtho);
    EXPECT_EQ(o.s_AngleSeries.GetName(), "Default");
    EXPECT_EQ(o.s_AngleSeries.Count(), 9);
    EXPECT_TRUE(o.b_Connect);
    EXPECT_EQ(o.i_ConDis, 5);
    EXPECT_EQ(o.outline.d_MaxDis, 1.5);
    EXPECT_TRUE(o.outline.b_RecogniseCirArc);
    EXPECT_FALSE(o.outline.b_Fill);
    EXPECT_EQ(o.outline.i_FillType, 3);
    EXPECT_EQ(o.outline.d_FillSpace, 1.0);
    EXPECT_EQ(o.fillPattern.i_FillType, 0);
    EXPECT_EQ(o.fillPattern.d_FillSpace, 1.0);
    EXPECT_EQ(o.i_AutoTraceWhat, 1);
    EXPECT_EQ(o.i_Gray, 128);
    EXPECT_TRUE(o.b_AutoGray);
    EXPECT_EQ(o.i_MaxChordStep, 128u);
    EXPECT_EQ(o.c_NormalColorIndex, 5);
    // Colours are packed with red in the low byte and blue in the high byte, so index 5 gives
    // 0xFF0000 and index 1 gives 0x0000FF.
    EXPECT_EQ(o.c_NormalColor, 0xFF0000u); // blue
    EXPECT_EQ(o.c_SelectColorIndex, 1);
    EXPECT_EQ(o.c_SelectColor, 0x0000FFu); // red
    EXPECT_EQ(o.c_BackGroundColorIndex, 7);
    EXPECT_EQ(o.c_BackGroundColor, 0xFFFFFFu);
    EXPECT_EQ(o.c_OsnapBoxColorIndex, 6);
    EXPECT_EQ(o.c_OsnapBoxColor, 0xFF00FFu);
    EXPECT_EQ(o.c_GripBoxColorIndex, 214);
    // The grip box colour is checked against the palette lookup for index 214 rather than against
    // a literal.
    EXPECT_EQ(o.c_GripBoxColor, GetIndexColor(214, nullptr, false));
    EXPECT_EQ(o.c_SelGripBoxColorIndex, 3);
    EXPECT_EQ(o.c_SelGripBoxColor, 0x00FF00u);
    EXPECT_EQ(o.i_GripBoxHalfWidth, 4);
    EXPECT_EQ(o.GridPointType, 0);
    EXPECT_EQ(o.i_VectorFileFormat, 1);
}

// Each chart type sets only its own subset of fields. Topography keeps i_DelLine_Length at 33 and
// keeps the Ortho angle series; Engineering then overwrites both (5 and "Default") and sets
// i_ConDis to 9.
TEST(TraceOptions, BuiltInChartTypes)
{
    TraceOptions o = Defaults();
    // Both values are set before the call so the checks can show that Topography leaves them
    // alone.
    o.i_DelLine_Length = 33;
    o.s_AngleSeries.SetOrtho();
    o.SetTopographyChartType();
    EXPECT_EQ(o.ModalName, "pre_Topography");
    EXPECT_FALSE(o.b_DelLine);
    EXPECT_FALSE(o.b_CalcWidth);
    EXPECT_EQ(o.d_MaxDis, 1.0);
    EXPECT_FALSE(o.b_ForceOrtho);
    EXPECT_TRUE(o.b_Connect);
    EXPECT_EQ(o.i_ConDis, 5);
    EXPECT_FALSE(o.b_RecogniseCirArc);
    EXPECT_EQ(o.i_DelLine_Length, 33u);
    EXPECT_EQ(o.s_AngleSeries.GetName(), "Ortho series");

    // Applied on top of Topography, so every value checked below must come from Engineering
    // itself.
    o.SetEngineeringChartType();
    EXPECT_EQ(o.ModalName, "pre_Engineering");
    EXPECT_FALSE(o.b_CalcWidth);
    EXPECT_TRUE(o.b_DelLine);
    EXPECT_EQ(o.i_DelLine_Length, 5u);
    EXPECT_EQ(o.d_MaxDis, 2.0);
    EXPECT_TRUE(o.b_ForceOrtho);
    EXPECT_EQ(o.s_AngleSeries.GetName(), "Default");
    EXPECT_EQ(o.i_ConDis, 9);
    EXPECT_TRUE(o.b_RecogniseCirArc);
}

// SetDefaultChartType brings i_ConDis back from Engineering's 9 to 5, but it keeps a width series
// that was already named.
TEST(TraceOptions, SetDefaultChartTypeLeavesTheWidthSeries)
{
    TraceOptions o = Defaults();
    o.s_WidthSeries.SetDefault();
    o.SetEngineeringChartType();
    o.SetDefaultChartType();
    EXPECT_EQ(o.s_WidthSeries.GetName(), "Default");
    EXPECT_EQ(o.i_ConDis, 5);
}

// i_AutoTraceWhat picks the tolerance: 1 gives d_MaxDis (2.5), 2 gives outline.d_MaxDis (0.75),
// and any other value, such as 3 or 0, gives a fixed 1.0.
TEST(TraceOptions, GetToleranceFollowsTheMethod)
{
    TraceOptions o = Defaults();
    o.d_MaxDis = 2.5;
    o.outline.d_MaxDis = 0.75;
    const struct {
        int32_t method;
        double tolerance;
    } cases[] = {{1, 2.5}, {2, 0.75}, {3, 1.0}, {0, 1.0}};
    for (const auto& c : cases) {
        o.i_AutoTraceWhat = c.method;
        // The method number is streamed into the failure message so a broken case can be told
        // apart.
        EXPECT_EQ(o.GetTolerance(), c.tolerance) << c.method;
    }
}

// Copy duplicates the two series rather than sharing them, copies the plain fields, and recomputes
// the grip box colour from its index.
TEST(TraceOptions, CopyIsDeepAndLooksUpTheGripColoursAgain)
{
    TraceOptions source = Defaults();
    source.s_WidthSeries.SetDefault();
    source.s_AngleSeries.SetOrtho();
    source.outline.i_FillType = 1;
    source.fillPattern.d_FillSpace = 3;
    source.i_AutoTraceWhat = 2;
    source.c_BackGroundColor = 0x123456;
    source.c_GripBoxColorIndex = 1;
    // After Copy, index 1 gives red, 0x0000FF, in place of this value.
    source.c_GripBoxColor = 0xABCDEF; // stale: looked up again
    source.i_MaxChordStep = 64;

    TraceOptions copy;
    copy.Copy(source);
    // The source series are cleared after the copy, so the copy's 4 width entries and Ortho angle
    // series prove it owns its own data.
    source.s_WidthSeries.Clear();
    source.s_AngleSeries.Clear();
    EXPECT_EQ(copy.s_WidthSeries.Count(), 4);
    EXPECT_EQ(copy.s_AngleSeries.GetName(), "Ortho series");
    EXPECT_EQ(copy.outline.i_FillType, 1);
    EXPECT_EQ(copy.fillPattern.d_FillSpace, 3);
    EXPECT_EQ(copy.i_AutoTraceWhat, 2);
    EXPECT_EQ(copy.c_BackGroundColor, 0x123456u);
    EXPECT_EQ(copy.c_GripBoxColor, 0x0000FFu);
    EXPECT_EQ(copy.i_MaxChordStep, 64u);
}

class TraceOptionsStore : public TraceStoreTest {};

TEST_F(TraceOptionsStore, SaveAndLoadAChartType)
{
    TraceOptions saved = Defaults();
    saved.b_CalcWidth = false;
    saved.s_WidthSeries.SetDefault();
    saved.b_DelLine = true;
    saved.i_DelLine_Length = 17;
    saved.d_MaxDis = 3.25;
    saved.s_AngleSeries.SetTinilyAdjust();
    saved.b_Connect = false;
    saved.i_ConDis = 12;
    saved.b_RecogniseCirArc = false;
    // The fields are set away from their load defaults so the round trip shows each one is really
    // stored and read back.
    ASSERT_TRUE(saved.SaveChartType("Maps"));

    const std::string key = kChartRoot + "Maps";
    // The save writes ten values: a series as its name string, d_MaxDis as 8 binary bytes, and
    // flags such as b_Connect as a DWORD.
    EXPECT_EQ(Store().ValueNames(key).size(), 10u);
    EXPECT_EQ(Store().GetString(key, "s_WidthSeries"), "Default");
    EXPECT_EQ(Store().GetBinary(key, "d_MaxDis"), DoubleBytes(3.25));
    EXPECT_EQ(Store().GetDword(key, "b_Connect"), 0u);

    TraceOptions loaded = Defaults();
    // Set to 2 so the check at the end can show that loading resets it to 1.
    loaded.i_AutoTraceWhat = 2;
    // The lower-case name finds the "Maps" key, and ModalName takes the name as it was passed, not
    // as it was stored.
    ASSERT_TRUE(loaded.LoadChartType("maps"));
    EXPECT_EQ(loaded.ModalName, "maps");
    EXPECT_FALSE(loaded.b_CalcWidth);
    EXPECT_EQ(loaded.s_WidthSeries.GetName(), "Default");
    EXPECT_EQ(loaded.s_WidthSeries.Count(), 0); // the name only
    EXPECT_TRUE(loaded.b_DelLine);
    EXPECT_EQ(loaded.i_DelLine_Length, 17u);
    EXPECT_EQ(loaded.d_MaxDis, 3.25);
    EXPECT_EQ(loaded.s_AngleSeries.GetName(), "Tinily Adjust");
    EXPECT_FALSE(loaded.b_Connect);
    EXPECT_EQ(loaded.i_ConDis, 12);
    EXPECT_FALSE(loaded.b_RecogniseCirArc);
    EXPECT_EQ(loaded.i_AutoTraceWhat, 1);
}

// An existing but empty key still loads. Each field then takes its load default, which differs
// from SetDefaults for b_DelLine (false, not true).
TEST_F(TraceOptionsStore, MissingValuesTakeTheLoadDefaults)
{
    // The key exists but holds no values.
    Store().CreateKey(kChartRoot + "Bare");
    TraceOptions o = Defaults();
    o.b_DelLine = true;
    // These preset values differ from the load defaults, so each check shows a reset rather than a
    // kept value.
    o.s_AngleSeries.SetOrtho();
    o.i_AutoTraceWhat = 3;
    ASSERT_TRUE(o.LoadChartType("Bare"));
    EXPECT_FALSE(o.b_DelLine); // missing "b_DelLine" turns deleting off
    EXPECT_TRUE(o.b_CalcWidth);
    EXPECT_EQ(o.i_DelLine_Length, 10u);
    EXPECT_EQ(o.d_MaxDis, 2.0);
    EXPECT_TRUE(o.b_ForceOrtho);
    EXPECT_EQ(o.s_AngleSeries.GetName(), "Default");
    EXPECT_EQ(o.i_ConDis, 5);
    EXPECT_EQ(o.i_AutoTraceWhat, 1);
}

// Each value here has a mismatched type or size (a 4-byte double, a string integer, a binary flag,
// a DWORD name), so none of them is taken.
TEST_F(TraceOptionsStore, ValuesOfTheWrongTypeOrSizeAreIgnored)
{
    const std::string key = kChartRoot + "Odd";
    Store().SetBinary(key, "d_MaxDis", {0, 0, 0x80, 0x40}); // 4 bytes
    Store().SetString(key, "i_ConDis", "9");
    Store().SetBinary(key, "b_Connect", DoubleBytes(0));
    Store().SetDword(key, "s_WidthSeries", 4);
    TraceOptions o = Defaults();
    // A width series name that any accepted string would replace.
    o.s_WidthSeries.SetName("Kept");
    ASSERT_TRUE(o.LoadChartType("Odd"));
    EXPECT_EQ(o.d_MaxDis, 2.0);
    EXPECT_EQ(o.i_ConDis, 5);
    EXPECT_TRUE(o.b_Connect);
    EXPECT_EQ(o.s_WidthSeries.GetName(), "Kept"); // an empty name is not taken
}

// s_AngleSeries is read only when the loaded b_ForceOrtho is true. The series is then loaded by
// name with its entries, and a name with no stored series gives "Default".
TEST_F(TraceOptionsStore, AngleSeriesIsLoadedOnlyWithForceOrtho)
{
    AngleSeries stored;
    stored.SetOrtho();
    stored.SetName("Square");
    // Stores the 3-entry series under "Square" so the chart type's name can resolve to it.
    ASSERT_TRUE(stored.Save());

    const std::string key = kChartRoot + "Chart";
    Store().SetString(key, "s_AngleSeries", "Square");
    Store().SetDword(key, "b_ForceOrtho", 0);
    TraceOptions o = Defaults();
    o.s_AngleSeries.SetTinilyAdjust();
    ASSERT_TRUE(o.LoadChartType("Chart"));
    EXPECT_FALSE(o.b_ForceOrtho);
    EXPECT_EQ(o.s_AngleSeries.GetName(), "Tinily Adjust");

    // With the flag now 1, the same key brings in the stored series.
    Store().SetDword(key, "b_ForceOrtho", 1);
    ASSERT_TRUE(o.LoadChartType("Chart"));
    EXPECT_EQ(o.s_AngleSeries.GetName(), "Square");
    EXPECT_EQ(o.s_AngleSeries.Count(), 3);

    // No series was ever saved under this name.
    Store().SetString(key, "s_AngleSeries", "Gone");
    ASSERT_TRUE(o.LoadChartType("Chart"));
    EXPECT_EQ(o.s_AngleSeries.GetName(), "Default");
}

// Built-in names match regardless of case, set the canonical ModalName, and keep the fields they
// do not set (44 here, and the 4-entry width series). Unknown or empty names return false, set
// ModalName to "Unnamed" and reset fields such as i_ConDis to 5.
TEST_F(TraceOptionsStore, LoadOfBuiltInAndUnknownChartTypes)
{
    TraceOptions o = Defaults();
    o.i_DelLine_Length = 44;
    o.s_WidthSeries.SetDefault();
    EXPECT_TRUE(o.LoadChartType("PRE_TOPOGRAPHY"));
    EXPECT_EQ(o.ModalName, "pre_Topography");
    EXPECT_EQ(o.i_DelLine_Length, 44u);
    EXPECT_EQ(o.s_WidthSeries.GetName(), "Default");
    EXPECT_EQ(o.s_WidthSeries.Count(), 4);

    EXPECT_TRUE(o.LoadChartType("pre_engineering"));
    EXPECT_EQ(o.ModalName, "pre_Engineering");
    EXPECT_TRUE(o.LoadChartType("Pre_Default"));
    EXPECT_EQ(o.ModalName, "pre_Default");

    o.i_ConDis = 99;
    EXPECT_FALSE(o.LoadChartType("Nowhere"));
    EXPECT_EQ(o.ModalName, "Unnamed");
    EXPECT_EQ(o.i_ConDis, 5);
    EXPECT_FALSE(o.LoadChartType(""));
    EXPECT_EQ(o.ModalName, "Unnamed");
}

// A stored subkey with a built-in's name wins over the built-in. So i_ConDis is 21, and
// b_CalcWidth takes its load default true, not Engineering's false.
TEST_F(TraceOptionsStore, AStoredChartTypeOfABuiltInNameTakesPrecedence)
{
    Store().SetDword(kChartRoot + "pre_Engineering", "i_ConDis", 21);
    TraceOptions o = Defaults();
    ASSERT_TRUE(o.LoadChartType("pre_Engineering"));
    EXPECT_EQ(o.i_ConDis, 21);
    EXPECT_TRUE(o.b_CalcWidth);
}

// GetChartTypeNames replaces the vector's contents and sorts without regard to case, so "alpha"
// comes before "Zeta". DeleteChartType also matches regardless of case.
TEST_F(TraceOptionsStore, NamesAndDelete)
{
    std::vector<std::string> names{"stale"};
    TraceOptions::GetChartTypeNames(names);
    EXPECT_TRUE(names.empty());

    TraceOptions o = Defaults();
    ASSERT_TRUE(o.SaveChartType("Zeta"));
    ASSERT_TRUE(o.SaveChartType("alpha"));
    TraceOptions::GetChartTypeNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Zeta"}));

    TraceOptions::DeleteChartType("ZETA");
    TraceOptions::GetChartTypeNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"alpha"});
    EXPECT_TRUE(messages_.empty());

    // Deleting a name that has no key reports the write failure text once per call, and nothing
    // else is removed.
    TraceOptions::DeleteChartType("Never");
    EXPECT_EQ(messages_, std::vector<std::string>{kWriteFailText});
    TraceOptions::DeleteChartType("");
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(Store().KeyExists(kChartRoot + "alpha"));
}

// The failure is reported even when the root holds no chart types at all.
TEST_F(TraceOptionsStore, DeleteWithoutAnyStoredChartTypeShowsTheFailure)
{
    TraceOptions::DeleteChartType("Anything");
    EXPECT_EQ(messages_, std::vector<std::string>{kWriteFailText});
}

TEST_F(TraceOptionsStore, SaveFailureIsReported)
{
    // From here on every write to the store fails.
    UseUnwritableStore();
    TraceOptions o = Defaults();
    // A failed save returns false and shows the write failure text once.
    EXPECT_FALSE(o.SaveChartType("Maps"));
    EXPECT_EQ(messages_, std::vector<std::string>{kWriteFailText});
}
