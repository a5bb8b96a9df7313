/*
 * Tests of WidthSeries: a named list of widths kept in ascending order, with a unit and a
 * MoreWidth policy, that Quantize uses to snap a measured pixel width to a listed width at a given
 * resolution in pixels per metre. The store tests, on the TraceStoreTest fixture, save each series
 * under its own key below kSeriesRoot as WidthCount, Unit, MoreWidth and w0, w1, and so on. Each
 * width is stored as the 8 bytes of a double. Names match without regard to case, and a built-in
 * Default series is available unless one is stored under that name. Write failures collect in
 * messages_ as kWriteFailText.
 */
#include "TraceTestSupport.h"

#include "trace/WidthSeries.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Each series is stored under this prefix followed by its name.
const std::string kSeriesRoot = "Software\\KESP\\CAD\\WidthSeries\\";

std::vector<double> WidthsOf(const WidthSeries& series)
{
    return {series.Widths().begin(), series.Widths().end()};
}

WidthSeries DefaultSeries(int32_t moreWidth)
{
    WidthSeries series;
    series.SetDefault();
    series.MoreWidth = moreWidth;
    return series;
}

// Lays out the double's bit pattern lowest byte first, the form the stored width values are
// compared against.
std::vector<uint8_t> DoubleBytes(double value)
{
    std::vector<uint8_t> bytes(8);
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    return bytes;
}

} // namespace

TEST(WidthSeries, AddWidthKeepsAscendingOrderAndRefusesNearDuplicates)
{
    WidthSeries series;
    EXPECT_TRUE(series.AddWidth(1.0));
    // 1.000005 lies within 0.00001 of 1.0 and is refused; 1.00002 lies 0.00002 away and is kept.
    // Every width is inserted in sorted position.
    EXPECT_FALSE(series.AddWidth(1.000005)); // within 0.00001
    EXPECT_TRUE(series.AddWidth(1.00002));
    EXPECT_TRUE(series.AddWidth(0.25));
    EXPECT_TRUE(series.AddWidth(3.0));
    EXPECT_EQ(WidthsOf(series), (std::vector<double>{0.25, 1.0, 1.00002, 3.0}));
}

TEST(WidthSeries, RemoveWidthAndRemoveAt)
{
    WidthSeries series;
    series.SetDefault();
    // 0.500001 is close enough to remove the 0.5 width; 0.7 matches nothing and reports false.
    // RemoveAt(0) then drops the 0 width.
    EXPECT_TRUE(series.RemoveWidth(0.500001));
    EXPECT_FALSE(series.RemoveWidth(0.7));
    EXPECT_TRUE(series.RemoveAt(0));
    EXPECT_TRUE(series.RemoveAt(17)); // no width there: nothing happens, still true
    EXPECT_EQ(WidthsOf(series), (std::vector<double>{1.0, 2.0}));
}

TEST(WidthSeries, SetMoreWidthClampsToThePolicies)
{
    const struct {
        int32_t given;
        int32_t expected;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}};
    for (const auto& c : cases) {
        WidthSeries series;
        series.SetMoreWidth(c.given);
        EXPECT_EQ(series.MoreWidth, c.expected) << c.given;
    }
}

TEST(WidthSeries, SetNameRefusesEmptyAndUnchangedNames)
{
    WidthSeries series;
    EXPECT_FALSE(series.SetName(""));
    EXPECT_TRUE(series.SetName("Pens"));
    EXPECT_FALSE(series.SetName("Pens"));
    // Repeating a name is refused, but a change in case alone counts as a new name.
    EXPECT_TRUE(series.SetName("PENS")); // the comparison keeps case
    EXPECT_EQ(series.GetName(), "PENS");
}

TEST(WidthSeries, ClearKeepsUnitAndPolicyAndCopyIsDeep)
{
    WidthSeries series;
    series.SetDefault();
    WidthSeries copy;
    copy.CopyFrom(series);
    // Clear empties the name and widths but keeps the millimetre unit and the policy SetDefault
    // chose; the earlier CopyFrom kept its own widths.
    series.Clear();
    EXPECT_EQ(series.GetName(), "");
    EXPECT_EQ(series.Count(), 0);
    EXPECT_EQ(series.Unit, WidthSeries::kMillimetre);
    EXPECT_EQ(series.MoreWidth, WidthSeries::kKeepMeasured);
    EXPECT_EQ(copy.GetName(), "Default");
    EXPECT_EQ(WidthsOf(copy), (std::vector<double>{0, 0.5, 1, 2}));
}

TEST(WidthSeries, QuantizeRoundsToTheNearestWidthAndFollowsThePolicyAbove)
{
    // "Default" in mm at 10000 pixels per metre: widths 0, 5, 10 and 20 pixels.
    const struct {
        int32_t policy;
        double measured;
        // At 10000 pixels per metre 1 mm is 10 pixels. A midpoint rounds up: 2.5 lies halfway
        // between 0 and 5 and gives 5. Above 20, policy 1 keeps the measured width, policy 2 goes
        // on in steps of the last spacing (20 - 10 = 10), so 35 gives 40 and 34 gives 30, and
        // policy 0 gives the largest width, 20.
        double expected;
    } cases[] = {
        {1, 2.4, 0},  {1, 2.5, 5},  {1, 2.6, 5},  {1, 12, 10}, {1, 30, 30},  {1, 0, 0},
        {2, 26, 30},  {2, 30, 30},  {2, 34, 30},  {2, 35, 40}, {2, 24.9, 20}, {2, 55, 60},
        {0, 30, 20},  {0, 1000, 20}, {0, 14.9, 10}, {0, 15, 20},
    };
    for (const auto& c : cases) {
        const WidthSeries series = DefaultSeries(c.policy);
        EXPECT_DOUBLE_EQ(series.Quantize(c.measured, 10000), c.expected)
            << "policy " << c.policy << " measured " << c.measured;
    }
}

TEST(WidthSeries, QuantizeScalesByTheUnit)
{
    WidthSeries inch;
    inch.Unit = WidthSeries::kInch;
    inch.AddWidth(0.1);
    inch.AddWidth(0.2);
    // 254 pixels per inch: 0.1 inch is 25.4 pixels.
    EXPECT_NEAR(inch.Quantize(20, 10000), 25.4, 1e-9);
    EXPECT_NEAR(inch.Quantize(40, 10000), 50.8, 1e-9);

    WidthSeries cm;
    cm.Unit = WidthSeries::kCentimetre;
    cm.AddWidth(0.1);
    // 100 pixels per cm makes the one width 10 pixels; 9 is above half of it, 5, so it becomes 10.
    EXPECT_DOUBLE_EQ(cm.Quantize(9, 10000), 10); // one width: half of it decides

    WidthSeries pixel;
    pixel.Unit = WidthSeries::kPixel;
    pixel.AddWidth(3);
    pixel.AddWidth(6);
    // 4.5 is exactly halfway between 3 and 6 and rounds up; the resolution of 0.5 plays no part
    // for pixel widths.
    EXPECT_DOUBLE_EQ(pixel.Quantize(4.4, 0.5), 3); // pixel widths need no resolution
    EXPECT_DOUBLE_EQ(pixel.Quantize(4.5, 0.5), 6);
}

TEST(WidthSeries, QuantizeLeavesTheWidthWithoutResolutionOrWidths)
{
    // With only 0.5 pixels per metre the millimetre series leaves 2.6 as measured, and so does a
    // series with no widths.
    const WidthSeries series = DefaultSeries(1);
    EXPECT_DOUBLE_EQ(series.Quantize(2.6, 0.5), 2.6);
    WidthSeries empty;
    EXPECT_DOUBLE_EQ(empty.Quantize(2.6, 10000), 2.6);
}

TEST(WidthSeries, QuantizeDoesNotDivideByAZeroSpacing)
{
    // A lone width of 0 has no spacing to continue with: the measured width stays.
    WidthSeries series;
    series.MoreWidth = WidthSeries::kContinueSpacing;
    series.AddWidth(0);
    EXPECT_DOUBLE_EQ(series.Quantize(3, 10000), 3);
    // A unit this program does not know leaves the width as measured.
    WidthSeries unknown = DefaultSeries(2);
    unknown.Unit = 9;
    EXPECT_DOUBLE_EQ(unknown.Quantize(7, 10000), 7);
}

class WidthSeriesStore : public TraceStoreTest {};

TEST_F(WidthSeriesStore, SaveAndLoadRoundTrip)
{
    WidthSeries series;
    series.SetName("Pens");
    series.Unit = WidthSeries::kInch;
    series.MoreWidth = WidthSeries::kShrinkToLargest;
    for (double w : {0.01, 0.02, 0.035})
        series.AddWidth(w);
    ASSERT_TRUE(series.Save());

    // w2 holds the third width, 0.035; indices start at 0.
    EXPECT_EQ(Store().GetDword(kSeriesRoot + "Pens", "WidthCount"), 3u);
    EXPECT_EQ(Store().GetBinary(kSeriesRoot + "Pens", "w2"), DoubleBytes(0.035));

    WidthSeries loaded;
    // The lowercase name finds the series stored as "Pens", and the loaded series takes the name
    // it was asked for.
    ASSERT_TRUE(loaded.Load("pens"));
    EXPECT_EQ(loaded.GetName(), "pens");
    EXPECT_EQ(loaded.Unit, WidthSeries::kInch);
    EXPECT_EQ(loaded.MoreWidth, WidthSeries::kShrinkToLargest);
    EXPECT_EQ(WidthsOf(loaded), WidthsOf(series));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(WidthSeriesStore, SavingAShorterSeriesLeavesNoOldWidths)
{
    WidthSeries series;
    series.SetName("Pens");
    for (double w : {1.0, 2.0, 3.0, 4.0, 5.0})
        series.AddWidth(w);
    ASSERT_TRUE(series.Save());
    series.RemoveAt(4);
    series.RemoveAt(3);
    series.RemoveAt(2);
    ASSERT_TRUE(series.Save());
    // Saving two widths after five leaves only w0 and w1, so the stale w2 to w4 are deleted.
    EXPECT_EQ(Store().ValueNames(kSeriesRoot + "Pens"),
              (std::vector<std::string>{"MoreWidth", "Unit", "w0", "w1", "WidthCount"}));
}

TEST_F(WidthSeriesStore, SaveWithoutNameOrStoreFails)
{
    WidthSeries unnamed;
    unnamed.AddWidth(1);
    // A series without a name fails to save and posts no message.
    EXPECT_FALSE(unnamed.Save());
    EXPECT_TRUE(messages_.empty());

    UseUnwritableStore();
    WidthSeries series;
    series.SetDefault();
    series.SetName("Pens");
    // An unwritable store makes Save fail with one write-failure message.
    EXPECT_FALSE(series.Save());
    EXPECT_EQ(messages_, std::vector<std::string>{kWriteFailText});
}

TEST_F(WidthSeriesStore, LoadOfUnknownNamesAndTheBuiltInDefault)
{
    WidthSeries series;
    series.SetDefault();
    // A failed Load still empties the series, dropping its name and its widths.
    EXPECT_FALSE(series.Load("Nothing"));
    EXPECT_EQ(series.GetName(), "");
    EXPECT_EQ(series.Count(), 0);
    EXPECT_FALSE(series.Load(""));

    // With no stored Default, any casing of the name loads the built-in series under the name
    // "Default".
    EXPECT_TRUE(series.Load("DEFAULT"));
    EXPECT_EQ(series.GetName(), "Default");
    EXPECT_EQ(WidthsOf(series), (std::vector<double>{0, 0.5, 1, 2}));
    EXPECT_EQ(series.MoreWidth, WidthSeries::kKeepMeasured);
}

TEST_F(WidthSeriesStore, AStoredDefaultTakesPrecedence)
{
    WidthSeries mine;
    mine.SetName("Default");
    mine.AddWidth(0.7);
    ASSERT_TRUE(mine.Save());
    WidthSeries loaded;
    ASSERT_TRUE(loaded.Load("default"));
    // A stored series named Default is loaded in place of the built-in one.
    EXPECT_EQ(WidthsOf(loaded), std::vector<double>{0.7});
}

TEST_F(WidthSeriesStore, LoadIgnoresValuesOfTheWrongTypeOrSize)
{
    const std::string key = kSeriesRoot + "Odd";
    Store().SetDword(key, "WidthCount", 4);
    Store().SetString(key, "Unit", "0");           // not a DWORD: unit stays
    Store().SetDword(key, "MoreWidth", 0);
    Store().SetBinary(key, "w0", DoubleBytes(1.5));
    Store().SetBinary(key, "w1", {1, 2, 3, 4});     // 4 bytes: skipped
    Store().SetDword(key, "w2", 3);                 // not binary: skipped
    Store().SetBinary(key, "W3", DoubleBytes(0.5)); // names match without regard to case
    Store().SetBinary(key, "w4", DoubleBytes(9));   // beyond the count

    WidthSeries series;
    ASSERT_TRUE(series.Load("Odd"));
    EXPECT_EQ(series.Unit, WidthSeries::kMillimetre);
    EXPECT_EQ(series.MoreWidth, WidthSeries::kShrinkToLargest);
    // W3 and w0 are read and sorted into 0.5 and 1.5. A MoreWidth of 0 reads back as
    // kShrinkToLargest, and the string Unit leaves the millimetre unit a new series starts with.
    EXPECT_EQ(WidthsOf(series), (std::vector<double>{0.5, 1.5}));
}

TEST_F(WidthSeriesStore, LoadWithoutCountGivesAnUnnamedEmptySeries)
{
    Store().SetBinary(kSeriesRoot + "NoCount", "w0", DoubleBytes(1.5));
    Store().SetBinary(kSeriesRoot + "Zero", "w0", DoubleBytes(1.5));
    Store().SetDword(kSeriesRoot + "Zero", "WidthCount", 0);
    // A missing WidthCount and a WidthCount of 0 both make Load fail and leave the series unnamed
    // and empty.
    for (const char* name : {"NoCount", "Zero"}) {
        WidthSeries series;
        EXPECT_FALSE(series.Load(name)) << name;
        EXPECT_EQ(series.GetName(), "") << name;
        EXPECT_EQ(series.Count(), 0) << name;
    }
}

TEST_F(WidthSeriesStore, ADamagedCountDoesNotHangTheLoad)
{
    const std::string key = kSeriesRoot + "Damaged";
    Store().SetDword(key, "WidthCount", 0xFFFFFFFFu);
    Store().SetBinary(key, "w0", DoubleBytes(1));
    Store().SetBinary(key, "w100000", DoubleBytes(2));
    const auto start = std::chrono::steady_clock::now();
    WidthSeries series;
    ASSERT_TRUE(series.Load("Damaged"));
    // The load must end within two seconds, yet it still finds w100000 although w1 to w99999 are
    // missing, so it does not stop at the first gap.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(WidthsOf(series), (std::vector<double>{1, 2}));
}

TEST_F(WidthSeriesStore, ReloadReadsTheStoredSeriesAgain)
{
    WidthSeries series;
    series.SetName("Pens");
    series.AddWidth(1);
    ASSERT_TRUE(series.Save());
    series.AddWidth(2);
    // Reload drops the unsaved width 2 and reads back what was stored.
    series.Reload();
    EXPECT_EQ(series.GetName(), "Pens");
    EXPECT_EQ(WidthsOf(series), std::vector<double>{1});
}

TEST_F(WidthSeriesStore, NamesExistsAndDelete)
{
    std::vector<std::string> names;
    WidthSeries::GetNames(names);
    // An empty store lists only the built-in Default.
    EXPECT_EQ(names, std::vector<std::string>{"Default"});

    for (const char* name : {"Thin", "bold"}) {
        WidthSeries series;
        series.SetName(name);
        series.AddWidth(1);
        ASSERT_TRUE(series.Save());
    }
    WidthSeries::GetNames(names);
    // Stored names come first and Default last. "bold" precedes "Thin", although plain byte order
    // would put "Thin" first.
    EXPECT_EQ(names, (std::vector<std::string>{"bold", "Thin", "Default"}));
    EXPECT_TRUE(WidthSeries::Exists("THIN"));
    // Exists ignores case and counts the built-in Default; an empty name is never found.
    EXPECT_TRUE(WidthSeries::Exists("default"));
    EXPECT_FALSE(WidthSeries::Exists("Other"));
    EXPECT_FALSE(WidthSeries::Exists(""));

    WidthSeries::Delete("Thin");
    EXPECT_FALSE(WidthSeries::Exists("Thin"));
    EXPECT_FALSE(Store().KeyExists(kSeriesRoot + "Thin"));
    WidthSeries::GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"bold", "Default"}));
    EXPECT_TRUE(messages_.empty());

    WidthSeries::Delete("Thin"); // no longer stored
    // Deleting a name that is no longer stored posts the write-failure message.
    EXPECT_EQ(messages_, std::vector<std::string>{kWriteFailText});
}

TEST_F(WidthSeriesStore, AStoredDefaultIsListedOnce)
{
    WidthSeries series;
    series.SetName("DEFAULT");
    series.AddWidth(1);
    ASSERT_TRUE(series.Save());
    std::vector<std::string> names;
    WidthSeries::GetNames(names);
    // A stored series named "DEFAULT" takes the built-in entry's place, so that name is listed
    // only once.
    EXPECT_EQ(names, std::vector<std::string>{"DEFAULT"});
}
