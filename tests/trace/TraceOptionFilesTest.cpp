// The whole option record in the settings store, the batch switches and the key=value profile text.
#include "TraceSettingsGuard.h"
#include "TraceTestSupport.h"

#include "trace/TraceOptions.h"

#include <fstream>
#include <sstream>

namespace {

class TraceOptionFiles : public TraceStoreTest {
protected:
    // A record with SetDefaults applied, the starting point of every test.
    TraceOptions Defaults()
    {
        TraceOptions options;
        options.SetDefaults();
        return options;
    }
};

TEST_F(TraceOptionFiles, SaveOptionsAndLoadOptionsRoundTripTheWholeRecord)
{
    // A series named "fine" is saved first, so LoadOptions can find it by name: it holds the 4
    // default widths plus 0.25, hence the count of 5.
    WidthSeries widths;
    widths.SetDefault();
    widths.SetName("fine");
    widths.AddWidth(0.25);
    ASSERT_TRUE(widths.Save());

    TraceOptions saved = Defaults();
    saved.i_AutoTraceWhat = TraceOptions::kOutline;
    saved.i_Gray = 77;
    saved.b_AutoGray = false;
    saved.c_GripBoxColorIndex = 12;
    saved.GridPointType = 2;
    saved.i_VectorFileFormat = 4;
    saved.d_MaxDis = 3.5;
    saved.b_Connect = false;
    saved.s_WidthSeries.Load("fine");
    saved.outline.b_Fill = true;
    saved.outline.i_FillType = 1;
    saved.outline.d_FillSpace = 2.5;
    saved.fillPattern.i_FillType = 2;
    saved.fillPattern.d_FillSpace = 0.75;
    saved.SaveOptions();
    // The width series is stored under the centre-line key by its name only.
    EXPECT_EQ(Store().GetString("Software\\KESP\\CAD\\Option\\Center", "s_WidthSeries"), "fine");

    TraceOptions loaded = Defaults();
    loaded.LoadOptions();
    EXPECT_EQ(loaded.i_AutoTraceWhat, TraceOptions::kOutline);
    EXPECT_EQ(loaded.i_Gray, 77);
    EXPECT_FALSE(loaded.b_AutoGray);
    EXPECT_EQ(loaded.c_GripBoxColorIndex, 12);
    EXPECT_EQ(loaded.GridPointType, 2);
    EXPECT_EQ(loaded.i_VectorFileFormat, 4);
    EXPECT_DOUBLE_EQ(loaded.d_MaxDis, 3.5);
    EXPECT_FALSE(loaded.b_Connect);
    EXPECT_EQ(loaded.s_WidthSeries.GetName(), "fine");
    EXPECT_EQ(loaded.s_WidthSeries.Count(), 5);
    EXPECT_TRUE(loaded.outline.b_Fill);
    EXPECT_EQ(loaded.outline.i_FillType, 1);
    EXPECT_DOUBLE_EQ(loaded.outline.d_FillSpace, 2.5);
    EXPECT_EQ(loaded.fillPattern.i_FillType, 2);
    EXPECT_DOUBLE_EQ(loaded.fillPattern.d_FillSpace, 0.75);
    // The centre-line values differ from the stored chart type.
    EXPECT_EQ(loaded.ModalName, "Unnamed");
}

TEST_F(TraceOptionFiles, LoadOptionsLimitsAndDefaults)
{
    const std::string option = "Software\\KESP\\CAD\\Option";
    // Out-of-range values are limited when loaded: 9 for the method becomes 3 and 0 for the vector
    // format becomes 1.
    Store().Set(option, "i_AutoTraceWhat", SettingValue::FromDword(9));
    Store().Set(option, "i_VectorFileFormat", SettingValue::FromDword(0));
    Store().CreateKey(option + "\\Center");
    TraceOptions loaded = Defaults();
    // The default series is set before loading, yet the count is 0 afterwards: the empty
    // centre-line key clears it.
    loaded.s_WidthSeries.SetDefault();
    loaded.LoadOptions();
    EXPECT_EQ(loaded.i_AutoTraceWhat, 3);
    EXPECT_EQ(loaded.i_VectorFileFormat, 1);
    // An empty centre-line key: the default chart type, unnamed, no widths, the default angles.
    EXPECT_EQ(loaded.ModalName, "Unnamed");
    EXPECT_EQ(loaded.s_WidthSeries.Count(), 0);
    AngleSeries angles;
    angles.SetDefault();
    EXPECT_EQ(loaded.s_AngleSeries.GetName(), angles.GetName());
    EXPECT_DOUBLE_EQ(loaded.d_MaxDis, 2.0);
}

TEST_F(TraceOptionFiles, BatchSwitches)
{
    TraceOptions o;
    // An unknown switch makes the parse fail.
    EXPECT_FALSE(o.ParseCommandLine({"picture.tif", "/unknown"}));
    // The values are not all taken as given: after /S 0, d_MaxDis is still 2.0, "12x" gives 12,
    // i_DelLine_Length comes out as 10, and the grey level keeps only the low byte, so 300 becomes
    // 44.
    EXPECT_TRUE(o.ParseCommandLine({"/S", "0", "/m", "OUTLINE", "/cn", "/a", "12x", "/x", "0", "/wn", "/f",
                                    "/p", "cross", "/d", "-1", "/h", "300"}));
    EXPECT_DOUBLE_EQ(o.d_MaxDis, 2.0);
    EXPECT_DOUBLE_EQ(o.outline.d_MaxDis, 2.0);
    EXPECT_EQ(o.i_AutoTraceWhat, TraceOptions::kOutline);
    EXPECT_FALSE(o.b_RecogniseCirArc);
    EXPECT_FALSE(o.outline.b_RecogniseCirArc);
    EXPECT_TRUE(o.b_Connect);
    EXPECT_EQ(o.i_ConDis, 12);
    EXPECT_EQ(o.i_DelLine_Length, 10u);
    EXPECT_FALSE(o.b_CalcWidth);
    EXPECT_TRUE(o.outline.b_Fill);
    EXPECT_EQ(o.outline.i_FillType, 2);
    EXPECT_EQ(o.fillPattern.i_FillType, 2);
    EXPECT_DOUBLE_EQ(o.outline.d_FillSpace, 1.0);
    EXPECT_FALSE(o.b_AutoGray);
    EXPECT_EQ(o.i_Gray, 300 & 0xFF);

    // A switch without its value ends the parsing; what came before stays.
    EXPECT_TRUE(o.ParseCommandLine({"/s", "1.5", "/m"}));
    EXPECT_DOUBLE_EQ(o.d_MaxDis, 1.5);
    EXPECT_EQ(o.i_AutoTraceWhat, TraceOptions::kCenterLine);
    // A lone /m with no value fails, while the same ending after /s 1.5 returned true.
    EXPECT_FALSE(o.ParseCommandLine({"/m"}));
    // An unknown width series clears the series.
    EXPECT_TRUE(o.ParseCommandLine({"/ws", "Default"}));
    EXPECT_EQ(o.s_WidthSeries.Count(), 4);
    EXPECT_TRUE(o.ParseCommandLine({"/wn", "/ws", "nothing"}));
    EXPECT_EQ(o.s_WidthSeries.Count(), 0);
}

TEST_F(TraceOptionFiles, KeyValuesReadBackFromAProfileSection)
{
    struct Case {
        int32_t method;
        bool fill;
    };
    for (const Case c : {Case{TraceOptions::kCenterLine, false}, Case{TraceOptions::kOutline, true},
                         Case{TraceOptions::kFillPattern, false}}) {
        SCOPED_TRACE(c.method);
        TraceOptions written = Defaults();
        written.i_AutoTraceWhat = c.method;
        written.b_AutoGray = false;
        written.i_Gray = 91;
        written.d_MaxDis = 2.75;
        written.b_Connect = false;
        written.i_DelLine_Length = 17;
        written.s_WidthSeries.SetDefault();
        written.outline.d_MaxDis = 0.5;
        written.outline.b_Fill = c.fill;
        written.outline.i_FillType = 0;
        written.outline.d_FillSpace = 3.0;
        written.fillPattern.i_FillType = 1;
        written.fillPattern.d_FillSpace = 4.0;
        std::ostringstream text;
        written.WriteKeyValues(text);

        const std::string file = scratch_.File("trace.ini");
        {
            std::ofstream out(file);
            // A section before [Trace] also has Method and Gray keys; only the section that was
            // asked for may be read, and the name "trace" finds "[Trace]".
            out << "[Other]\nMethod=Outline\nGray=1\n[Trace]\n" << text.str();
        }
        TraceOptions read = Defaults();
        read.ReadProfile(file, "trace");
        EXPECT_EQ(read.i_AutoTraceWhat, c.method);
        EXPECT_FALSE(read.b_AutoGray);
        EXPECT_EQ(read.i_Gray, 91);
        // Only the fields of the method that was written are checked.
        if (c.method == TraceOptions::kCenterLine) {
            EXPECT_DOUBLE_EQ(read.d_MaxDis, 2.75);
            EXPECT_FALSE(read.b_Connect);
            EXPECT_EQ(read.i_DelLine_Length, 17u);
            EXPECT_EQ(read.s_WidthSeries.Count(), 4);
            EXPECT_EQ(read.ModalName, "Unnamed");
        } else if (c.method == TraceOptions::kOutline) {
            EXPECT_DOUBLE_EQ(read.outline.d_MaxDis, 0.5);
            EXPECT_TRUE(read.outline.b_Fill);
            EXPECT_EQ(read.outline.i_FillType, 0);
            EXPECT_DOUBLE_EQ(read.outline.d_FillSpace, 3.0);
        } else {
            EXPECT_EQ(read.fillPattern.i_FillType, 1);
            EXPECT_DOUBLE_EQ(read.fillPattern.d_FillSpace, 4.0);
        }
    }
}

TEST_F(TraceOptionFiles, SummaryOfTheCentreLineOptions)
{
    TraceOptions o = Defaults();
    o.b_Connect = false;
    o.s_WidthSeries.SetDefault();
    std::ostringstream text;
    o.WriteSummary(text);
    const std::string summary = text.str();
    // rfind with position 0 returns 0 only when the summary begins with these three lines.
    EXPECT_EQ(summary.rfind("Method=Center\nChart type= pre_Default\nStraighten intension= 2.000\n", 0), 0u)
        << summary;
    EXPECT_NE(summary.find("Width series name = Default\n"), std::string::npos);
    EXPECT_NE(summary.find("Not connect adjacent line.\n"), std::string::npos);
    EXPECT_NE(summary.find("Length = 10\n"), std::string::npos);
}

} // namespace
