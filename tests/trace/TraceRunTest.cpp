// The whole trace from a grey background image to drawing entities, run from a command in the
// headless frame: true-size placement, the two undo steps, failure and cancel leaving no trace.
#include "TraceSettingsGuard.h"
#include "drawing/GxBlock.h"
#include "drawing/GxImage.h"
#include "drawing/GxPolyline.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "engine/HeadlessTestSupport.h"
#include "display/GdiDisplayDevice.h"
#include "display/PatternOverlay.h"
#include "display/ViewContext.h"
#include "engine/SessionContext.h"
#include "trace/TraceOptions.h"
#include "trace/TraceProgressDialog.h"
#include "trace/TraceRun.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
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

    // A grey picture: a horizontal bar 5 pixels thick on rows 58..62, columns 20..179.
    void MakeBackground()
    {
        PlacePicture(kWidth, kHeight, [](int32_t x, int32_t y) { return y >= 58 && y <= 62 && x >= 20 && x <= 179; },
                     Point2d(kOriginX, kOriginY), kPixel);
    }
    // The background image: width x height pixels of grey 40 where isInk(x, y) (rows from the top),
    // else grey 230, its lower-left corner at `corner`, each pixel `pixel` units wide.
    void PlacePicture(int32_t width, int32_t height, const std::function<bool(int32_t, int32_t)>& isInk,
                      const Point2d& corner, double pixel)
    {
        auto image = std::make_unique<GxImage>();
        RasterImage& raster = image->Raster();
        ASSERT_TRUE(raster.Create(width, height, 8));
        raster.SetGrayRampPalette();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                raster.Row(y)[x] = isInk(x, y) ? 40 : 230;
        raster.SetResolution(7874);
        image->insertion = corner;
        image->SetPixelSize(pixel, pixel);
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

namespace {

// An L of ink on a grey picture of 140 x 110 pixels, each pixel one drawing unit, the picture's lower
// left corner at (500, 500), away from the origin's marker; the view shows it at four screen pixels a
// unit, rendered offscreen by the view's own display device with everything painted over the drawing
// (the fill pattern among it).
class TracedViewRender : public TraceRunTest {
protected:
    static constexpr int32_t kLWidth = 140, kLHeight = 110;
    static constexpr int kScale = 4;
    static constexpr double kCorner = 500.0;
    // The L in picture pixels (rows from the top): a stem of columns 20..29 over rows 10..99 and a
    // foot of rows 90..99 over columns 20..119.
    static bool IsInk(int32_t x, int32_t y)
    {
        return (x >= 20 && x <= 29 && y >= 10 && y <= 99) || (y >= 90 && y <= 99 && x >= 20 && x <= 119);
    }
    // The picture pixel (column or row) under a screen pixel.
    static int32_t PixelUnder(int screen) { return int32_t(std::floor(double(screen) / kScale - 10)); }

    void MakeL() { PlacePicture(kLWidth, kLHeight, &IsInk, Point2d(kCorner, kCorner), 1.0); }

    // The view over the picture with a margin of 10 units, as the screen shows it.
    QImage Render()
    {
        QImage picture;
        Frame().RunOnUiThread([&] {
            ViewContext& view = Database().View();
            auto* device = dynamic_cast<GdiDisplayDevice*>(view.Device());
            ASSERT_NE(device, nullptr);
            const int width = (kLWidth + 20) * kScale, height = (kLHeight + 20) * kScale;
            device->Resize(width, height);
            view.Transform().SetViewport(0, width, 0, height);
            view.Transform().ZoomWindow(Point2d(kCorner - 10, kCorner - 10),
                                        Point2d(kCorner + kLWidth + 10, kCorner + kLHeight + 10));
            device->Compose(view.Transform(), kComposeFull, nullptr);
            view.Transform().SetViewChanged(false);
            view.Paint();  // the frame as composed, with the overlays painted over it
            picture = device->OverlayBitmap().Image()->copy();
        });
        return picture;
    }

    // The screen pixel (rows down from the top) of a place in picture pixels (x right, y down from
    // the picture's top edge): both axes map alike.
    static int Screen(double pictureUnits) { return int(std::lround((pictureUnits + 10) * kScale)); }
    static QPoint ScreenOf(double x, double y) { return QPoint(Screen(x), Screen(y)); }
    static bool IsPatternRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }
    static bool IsDark(QRgb pixel) { return qGray(pixel) < 100 && !IsPatternRed(pixel); }

    // How many screen pixels over the picture (the crosshair's corner lies outside it) are dark and
    // meet the condition on their place in picture pixels.
    static int DarkOverPicture(const QImage& picture, const std::function<bool(double, double)>& condition)
    {
        int count = 0;
        for (int y = Screen(0); y < Screen(kLHeight); ++y)
            for (int x = Screen(0); x < Screen(kLWidth); ++x)
                count += IsDark(picture.pixel(x, y)) && condition(double(x) / kScale - 10, double(y) / kScale - 10);
        return count;
    }

    // Whether both ink and blank picture pixels lie within 1.5 pixels of the point (picture pixels).
    static bool NearEdge(double x, double y)
    {
        bool ink = false, blank = false;
        for (double dx = -1.5; dx <= 1.5; dx += 0.5)
            for (double dy = -1.5; dy <= 1.5; dy += 0.5)
                (IsInk(int32_t(std::floor(x + dx)), int32_t(std::floor(y + dy))) ? ink : blank) = true;
        return ink && blank;
    }

    // The share of the screen pixels that are pattern red along the middle of a picture row (or
    // column), over its ink from pixel `from` to pixel `to`.
    static double RedShareAlong(const QImage& picture, bool row, int32_t line, int32_t from, int32_t to)
    {
        int red = 0, all = 0;
        const int middle = Screen(line + 0.5);
        for (int s = Screen(from) + 1; s < Screen(to + 1) - 1; ++s, ++all)
            red += IsPatternRed(row ? picture.pixel(s, middle) : picture.pixel(middle, s)) ? 1 : 0;
        return all ? double(red) / all : 0.0;
    }

    // Checks the pattern of the fill type in the picture: red only over the ink, a red line through
    // every row (type 0), column (type 1) or both (type 2) of the L across its ink, and none across
    // the rows (columns) a type does not hatch.
    void ExpectPattern(const QImage& picture, int32_t type)
    {
        ASSERT_FALSE(picture.isNull());
        int outside = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (!IsPatternRed(picture.pixel(x, y)))
                    continue;
                // Picture pixel under the screen pixel, one screen pixel of slack either way.
                bool overInk = false;
                for (int d = -1; d <= 1 && !overInk; ++d)
                    for (int e = -1; e <= 1 && !overInk; ++e)
                        overInk = IsInk(PixelUnder(x + d), PixelUnder(y + e));
                outside += overInk ? 0 : 1;
            }
        }
        EXPECT_EQ(outside, 0) << "red pixels off the ink";
        const bool rows = type == 0 || type == 2, columns = type == 1 || type == 2;
        // The foot's rows run over columns 20..119, the stem's columns over rows 10..99.
        for (int32_t row : {92, 95, 99})
            EXPECT_EQ(RedShareAlong(picture, true, row, 20, 119) > 0.95, rows) << "row " << row;
        for (int32_t column : {20, 25, 29})
            EXPECT_EQ(RedShareAlong(picture, false, column, 10, 99) > 0.95, columns) << "column " << column;
    }
};

}  // namespace

TEST_F(TracedViewRender, TheFillPatternIsPaintedOverTheInkOfThePicture)
{
    for (const int32_t type : {0, 1, 2}) {
        SCOPED_TRACE("fill type " + std::to_string(type));
        Frame().RunOnUiThread([this] { MakeL(); });
        TraceSettings.i_AutoTraceWhat = TraceOptions::kFillPattern;
        TraceSettings.fillPattern.i_FillType = type;
        Frame().TypeLine("tracetest");
        ASSERT_TRUE(Frame().WaitUntilSettled());
        ASSERT_EQ(lastRunResult, CMD_OK);
        const QImage picture = Render();
        ExpectPattern(picture, type);
        EXPECT_EQ(DarkOverPicture(picture, [](double, double) { return true; }), 0)
            << "the fill pattern makes no entities";
    }
}

// An outline trace with line fills: the outline of the L becomes entities drawn along its edge, and
// the fill lines are painted over its ink as the fill pattern's are.
TEST_F(TracedViewRender, AnOutlineWithLineFillsShowsTheOutlineAndTheLinesOverTheInk)
{
    for (const int32_t type : {0, 1, 2}) {
        SCOPED_TRACE("fill type " + std::to_string(type));
        Frame().RunOnUiThread([this] { MakeL(); });
        const size_t entitiesBefore = Entities().size();
        TraceSettings.i_AutoTraceWhat = TraceOptions::kOutline;
        TraceSettings.outline.b_Fill = true;
        TraceSettings.outline.i_FillType = type;
        Frame().TypeLine("tracetest");
        ASSERT_TRUE(Frame().WaitUntilSettled());
        ASSERT_EQ(lastRunResult, CMD_OK);
        ASSERT_GT(Entities().size(), entitiesBefore);
        const QImage picture = Render();
        ExpectPattern(picture, type);
        // The outline runs along the L's edge: dark pixels lie near it, and each of its six sides
        // shows some.
        EXPECT_EQ(DarkOverPicture(picture, [](double x, double y) { return !NearEdge(x, y); }), 0)
            << "outline pixels away from the L's edge";
        // One point on each side of the L: left and right of the stem, its top, the foot's top, end
        // and bottom.
        const QPointF sides[] = {{20, 50}, {30, 50}, {25, 10}, {70, 90}, {120, 95}, {70, 100}};
        for (const QPointF& side : sides) {
            const QPoint centre = ScreenOf(side.x(), side.y());
            bool dark = false;
            for (int d = -3; d <= 3 && !dark; ++d)
                for (int e = -3; e <= 3 && !dark; ++e)
                    dark = IsDark(picture.pixel(centre + QPoint(d, e)));
            EXPECT_TRUE(dark) << "no outline at " << side.x() << "," << side.y();
        }
    }
}
