// The whole trace from a grey background image to drawing entities, run from a command in the
// headless frame: true-size placement, the two undo steps, failure and cancel leaving no trace.
#include "TraceSettingsGuard.h"
#include "drawing/GxBlock.h"
#include "drawing/GxImage.h"
#include "drawing/GxPolyline.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "engine/HeadlessTestSupport.h"
#include "display/PatternOverlay.h"
#include "display/ViewContext.h"
#include "engine/SessionContext.h"
#include "trace/TraceOptions.h"
#include "trace/TraceProgressDialog.h"
#include "trace/TraceRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::atomic<int32_t> lastRunResult{0};

CommandResult TraceTestCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    GxImage* image = database->BeginModify();
    lastRunResult = RunTrace(*database, *image);
    return CMD_OK;
}

// Pixels 0.25 drawing units wide, the lower-left corner of the picture at (100, 50).
constexpr double kPixel = 0.25;
constexpr double kOriginX = 100.0;
constexpr double kOriginY = 50.0;
constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 120;

class TraceRunTest : public HeadlessFrameTest {
protected:
    TraceRunTest()
    {
        EXPECT_EQ(AddCommand("tracetest", &TraceTestCommand), CMD_OK);
        TraceSettings.SetDefaults();
        TraceSettings.b_AutoGray = false;
        TraceSettings.i_Gray = 128;
        Frame().RunOnUiThread([this] { MakeBackground(); });
    }
    ~TraceRunTest() override { SetTraceProgressDialogFactory(nullptr); }

    // A grey picture: a horizontal bar 5 pixels thick on rows 58..62, columns 20..179, grey 40 on
    // a background of grey 230.
    void MakeBackground()
    {
        auto image = std::make_unique<GxImage>();
        RasterImage& raster = image->Raster();
        ASSERT_TRUE(raster.Create(kWidth, kHeight, 8));
        raster.SetGrayRampPalette();
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                raster.Row(y)[x] = (y >= 58 && y <= 62 && x >= 20 && x <= 179) ? 40 : 230;
        raster.SetResolution(7874);
        image->insertion = Point2d(kOriginX, kOriginY);
        image->SetPixelSize(kPixel, kPixel);
        Database().SetBackgroundImage(std::move(image));
    }

    RasterImage& Raster() { return Database().BackgroundImage()->Raster(); }

    std::vector<GxEntity*> Entities()
    {
        std::vector<GxEntity*> all;
        for (GxEntity* e : Database().CurrentBlock()->Entities())
            all.push_back(e);
        return all;
    }

    // The fill pattern over the view, in drawing coordinates.
    std::vector<PatternLine> PatternLines() { return Database().View().Pattern().Lines(); }

    std::string UndoLabel() { return Database().Undo().Current() ? Database().Undo().Current()->label : ""; }

    TraceSettingsGuard guard;
};

TEST_F(TraceRunTest, ABarOnAPlacedGreyPictureBecomesOnePolylineOnItsInkAtTrueSize)
{
    const std::string undoBefore = UndoLabel();
    Frame().TypeLine("tracetest");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(lastRunResult, CMD_OK);

    const std::vector<GxEntity*> entities = Entities();
    ASSERT_EQ(entities.size(), 1u);
    auto* polyline = dynamic_cast<GxPolyline*>(entities[0]);
    ASSERT_NE(polyline, nullptr);
    ASSERT_GE(polyline->VertexCount(), 2);
    // The bar's centre row 60 from the top is world y = 50 + (120 - 60 - 0.5) x 0.25; its ink runs
    // over columns 20 to 179, world x = 100 + (c + 0.5) x 0.25. Within 2 pixels.
    const double centreY = kOriginY + (kHeight - 60 - 0.5) * kPixel;
    double minX = 1e9, maxX = -1e9;
    for (int32_t i = 0; i < polyline->VertexCount(); ++i) {
        const PolylineVertex* v = polyline->Vertex(i);
        EXPECT_NEAR(v->y, centreY, 2 * kPixel);
        minX = std::min(minX, v->x);
        maxX = std::max(maxX, v->x);
    }
    // The centre line ends half the stroke width inside the ink.
    EXPECT_NEAR(minX, kOriginX + 22.5 * kPixel, 2 * kPixel);
    EXPECT_NEAR(maxX, kOriginX + 177.5 * kPixel, 2 * kPixel);
    // The stroke is 5 pixels thick: 1.25 units (rounding to the default width series is off in mm).
    EXPECT_GT(polyline->Vertex(0)->startWidth, 0.0);

    // Two undo steps: first the entities go, then the grey picture returns.
    EXPECT_EQ(UndoLabel(), "绘制多义线段");
    Frame().RunOnUiThread([this] {
        std::string label;
        ASSERT_TRUE(Database().Undo().Undo(label));
        EXPECT_TRUE(Entities().empty());
        EXPECT_EQ(UndoLabel(), "二值化光栅");
        ASSERT_TRUE(Database().Undo().Undo(label));
        EXPECT_EQ(Raster().BitsPerPixel(), 8);
        EXPECT_EQ(Raster().Row(60)[50], 40);
    });
    EXPECT_EQ(UndoLabel(), undoBefore);
}

TEST_F(TraceRunTest, ACancelledOrFailingTraceReportsItAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<bool()> stop;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"cancel at once", [] { return true; }, "Tracing cancelled"},
        {"cancel late", [n = 0]() mutable { return ++n > 20; }, "Tracing cancelled"},
        {"a step throws", [n = 0]() mutable -> bool {
             if (++n > 30)
                 throw std::runtime_error("broken");
             return false;
         }, "Tracing failed"},
    };
    for (const Case& c : cases) {
        SetTraceProgressDialogFactory([&c] {
            auto dialog = std::make_unique<HeadlessTraceProgress>();
            dialog->stopQuery = c.stop;
            return dialog;
        });
        const std::string undoBefore = UndoLabel();
        const size_t historyBefore = Frame().HistorySize();
        Frame().TypeLine("tracetest");
        ASSERT_TRUE(Frame().WaitUntilSettled());
        EXPECT_EQ(lastRunResult, kTraceRunFailed) << c.name;
        EXPECT_TRUE(Entities().empty()) << c.name;
        EXPECT_EQ(UndoLabel(), undoBefore) << c.name;
        Frame().RunOnUiThread([this] {
            EXPECT_EQ(Raster().BitsPerPixel(), 8);
            EXPECT_EQ(Raster().Row(60)[50], 40);
        });
        EXPECT_TRUE(AnyContains(Frame().HistorySince(historyBefore), c.message)) << c.name;
    }
}

TEST_F(TraceRunTest, TheStepTotalFollowsTheMethodAndOptions)
{
    HeadlessTraceProgress dialog;
    TraceSettings.s_WidthSeries.SetDefault();
    CountTraceSteps(dialog);
    EXPECT_EQ(dialog.stepTotal, 11);
    TraceSettings.i_AutoTraceWhat = TraceOptions::kFillPattern;
    TraceSettings.outline.i_FillType = 2;
    TraceSettings.fillPattern.i_FillType = 1;
    CountTraceSteps(dialog);
    EXPECT_EQ(dialog.stepTotal, 1);
    TraceSettings.fillPattern.i_FillType = 2;
    CountTraceSteps(dialog);
    EXPECT_EQ(dialog.stepTotal, 2);
    TraceSettings.i_AutoTraceWhat = TraceOptions::kOutline;
    TraceSettings.outline.b_Fill = true;
    CountTraceSteps(dialog);
    EXPECT_EQ(dialog.stepTotal, 2 + 1 + 2);
}

TEST_F(TraceRunTest, AnOutlineTraceWithSolidFillMakesAPolyPolygonOnTheInk)
{
    TraceSettings.i_AutoTraceWhat = TraceOptions::kOutline;
    TraceSettings.outline.b_Fill = true;
    TraceSettings.outline.i_FillType = 3;
    Frame().TypeLine("tracetest");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(lastRunResult, CMD_OK);
    const std::vector<GxEntity*> entities = Entities();
    ASSERT_EQ(entities.size(), 1u);
    // The extents widen what they are given.
    Point2d minimum(1e300, 1e300), maximum(-1e300, -1e300);
    entities[0]->GetExtents(minimum, maximum);
    // The bar's outline runs along the pixel edges: columns 20..179, rows 58..62.
    EXPECT_NEAR(minimum.x, kOriginX + 20 * kPixel, 1e-9);
    EXPECT_NEAR(maximum.x, kOriginX + 180 * kPixel, 1e-9);
    EXPECT_NEAR(minimum.y, kOriginY + (kHeight - 63) * kPixel, 1e-9);
    EXPECT_NEAR(maximum.y, kOriginY + (kHeight - 58) * kPixel, 1e-9);
}

} // namespace

namespace {

TEST_F(TraceRunTest, TheFillPatternDrawsOnTheDisplayAndClaimsNoEntities)
{
    TraceSettings.i_AutoTraceWhat = TraceOptions::kFillPattern;
    const size_t historyBefore = Frame().HistorySize();
    Frame().TypeLine("tracetest");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(lastRunResult, CMD_OK);
    EXPECT_TRUE(Entities().empty());
    EXPECT_TRUE(AnyContains(Frame().HistorySince(historyBefore), "no entities were made"));
    // The binarisation stays as its own undo step.
    EXPECT_EQ(UndoLabel(), "二值化光栅");
}

// The pattern lies over the ink of the placed, scaled picture: one horizontal line per row of the
// bar (rows 58..62) across its columns 20..179, or one vertical line per column across its rows, and
// stays over the drawing until the next regeneration.
TEST_F(TraceRunTest, TheFillPatternLiesOverTheInkOfThePlacedPictureUntilTheNextRegeneration)
{
    struct Case {
        int32_t type;
        size_t lines;
    };
    for (const Case c : {Case{0, 5}, Case{1, 160}, Case{2, 165}}) {
        SCOPED_TRACE("fill type " + std::to_string(c.type));
        Frame().RunOnUiThread([this] { MakeBackground(); });
        TraceSettings.i_AutoTraceWhat = TraceOptions::kFillPattern;
        TraceSettings.fillPattern.i_FillType = c.type;
        Frame().TypeLine("tracetest");
        ASSERT_TRUE(Frame().WaitUntilSettled());
        ASSERT_EQ(lastRunResult, CMD_OK);
        std::vector<PatternLine> lines;
        Frame().RunOnUiThread([&] { lines = PatternLines(); });
        ASSERT_EQ(lines.size(), c.lines);
        const double left = kOriginX + 20 * kPixel, right = kOriginX + 180 * kPixel;
        const double bottom = kOriginY + (kHeight - 63) * kPixel, top = kOriginY + (kHeight - 58) * kPixel;
        for (const PatternLine& line : lines) {
            const bool horizontal = line.from.y == line.to.y;
            for (const Point2d& end : {line.from, line.to}) {
                EXPECT_GE(end.x, left - 1e-9);
                EXPECT_LE(end.x, right + 1e-9);
                EXPECT_GE(end.y, bottom - 1e-9);
                EXPECT_LE(end.y, top + 1e-9);
            }
            // Each line spans the whole run of ink it stands for.
            EXPECT_NEAR(horizontal ? std::fabs(line.to.x - line.from.x) : std::fabs(line.to.y - line.from.y),
                        horizontal ? right - left : top - bottom, 1e-9);
        }
    }
    Frame().TypeLine("regen");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    Frame().RunOnUiThread([this] { EXPECT_TRUE(Database().View().Pattern().IsEmpty()); });
}

} // namespace
