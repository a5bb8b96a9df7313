/*
 * Tests AngleSeries, an ordered list of ranges in radians, each a main angle with a window from
 * MinAngle to MaxAngle. Snap moves an angle inside a window onto a main angle, and AddRange and
 * SetAt keep the windows sorted and without overlap. The three built-in series come from setters.
 * Save, Load, GetNames, Exists, Delete and Reload work through TraceStoreTest's store, where each
 * series is a key under kSeriesRoot holding a count and three eight-byte doubles per range.
 */
#include "TraceTestSupport.h"

#include "trace/AngleSeries.h"

#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Each saved series is a subkey of this path, named after the series.
const std::string kSeriesRoot = "Software\\KESP\\CAD\\AngleSeries\\";

double Rad(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

AngleRange RangeDeg(double mainAngle, double upper, double lower)
{
    return {Rad(mainAngle), Rad(upper), Rad(lower)};
}

// Rounds to thousandths of a degree, so a main angle that went through Rad and back compares equal
// to its whole number even when the last bits differ.
std::vector<double> MainAnglesInDegrees(const AngleSeries& series)
{
    std::vector<double> result;
    for (const AngleRange& r : series.Ranges())
        result.push_back(std::round(r.MainAngle * 180.0 / std::numbers::pi * 1000) / 1000);
    return result;
}

// Gives the double's eight bytes in memory order, the form in which the store holds each angle.
std::vector<uint8_t> DoubleBytes(double value)
{
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

AngleSeries DefaultSeries()
{
    AngleSeries series;
    series.SetDefault();
    return series;
}

} // namespace

TEST(AngleSeries, BuiltInSeries)
{
    AngleSeries series;
    series.SetDefault();
    EXPECT_EQ(series.GetName(), "Default");
    EXPECT_EQ(MainAnglesInDegrees(series), (std::vector<double>{0, 30, 45, 60, 90, 120, 135, 150, 180}));
    EXPECT_DOUBLE_EQ(series.Ranges().back().MinAngle, Rad(175));
    EXPECT_DOUBLE_EQ(series.Ranges().back().MaxAngle, std::numbers::pi);

    series.SetOrtho();
    EXPECT_EQ(series.GetName(), "Ortho series");
    EXPECT_EQ(MainAnglesInDegrees(series), (std::vector<double>{0, 90, 180}));
    EXPECT_DOUBLE_EQ(series.Ranges().front().MaxAngle, Rad(10));

    series.SetTinilyAdjust();
    EXPECT_EQ(series.GetName(), "Tinily Adjust");
    EXPECT_EQ(series.Count(), 9);
    EXPECT_DOUBLE_EQ(std::next(series.Ranges().begin(), 4)->MinAngle, Rad(88.5));
}

TEST(AngleSeries, AddRangeKeepsOrderAndRefusesOverlaps)
{
    const struct {
        const char* what;
        AngleRange range;
        bool accepted;
    } cases[] = {
        {"fits between 90 and 120", RangeDeg(100, 105, 95), true},
        {"overlaps the 90 window", RangeDeg(100, 105, 90), false},
        {"main angle outside its window", RangeDeg(10, 20, 12), false},
        {"overlaps the 120 window", RangeDeg(110, 118, 105), false},
        {"touching bounds are allowed", RangeDeg(105, 117.5, 92.5), true},
        {"main within 1e-7 outside the window", {Rad(100) + 5e-8, Rad(100), Rad(95)}, true},
        {"same main angle replaces", RangeDeg(90, 91, 89), true},
        {"same main angle overlapping the next", RangeDeg(90, 118, 89), false},
        {"same main angle overlapping the one before", RangeDeg(90, 91, 60), false},
    };
    // Default's 90 window ends at 92.5° and its 120 window starts at 117.5°. So the 105 range from
    // 92.5 to 117.5 touches both and fits, while a lower bound of 90 is refused. A main angle 5e-8
    // rad past its window is still accepted.
    for (const auto& c : cases) {
        AngleSeries series = DefaultSeries();
        EXPECT_EQ(series.AddRange(c.range), c.accepted) << c.what;
        // An accepted range with main angle 90 replaces Default's own 90 range, leaving 9. Any
        // other accepted range makes 10, and a refused one leaves 9.
        EXPECT_EQ(series.Count(), c.accepted && c.range.MainAngle != Rad(90) ? 10 : 9) << c.what;
    }

    AngleSeries series = DefaultSeries();
    ASSERT_TRUE(series.AddRange(RangeDeg(100, 105, 95)));
    EXPECT_EQ(MainAnglesInDegrees(series), (std::vector<double>{0, 30, 45, 60, 90, 100, 120, 135, 150, 180}));
    // The replacement keeps index 4 and takes the new upper bound.
    ASSERT_TRUE(series.AddRange(RangeDeg(90, 91, 89)));
    EXPECT_DOUBLE_EQ(std::next(series.Ranges().begin(), 4)->MaxAngle, Rad(91));
}

TEST(AngleSeries, AddRangeAppendsAfterTheLastRange)
{
    AngleSeries series;
    EXPECT_TRUE(series.AddRange(RangeDeg(10, 20, 0)));
    // An empty series takes any range. The next range must start at or above the last one's upper
    // bound of 20°, so 19° is refused and a touching 20° is accepted.
    EXPECT_FALSE(series.AddRange(RangeDeg(25, 30, 19)));
    EXPECT_TRUE(series.AddRange(RangeDeg(25, 30, 20)));
    EXPECT_EQ(MainAnglesInDegrees(series), (std::vector<double>{10, 25}));
}

TEST(AngleSeries, SnapTurnsAnglesInsideAWindow)
{
    const struct {
        double angle;
        bool snapped;
        double result;
    } cases[] = {
        {31, true, 30}, {35, false, 35}, {30, false, 30}, {92.5, true, 90}, {87.5, true, 90},
        {87.4, false, 87.4}, {177, true, 180}, {3, true, 0}, {0, false, 0},
    };
    const AngleSeries series = DefaultSeries();
    for (const auto& c : cases) {
        double angle = Rad(c.angle);
        // An angle lying exactly on a main angle, such as 30 or 0, reports false and stays put.
        // 87.4° is just below the 90 window's lower bound of 87.5°.
        EXPECT_EQ(series.Snap(angle), c.snapped) << c.angle;
        EXPECT_DOUBLE_EQ(angle, Rad(c.result)) << c.angle;
    }
}

TEST(AngleSeries, SnapGoesOnPastARangeWhoseMainAngleIsTheAngle)
{
    // Touching windows: 1.0 lies in both; the first range whose main angle differs wins.
    AngleSeries series;
    ASSERT_TRUE(series.AddRange({1.0, 1.0, 0.5}));
    ASSERT_TRUE(series.AddRange({1.2, 1.5, 1.0}));
    double angle = 1.0;
    EXPECT_TRUE(series.Snap(angle));
    EXPECT_DOUBLE_EQ(angle, 1.2);
}

TEST(AngleSeries, SetAtAndRemoveAt)
{
    AngleSeries series = DefaultSeries();
    EXPECT_FALSE(series.SetAt(9, RangeDeg(1, 2, 0)));
    EXPECT_FALSE(series.SetAt(4, RangeDeg(90, 92.5, 62)));  // below the 60 window's upper bound
    EXPECT_FALSE(series.SetAt(4, RangeDeg(90, 118, 87.5))); // above the 120 window's lower bound
    // Bounds equal to the neighbours' 62.5° and 117.5° are accepted, and SetAt may move the main
    // angle, here to 91°.
    EXPECT_TRUE(series.SetAt(4, RangeDeg(91, 117.5, 62.5)));
    EXPECT_DOUBLE_EQ(std::next(series.Ranges().begin(), 4)->MainAngle, Rad(91));

    EXPECT_FALSE(series.RemoveAt(9));
    EXPECT_FALSE(series.RemoveAt(-1));
    EXPECT_TRUE(series.RemoveAt(0));
    EXPECT_EQ(series.Count(), 8);

    // RemoveRange matches by address: a pointer into the series removes that range, and a range
    // held outside it is refused.
    const AngleRange* third = &*std::next(series.Ranges().begin(), 2);
    EXPECT_TRUE(series.RemoveRange(third));
    AngleRange stranger;
    EXPECT_FALSE(series.RemoveRange(&stranger));
    EXPECT_EQ(series.Count(), 7);
}

TEST(AngleSeries, CopyAndClear)
{
    AngleSeries copy;
    {
        AngleSeries series;
        series.SetOrtho();
        copy.CopyFrom(series);
        // The copy is checked after its source is cleared and destroyed, so it holds ranges of its
        // own.
        series.Clear();
        EXPECT_EQ(series.GetName(), "");
        EXPECT_EQ(series.Count(), 0);
    }
    EXPECT_EQ(copy.GetName(), "Ortho series");
    EXPECT_EQ(copy.Count(), 3);
}

class AngleSeriesStore : public TraceStoreTest {};

TEST_F(AngleSeriesStore, SaveAndLoadRoundTrip)
{
    AngleSeries series;
    series.SetTinilyAdjust();
    series.SetName("Mine");
    ASSERT_TRUE(series.AddRange(RangeDeg(100, 105, 95)));
    ASSERT_TRUE(series.Save());
    // There are ten ranges: Tinily Adjust's nine plus the added one. The added range is stored at
    // index 5, its place in sorted order, as the raw bytes of its radian value.
    EXPECT_EQ(Store().GetDword(kSeriesRoot + "Mine", "AngleCount"), 10u);
    EXPECT_EQ(Store().GetBinary(kSeriesRoot + "Mine", "5_MainAngle"), DoubleBytes(Rad(100)));

    AngleSeries loaded;
    // Load finds the series even though the case differs, and the series takes the name as asked,
    // not as stored.
    ASSERT_TRUE(loaded.Load("MINE"));
    EXPECT_EQ(loaded.GetName(), "MINE");
    ASSERT_EQ(loaded.Count(), series.Count());
    auto a = loaded.Ranges().begin();
    for (const AngleRange& b : series.Ranges()) {
        EXPECT_EQ(a->MainAngle, b.MainAngle);
        EXPECT_EQ(a->MaxAngle, b.MaxAngle);
        EXPECT_EQ(a->MinAngle, b.MinAngle);
        ++a;
    }
}

TEST_F(AngleSeriesStore, LoadOfBuiltInAndUnknownNames)
{
    const struct {
        const char* name;
        bool result;
        const char* loadedName;
        int count;
    } cases[] = {
        {"ORTHO SERIES", true, "Ortho series", 3},
        {"tinily adjust", true, "Tinily Adjust", 9},
        {"default", true, "Default", 9},
        {"Unknown", false, "Default", 9},
        {"", false, "", 0},
    };
    // Each case starts from Ortho to show what Load leaves behind. Built-in names match in any
    // case and take their own spelling. An unknown name fails and leaves Default, and an empty
    // name fails and leaves an empty, unnamed series.
    for (const auto& c : cases) {
        AngleSeries series;
        series.SetOrtho();
        EXPECT_EQ(series.Load(c.name), c.result) << c.name;
        EXPECT_EQ(series.GetName(), c.loadedName) << c.name;
        EXPECT_EQ(series.Count(), c.count) << c.name;
    }
}

TEST_F(AngleSeriesStore, AnIncompleteStoredSeriesBecomesTheDefault)
{
    const std::string key = kSeriesRoot + "Broken";
    Store().SetDword(key, "AngleCount", 2);
    for (const char* suffix : {"_MainAngle", "_MaxAngle", "_MinAngle"})
        Store().SetBinary(key, std::string("0") + suffix, DoubleBytes(0.1));
    Store().SetBinary(key, "1_MainAngle", DoubleBytes(0.5));
    Store().SetBinary(key, "1_MinAngle", DoubleBytes(0.4)); // "1_MaxAngle" is missing

    // Range 1 lacks its upper bound, so the whole stored series is refused and Default is loaded
    // in its place.
    AngleSeries series;
    EXPECT_FALSE(series.Load("Broken"));
    EXPECT_EQ(series.GetName(), "Default");
    EXPECT_EQ(series.Count(), 9);

    Store().SetBinary(key, "1_MaxAngle", {1, 2, 3, 4}); // wrong size counts as missing
    EXPECT_FALSE(series.Load("Broken"));
    EXPECT_EQ(series.GetName(), "Default");

    Store().SetBinary(key, "1_MaxAngle", DoubleBytes(0.6));
    EXPECT_TRUE(series.Load("Broken"));
    EXPECT_EQ(series.GetName(), "Broken");
    EXPECT_EQ(series.Count(), 2);
}

TEST_F(AngleSeriesStore, StoredRangesThatDoNotFitAreDropped)
{
    const std::string key = kSeriesRoot + "Overlapping";
    Store().SetDword(key, "AngleCount", 2);
    // Range 1's lower bound of 0.5 is below range 0's upper bound of 0.7, so only range 0 is kept,
    // yet Load still succeeds.
    const double values[2][3] = {{0.5, 0.7, 0.3}, {0.6, 0.8, 0.5}};
    for (int i = 0; i < 2; ++i) {
        Store().SetBinary(key, std::to_string(i) + "_MainAngle", DoubleBytes(values[i][0]));
        Store().SetBinary(key, std::to_string(i) + "_MaxAngle", DoubleBytes(values[i][1]));
        Store().SetBinary(key, std::to_string(i) + "_MinAngle", DoubleBytes(values[i][2]));
    }
    AngleSeries series;
    EXPECT_TRUE(series.Load("Overlapping"));
    EXPECT_EQ(series.Count(), 1);
}

TEST_F(AngleSeriesStore, MissingCountGivesTheDefault)
{
    // A count of zero is taken as no stored series: Load fails and falls back to Default.
    Store().SetDword(kSeriesRoot + "Empty", "AngleCount", 0);
    AngleSeries series;
    EXPECT_FALSE(series.Load("Empty"));
    EXPECT_EQ(series.GetName(), "Default");
}

TEST_F(AngleSeriesStore, NamesEndWithTheBuiltInsThatAreNotStored)
{
    std::vector<std::string> names;
    AngleSeries::GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "Ortho series", "Tinily Adjust"}));

    for (const char* name : {"ORTHO series", "Alpha"}) {
        AngleSeries series;
        series.SetOrtho();
        series.SetName(name);
        ASSERT_TRUE(series.Save());
    }
    AngleSeries::GetNames(names);
    // Stored names come first. A stored name equal to a built-in in any case, here ORTHO series,
    // hides that built-in, and the list's earlier contents are replaced rather than kept.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ORTHO series", "Default", "Tinily Adjust"}));
}

TEST_F(AngleSeriesStore, ExistsDeleteAndFailures)
{
    // Exists matches without case and counts the built-ins, while an empty name is not found.
    EXPECT_TRUE(AngleSeries::Exists("tinily ADJUST"));
    EXPECT_FALSE(AngleSeries::Exists(""));
    EXPECT_FALSE(AngleSeries::Exists("Mine"));

    AngleSeries series;
    series.SetDefault();
    series.SetName("Mine");
    ASSERT_TRUE(series.Save());
    EXPECT_TRUE(AngleSeries::Exists("mine"));
    AngleSeries::Delete("Mine");
    EXPECT_FALSE(AngleSeries::Exists("Mine"));
    EXPECT_TRUE(messages_.empty());
    // Deleting a name that is no longer stored adds kWriteFailText to messages_, while the first
    // delete added nothing.
    AngleSeries::Delete("Mine");
    EXPECT_EQ(messages_, std::vector<std::string>{kWriteFailText});

    AngleSeries unnamed;
    EXPECT_FALSE(unnamed.Save());

    // With the store unwritable, Save fails and reports the same text.
    UseUnwritableStore();
    messages_.clear();
    EXPECT_FALSE(series.Save());
    EXPECT_EQ(messages_, std::vector<std::string>{kWriteFailText});
}

TEST_F(AngleSeriesStore, ReloadReadsTheStoredSeriesAgain)
{
    AngleSeries series;
    series.SetOrtho();
    series.SetName("Mine");
    ASSERT_TRUE(series.Save());
    // Reload reads the stored series again under its current name, which undoes the removal. An
    // unnamed series has nothing to read and stays empty.
    series.RemoveAt(0);
    series.Reload();
    EXPECT_EQ(series.Count(), 3);
    AngleSeries unnamed;
    unnamed.Reload();
    EXPECT_EQ(unnamed.Count(), 0);
}
