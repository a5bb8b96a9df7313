// Small figures traced with the default options, as a user draws and traces them: squares keep
// their corners, circles become circles on their ink, slanted lines stay on their ink after angle
// adjustment, circles cut by crossing strokes stay whole circles, and thick strokes keep both
// sides in outline tracing.
#include "FigureTraceTest.h"
#include "RasterArt.h"
#include "TraceSettingsGuard.h"
#include "TracedFigures.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TraceOptions.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Points every half pixel along an arc of the circle from angle a0 over the sweep (radians).
std::vector<TracedPoint> AlongArc(double cx, double cy, double radius, double a0, double sweep)
{
    std::vector<TracedPoint> points;
    const int n = std::max(8, static_cast<int>(std::fabs(sweep) * radius * 2));
    for (int k = 0; k <= n; ++k)
        points.push_back({cx + radius * std::cos(a0 + sweep * k / n), cy + radius * std::sin(a0 + sweep * k / n)});
    return points;
}

void DrawArc(RasterImage& raster, double cx, double cy, double radius, double a0, double sweep, double width)
{
    const std::vector<TracedPoint> points = AlongArc(cx, cy, radius, a0, sweep);
    for (size_t k = 1; k < points.size(); ++k)
        DrawThickLine(raster, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y, width);
}

std::vector<TracedPoint> AlongLine(double x0, double y0, double x1, double y1)
{
    std::vector<TracedPoint> points;
    const int n = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 2));
    for (int k = 0; k <= n; ++k)
        points.push_back({x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n});
    return points;
}

// Draws a straight stroke and adds the points along its axis to `axes`.
void DrawLineOnAxes(RasterImage& raster, double x0, double y0, double x1, double y1, double width,
                    std::vector<TracedPoint>& axes)
{
    DrawThickLine(raster, x0, y0, x1, y1, width);
    const std::vector<TracedPoint> along = AlongLine(x0, y0, x1, y1);
    axes.insert(axes.end(), along.begin(), along.end());
}

class TraceSmallFigureTest : public FigureTraceTest {
protected:
    // An arc crossed by straight strokes traces as one curve, the arc whole: the output keeps near
    // every drawn centre line (`truth`, the arc's and the strokes') and meets the arc all along.
    void ExpectOneCurveOnTheArc(const RasterImage& raster, const std::vector<TracedPoint>& truth,
                                const std::vector<TracedPoint>& arc, double width)
    {
        const TracedFigures out = tracer_.Trace(raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        EXPECT_EQ(out.arcs + out.bulgedSegments, 1);
        EXPECT_LE(out.FarthestFrom(truth), 2 * width + 1.0);
        for (size_t i = 0; i < arc.size(); i += 8)
            EXPECT_LE(TracedFigures::NearestDistance(out.points, arc[i]), 2 * width + 1.0);
    }

    // An arc in the first quadrant crossed round its middle by a row of straight strokes, `gap`
    // apart along it, each at its own slant to the radius there (slant + k * slantStep) and of its
    // own width; traced as one curve on the arc.
    struct ArcCrossedByARow {
        double radius, width, gap;
        int strokes;
        double slant, slantStep;
        std::function<double(int)> strokeWidth;
    };
    void ExpectOneCurveOnTheArc(const ArcCrossedByARow& row)
    {
        const double cx = 30.5, cy = 20.3, a0 = 0.15 * kPi, sweep = 0.3 * kPi;
        auto raster = BlankRaster(static_cast<int32_t>(row.radius + 80), static_cast<int32_t>(row.radius + 70));
        DrawArc(*raster, cx, cy, row.radius, a0, sweep, row.width);
        std::vector<TracedPoint> truth = AlongArc(cx, cy, row.radius, a0, sweep);
        const std::vector<TracedPoint> arc = truth;
        for (int k = 0; k < row.strokes; ++k) {
            const double at = a0 + sweep * 0.45 + (k - row.strokes / 2.0) * row.gap / row.radius;
            const double px = cx + row.radius * std::cos(at), py = cy + row.radius * std::sin(at);
            const double dir = at + row.slant + row.slantStep * k;
            const double x0 = px - 35 * std::cos(dir), y0 = py - 35 * std::sin(dir);
            const double x1 = px + 30 * std::cos(dir), y1 = py + 30 * std::sin(dir);
            DrawThickLine(*raster, x0, y0, x1, y1, row.strokeWidth(k));
            const std::vector<TracedPoint> line = AlongLine(x0, y0, x1, y1);
            truth.insert(truth.end(), line.begin(), line.end());
        }
        ExpectOneCurveOnTheArc(*raster, truth, arc, row.width);
    }
};

// Points every half pixel along the closed polygon.
std::vector<TracedPoint> AlongPolygon(const std::vector<TracedPoint>& corners)
{
    std::vector<TracedPoint> points;
    for (size_t i = 0; i < corners.size(); ++i) {
        const TracedPoint& a = corners[i];
        const TracedPoint& b = corners[(i + 1) % corners.size()];
        const int n = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) * 2));
        for (int k = 0; k < n; ++k)
            points.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
    }
    return points;
}

std::vector<TracedPoint> SquareCorners(double x0, double y0, double side)
{
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// Squares of 4 to 40 pixels keep their four corners: a drawn square (centre line) and a filled one
// (outline) come out as straight segments through the corners, never as a circle round them.
TEST_F(TraceSmallFigureTest, SquaresKeepTheirCornersInBothMethods)
{
    for (const int side : {4, 5, 6, 8, 10, 12, 16, 20, 23, 30, 40}) {
        for (const int32_t method : {TraceOptions::kCenterLine, TraceOptions::kOutline}) {
            SCOPED_TRACE("side " + std::to_string(side) + (method == TraceOptions::kOutline ? " outline" : " centre"));
            auto raster = BlankRaster(side + 21, side + 17);
            const int x0 = 9, y0 = 7;
            std::vector<TracedPoint> corners;
            if (method == TraceOptions::kCenterLine) {
                // A stroke one pixel wide round the square: its centre line runs through the pixel centres.
                FillRect(*raster, x0, y0, side + 1, 1);
                FillRect(*raster, x0, y0 + side, side + 1, 1);
                FillRect(*raster, x0, y0, 1, side + 1);
                FillRect(*raster, x0 + side, y0, 1, side + 1);
                corners = SquareCorners(x0, y0, side);
            } else {
                FillRect(*raster, x0, y0, side, side);
                // The outline runs along the pixel edges.
                corners = SquareCorners(x0 - 0.5, y0 - 0.5, side);
            }
            const TracedFigures out = tracer_.Trace(*raster, method);
            ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
            EXPECT_FALSE(out.HasCurves());
            // Thinning cuts a pixel off each corner of the drawn square; on the smallest one the
            // straightening tolerance (2 pixels) then cuts one corner further.
            const double reach = method == TraceOptions::kCenterLine && side == 4 ? TraceSettings.d_MaxDis + 1.0 : 1.0;
            EXPECT_LE(out.FarthestFrom(AlongPolygon(corners)), reach);
            for (const TracedPoint& corner : corners)
                EXPECT_LE(TracedFigures::NearestDistance(out.points, corner), reach) << corner.x << "," << corner.y;
        }
    }
}

// Squares whose sides run on past their corners (a grid of strokes) meet other strokes at every
// corner: the corners of the pixels there belong to junctions, and still no circle rounds them.
TEST_F(TraceSmallFigureTest, SquaresOfAGridStaySquares)
{
    for (const int width : {1, 3}) {
        for (const int side : {8, 10, 12, 14, 16, 20}) {
            SCOPED_TRACE("side " + std::to_string(side) + " width " + std::to_string(width));
            const int beyond = 8, x0 = 9 + beyond, y0 = 7 + beyond, half = width / 2;
            const int length = side + 1 + 2 * beyond;
            auto raster = BlankRaster(side + 21 + 2 * beyond, side + 17 + 2 * beyond);
            FillRect(*raster, x0 - beyond, y0 - half, length, width);
            FillRect(*raster, x0 - beyond, y0 + side - half, length, width);
            FillRect(*raster, x0 - half, y0 - beyond, width, length);
            FillRect(*raster, x0 + side - half, y0 - beyond, width, length);
            const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
            ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
            EXPECT_FALSE(out.HasCurves());
            for (const TracedPoint& corner : SquareCorners(x0, y0, side))
                EXPECT_LE(TracedFigures::NearestDistance(out.points, corner), 1.5) << corner.x << "," << corner.y;
        }
    }
}

// Circles of radius 4 to 30 pixels, drawn as a stroke, become one circle entity on their ink. (The
// skeleton of a radius-3 circle is an octagon that turns as sharply as a thinned square's corner:
// it stays a polygon on its ink.)
TEST_F(TraceSmallFigureTest, DrawnCirclesBecomeOneCircleOnTheirInk)
{
    for (const double radius : {4.0, 5.0, 7.0, 10.0, 14.0, 20.0, 25.0, 30.0}) {
        for (const double width : {1.0, 2.0, 3.0}) {
            SCOPED_TRACE("radius " + std::to_string(radius) + " width " + std::to_string(width));
            const double cx = radius + 10.3, cy = radius + 8.6;
            auto raster = BlankRaster(static_cast<int32_t>(2 * radius + 22), static_cast<int32_t>(2 * radius + 19));
            const int n = static_cast<int>(2 * kPi * radius * 3);
            for (int k = 0; k < n; ++k) {
                const double a = 2 * kPi * k / n, b = 2 * kPi * (k + 1) / n;
                DrawThickLine(*raster, cx + radius * std::cos(a), cy + radius * std::sin(a), cx + radius * std::cos(b),
                              cy + radius * std::sin(b), width);
            }
            const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
            EXPECT_EQ(out.entities, 1);
            if (out.circles.size() != 1u) {
                ADD_FAILURE() << out.circles.size() << " circles, " << out.arcs << " arcs, " << out.bulgedSegments
                              << " bulged and " << out.straightSegments << " straight segments";
                continue;
            }
            EXPECT_NEAR(out.circles[0].x, cx, 1.0);
            EXPECT_NEAR(out.circles[0].y, cy, 1.0);
            EXPECT_NEAR(out.circles[0].radius, radius, 1.0);
        }
    }
}

// Lines 1 to 5 degrees off the axes, 1 to 5 pixels wide: angle adjustment may square a line only
// where that keeps it on its ink, so every traced point stays within half the width and a pixel
// of the true centre line, and the traced line still covers the drawn one.
TEST_F(TraceSmallFigureTest, SlantedLinesStayOnTheirInk)
{
    constexpr double kLength = 400;
    for (const double degrees : {1.0, 2.0, 2.5, 3.0, 4.0, 4.5, 5.0}) {
        for (const double width : {1.0, 3.0, 5.0}) {
            for (const bool vertical : {false, true}) {
                SCOPED_TRACE(std::to_string(degrees) + " degrees, width " + std::to_string(width)
                             + (vertical ? " vertical" : " horizontal"));
                const double a = (vertical ? 90.0 + degrees : -degrees) * kPi / 180.0;
                const double x0 = vertical ? 40 : 10, y0 = vertical ? 10 : 40;
                const double x1 = x0 + kLength * std::cos(a), y1 = y0 + kLength * std::sin(a);
                auto raster = vertical ? BlankRaster(80, 430) : BlankRaster(430, 80);
                DrawThickLine(*raster, x0, y0, x1, y1, width);
                const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
                ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
                const std::vector<TracedPoint> truth = AlongLine(x0, y0, x1, y1);
                EXPECT_LE(out.FarthestFrom(truth), width / 2 + 1.0);
                // Away from the rounded ends, the trace covers the line.
                const std::vector<TracedPoint> inner = AlongLine(x0 + (x1 - x0) * 0.02, y0 + (y1 - y0) * 0.02,
                                                                 x1 - (x1 - x0) * 0.02, y1 - (y1 - y0) * 0.02);
                double uncovered = 0;
                for (const TracedPoint& p : inner)
                    uncovered = std::max(uncovered, TracedFigures::NearestDistance(out.points, p));
                EXPECT_LE(uncovered, width / 2 + 1.0);
            }
        }
    }
}

// The traced rings filled even-odd, one pixel of the image per raster pixel (pixel centres lie on
// whole raster coordinates, hence the half-pixel shift).
QImage PaintRings(const TracedFigures& figures, int32_t width, int32_t height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const std::vector<TracedPoint>& ring : figures.rings) {
        if (ring.empty())
            continue;
        path.moveTo(ring[0].x + 0.5, ring[0].y + 0.5);
        for (size_t i = 1; i < ring.size(); ++i)
            path.lineTo(ring[i].x + 0.5, ring[i].y + 0.5);
        path.closeSubpath();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, Qt::black);
    return image;
}

// Intersection over union of the painted pixels with the ink.
double InkIoU(const QImage& painted, const RasterImage& ink)
{
    int64_t both = 0, either = 0;
    for (int32_t y = 0; y < ink.Height(); ++y) {
        for (int32_t x = 0; x < ink.Width(); ++x) {
            const bool covered = qGray(painted.pixel(x, y)) < 128;
            const bool isInk = IsInkPixel(ink, x, y);
            both += covered && isInk;
            either += covered || isInk;
        }
    }
    return either ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
}

struct StrokeFigure {
    std::string name;
    int32_t width, height;
    size_t mostVertices; // a straight stroke needs its two sides and two ends, a bend or two more
    std::function<void(RasterImage&)> draw;
};

std::vector<StrokeFigure> ThickStrokes()
{
    return {
        {"5 x 430 bar", 450, 30, 4, [](RasterImage& r) { FillRect(r, 10, 12, 430, 5); }},
        {"1 x 430 bar", 450, 30, 4, [](RasterImage& r) { FillRect(r, 10, 12, 430, 1); }},
        {"2 x 430 bar", 450, 30, 4, [](RasterImage& r) { FillRect(r, 10, 12, 430, 2); }},
        {"2 px line at 20 degrees", 450, 200, 8, [](RasterImage& r) { DrawThickLine(r, 10, 180, 430, 27, 2); }},
        {"430 x 5 bar", 30, 450, 4, [](RasterImage& r) { FillRect(r, 12, 10, 5, 430); }},
        {"5 px line 4.5 degrees off the axis", 450, 60, 8,
         [](RasterImage& r) { DrawThickLine(r, 10, 15, 438, 48.7, 5); }},
        {"5 px line at 30 degrees", 400, 240, 8, [](RasterImage& r) { DrawThickLine(r, 10, 220, 370, 12, 5); }},
        {"3 px line at 60 degrees", 240, 400, 8, [](RasterImage& r) { DrawThickLine(r, 20, 380, 220, 33.6, 3); }},
        {"L of 5 px strokes", 200, 300, 6,
         [](RasterImage& r) {
             FillRect(r, 20, 20, 5, 250);
             FillRect(r, 20, 265, 160, 5);
         }},
        {"ring of a 5 px stroke", 200, 200, 16,
         [](RasterImage& r) {
             FillDisc(r, 97, 101, 80);
             auto inner = BlankRaster(200, 200);
             FillDisc(*inner, 97, 101, 75);
             for (int32_t y = 0; y < 200; ++y)
                 for (int32_t x = 0; x < 200; ++x)
                     if (IsInkPixel(*inner, x, y))
                         SetInkPixel(r, x, y, false);
         }},
    };
}

// Thick strokes traced by the outline method: the filled result covers the stroke's ink on both
// sides, whether it comes out as closed polylines or as solid poly-polygons with holes, and strokes
// narrower than the straightening tolerance (1.5 px) are not cut down to slivers. The cover is
// measured by painting the traced rings with QPainter (even-odd) into an image of the raster's size.
TEST_F(TraceSmallFigureTest, ThickStrokesAreCoveredOnBothSidesInOutlineTracing)
{
    for (const bool solid : {false, true}) {
        for (const StrokeFigure& figure : ThickStrokes()) {
            SCOPED_TRACE(figure.name + (solid ? ", solid fill" : ", outlines"));
            TraceSettings.SetDefaults();
            TraceSettings.outline.b_Fill = solid;
            TraceSettings.outline.i_FillType = 3;
            auto raster = BlankRaster(figure.width, figure.height);
            ASSERT_TRUE(raster);
            figure.draw(*raster);
            const TracedFigures traced = tracer_.Trace(*raster, TraceOptions::kOutline);
            ASSERT_EQ(traced.outcome, TraceRunProcess::Outcome::kEntities);
            const double iou = InkIoU(PaintRings(traced, figure.width, figure.height), *raster);
            EXPECT_GE(iou, 0.9);
            EXPECT_LE(traced.vertices.size(), figure.mostVertices);
        }
    }
}


struct OutlineFigure {
    std::string name;
    double leastIoU; // what the outlines keep of the ink, with the pixels traced apart from it
    std::function<void(RasterImage&)> draw;
};

// Each figure drawn on 300 x 300 pixels and traced by the outline method with the default options:
// its outlines filled at the pixel centres (even-odd, painted by QPainter) cover the ink drawn.
void ExpectOutlinesCoverTheInk(FigureTracer& tracer, const std::vector<OutlineFigure>& figures)
{
    constexpr int32_t kSide = 300;
    for (const OutlineFigure& figure : figures) {
        SCOPED_TRACE(figure.name);
        TraceSettings.SetDefaults();
        auto raster = BlankRaster(kSide, kSide);
        ASSERT_TRUE(raster);
        figure.draw(*raster);
        const TracedFigures traced = tracer.Trace(*raster, TraceOptions::kOutline);
        ASSERT_EQ(traced.outcome, TraceRunProcess::Outcome::kEntities);
        EXPECT_GE(InkIoU(PaintRings(traced, kSide, kSide), *raster), figure.leastIoU);
    }
}

// A 3 px circle of radius 45 centred on a 5 px arc of radius 240 through (130, 130), the arc's
// centre lying away from that point at the angle (degrees).
void DrawCircleAstrideArc(RasterImage& raster, double degrees)
{
    const double a = degrees * kPi / 180;
    DrawArc(raster, 130 - 240 * std::cos(a), 130 - 240 * std::sin(a), 240, a - 0.5, 1.0, 5);
    DrawArc(raster, 130, 130, 45, 0, 2 * kPi, 3);
}

// A 5 px vertical stroke that two 3 px strokes cross from the left, rising and falling at the angle.
void DrawStrokesAcrossBar(RasterImage& raster, double degrees)
{
    const double a = degrees * kPi / 180;
    FillRect(raster, 150, 20, 5, 260);
    DrawThickLine(raster, 152 - 120 * std::cos(a), 130 - 120 * std::sin(a), 200, 130 + 48 * std::tan(a), 3);
    DrawThickLine(raster, 152 - 120 * std::cos(a), 170 + 120 * std::sin(a), 200, 170 - 48 * std::tan(a), 3);
}

// A 5 px vertical stroke that two 3 px arcs of the radius cross, bending away from it on its left
// and crossing it `offset` pixels from their centres' row.
void DrawArcsAcrossBar(RasterImage& raster, double radius, double offset)
{
    FillRect(raster, 150, 10, 5, 280);
    DrawArc(raster, 152 + radius - offset, 100, radius, kPi * 0.6, 0.9, 3);
    DrawArc(raster, 152 + radius - offset, 200, radius, kPi * 0.9, 0.9, 3);
}

// Strokes meeting and crossing thick curved strokes, traced by the outline method. The arc fit of
// an outline ring takes neither a run that holds an arc fitted before (a circle astride an arc
// came out as a chord of the arc through it), nor a run whose straight side leaves the circle (an
// arc through the ends of a straight edge cut across the ink), and a corner next to a step of the
// pixels goes to where its sides meet rather than stay a pixel off.
TEST_F(TraceSmallFigureTest, StrokesCrossingCurvedStrokesKeepTheirInkInOutlineTracing)
{
    const std::vector<OutlineFigure> figures{
        {"circle astride an arc at 60 degrees", 0.93, [](RasterImage& r) { DrawCircleAstrideArc(r, 60); }},
        {"circle astride an arc at 135 degrees", 0.93, [](RasterImage& r) { DrawCircleAstrideArc(r, 135); }},
        {"strokes across a bar at 46 degrees", 0.97, [](RasterImage& r) { DrawStrokesAcrossBar(r, 46); }},
        {"strokes across a bar at 79 degrees", 0.95, [](RasterImage& r) { DrawStrokesAcrossBar(r, 79); }},
        {"arcs of radius 160 across a bar", 0.96, [](RasterImage& r) { DrawArcsAcrossBar(r, 160, 13); }},
        {"arcs of radius 200 across a bar", 0.945, [](RasterImage& r) { DrawArcsAcrossBar(r, 200, 13); }},
    };
    ExpectOutlinesCoverTheInk(tracer_, figures);
}

// An arc of the radius and width bending down from its top at (150, 40), crossed by two 3 px
// vertical strokes `gap` pixels apart.
void DrawArcBetweenStrokes(RasterImage& raster, double radius, double width, double gap)
{
    DrawArc(raster, 150, 40 + radius, radius, -kPi / 2 - 1.2, 2.4, width);
    FillRect(raster, static_cast<int32_t>(150 - gap / 2), 10, 3, 280);
    FillRect(raster, static_cast<int32_t>(150 + gap / 2), 10, 3, 280);
}

// A curved stroke between two crossings, traced by the outline method: the two or three chords the
// straightening gives each of its sides there are too few for an arc and cut into the ink; a side
// that bows away from its chord gets a vertex in its middle, and the outlines keep to the ink.
TEST_F(TraceSmallFigureTest, CurvesBetweenCrossingsKeepTheirInkInOutlineTracing)
{
    const std::vector<OutlineFigure> figures{
        {"5 px arc of radius 100", 0.97, [](RasterImage& r) { DrawArcBetweenStrokes(r, 100, 5, 110); }},
        {"3 px arc of radius 160", 0.97, [](RasterImage& r) { DrawArcBetweenStrokes(r, 160, 3, 70); }},
        {"3 px arc of radius 250", 0.97, [](RasterImage& r) { DrawArcBetweenStrokes(r, 250, 3, 110); }},
    };
    ExpectOutlinesCoverTheInk(tracer_, figures);
}

// A 2 px stroke from a 4 px slanted bar out to a free end at the angle (degrees) above the horizontal.
void DrawStrokeFromBar(RasterImage& raster, double degrees)
{
    const double a = degrees * kPi / 180;
    DrawThickLine(raster, 40, 280, 80, 20, 4);
    DrawThickLine(raster, 61, 150, 60 + 220 * std::cos(a), 150 - 130 * std::sin(a), 2);
}

// The end of a stroke a pixel or two wide, where the chord fit keeps one corner of the end and cuts
// the other off, still has both: the stroke does not come out as a long wedge that leaves half its
// ink out.
TEST_F(TraceSmallFigureTest, ThinStrokeEndsKeepBothCornersInOutlineTracing)
{
    const std::vector<OutlineFigure> figures{
        {"2 px stroke at 18 degrees", 0.955, [](RasterImage& r) { DrawStrokeFromBar(r, 18); }},
        {"2 px stroke at 30 degrees", 0.955, [](RasterImage& r) { DrawStrokeFromBar(r, 30); }},
    };
    ExpectOutlinesCoverTheInk(tracer_, figures);
}

struct CrossingStroke {
    double fromX, fromY, toX, toY; // in radii from the centre
};
struct Crossing {
    const char* name;
    std::vector<CrossingStroke> strokes;
};

// A circle or arc of the radius and width, crossed by the strokes, traced by centre line: a circle
// cut at every junction gives one circle entity on its ink, an arc none, and the crossing strokes
// stay traced on theirs.
void TraceCrossedCircle(FigureTracer& tracer, double radius, double width, const Crossing& crossing, bool whole)
{
    SCOPED_TRACE("radius " + std::to_string(radius) + " width " + std::to_string(width) + " " + crossing.name
                 + (whole ? " circle" : " arc"));
    const double cx = 1.7 * radius + 10.3, cy = 1.6 * radius + 8.6;
    auto raster = BlankRaster(static_cast<int32_t>(3.4 * radius + 22), static_cast<int32_t>(3.2 * radius + 19));
    // The arc leaves out the quarter round 135 degrees, clear of every crossing.
    const double a0 = whole ? 0.0 : 1.25 * kPi, sweep = whole ? 2 * kPi : 1.5 * kPi;
    DrawArc(*raster, cx, cy, radius, a0, sweep, width);
    std::vector<TracedPoint> truth = AlongArc(cx, cy, radius, a0, sweep);
    std::vector<TracedPoint> middles;
    for (const CrossingStroke& stroke : crossing.strokes) {
        const double x0 = cx + stroke.fromX * radius, y0 = cy + stroke.fromY * radius;
        const double x1 = cx + stroke.toX * radius, y1 = cy + stroke.toY * radius;
        DrawThickLine(*raster, x0, y0, x1, y1, width);
        const std::vector<TracedPoint> line = AlongLine(x0, y0, x1, y1);
        truth.insert(truth.end(), line.begin(), line.end());
        middles.push_back({(x0 + x1) / 2, (y0 + y1) / 2});
    }

    const TracedFigures out = tracer.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    // Where two strokes cross, the skeleton bends over about their width.
    EXPECT_LE(out.FarthestFrom(truth), 2 * width + 1.0);
    for (const TracedPoint& middle : middles)
        EXPECT_LE(TracedFigures::NearestDistance(out.points, middle), width / 2 + 1.0);
    if (!whole) {
        EXPECT_TRUE(out.circles.empty());
        return;
    }
    ASSERT_EQ(out.circles.size(), 1u);
    const double reach = width / 2 + 1.0;
    EXPECT_NEAR(out.circles[0].x, cx, reach);
    EXPECT_NEAR(out.circles[0].y, cy, reach);
    EXPECT_NEAR(out.circles[0].radius, radius, reach);
}

TEST_F(TraceSmallFigureTest, CrossedCirclesStayOneCircle)
{
    const Crossing crossings[] = {
        {"through the centre", {{-1.6, 0.1, 1.6, -0.1}}},
        {"off the centre", {{-1.5, 0.55, 1.5, 0.35}}},
        {"slanted", {{-1.2, -1.4, 1.3, 1.1}}},
        // Connecting carries each piece of the circle on into the strokes at its ends.
        {"two strokes meeting beyond it", {{-1.6, 1.0, 0.2, -1.6}, {-0.2, -1.6, 1.6, 1.0}}},
        {"three strokes", {{-1.5, 0.3, 1.5, 0.9}, {-1.5, -0.9, 1.5, -0.2}, {0.2, -1.5, 0.9, 1.5}}},
    };
    for (const double radius : {15.0, 25.0, 60.0}) {
        for (const double width : {1.0, 3.0}) {
            for (const Crossing& crossing : crossings) {
                for (const bool whole : {true, false})
                    TraceCrossedCircle(tracer_, radius, width, crossing, whole);
            }
        }
    }
}

// A circle that two strokes cross close together, one of them slanted along the ring, and a third
// far off: the short piece of ring between the two crossings, left out of the circle, would trace
// the circle's ink a second time. The drawing comes out as its four figures.
TEST_F(TraceSmallFigureTest, ACircleCrossedByTwoCloseStrokesLeavesNoPieceOfItsRing)
{
    const double radius = 55.0, width = 3.0;
    const double cx = 1.6 * radius + 10.3, cy = 1.5 * radius + 8.6;
    auto raster = BlankRaster(static_cast<int32_t>(3.2 * radius + 22), static_cast<int32_t>(3.0 * radius + 19));
    DrawArc(*raster, cx, cy, radius, 0.0, 2 * kPi, width);
    std::vector<TracedPoint> truth = AlongArc(cx, cy, radius, 0.0, 2 * kPi);
    // Each stroke crosses the ring at `at` (radians round it), turned `tilt` off the radius there.
    const auto stroke = [&](double at, double tilt) {
        const double x = cx + radius * std::cos(at), y = cy + radius * std::sin(at);
        const double dx = std::cos(at + tilt), dy = std::sin(at + tilt);
        const double x0 = x - 1.4 * radius * dx, y0 = y - 1.4 * radius * dy;
        const double x1 = x + 0.5 * radius * dx, y1 = y + 0.5 * radius * dy;
        DrawThickLine(*raster, x0, y0, x1, y1, width);
        const std::vector<TracedPoint> line = AlongLine(x0, y0, x1, y1);
        truth.insert(truth.end(), line.begin(), line.end());
    };
    stroke(0.7, 1.2);
    stroke(1.05, 0.7);
    stroke(3.5, 0.3);

    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    ASSERT_EQ(out.circles.size(), 1u);
    EXPECT_NEAR(out.circles[0].radius, radius, width / 2 + 1.0);
    EXPECT_EQ(out.entities, 4);
    EXPECT_LE(out.FarthestFrom(truth), 2 * width + 1.0);
}

// A large circle that many strokes cut, some of them crossing each other close to its ring: the
// short arcs between the junctions suggest circles a few pixels off it, and the pieces bend into
// the strokes at every junction.
TEST_F(TraceSmallFigureTest, CirclesCutManyTimesStayOneCircle)
{
    const Crossing crossings[] = {
        {"five slanted strokes",
         {{-1.6, -1.2, 1.6, 0.4}, {-1.6, 0.2, 1.6, 1.5}, {-0.9, -1.6, 0.3, 1.6}, {0.4, -1.6, 1.2, 1.6},
          {-1.6, 0.9, 0.5, -1.6}}},
        {"a grid",
         {{-0.6, -1.6, -0.6, 1.6}, {0.1, -1.6, 0.12, 1.6}, {0.7, -1.6, 0.7, 1.6}, {-1.6, -0.5, 1.6, -0.5},
          {-1.6, 0.3, 1.6, 0.32}, {-1.6, 0.8, 1.6, 0.8}}},
    };
    for (const double radius : {60.0, 100.0}) {
        for (const double width : {1.0, 3.0}) {
            for (const Crossing& crossing : crossings) {
                for (const bool whole : {true, false})
                    TraceCrossedCircle(tracer_, radius, width, crossing, whole);
            }
        }
    }
}

// An arc that strokes cross, the junctions passing its pieces on into them at some crossings: the
// pieces are still joined round the arc, which comes out as one curved segment on its ink.
TEST_F(TraceSmallFigureTest, CrossedArcsComeOutAsOneCurvedSegment)
{
    struct Case {
        double radius, width;
        Crossing crossing;
    };
    const Case cases[] = {
        {40, 2,
         {"a grid",
          {{-0.6, -1.6, -0.6, 1.6}, {0.1, -1.6, 0.12, 1.6}, {0.7, -1.6, 0.7, 1.6}, {-1.6, -0.5, 1.6, -0.5},
           {-1.6, 0.3, 1.6, 0.32}, {-1.6, 0.8, 1.6, 0.8}}}},
        {60, 2,
         {"pairs crossing on the ring",
          {{-1.4, -0.2, -0.2, -1.4}, {-1.3, -1.0, -0.4, 0.2}, {1.4, -0.3, 0.3, 1.5}, {1.2, 1.1, 0.5, -0.1},
           {-0.9, 1.5, -1.1, -0.2}, {-1.5, 0.9, 0.2, 0.3}}}},
        {60, 3, {"three strokes", {{-1.5, 0.3, 1.5, 0.9}, {-1.5, -0.9, 1.5, -0.2}, {0.2, -1.5, 0.9, 1.5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.radius) + " width " + std::to_string(c.width) + " " + c.crossing.name);
        const double cx = 1.7 * c.radius + 10.3, cy = 1.6 * c.radius + 8.6;
        auto raster = BlankRaster(static_cast<int32_t>(3.4 * c.radius + 22), static_cast<int32_t>(3.2 * c.radius + 19));
        const double a0 = 1.25 * kPi, sweep = 1.5 * kPi;
        DrawArc(*raster, cx, cy, c.radius, a0, sweep, c.width);
        std::vector<TracedPoint> truth = AlongArc(cx, cy, c.radius, a0, sweep);
        const std::vector<TracedPoint> arc = truth;
        for (const CrossingStroke& stroke : c.crossing.strokes) {
            const double x0 = cx + stroke.fromX * c.radius, y0 = cy + stroke.fromY * c.radius;
            const double x1 = cx + stroke.toX * c.radius, y1 = cy + stroke.toY * c.radius;
            DrawThickLine(*raster, x0, y0, x1, y1, c.width);
            const std::vector<TracedPoint> line = AlongLine(x0, y0, x1, y1);
            truth.insert(truth.end(), line.begin(), line.end());
        }

        ExpectOneCurveOnTheArc(*raster, truth, arc, c.width);
    }
}

// An arc crossed by a row of strokes close together, each at its own slant: between the crossings
// the arc's polyline runs as short chords, which come out with the arcs on either side as one curved
// segment on its ink; the straight strokes keep no curve.
TEST_F(TraceSmallFigureTest, ArcsCrossedByARowOfStrokesComeOutAsOneCurvedSegment)
{
    struct Case {
        const char* name;
        double radius, width, gap; // the gap between neighbouring strokes along the arc, px
        int strokes;
    };
    const Case cases[] = {
        {"a tighter arc", 150, 2, 20, 5},
        {"a wide arc", 320, 2, 20, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectOneCurveOnTheArc({c.radius, c.width, c.gap, c.strokes, 0.35, 0.08, [&c](int) { return c.width; }});
    }
}

// The same with wider strokes of three widths: a junction between two close crossings draws the
// end of one of the arc's pieces aside into the crossing stroke's ink, a short straight segment off
// the circle; the pieces still come out as one curved segment on the arc.
TEST_F(TraceSmallFigureTest, ArcPiecesWithAnEndDrawnIntoACrossingComeOutAsOneCurvedSegment)
{
    ExpectOneCurveOnTheArc({200, 4, 16, 7, 0.35, 0.08, [](int k) { return 2.0 + k % 3; }});
}

// An arc crossed by a row of strokes of two widths, close together, each at its own slant: at some
// crossings thinning leaves the ends of the arc's pieces side by side across the gap rather than
// in line. The pieces are still joined into one curved segment on the arc.
TEST_F(TraceSmallFigureTest, ArcPiecesWithEndsSideBySideComeOutAsOneCurvedSegment)
{
    ExpectOneCurveOnTheArc({150, 2, 18, 5, 0.25, 0.13, [](int k) { return 2.0 + (2 * k) % 4; }});
}

struct CrowdCurve {
    double cx, cy, radius, a0, sweep, width;
};
struct CrowdStroke {
    double x0, y0, x1, y1, width;
};
// A line traced among other strokes that cross or touch it.
struct LineAmongStrokes {
    const char* name;
    CrowdStroke line;
    std::vector<CrowdStroke> others;
};

// Draws the curves and strokes and adds the points along their centre lines to the truth that the
// trace is held to.
void DrawCrowd(RasterImage& raster, std::span<const CrowdCurve> curves, std::span<const CrowdStroke> strokes,
               std::vector<TracedPoint>& truth)
{
    for (const CrowdCurve& curve : curves) {
        DrawArc(raster, curve.cx, curve.cy, curve.radius, curve.a0, curve.sweep, curve.width);
        const std::vector<TracedPoint> along = AlongArc(curve.cx, curve.cy, curve.radius, curve.a0, curve.sweep);
        truth.insert(truth.end(), along.begin(), along.end());
    }
    for (const CrowdStroke& line : strokes) {
        DrawThickLine(raster, line.x0, line.y0, line.x1, line.y1, line.width);
        const std::vector<TracedPoint> along = AlongLine(line.x0, line.y0, line.x1, line.y1);
        truth.insert(truth.end(), along.begin(), along.end());
    }
}

// A corner of a dense drawing on a square raster of the side: a whole circle (the ring) among other
// circles, arcs and strokes. Traced by centre line, every stroke stays on its ink (within twice the
// widest stroke's width, where the skeleton bends at the junctions), and one circle entity lies on
// the ring, centre and radius within 2 px.
void TraceRingInACrowd(FigureTracer& tracer, int32_t side, const CrowdCurve& ring, std::span<const CrowdCurve> curves,
                       std::span<const CrowdStroke> strokes)
{
    auto raster = BlankRaster(side, side);
    std::vector<TracedPoint> truth;
    DrawCrowd(*raster, std::span(&ring, 1), {}, truth);
    DrawCrowd(*raster, curves, strokes, truth);

    const TracedFigures out = tracer.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    EXPECT_LE(out.FarthestFrom(truth), 2 * 5.0 + 1.0);
    const auto onTheRing = [&](const TracedCircle& circle) {
        return std::hypot(circle.x - ring.cx, circle.y - ring.cy) <= 2.0
               && std::fabs(circle.radius - ring.radius) <= 2.0;
    };
    EXPECT_EQ(std::count_if(out.circles.begin(), out.circles.end(), onTheRing), 1);
}

// A circle with its two centre lines in a crowd: a thick line crosses it near the vertical
// centre line, two slanted strokes and an arc cut it too. Along the centre lines the ink runs through
// the ring's place, so a look across the ring there cannot tell whether the ring goes on; the
// ring is still one circle entity on its ink.
TEST_F(TraceSmallFigureTest, ACircleWithItsCentreLinesInACrowdStaysOneCircle)
{
    const CrowdCurve ring{62.20, 61.85, 31.75, 0, 2 * kPi, 4.0};
    const CrowdCurve arcs[] = {{169.25, 89.87, 126.73, 4.3366, 1.7218, 4.0}};
    const CrowdStroke lines[] = {{45.07, -940.67, 45.07, 770.01, 4.0},   {419.01, -424.63, -491.89, 706.38, 5.0},
                                 {-76.64, 61.85, 201.03, 61.85, 1.0},    {62.20, 1.18, 62.20, 122.52, 5.0},
                                 {171.26, 99.50, -36.04, 1.35, 3.0}};
    TraceRingInACrowd(tracer_, 125, ring, arcs, lines);
}

// A circle with its centre lines, cut by three strokes and two large arcs, where a thick stroke
// runs into the ring at a slant: the skeleton of the whole ring becomes one polyline that ends in
// that stroke, and each of its arcs suggests the circle anew. The ring is one circle entity, not
// one for every suggestion.
TEST_F(TraceSmallFigureTest, ACircleSuggestedByManyArcsOfOnePolylineIsMadeOnce)
{
    const CrowdCurve ring{81.62, 81.64, 50.87, 0, 2 * kPi, 2.0};
    const CrowdCurve arcs[] = {{418.95, -117.77, 303.40, 2.8809, 3.0082, 5.0},
                               {-116.08, 50.67, 118.53, 1.5478, 4.3008, 4.0}};
    const CrowdStroke lines[] = {{82.52, -1248.48, 82.52, 489.04, 2.0}, {171.82, 969.89, 171.82, -709.09, 3.0},
                                 {436.75, 165.78, -1525.43, 165.78, 2.0}, {7.22, 81.64, 156.01, 81.64, 2.0},
                                 {81.62, -103.57, 81.62, 266.85, 5.0},    {80.29, 149.09, 18.77, 57.12, 5.0},
                                 {-99.84, 59.56, 251.83, 148.30, 1.0},    {94.13, 203.75, 29.80, -29.64, 2.0}};
    TraceRingInACrowd(tracer_, 163, ring, arcs, lines);
}

// A small thick circle with its centre lines in a crowd of strokes, three of them slanted through
// it and a large thin circle across it: on one side the skeleton of the ring is short straight
// pieces between junctions, carried on into the strokes, so the arcs of the skeleton cover only
// about half of it. The ring of ink goes round, and the ring is one circle entity on it.
TEST_F(TraceSmallFigureTest, ACircleWhoseSkeletonCoversLittleOfItsRingStaysOneCircle)
{
    const CrowdCurve ring{50.03, 50.57, 19.65, 0, 2 * kPi, 4.0};
    const CrowdCurve large[] = {{246.12, -102.84, 196.43, 0, 2 * kPi, 2.0}};
    const CrowdStroke lines[] = {{-736.73, 8.87, 424.63, 8.87, 2.0},     {-40.21, 1351.10, 92.59, -206.25, 5.0},
                                 {-144.24, -781.51, 212.66, 333.12, 3.0}, {-20.72, 1504.83, 29.97, -204.27, 3.0},
                                 {-21.05, 47.71, -1250.66, 47.71, 3.0},   {9.75, 50.57, 90.30, 50.57, 2.0},
                                 {50.03, 11.78, 50.03, 89.36, 3.0},       {180.62, 118.49, -81.71, -15.09, 2.0},
                                 {-20.08, -104.01, 145.54, 190.88, 2.0},  {-88.74, 104.21, 176.87, -27.18, 4.0}};
    TraceRingInACrowd(tracer_, 101, ring, large, lines);
}

// A small thick ring cut by seven strokes and a large arc, from a corner of a dense drawing: no
// piece of its skeleton goes far enough round to suggest it while the pieces are joined into
// circles; only its runs joined past the crossings into one long arc do. It is still one circle
// entity on its ring.
TEST_F(TraceSmallFigureTest, ASmallThickRingWhoseRunsJoinIntoALongArcStaysOneCircle)
{
    const CrowdCurve ring{32.24, 32.15, 14.16, 0, 2 * kPi, 5.0};
    const CrowdCurve arcs[] = {{55.02, -320.21, 319.87, 2.9369, 2.5421, 1.0}};
    const CrowdStroke lines[] = {{231.91, 25.28, -197.00, 25.28, 4.0},    {96.17, 7.77, -197.00, -18.15, 1.0},
                                 {-93.47, -671.07, 105.33, 231.33, 3.0},  {-63.08, 32.15, 127.56, 32.15, 2.0},
                                 {32.24, -138.30, 32.24, 202.59, 2.0},    {28.28, -125.74, 56.10, 188.27, 4.0},
                                 {-74.54, -36.28, 138.44, 101.47, 5.0},   {-58.07, -32.28, 106.19, 114.85, 1.0},
                                 {5.82, -53.04, 69.26, 113.29, 3.0}};
    TraceRingInACrowd(tracer_, 64, ring, arcs, lines);
}

// A thin circle cut by two strokes, with two thick strokes that touch its ring from outside on
// one side, each along a quarter of it: looks across the ring meet the ring merged with those
// strokes there, and the middle of that ink lies beside the ring. The ring is one circle entity
// on its own ink, not one pulled towards the strokes.
TEST_F(TraceSmallFigureTest, ACircleTouchedByStrokesFromOutsideStaysOnItsRing)
{
    const CrowdCurve ring{70.00, 70.00, 30.00, 0, 2 * kPi, 1.0};
    const CrowdStroke lines[] = {{14.93, -125.00, 183.98, 237.53, 4.0}, {183.98, -97.53, 14.93, 265.00, 4.0},
                                 {-10.00, 20.00, 150.00, 130.00, 2.0}, {20.00, 150.00, 60.00, -10.00, 3.0}};
    TraceRingInACrowd(tracer_, 140, ring, {}, lines);
}

// A thin circle with its centre lines, cut by three slanted strokes and two lines, where three large
// thick circles and two thick arcs run across its ring at a slant: looks across the ring meet their
// ink merged with the ring's in many places. The ring is one circle entity on its ink.
TEST_F(TraceSmallFigureTest, ACircleThatThickCurvesCrossAtASlantStaysOneCircle)
{
    const CrowdCurve ring{58.39, 58.52, 28.23, 0, 2 * kPi, 2.0};
    const CrowdCurve others[] = {{174.44, 335.07, 230.31, 0, 2 * kPi, 1.0},
                                 {7.17, -53.29, 124.38, 0, 2 * kPi, 5.0},
                                 {209.33, -181.25, 230.67, 0, 2 * kPi, 5.0},
                                 {-72.05, 277.23, 333.48, 6.2288, 3.3408, 5.0},
                                 {447.90, -84.58, 342.62, 5.5268, 5.0904, 4.0}};
    const CrowdStroke lines[] = {{-1404.35, 74.73, 180.92, 74.73, 4.0}, {940.00, 70.28, -518.07, 70.28, 1.0},
                                 {7.17, -311.06, 7.17, 204.49, 5.0},    {-42.36, 199.52, 28.67, -309.99, 5.0},
                                 {-8.61, 58.52, 125.40, 58.52, 1.0},    {58.39, -0.84, 58.39, 117.88, 4.0},
                                 {85.28, -21.19, 60.82, 142.61, 2.0},   {181.85, -59.27, -60.05, 181.35, 2.0},
                                 {54.14, -35.45, 14.26, 141.60, 5.0}};
    TraceRingInACrowd(tracer_, 118, ring, others, lines);
}

// A circle cut by two lines and a larger circle, where connecting joins most of the ring into one
// polyline that begins with a short stretch of a line and turns sharply from it onto the ring: the
// ring is still one circle entity, and the strokes stay on their ink.
TEST_F(TraceSmallFigureTest, ACircleCarriedOnRoundAStrokesCornerStaysOneCircle)
{
    const double cx = 86.04, cy = 85.96, radius = 70.15, width = 5.0;
    const CrowdCurve circles[] = {{cx, cy, radius, 0, 2 * kPi, width}, {165.48, 1.97, 143.30, 0, 2 * kPi, 2.0}};
    const CrowdStroke lines[] = {{3.28, 124.86, 1387.53, 124.86, 3.0}, {118.12, -104.35, 229.87, 1433.09, 5.0}};
    auto raster = BlankRaster(170, 170);
    std::vector<TracedPoint> truth;
    DrawCrowd(*raster, circles, lines, truth);

    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    EXPECT_LE(out.FarthestFrom(truth), 2 * width + 1.0);
    const double reach = width / 2 + 1.0;
    const auto onTheRing = [&](const TracedCircle& circle) {
        return std::hypot(circle.x - cx, circle.y - cy) <= reach && std::fabs(circle.radius - radius) <= reach;
    };
    EXPECT_EQ(std::count_if(out.circles.begin(), out.circles.end(), onTheRing), 1);
}

// A corner of a dense drawing: a circle with its centre lines, cut by a slanted stroke and by a
// smaller circle with centre lines of its own that lies across its ring, among other circles, arcs
// and strokes. Connecting carries the skeleton of the whole ring into one polyline that turns
// sharply where it passes a junction. The ring is still one circle entity, and so are the others
// that lie wholly in the picture.
TEST_F(TraceSmallFigureTest, ACircleWhoseRingTurnsSharplyAtAJunctionStaysOneCircle)
{
    const CrowdCurve whole[] = {{150.25, 149.83, 71.10, 0, 2 * kPi, 2.0}, {187.41, 88.82, 43.75, 0, 2 * kPi, 4.0},
                          {117.46, 159.12, 31.42, 0, 2 * kPi, 4.0}};
    const CrowdCurve cut[] = {{-31.26, 50.19, 195.53, 0, 2 * kPi, 5.0}, {103.06, 384.41, 98.77, 0, 2 * kPi, 3.0},
                        {370.70, -60.64, 316.32, 5.313, 1.903, 3.0}};
    const CrowdStroke lines[] = {{16.93, 149.83, 283.58, 149.83, 1.0}, {150.25, -44.12, 150.25, 343.78, 3.0},
                            {159.81, -22.30, 84.16, 309.05, 1.0}, {74.88, 88.82, 299.94, 88.82, 3.0},
                            {187.41, -61.20, 187.41, 238.85, 1.0}, {204.36, 32.23, 234.33, 124.72, 2.0},
                            {121.99, 115.92, 238.80, 40.13, 2.0},  {42.83, 329.64, 42.83, -150.00, 5.0},
                            {210.79, 125.22, 910.74, 501.27, 2.0}, {832.16, 110.61, -440.34, 110.61, 2.0},
                            {103.06, 212.11, 103.06, 556.70, 2.0}, {76.01, 585.55, 137.10, 184.34, 4.0},
                            {84.39, 272.23, 83.94, 278.11, 3.0},   {83.94, 278.11, 96.01, 283.80, 3.0},
                            {96.01, 283.80, 76.48, 280.62, 3.0}};
    auto raster = BlankRaster(300, 300);
    std::vector<TracedPoint> truth;
    DrawCrowd(*raster, whole, {}, truth);
    DrawCrowd(*raster, cut, lines, truth);

    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    EXPECT_LE(out.FarthestFrom(truth), 2 * 5.0 + 1.0);
    for (const CrowdCurve& ring : whole) {
        SCOPED_TRACE("radius " + std::to_string(ring.radius));
        const double reach = ring.width / 2 + 1.0;
        const auto onTheRing = [&](const TracedCircle& circle) {
            return std::hypot(circle.x - ring.cx, circle.y - ring.cy) <= reach
                   && std::fabs(circle.radius - ring.radius) <= reach;
        };
        EXPECT_EQ(std::count_if(out.circles.begin(), out.circles.end(), onTheRing), 1);
    }
}

// A corner of a dense drawing round a whole circle, for TraceRingInACrowd.
struct RingInACrowd {
    const char* name;
    int32_t side;
    CrowdCurve ring;
    std::vector<CrowdCurve> curves;
    std::vector<CrowdStroke> strokes;
};

void TraceRingsInACrowd(FigureTracer& tracer, std::span<const RingInACrowd> cases)
{
    for (const RingInACrowd& c : cases) {
        SCOPED_TRACE(c.name);
        TraceRingInACrowd(tracer, c.side, c.ring, c.curves, c.strokes);
    }
}

// Small thick circles cut by seven or eight strokes of various widths, corners of dense drawings: the
// skeleton of each ring is short straight chords between the junctions, in the middle of
// polylines that connecting carried on into the crossing strokes, and no arc of it suggests the
// circle. Each ring is still one circle entity on its ink.
TEST_F(TraceSmallFigureTest, SmallThickRingsCutManyTimesStayOneCircle)
{
    const RingInACrowd cases[] = {
        {"radius 17.5, 5 px, seven strokes and a large circle",
         63,
         {31.87, 32.42, 17.45, 0, 2 * kPi, 5.0},
         {{215.78, -80.44, 258.36, 0, 2 * kPi, 2.0}},
         {{-101.29, 73.01, 152.60, -36.86, 1.0},
          {-126.24, 32.42, 189.97, 32.42, 2.0},
          {-253.68, 6.35, 379.51, 6.35, 2.0},
          {-27.08, 26.00, 81.05, 65.54, 2.0},
          {-7.08, -64.86, 95.93, 115.34, 5.0},
          {108.96, 64.75, -51.55, 26.84, 1.0},
          {18.01, 217.04, 18.01, -526.00, 3.0},
          {31.87, -50.89, 31.87, 115.73, 3.0},
          {62.91, -171.35, 62.91, 184.05, 3.0}}},
        {"radius 10.3, 4 px, eight strokes",
         49,
         {25.12, 24.53, 10.31, 0, 2 * kPi, 4.0},
         {},
         {{-16.41, -18.12, 72.12, 61.08, 3.0},
          {-283.14, -2.24, 1101.39, -2.24, 3.0},
          {-67.54, 24.53, 117.79, 24.53, 2.0},
          {-90.25, -10.42, 135.24, 73.60, 1.0},
          {25.12, -136.69, 25.12, 185.76, 4.0},
          {272.73, 173.45, -1422.10, -711.20, 1.0},
          {55.77, -16.78, 3.21, 71.07, 1.0},
          {6.35, 44.28, 32.91, -1.58, 2.0}}},
    };
    TraceRingsInACrowd(tracer_, cases);
}

// Small rings cut by a few strokes at uneven angles, corners of dense drawings. The looks across
// a ring smaller than 14 px that meet a crossing stroke at a slant find it bare, and with three
// strokes too few of them find the ring to settle on it; across the 17 px ring cut by seven
// strokes and two curves the ring's ink is found nearly all round, but the strokes merging with
// it pull a quarter of its middles off the circle. The circles that the skeleton of the 9 px and
// 10 px rings cut by five and six strokes suggests lie a pixel or more off them, where the ink
// does not go round, or too few of the ring's pieces lie. Each ring is still one circle entity on
// its ink.
TEST_F(TraceSmallFigureTest, SmallRingsCutByStrokesAtUnevenAnglesStayOneCircle)
{
    const RingInACrowd cases[] = {
        {"radius 10.8, 5 px, three strokes",
         53,
         {26.51, 26.86, 10.83, 0, 2 * kPi, 5.0},
         {},
         {{-8.00, 26.86, 61.00, 26.86, 4.0}, {26.51, -8.00, 26.51, 61.00, 3.0}, {43.00, -8.00, -0.59, 61.00, 2.0}}},
        {"radius 15.3, 3 px, three strokes and a circle",
         59,
         {29.93, 29.96, 15.30, 0, 2 * kPi, 3.0},
         {{2.28, 77.86, 63.78, 0, 2 * kPi, 4.0}},
         {{-8.00, 29.96, 67.00, 29.96, 3.0}, {29.93, -8.00, 29.93, 67.00, 5.0}, {67.00, 32.62, -8.00, 33.35, 5.0}}},
        {"radius 17.0, 2 px, seven strokes, a circle and an arc",
         63,
         {31.63, 31.99, 17.04, 0, 2 * kPi, 2.0},
         {{163.09, 97.87, 185.65, 0, 2 * kPi, 4.0}, {-195.80, -41.87, 279.51, 5.4450, 4.9800, 1.0}},
         {{-8.00, 69.86, 71.00, 42.14, 4.0},
          {-8.00, 31.99, 71.00, 31.99, 1.0},
          {31.63, -8.00, 31.63, 71.00, 3.0},
          {25.41, 71.00, 45.68, -8.00, 3.0},
          {-8.00, -5.85, 61.02, 71.00, 3.0},
          {21.29, 8.00, 13.00, 50.31, 4.0},
          {49.66, -8.00, 37.66, 71.00, 4.0}}},
        {"radius 9.2, 3 px, five strokes and an arc",
         49,
         {23.68, 24.15, 9.17, 0, 2 * kPi, 3.0},
         {{312.21, 162.17, 352.58, 0.6274, 4.6589, 5.0}},
         {{160.71, 3.69, -141.37, 3.69, 5.0},
          {-122.28, 24.15, 169.64, 24.15, 3.0},
          {23.68, -84.91, 23.68, 133.21, 5.0},
          {90.23, 100.95, -31.70, -61.06, 4.0},
          {-80.17, 136.68, 137.13, -78.71, 1.0}}},
        {"radius 10.2, 2 px, six strokes",
         53,
         {26.45, 25.56, 10.23, 0, 2 * kPi, 2.0},
         {},
         {{-21.22, 25.56, 74.12, 25.56, 2.0},
          {26.45, -99.33, 26.45, 150.45, 1.0},
          {10.13, -63.59, 30.02, 116.12, 3.0},
          {8.98, 37.33, 47.34, 28.28, 5.0},
          {251.46, 317.74, 47.49, 5.66, 4.0},
          {40.69, 51.20, 689.45, 51.20, 5.0}}},
    };
    TraceRingsInACrowd(tracer_, cases);
}

// Thick straight strokes crossing in a knot round a small hole, at uneven angles: the hole is
// ringed by ink, and the strokes turn round it at the junctions as a small ring's skeleton does.
// With six or seven strokes the middles of the ink round the hole are found in most directions and
// lie within 1.5 px of a circle in three of four of them or more, but they stray from it by more
// than a ring drawn round it would. None of them is a circle.
TEST_F(TraceSmallFigureTest, HolesBetweenThickStrokesCrossingInAKnotAreNoCircles)
{
    struct Knot {
        const char* name;
        double holeRadius; // the strokes' inner edges touch the circle of this radius round (30, 31)
        double width;
        std::vector<double> angles; // of each stroke's normal, radians
    };
    const Knot knots[] = {
        {"four strokes", 9.0, 5.0, {0.1, 1.7, 3.3, 4.6}},
        {"four strokes at right angles", 10.0, 5.0, {0.0, kPi / 2, kPi, 3 * kPi / 2}},
        {"five strokes", 9.5, 4.0, {0.2, 1.5, 2.7, 4.0, 5.2}},
        {"six strokes", 8.0, 5.0,
         {-0.19965992072765765, 0.81432866561514894, 2.1945560675525262, 3.3062595083838393, 4.4328970752372117,
          5.410835040245086}},
        {"seven strokes", 9.0, 5.0, {0.083, 1.069, 1.788, 2.561, 3.540, 4.267, 5.495}},
    };
    for (const Knot& knot : knots) {
        SCOPED_TRACE(knot.name);
        auto raster = BlankRaster(61, 63);
        for (const double a : knot.angles) {
            const double middle = knot.holeRadius + knot.width / 2;
            const double x = 30 + middle * std::cos(a), y = 31 + middle * std::sin(a);
            DrawThickLine(*raster, x + 60 * std::sin(a), y - 60 * std::cos(a), x - 60 * std::sin(a),
                          y + 60 * std::cos(a), knot.width);
        }
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        EXPECT_TRUE(out.circles.empty());
    }
}

// Two large circles whose rings cross, their centres 20 px and their radii 8 px apart: each ring
// lies far from the other round most of its turn, where its own pieces lie. Both are circle
// entities, each on its own ring.
TEST_F(TraceSmallFigureTest, LargeCirclesWhoseRingsCrossAreBothMade)
{
    const CrowdCurve rings[] = {{100.35, 99.88, 71.94, 0, 2 * kPi, 3.0}, {117.45, 90.17, 63.52, 0, 2 * kPi, 1.0}};
    auto raster = BlankRaster(201, 201);
    std::vector<TracedPoint> truth;
    DrawCrowd(*raster, rings, {}, truth);
    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    EXPECT_EQ(out.circles.size(), 2u);
    for (const CrowdCurve& ring : rings) {
        const auto onTheRing = [&](const TracedCircle& circle) {
            return std::hypot(circle.x - ring.cx, circle.y - ring.cy) <= 1.0
                   && std::fabs(circle.radius - ring.radius) <= 1.0;
        };
        EXPECT_EQ(std::count_if(out.circles.begin(), out.circles.end(), onTheRing), 1) << "radius " << ring.radius;
    }
}

// Large thick circles that many strokes and other circles cut, corners of dense drawings: the
// pieces of each ring between the crossings are short, and no circle fitted to them lies on the
// ring. Once the runs past the crossings are joined, their arcs turn a tenth of the way round or
// so, far less than half. On the first ring (cut some seventy times, one of the other circles
// nearly its size) they cover most of it; on the second they cover little more than half of it,
// as other strokes run along the ring for a while. The third, cut thirteen times and crossed by a
// circle of its width, has an arc of its skeleton suggest a circle that settles on its ring a
// pixel and a half off, where too few of its pieces lie. Each ring is still one circle entity on
// its ink, centre and radius within a pixel.
TEST_F(TraceSmallFigureTest, LargeCirclesCutManyTimesStayOneCircle)
{
    const RingInACrowd cases[] = {
        {"radius 275, 5 px",
         591,
         {294.80, 295.26, 274.51, 0, 2 * kPi, 5.0},
         {{577.47, 383.06, 176.65, 0, 2 * kPi, 4.0},
          {520.63, -88.67, 315.99, 0, 2 * kPi, 3.0},
          {-37.22, 473.70, 97.95, 0, 2 * kPi, 3.0},
          {147.33, 131.92, 229.36, 0, 2 * kPi, 3.0},
          {363.48, 598.29, 150.86, 0, 2 * kPi, 5.0},
          {56.93, 237.48, 141.92, 0, 2 * kPi, 1.0},
          {316.79, 334.87, 288.46, 0, 2 * kPi, 5.0},
          {80.13, 127.50, 91.12, 0, 2 * kPi, 2.0},
          {395.10, 377.44, 326.63, 0, 2 * kPi, 4.0},
          {668.49, 296.39, 94.67, 0, 2 * kPi, 4.0},
          {292.67, -18.57, 258.73, 5.0234, 2.8706, 3.0},
          {-325.51, 84.42, 375.34, 1.6256, 4.9200, 3.0},
          {766.72, 273.51, 202.22, 6.2650, 5.2296, 4.0},
          {646.83, -18.20, 205.05, 5.1040, 5.2356, 1.0},
          {-0.88, -13.05, 243.24, 3.7274, 3.6230, 4.0},
          {672.69, 544.12, 211.73, 5.5769, 1.1987, 2.0},
          {-65.93, -208.20, 386.18, 1.5142, 3.7827, 2.0}},
         {{499.28, 1153.48, 424.84, 126.03, 2.0},
          {158.61, 430.24, 158.61, -1491.97, 2.0},
          {-995.14, 117.90, 600.09, 464.05, 1.0},
          {164.90, 1276.62, 164.90, 247.57, 1.0},
          {443.07, 364.55, 333.65, 1767.40, 4.0},
          {180.14, -309.90, 180.14, 1677.81, 2.0},
          {-1006.92, 905.15, 781.23, 458.61, 1.0},
          {1150.13, 22.40, -378.98, 22.40, 3.0},
          {527.27, 751.44, 527.27, -1046.65, 2.0},
          {381.88, 163.04, 381.88, 1368.32, 5.0},
          {348.69, 670.09, 348.69, -532.13, 1.0},
          {337.87, -1380.90, 337.87, 275.06, 3.0},
          {247.34, 554.73, 1183.52, 614.70, 1.0},
          {308.46, 383.06, 846.48, 383.06, 5.0},
          {311.88, 287.97, 659.31, 653.04, 3.0},
          {325.81, 404.48, 821.16, 449.47, 4.0},
          {407.25, 474.53, 407.25, 902.19, 5.0},
          {-41.16, 295.26, 630.76, 295.26, 3.0},
          {294.80, 3.79, 294.80, 586.73, 3.0},
          {660.63, 178.89, 67.70, -14.26, 5.0},
          {611.25, 377.17, 113.30, 567.12, 3.0},
          {-47.40, 211.34, 646.60, 314.62, 1.0},
          {-119.71, 420.27, 702.43, 149.38, 3.0},
          {520.63, -427.10, 520.63, 249.76, 1.0},
          {426.58, -396.03, 426.58, 133.31, 1.0},
          {591.01, -228.57, 333.87, 35.65, 3.0},
          {481.24, 88.91, 319.22, -331.31, 1.0},
          {-174.02, 473.70, 99.59, 473.70, 1.0},
          {165.29, 404.77, -248.95, 443.16, 5.0},
          {110.73, 429.13, -514.64, 515.07, 5.0},
          {-154.26, 131.92, 448.92, 131.92, 3.0},
          {147.33, -242.60, 147.33, 506.44, 2.0},
          {178.91, 411.50, 388.11, -13.62, 4.0},
          {201.45, 368.07, 353.44, 4.58, 5.0},
          {363.48, 342.55, 363.48, 854.02, 1.0},
          {337.28, 417.04, 544.09, 568.00, 3.0},
          {182.90, 604.48, 480.85, 460.91, 5.0},
          {-241.91, 237.48, 355.77, 237.48, 1.0},
          {56.93, 69.15, 56.93, 405.82, 5.0},
          {-190.66, 320.48, 299.95, 141.93, 2.0},
          {251.73, 195.85, -134.04, 294.15, 1.0},
          {184.82, 400.36, 86.59, 32.53, 4.0},
          {16.61, 334.87, 616.97, 334.87, 2.0},
          {316.79, -69.21, 316.79, 738.95, 4.0},
          {660.06, 110.66, -34.57, 546.19, 3.0},
          {377.63, 649.48, -3.56, 342.67, 3.0},
          {695.44, 548.60, -100.26, 211.87, 3.0},
          {745.18, 323.73, -108.60, 283.02, 3.0},
          {-134.73, 127.50, 294.99, 127.50, 5.0},
          {80.13, -94.03, 80.13, 349.03, 1.0},
          {-104.32, 74.54, 252.52, 43.20, 5.0},
          {6.11, 377.44, 784.09, 377.44, 2.0},
          {395.10, -1.15, 395.10, 756.03, 4.0},
          {130.99, 656.20, 777.33, 340.53, 5.0},
          {692.23, 587.00, 111.73, 149.61, 2.0},
          {822.53, 338.21, -31.86, 421.43, 5.0},
          {543.15, 380.67, 1097.60, 380.67, 1.0},
          {1073.02, 595.49, 544.52, 196.61, 3.0},
          {444.38, 296.39, 892.61, 296.39, 2.0},
          {738.78, 123.81, 487.90, 342.30, 2.0},
          {612.28, 193.40, 568.06, 357.04, 2.0}}},
        {"radius 130, 5 px",
         302,
         {150.70, 150.83, 130.09, 0, 2 * kPi, 5.0},
         {{290.04, 274.18, 171.94, 0, 2 * kPi, 4.0},
          {31.60, 262.13, 67.68, 0, 2 * kPi, 5.0},
          {-133.71, 196.56, 194.31, 0, 2 * kPi, 2.0},
          {199.27, 29.84, 256.21, 0, 2 * kPi, 1.0},
          {-7.59, 121.48, 70.77, 0, 2 * kPi, 2.0},
          {17.21, 97.15, 271.65, 0, 2 * kPi, 5.0}},
         {{271.08, -1025.58, 271.08, 227.05, 4.0},
          {37.86, 864.96, 37.86, -92.70, 1.0},
          {266.27, 168.84, 389.00, 168.84, 4.0},
          {151.36, 837.82, 170.19, -234.45, 5.0},
          {183.85, 30.65, 389.00, 30.65, 5.0},
          {-618.84, 1629.53, 127.55, -118.74, 4.0},
          {-344.51, 196.56, 77.08, 196.56, 4.0},
          {-185.09, 29.84, 389.00, 29.84, 5.0},
          {199.27, -349.94, 199.27, 409.62, 5.0},
          {239.76, 418.66, -108.27, -211.48, 5.0},
          {-102.48, 121.48, 87.31, 121.48, 3.0},
          {-302.70, 97.15, 337.12, 97.15, 5.0},
          {17.21, -330.48, 17.21, 524.79, 4.0},
          {173.15, -270.92, 197.67, 453.85, 2.0},
          {-286.40, -208.28, 310.47, 412.54, 4.0},
          {-35.29, 150.83, 336.69, 150.83, 5.0},
          {150.70, -38.60, 150.70, 340.27, 1.0},
          {47.54, 344.77, 43.86, -41.10, 4.0}}},
        {"radius 36.1, 5 px",
         107,
         {53.00, 53.43, 36.10, 0, 2 * kPi, 5.0},
         {{37.61, 155.79, 72.94, 0, 2 * kPi, 1.0},
          {-3.32, -147.80, 185.67, 0, 2 * kPi, 3.0},
          {10.74, 77.82, 58.76, 0, 2 * kPi, 5.0},
          {254.04, 151.77, 223.12, 3.8608, 2.1026, 4.0}},
         {{108.78, -240.57, 108.78, 1505.00, 2.0},
          {-364.80, 782.83, 268.63, -552.90, 4.0},
          {-543.26, 84.11, 623.91, 84.11, 3.0},
          {-12.79, 53.43, 118.79, 53.43, 4.0},
          {53.00, -125.92, 53.00, 232.78, 3.0},
          {-72.30, 102.35, 151.55, -38.12, 2.0},
          {37.61, 17.60, 37.61, 293.98, 5.0},
          {105.00, 86.24, 4.83, 246.91, 4.0},
          {-579.35, 46.78, 60.13, 46.78, 2.0},
          {-470.80, -150.80, 28.24, 74.78, 3.0},
          {-114.04, -393.07, 77.76, 108.80, 5.0},
          {-82.91, 77.82, 104.40, 77.82, 4.0},
          {10.74, -16.81, 10.74, 172.44, 1.0},
          {149.59, 189.52, -97.81, -63.50, 4.0}}},
    };
    for (const RingInACrowd& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = BlankRaster(c.side, c.side);
        std::vector<TracedPoint> truth;
        DrawCrowd(*raster, std::span(&c.ring, 1), {}, truth);
        DrawCrowd(*raster, c.curves, c.strokes, truth);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        const auto onTheRing = [&](const TracedCircle& circle) {
            return std::hypot(circle.x - c.ring.cx, circle.y - c.ring.cy) <= 1.0
                   && std::fabs(circle.radius - c.ring.radius) <= 1.0;
        };
        EXPECT_EQ(std::count_if(out.circles.begin(), out.circles.end(), onTheRing), 1);
    }
}

// Large rings of ink that are no circle, cut by six strokes: polygons of many straight sides,
// whose skeleton arc fitting may bend round their corners, an arc whose opening a straight stroke
// closes, and a spiral whose arcs turn round nearly one centre. None becomes a circle entity.
TEST_F(TraceSmallFigureTest, LargeRingsOfStraightSidesAreNoCircle)
{
    const double cx = 171.3, cy = 183.6, radius = 142.7;
    const auto crossed = [&](auto drawRing) {
        auto raster = BlankRaster(340, 360);
        drawRing(*raster);
        for (int k = 0; k < 6; ++k) {
            const double angle = k * 0.61 + 0.2, offset = (k % 3 - 1) * 0.45 * radius;
            const double mx = cx - offset * std::sin(angle), my = cy + offset * std::cos(angle);
            DrawThickLine(*raster, mx - 1.2 * radius * std::cos(angle), my - 1.2 * radius * std::sin(angle),
                          mx + 1.2 * radius * std::cos(angle), my + 1.2 * radius * std::sin(angle), 1.0 + k % 3);
        }
        return raster;
    };
    const auto polygon = [&](int sides, double width) {
        return [=](RasterImage& raster) {
            for (int k = 0; k < sides; ++k) {
                const double a = 2 * kPi * k / sides + 0.1, b = 2 * kPi * (k + 1) / sides + 0.1;
                DrawThickLine(raster, cx + radius * std::cos(a), cy + radius * std::sin(a), cx + radius * std::cos(b),
                              cy + radius * std::sin(b), width);
            }
        };
    };
    const auto closedArc = [&](double gap, double width) {
        return [=](RasterImage& raster) {
            DrawArc(raster, cx, cy, radius, gap / 2, 2 * kPi - gap, width);
            DrawThickLine(raster, cx + radius * std::cos(gap / 2), cy + radius * std::sin(gap / 2),
                          cx + radius * std::cos(-gap / 2), cy + radius * std::sin(-gap / 2), width);
        };
    };
    // A spiral that goes round once and a quarter, its radius growing by a fifth each turn.
    const auto spiral = [&](double width) {
        return [=](RasterImage& raster) {
            const auto at = [&](double a) { return radius * (0.85 + 0.2 * a / (2 * kPi)); };
            for (double a = 0; a < 2.5 * kPi; a += 0.05)
                DrawThickLine(raster, cx + at(a) * std::cos(a), cy + at(a) * std::sin(a),
                              cx + at(a + 0.05) * std::cos(a + 0.05), cy + at(a + 0.05) * std::sin(a + 0.05), width);
        };
    };
    const std::vector<std::pair<std::string, std::function<void(RasterImage&)>>> rings{
        {"12 sides, 3 px", polygon(12, 3.0)},
        {"10 sides, 2 px", polygon(10, 2.0)},
        {"arc closed over 40 degrees", closedArc(40 * kPi / 180, 3.0)},
        {"spiral, 3 px", spiral(3.0)}};
    for (const auto& [name, draw] : rings) {
        SCOPED_TRACE(name);
        const TracedFigures out = tracer_.Trace(*crossed(draw), TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        EXPECT_TRUE(out.circles.empty());
    }
}

// A line that a circle touches near one end: where the two strokes run together the skeleton
// lies between them, and squaring the line must not carry that bend along it. Away from the
// touch every traced point of the line stays within 1.5 px of its centre: half a pixel of the
// skeleton's rounding and the 0.75 px that squaring a line 1.5 px off level moves its ends.
TEST_F(TraceSmallFigureTest, ALineTouchedNearItsEndStaysOnItsInkWhenSquared)
{
    for (const double width : {1.0, 3.0, 5.0}) {
        for (const double gap : {-1.0, 0.0, 1.0}) {
            for (const double rise : {0.0, 1.5}) {
                SCOPED_TRACE("width " + std::to_string(width) + ", gap " + std::to_string(gap) + ", rise "
                             + std::to_string(rise));
                auto raster = BlankRaster(650, 300);
                const double x0 = 10, y0 = 40.104, x1 = 635, y1 = y0 + rise;
                DrawThickLine(*raster, x0, y0, x1, y1, width);
                const double radius = 124.6, cx = 395.07, cy = y0 + (width + 5) / 2 + gap + radius;
                DrawArc(*raster, cx, cy, radius, 0, 2 * kPi, 5);
                const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
                ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
                const std::vector<TracedPoint> line = AlongLine(x0, y0, x1, y1);
                double farthest = 0;
                for (const TracedPoint& p : out.points) {
                    if (p.x > 20 && p.x < 330 && p.y < y0 + 10)
                        farthest = std::max(farthest, TracedFigures::NearestDistance(line, p));
                }
                EXPECT_LE(farthest, 1.5);
            }
        }
    }
}

} // namespace

namespace {

// Zigzags of 1 px strokes, as the strokes of small lettering: where thinning breaks the skeleton at
// a sharp apex and connecting joins the two ends again, the corner it puts stays on the ink rather
// than where the end lines cross out in the paper. Every traced point lies within half the width
// and a pixel of a stroke.
TEST_F(TraceSmallFigureTest, ThinZigzagsKeepTheirCornersOnTheirInk)
{
    struct Zigzag {
        const char* name;
        std::vector<TracedPoint> corners;
    };
    const Zigzag zigzags[] = {
        {"W", {{15, 35}, {21, 15}, {27, 35}, {33, 15}, {39, 35}}},
        {"wide W", {{20, 50}, {29, 20}, {38, 50}, {47, 20}, {56, 50}}},
        {"uneven", {{15, 39}, {20.2, 15.6}, {27.4, 37.8}, {35.2, 17.4}, {38.4, 36}}},
        {"small uneven", {{10, 20}, {13.5, 10}, {15.2, 20.7}, {19, 11.3}, {23.4, 19.6}}},
    };
    constexpr double kWidth = 1.0;
    for (const Zigzag& zigzag : zigzags) {
        SCOPED_TRACE(zigzag.name);
        auto raster = BlankRaster(80, 80);
        std::vector<TracedPoint> truth;
        for (size_t i = 1; i < zigzag.corners.size(); ++i) {
            const TracedPoint& a = zigzag.corners[i - 1];
            const TracedPoint& b = zigzag.corners[i];
            DrawThickLine(*raster, a.x, a.y, b.x, b.y, kWidth);
            const std::vector<TracedPoint> stroke = AlongLine(a.x, a.y, b.x, b.y);
            truth.insert(truth.end(), stroke.begin(), stroke.end());
        }
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        ASSERT_FALSE(out.points.empty());
        EXPECT_LE(out.FarthestFrom(truth), kWidth / 2 + 1.0);
    }
}

} // namespace

namespace {

// A line down a column, crossed through (x, cy) by a line one pixel wider at `degrees` off it that
// reaches `half` either side.
struct CrossedColumn {
    double x, top, bottom, cy;
    TracedPoint from, to;

    CrossedColumn(double x_, double top_, double bottom_, double cy_, double degrees, double half)
        : x(x_), top(top_), bottom(bottom_), cy(cy_)
    {
        const double a = (90.0 - degrees) * kPi / 180.0;
        from = {x - half * std::cos(a), cy - half * std::sin(a)};
        to = {x + half * std::cos(a), cy + half * std::sin(a)};
    }

    void Draw(RasterImage& raster, double width) const
    {
        DrawThickLine(raster, x, top, x, bottom, width);
        DrawThickLine(raster, from.x, from.y, to.x, to.y, width + 1.0);
    }

    // Points along both lines.
    std::vector<TracedPoint> Truth() const
    {
        std::vector<TracedPoint> truth = AlongLine(x, top, x, bottom);
        const std::vector<TracedPoint> crossing = AlongLine(from.x, from.y, to.x, to.y);
        truth.insert(truth.end(), crossing.begin(), crossing.end());
        return truth;
    }
};

// A long line crossed by another at a shallow angle, as where two strokes of a drawing cross: near
// the crossing the skeleton bends towards the other stroke, and that bend must not pull the traced
// lines off their ink along their length. Away from the crossing, every traced point lies as close
// to its line as the trace of a line alone.
TEST_F(TraceSmallFigureTest, LinesCrossingAtAShallowAngleStayOnTheirInk)
{
    for (const double degrees : {15.0, 20.0, 30.0, 45.0}) {
        for (const double width : {1.0, 2.0, 3.0, 4.0}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, width " + std::to_string(width));
            auto raster = BlankRaster(240, 420);
            // The long line runs down a column, the other crosses it 140 rows from its top.
            const CrossedColumn figure(120.0, 10.0, 410.0, 150.0, degrees, 130.0);
            figure.Draw(*raster, width);
            const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
            ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
            const std::vector<TracedPoint> truth = figure.Truth();
            double farthest = 0;
            for (const TracedPoint& p : out.points) {
                if (std::hypot(p.x - figure.x, p.y - figure.cy) > 25.0)
                    farthest = std::max(farthest, TracedFigures::NearestDistance(truth, p));
            }
            EXPECT_LE(farthest, 1.0);
        }
    }
}

// A wide arc cut by a line and the end of a smaller arc: thinning leaves the piece between the two
// junctions as a chain whose chords, straightened once more, could cut 3.5 pixels inside the arc.
// Each chord keeps to the pixels it replaces, so away from the junctions every traced point stays
// within half the width and a pixel of a stroke.
TEST_F(TraceSmallFigureTest, ChordsOfAWideArcStayOnItsInk)
{
    struct Arc {
        double cx, cy, radius, a0, sweep, width;
    };
    const Arc wide{311.6, 308.0, 282.476, 3.55, 0.75, 2};
    const Arc small{-53.7, 125.6, 132.465, 5.9, 1.421, 2};
    const double lineY = 81.52;
    auto raster = BlankRaster(260, 200);
    std::vector<TracedPoint> truth = AlongLine(0, lineY, 259, lineY);
    DrawThickLine(*raster, 0, lineY, 259, lineY, 1);
    for (const Arc& arc : {wide, small}) {
        DrawArc(*raster, arc.cx, arc.cy, arc.radius, arc.a0, arc.sweep, arc.width);
        const std::vector<TracedPoint> points = AlongArc(arc.cx, arc.cy, arc.radius, arc.a0, arc.sweep);
        truth.insert(truth.end(), points.begin(), points.end());
    }
    // Away from the junctions and the ends of the wide arc, where the skeleton bends or stops short.
    std::vector<TracedPoint> away{{140, 83}, {78, 147}};
    for (const double a : {wide.a0, wide.a0 + wide.sweep})
        away.push_back({wide.cx + wide.radius * std::cos(a), wide.cy + wide.radius * std::sin(a)});
    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    double farthest = 0;
    for (const TracedPoint& p : out.points) {
        if (TracedFigures::NearestDistance(away, p) > 10)
            farthest = std::max(farthest, TracedFigures::NearestDistance(truth, p));
    }
    EXPECT_LE(farthest, wide.width / 2 + 1.0);
}

} // namespace

namespace {

// A zigzag of 3 px strokes whose middle V is narrow: the strokes of the V run together at its foot
// and its two tips stand nine pixels apart, and connecting closes the V's two sides and a chord
// between the tips into a ring of three segments. Three points lie on some circle whatever they
// are: no circle is fitted to such a ring (one of radius 5 stood out into the paper above the V).
TEST_F(TraceSmallFigureTest, ANarrowVClosedIntoATriangleIsNoCircle)
{
    const std::vector<TracedPoint> corners{{15.5, 30.5}, {20.75, 15.5}, {23.3, 31.55}, {29, 17.45}, {35.6, 29.9}};
    auto raster = BlankRaster(60, 50);
    for (size_t i = 1; i < corners.size(); ++i)
        DrawThickLine(*raster, corners[i - 1].x, corners[i - 1].y, corners[i].x, corners[i].y, 3);
    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    EXPECT_TRUE(out.circles.empty());
    EXPECT_EQ(out.arcs, 0);
    EXPECT_EQ(out.bulgedSegments, 0);
}

} // namespace

namespace {

// A straight stroke of a scene, raster terms.
struct SceneStroke {
    double x0, y0, x1, y1, width;

    std::vector<TracedPoint> Centre() const { return AlongLine(x0, y0, x1, y1); }
};

// Strokes as they lie in a drawing, where the passes before output left segments beside their ink:
// a mark written over a line, across whose short strokes arc fitting bent an arc. Away from where
// two strokes merge (another stroke within 6 px), the output keeps within half the stroke width
// and 2 px of the stroke it traces.
TEST_F(TraceSmallFigureTest, StrokesAmongOthersStayWithinTwoPixelsOfTheirInk)
{
    struct Scene {
        const char* name;
        int32_t width, height;
        std::vector<SceneStroke> strokes;
    };
    const std::vector<Scene> scenes = {
        {"a mark over a slanted line",
         200,
         110,
         {{0, 54.57, 199, 42.05, 2},
          {89.88, 58.31, 77.27, 70.10, 3},
          {77.27, 70.10, 72.74, 53.13, 3},
          {72.74, 53.13, 87.84, 51.09, 3},
          {87.84, 51.09, 77.61, 68.41, 3},
          {77.61, 68.41, 82.26, 62.44, 3}}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        auto raster = BlankRaster(scene.width, scene.height);
        std::vector<std::vector<TracedPoint>> centres;
        for (const SceneStroke& s : scene.strokes) {
            centres.push_back(s.Centre());
            const std::vector<TracedPoint>& centre = centres.back();
            for (size_t k = 1; k < centre.size(); ++k)
                DrawThickLine(*raster, centre[k - 1].x, centre[k - 1].y, centre[k].x, centre[k].y, s.width);
        }
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        double farthest = 0;
        for (const TracedPoint& p : out.points) {
            double nearest = 1e300, second = 1e300, halfWidth = 0;
            for (size_t i = 0; i < centres.size(); ++i) {
                const double d = TracedFigures::NearestDistance(centres[i], p);
                if (d < nearest) {
                    second = nearest;
                    nearest = d;
                    halfWidth = scene.strokes[i].width / 2;
                } else {
                    second = std::min(second, d);
                }
            }
            if (second > 6)
                farthest = std::max(farthest, nearest - halfWidth);
        }
        EXPECT_LE(farthest, 2.0);
    }
}

// The largest distance of the points from the traced output.
double FarthestUntraced(const TracedFigures& out, const std::vector<TracedPoint>& truth)
{
    double farthest = 0;
    for (const TracedPoint& p : truth)
        farthest = std::max(farthest, TracedFigures::NearestDistance(out.points, p));
    return farthest;
}

// Two lines crossing at 4 to 20 degrees run as one stroke over tens of pixels, which thinning
// leaves as a bridge between two forks. Both lines run on through the crossing, each straight on
// its own ink: neither is cut, nor bent into the other.
TEST_F(TraceSmallFigureTest, LinesCrossingAtAVeryShallowAngleBothRunThrough)
{
    for (const double degrees : {4.0, 6.0, 8.0, 10.0, 12.0, 15.0, 20.0}) {
        for (const double width : {1.0, 2.0, 3.0, 4.0}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, width " + std::to_string(width));
            auto raster = BlankRaster(240, 620);
            const CrossedColumn figure(120.3, 10.0, 610.0, 300.0, degrees, 280.0);
            figure.Draw(*raster, width);
            const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
            ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
            // Away from the line ends, which the trace may shorten by a pixel or two.
            const TracedPoint& from = figure.from;
            const TracedPoint& to = figure.to;
            const double inset = 5.0 / std::hypot(to.x - from.x, to.y - from.y);
            EXPECT_LE(FarthestUntraced(out, AlongLine(figure.x, figure.top + 5, figure.x, figure.bottom - 5)), 1.0);
            EXPECT_LE(FarthestUntraced(out, AlongLine(from.x + (to.x - from.x) * inset, from.y + (to.y - from.y) * inset,
                                                      to.x - (to.x - from.x) * inset, to.y - (to.y - from.y) * inset)),
                      1.0);
            EXPECT_LE(out.FarthestFrom(figure.Truth()), 1.0);
            EXPECT_EQ(out.entities, 2);
        }
    }
}

// Two straight strokes of the same width crossing at 3 to 7 degrees, slanted, share their ink over
// 50 to 150 pixels. Where thinning's junctions pass one stroke on into the other (a polyline comes
// along one, runs down the shared ink and leaves along the other, and the other halves end free at
// the forks), each stroke still comes out as one straight line on its own ink.
TEST_F(TraceSmallFigureTest, SlantedStrokesCrossingAtAFewDegreesComeOutAsTheirOwnLines)
{
    struct Stroke {
        double x0, y0, x1, y1;
    };
    struct ShallowCrossing {
        Stroke first, second;
        double width;
    };
    const ShallowCrossing crossings[] = {
        {{88.76, 296.68, 252.16, 45.09}, {79.53, 357.31, 211.05, 87.68}, 5.0},   // 7 degrees
        {{22.82, 198.28, 317.72, 143.19}, {1.42, 217.82, 290.39, 137.24}, 5.0},  // 5 degrees
        {{193.57, 318.44, 147.86, 21.94}, {212.42, 340.45, 141.04, 49.06}, 3.0}, // 5 degrees
        {{193.05, 319.04, 148.70, 22.33}, {201.72, 309.81, 136.78, 16.92}, 4.0}, // 4 degrees
        {{199.33, 317.94, 142.21, 23.43}, {202.25, 297.18, 129.80, 6.06}, 4.0},  // 3 degrees
    };
    for (const ShallowCrossing& crossing : crossings) {
        SCOPED_TRACE("stroke from " + std::to_string(crossing.first.x0) + ", " + std::to_string(crossing.first.y0));
        auto raster = BlankRaster(340, 360);
        std::vector<TracedPoint> truth;
        for (const Stroke& s : {crossing.first, crossing.second})
            DrawLineOnAxes(*raster, s.x0, s.y0, s.x1, s.y1, crossing.width, truth);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        for (const Stroke& s : {crossing.first, crossing.second}) {
            // Away from the ends, which the trace may shorten by a pixel or two.
            const double inset = (crossing.width + 2.0) / std::hypot(s.x1 - s.x0, s.y1 - s.y0);
            const double dx = (s.x1 - s.x0) * inset, dy = (s.y1 - s.y0) * inset;
            EXPECT_LE(FarthestUntraced(out, AlongLine(s.x0 + dx, s.y0 + dy, s.x1 - dx, s.y1 - dy)), 1.0);
        }
        EXPECT_LE(out.FarthestFrom(truth), 1.0);
        EXPECT_EQ(out.entities, 2);
    }
}

// Two parallel strokes at an angle, the second `apart` from the first's axis (to the left of its
// direction), each from `from` to `to` along it, from the picture's middle.
struct ParallelStrokes {
    double degrees;
    double widths[2];
    double apart;
    double from[2], to[2];
};

// Draws and traces the strokes by centre line: each is traced all along within a pixel of its axis
// away from its ends (which the trace may shorten by a pixel or two), and no output lies farther
// than a pixel from the axes.
TracedFigures TraceParallelStrokes(FigureTracer& tracer, const ParallelStrokes& f)
{
    auto raster = BlankRaster(500, 500);
    const double ux = std::cos(f.degrees * std::numbers::pi / 180), uy = -std::sin(f.degrees * std::numbers::pi / 180);
    const auto at = [&](double along, double across) {
        return TracedPoint{250.3 + along * ux + across * uy, 250.6 + along * uy - across * ux};
    };
    std::vector<TracedPoint> truth;
    for (int k = 0; k < 2; ++k) {
        const double across = k == 0 ? 0.0 : f.apart;
        const TracedPoint from = at(f.from[k], across), to = at(f.to[k], across);
        DrawLineOnAxes(*raster, from.x, from.y, to.x, to.y, f.widths[k], truth);
    }
    const TracedFigures out = tracer.Trace(*raster, TraceOptions::kCenterLine);
    EXPECT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    for (int k = 0; k < 2; ++k) {
        const double across = k == 0 ? 0.0 : f.apart;
        const TracedPoint from = at(f.from[k] + 7.0, across), to = at(f.to[k] - 7.0, across);
        EXPECT_LE(FarthestUntraced(out, AlongLine(from.x, from.y, to.x, to.y)), 1.0);
    }
    EXPECT_LE(out.FarthestFrom(truth), 1.0);
    return out;
}

// Two parallel strokes drawn side by side, each going on alone past the other's end, fill one band
// of ink where they overlap: the centre line steps from one stroke's middle to the band's and on to
// the other's by a pixel or two, which straightening takes for one slanted line across both. Each
// stroke comes out as a line of its own on its axis.
TEST_F(TraceSmallFigureTest, ParallelStrokesOverlappingSideBySideComeOutAsTwoLines)
{
    // The first stroke from 200 px before the middle to 50 px past it, the second from 50 px before
    // it to 200 px past it: they overlap over 100 px.
    const ParallelStrokes figures[] = {
        {0.0, {3.0, 5.0}, 2.7, {-200, -50}, {50, 200}},   {0.0, {5.0, 5.0}, 4.2, {-200, -50}, {50, 200}},
        {90.0, {5.0, 3.0}, -3.5, {-200, -50}, {50, 200}}, {30.0, {3.0, 5.0}, -2.7, {-200, -50}, {50, 200}},
        {-20.0, {2.0, 4.0}, 3.0, {-200, -50}, {50, 200}}, {75.0, {5.0, 3.0}, -3.5, {-200, -50}, {50, 200}},
    };
    for (const ParallelStrokes& f : figures) {
        SCOPED_TRACE(std::to_string(f.degrees) + " degrees, " + std::to_string(f.apart) + " apart");
        EXPECT_EQ(TraceParallelStrokes(tracer_, f).entities, 2);
    }
}

// A shorter stroke drawn alongside a line, touching or overlapping it, widens the line's ink over
// its length and nothing more: thinning leaves the line's centre line, and the stroke was lost.
// It comes out as a line of its own beside the line, which stays one straight line on its axis; a
// hairline beside an upright or level line does so where it goes on for a few hundred pixels.
TEST_F(TraceSmallFigureTest, AShorterStrokeAlongsideALineComesOutAsALineOfItsOwn)
{
    // The line 400 px long, the shorter stroke off its middle.
    const ParallelStrokes figures[] = {
        {0.0, {5.0, 3.0}, 3.5, {-200, -80}, {200, 40}},   {0.0, {5.0, 5.0}, 4.2, {-200, -80}, {200, 40}},
        {90.0, {4.0, 2.0}, -2.8, {-200, -80}, {200, 40}}, {30.0, {3.0, 5.0}, -2.7, {-200, -80}, {200, 40}},
        {45.0, {2.0, 3.0}, 2.4, {-200, -80}, {200, 40}},  {0.0, {5.0, 1.0}, 2.4, {-200, -150}, {200, 130}},
        {90.0, {3.0, 1.0}, 2.2, {-200, -120}, {200, 150}},
    };
    for (const ParallelStrokes& f : figures) {
        SCOPED_TRACE(std::to_string(f.degrees) + " degrees, " + std::to_string(f.apart) + " apart");
        const TracedFigures out = TraceParallelStrokes(tracer_, f);
        EXPECT_EQ(out.entities, 2);
        EXPECT_EQ(out.straightSegments, 2);
    }
}

// A wide arc among straight strokes crossing it: thinning and straightening leave some of its
// pieces between crossings, or between a crossing and its end, as chords that arc fitting has too
// few vertices to bend, up to two and a half pixels inside the arc at their middles. Each piece is
// traced on the arc, within a pixel of its axis away from its ends and the crossings. (The picture
// is wider than the arcs: arc fitting takes no radius wider than the picture.)
TEST_F(TraceSmallFigureTest, PiecesOfAWideArcAmongStrokesStayOnTheArc)
{
    struct Stroke {
        double x0, y0, x1, y1, width;
    };
    struct Figure {
        double cx, cy, radius, from, sweep, width; // rows downwards, the angles in those terms
        std::vector<Stroke> strokes;
    };
    const Figure figures[] = {
        {704.9, 596.4, 448.3, -1.758, 0.528, 3,
         {{647.9, 232.4, 777.0, 63.9, 2}, {653.3, 243.8, 763.0, 52.4, 1}, {664.2, 175.5, 865.6, 128.8, 2},
          {525.4, 194.6, 812.7, 104.4, 3}, {636.9, 182.0, 819.6, 115.4, 2}}},
        {721.7, 693.5, 458.7, -2.001, 0.753, 2, {{615.9, 272.1, 735.9, 202.1, 5}, {715.0, 302.3, 856.4, 176.3, 1}}},
    };
    for (const Figure& f : figures) {
        SCOPED_TRACE("radius " + std::to_string(f.radius) + ", width " + std::to_string(f.width));
        auto raster = BlankRaster(1100, 400);
        DrawArc(*raster, f.cx, f.cy, f.radius, f.from, f.sweep, f.width);
        std::vector<TracedPoint> truth;
        for (const Stroke& s : f.strokes)
            DrawLineOnAxes(*raster, s.x0, s.y0, s.x1, s.y1, s.width, truth);
        const std::vector<TracedPoint> arc = AlongArc(f.cx, f.cy, f.radius, f.from, f.sweep);
        // Away from the arc's ends and the crossings, where the skeleton bends or stops short.
        std::vector<TracedPoint> away;
        for (size_t k = 20; k + 20 < arc.size(); ++k) {
            if (TracedFigures::NearestDistance(truth, arc[k]) > 10.0)
                away.push_back(arc[k]);
        }
        truth.insert(truth.end(), arc.begin(), arc.end());
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        EXPECT_LE(FarthestUntraced(out, away), 1.0);
    }
}

// A stroke that comes in at a shallow angle, runs along a line and turns back to the side it came
// from merges with the line just as a crossing does, but it crosses nothing: the line stays
// straight on its ink and nothing of the stroke is carried over to the line's other side.
TEST_F(TraceSmallFigureTest, AStrokeTouchingALineAndTurningBackIsNoCrossing)
{
    for (const double degrees : {6.0, 10.0, 15.0}) {
        for (const double width : {1.0, 3.0}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, width " + std::to_string(width));
            auto raster = BlankRaster(240, 620);
            const double x = 120.3, top = 10.0, bottom = 610.0, cy = 300.0;
            const double reach = 260.0 * std::tan(degrees * kPi / 180.0);
            const TracedPoint apex{x - width, cy};
            const TracedPoint upper{apex.x - reach, cy - 260.0};
            const TracedPoint lower{apex.x - reach, cy + 260.0};
            DrawThickLine(*raster, x, top, x, bottom, width);
            DrawThickLine(*raster, upper.x, upper.y, apex.x, apex.y, width);
            DrawThickLine(*raster, apex.x, apex.y, lower.x, lower.y, width);
            const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
            ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
            for (const TracedPoint& p : out.points)
                EXPECT_LE(p.x, x + width / 2 + 1.0) << p.x << ", " << p.y;
            EXPECT_LE(FarthestUntraced(out, AlongLine(x, top + 5, x, bottom - 5)), 1.0);
        }
    }
}

} // namespace

namespace {

// A line that ends on another at a shallow angle, as the stem of a T: their inks run together
// over tens of pixels before the stem reaches the middle of the bar, and thinning forks where they
// part, far short of it. The stem is carried on along its own line to the bar's, and the bar
// stays straight. A thin stem runs straight up to the fork and only its last pixel steps onto the
// bar's line: that step must not tilt the stem.
TEST_F(TraceSmallFigureTest, AStemMeetingItsBarAtAShallowAngleReachesTheBar)
{
    for (const double degrees : {1.5, 2.0, 3.0, 5.0, 8.0, 12.0}) {
        for (const double width : {2.0, 3.0, 5.0}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, width " + std::to_string(width));
            auto raster = BlankRaster(560, 160);
            const double barY = 140.3, meetX = 400.0, length = 300.0;
            const double a = degrees * kPi / 180.0;
            const TracedPoint stemStart{meetX - length * std::cos(a), barY - length * std::sin(a)};
            DrawThickLine(*raster, 10.0, barY, 550.0, barY, width);
            DrawThickLine(*raster, stemStart.x, stemStart.y, meetX, barY, width);
            const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
            ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
            // Away from the free ends, which the trace may shorten by a pixel or two.
            const double inset = 5.0;
            EXPECT_LE(FarthestUntraced(out, AlongLine(stemStart.x + inset * std::cos(a), stemStart.y + inset * std::sin(a),
                                                      meetX, barY)),
                      1.0);
            EXPECT_LE(FarthestUntraced(out, AlongLine(10.0 + inset, barY, 550.0 - inset, barY)), 1.0);
            std::vector<TracedPoint> both = AlongLine(stemStart.x, stemStart.y, meetX, barY);
            const std::vector<TracedPoint> bar = AlongLine(10.0, barY, 550.0, barY);
            both.insert(both.end(), bar.begin(), bar.end());
            EXPECT_LE(out.FarthestFrom(both), 1.0);
        }
    }
}

// A stem 150 pixels long leaving a bar at 5 degrees, both 5 pixels wide, at several slants: their
// inks run together over the stem's first 60 pixels. The stem, read over the 90 pixels beyond,
// is carried on along its own line all the way to where it leaves the bar.
TEST_F(TraceSmallFigureTest, AShortStemLeavingASlantedBarAtAShallowAngleReachesTheBar)
{
    for (const double slant : {10.0, 45.0, 90.0, 120.0}) {
        SCOPED_TRACE(std::to_string(slant) + " degrees slant");
        auto raster = BlankRaster(400, 400);
        const double b = slant * kPi / 180.0, s = (slant + 5.0) * kPi / 180.0;
        const TracedPoint middle{200.3, 200.3};
        const TracedPoint barFrom{middle.x - 150.0 * std::cos(b), middle.y + 150.0 * std::sin(b)};
        const TracedPoint barTo{middle.x + 150.0 * std::cos(b), middle.y - 150.0 * std::sin(b)};
        const TracedPoint stemFrom{middle.x - 40.0 * std::cos(b), middle.y + 40.0 * std::sin(b)};
        const TracedPoint stemTo{stemFrom.x + 150.0 * std::cos(s), stemFrom.y - 150.0 * std::sin(s)};
        DrawThickLine(*raster, barFrom.x, barFrom.y, barTo.x, barTo.y, 5.0);
        DrawThickLine(*raster, stemFrom.x, stemFrom.y, stemTo.x, stemTo.y, 5.0);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        // Up to the stem's free end, which the trace may shorten by a pixel or two.
        const double inset = 7.0 / 150.0;
        EXPECT_LE(FarthestUntraced(out, AlongLine(stemFrom.x, stemFrom.y, stemTo.x - (stemTo.x - stemFrom.x) * inset,
                                                  stemTo.y - (stemTo.y - stemFrom.y) * inset)),
                  1.0);
        EXPECT_EQ(out.entities, 2);
    }
}

// Two strokes drawn from one point at 5 to 16 degrees apart, a narrow V: their inks run together
// from the tip over tens of pixels, and thinning forks where they part. The trace of the stroke that
// stops at the fork falls short of the tip, as does that of the other by its half width, so the
// lines meet just past the other's traced end. Both arms are traced up to the tip.
TEST_F(TraceSmallFigureTest, BothArmsOfANarrowVReachItsTip)
{
    struct Arm {
        double x, y, width;
    };
    struct NarrowV {
        double tipX, tipY;
        Arm first, second;
    };
    const NarrowV corners[] = {
        {170.81, 170.92, {99.09, 291.16, 5.0}, {116.53, 299.97, 2.0}},  // 8 degrees
        {170.00, 170.91, {103.26, 293.97, 4.0}, {130.30, 305.16, 4.0}}, // 12 degrees
        {170.72, 170.28, {263.87, 65.77, 1.0}, {254.41, 58.04, 3.0}},   // 5 degrees
        {170.11, 170.47, {287.32, 93.91, 2.0}, {261.68, 64.56, 5.0}},   // 16 degrees
    };
    for (const NarrowV& v : corners) {
        SCOPED_TRACE("arm to " + std::to_string(v.first.x) + ", " + std::to_string(v.first.y));
        auto raster = BlankRaster(340, 340);
        std::vector<TracedPoint> truth;
        for (const Arm& arm : {v.first, v.second})
            DrawLineOnAxes(*raster, v.tipX, v.tipY, arm.x, arm.y, arm.width, truth);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        for (const Arm& arm : {v.first, v.second}) {
            // From the tip to the arm's free end, which the trace may shorten by a pixel or two.
            const double inset = 5.0 / std::hypot(arm.x - v.tipX, arm.y - v.tipY);
            EXPECT_LE(FarthestUntraced(out, AlongLine(v.tipX, v.tipY, arm.x - (arm.x - v.tipX) * inset,
                                                      arm.y - (arm.y - v.tipY) * inset)),
                      1.0);
        }
        // Within the round tip of the wider arm's ink.
        EXPECT_LE(out.FarthestFrom(truth), 2.0);
        EXPECT_EQ(out.entities, 2);
    }
}

// A line that runs into the end of another at a shallow angle, the other ending just past where
// they meet: their inks run together for tens of pixels, thinning forks where they part, and no
// junction shows a bar to carry the line on to. The line is carried on along its own axis through
// the merged ink to the other's, so that the whole of both drawn axes is traced. A small ring
// crossing the line `ringAt` pixels before the meeting leaves a vertex there, and the end segment
// from it to the fork, bent towards the other's ink, is too short to carry the line on along: the
// straight run behind it gives the line.
TEST_F(TraceSmallFigureTest, ALineRunningIntoAnotherAtAShallowAngleIsTracedUpToIt)
{
    struct Case {
        double degrees, barWidth, lineWidth, ringAt;
    };
    for (const Case& c : {Case{18.0, 1.0, 4.0, 0.0}, Case{18.0, 5.0, 2.0, 0.0}, Case{25.0, 3.0, 4.0, 0.0},
                          Case{25.0, 5.0, 2.0, 0.0}, Case{18.0, 5.0, 2.0, 60.0}, Case{25.0, 5.0, 2.0, 45.0}}) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees, widths " + std::to_string(c.barWidth) + " and "
                     + std::to_string(c.lineWidth) + ", ring at " + std::to_string(c.ringAt));
        auto raster = BlankRaster(400, 300);
        const double a = c.degrees * kPi / 180.0;
        const double barY = 150.3, barFrom = 20.0, barTo = 260.0, meetX = 250.0, length = 200.0;
        const TracedPoint lineFrom{meetX - length * std::cos(a), barY - length * std::sin(a)};
        DrawThickLine(*raster, barFrom, barY, barTo, barY, c.barWidth);
        DrawThickLine(*raster, lineFrom.x, lineFrom.y, meetX, barY, c.lineWidth);
        std::vector<TracedPoint> all = AlongLine(lineFrom.x, lineFrom.y, meetX, barY);
        if (c.ringAt > 0.0) {
            // Its centre lies off the line away from the bar, so that the ring keeps clear of it.
            const double radius = 20.0, off = 8.0;
            const TracedPoint centre{meetX - c.ringAt * std::cos(a) + off * std::sin(a),
                                     barY - c.ringAt * std::sin(a) - off * std::cos(a)};
            DrawArc(*raster, centre.x, centre.y, radius, 0.0, 2.0 * kPi, 1.0);
            const std::vector<TracedPoint> ring = AlongArc(centre.x, centre.y, radius, 0.0, 2.0 * kPi);
            all.insert(all.end(), ring.begin(), ring.end());
        }
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        // Away from the free ends, which the trace may shorten by a pixel or two.
        const double inset = 5.0;
        EXPECT_LE(FarthestUntraced(out, AlongLine(lineFrom.x + inset * std::cos(a), lineFrom.y + inset * std::sin(a),
                                                  meetX - inset * std::cos(a), barY - inset * std::sin(a))),
                  1.0);
        EXPECT_LE(FarthestUntraced(out, AlongLine(barFrom + inset, barY, barTo - inset, barY)), 1.0);
        const std::vector<TracedPoint> bar = AlongLine(barFrom, barY, barTo, barY);
        all.insert(all.end(), bar.begin(), bar.end());
        EXPECT_LE(out.FarthestFrom(all), 1.0);
    }
}

// A line at 45 degrees whose rows hold an even number of pixels (two for a line one pixel wide,
// four for one three pixels wide) running from a free end into a bar: it is traced whole up to
// the bar, as the bar is, falling to the right or to the left.
TEST_F(TraceSmallFigureTest, ALineAt45DegreesIsTracedUpToTheBarItMeets)
{
    struct Case {
        double width, fall; // fall 1: to the right
    };
    for (const Case& c : {Case{1.0, 1.0}, Case{1.0, -1.0}, Case{3.0, 1.0}, Case{3.0, -1.0}}) {
        const double width = c.width, fall = c.fall;
        SCOPED_TRACE(std::to_string(width) + (fall > 0 ? " px, falling to the right" : " px, falling to the left"));
        auto raster = BlankRaster(300, 260);
        const double barY = 200.3, barFrom = 30.0, barTo = 270.0, meetX = fall > 0 ? 200.8 : 100.2;
        const TracedPoint lineFrom{meetX - fall * 120.0, barY - 120.0};
        DrawThickLine(*raster, barFrom, barY, barTo, barY, 3.0);
        DrawThickLine(*raster, lineFrom.x, lineFrom.y, meetX, barY, width);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        // Away from the free end, which the trace may shorten by a pixel or two.
        const double inset = 4.0 + width;
        EXPECT_LE(FarthestUntraced(out, AlongLine(lineFrom.x + fall * inset, lineFrom.y + inset, meetX - fall * inset,
                                                  barY - inset)),
                  1.0);
        EXPECT_LE(FarthestUntraced(out, AlongLine(barFrom + inset, barY, barTo - inset, barY)), 1.0);
        std::vector<TracedPoint> all = AlongLine(lineFrom.x, lineFrom.y, meetX, barY);
        const std::vector<TracedPoint> bar = AlongLine(barFrom, barY, barTo, barY);
        all.insert(all.end(), bar.begin(), bar.end());
        EXPECT_LE(out.FarthestFrom(all), 1.0);
    }
}

// A line crossing a drawn arc at the angle `at` round its centre, in the direction (radians, raster
// terms) `half` pixels either way.
struct ArcCrossing {
    double at, direction, half, width;
};

// Draws the arc and the lines crossing it; the points along all their centre lines.
std::vector<TracedPoint> DrawArcCrossedByLines(RasterImage& raster, const CrowdCurve& curve,
                                               std::span<const ArcCrossing> crossings)
{
    DrawArc(raster, curve.cx, curve.cy, curve.radius, curve.a0, curve.sweep, curve.width);
    std::vector<TracedPoint> truth = AlongArc(curve.cx, curve.cy, curve.radius, curve.a0, curve.sweep);
    for (const ArcCrossing& c : crossings) {
        const double x = curve.cx + curve.radius * std::cos(c.at), y = curve.cy + curve.radius * std::sin(c.at);
        const double dx = c.half * std::cos(c.direction), dy = c.half * std::sin(c.direction);
        DrawThickLine(raster, x - dx, y - dy, x + dx, y + dy, c.width);
        const std::vector<TracedPoint> line = AlongLine(x - dx, y - dy, x + dx, y + dy);
        truth.insert(truth.end(), line.begin(), line.end());
    }
    return truth;
}

// How far the point (raster terms) lies off the curve's circle.
double OffCurve(const CrowdCurve& curve, double x, double row)
{
    return std::fabs(std::hypot(x - curve.cx, row - curve.cy) - curve.radius);
}

// The traced polyline segments with both ends within reach of the curve's circle, longer than the
// junctions' short steps.
int PolylineSegmentsAlong(FigureTracer& tracer, int32_t height, const CrowdCurve& curve, double reach)
{
    int along = 0;
    for (GxEntity* e : tracer.Database().CurrentBlock()->Entities()) {
        const auto* polyline = dynamic_cast<const GxPolyline*>(e);
        for (int32_t i = 0; polyline && i + 1 < polyline->VertexCount(); ++i) {
            const PolylineVertex* a = polyline->Vertex(i);
            const PolylineVertex* b = polyline->Vertex(i + 1);
            const double rowA = height - 1 - a->y, rowB = height - 1 - b->y;
            along += OffCurve(curve, a->x, rowA) < reach && OffCurve(curve, b->x, rowB) < reach
                     && std::hypot(b->x - a->x, b->y - a->y) > 3;
        }
    }
    return along;
}

// A thin arc of radius 232 over a quarter turn and more, crossed by three short lines. The skeleton
// steps round the arc with pixel jogs; where a jog ended each run of arc fitting, the rest of the
// arc stayed straight segments (four on it). Bent past the jogs, it comes out as two segments on the
// drawn arc, and the whole trace keeps to the drawn strokes.
TEST_F(TraceSmallFigureTest, AThinArcCrossedByLinesComesOutAsFewSegmentsOnIt)
{
    const double radius = 231.917, width = 3.0;
    const CrowdCurve arc{20 + radius, 20 + radius, radius, 3.4277, 1.724, width};
    const ArcCrossing crossings[] = {{3.79, 1.2307, 40, 3}, {4.2175, 1.9995, 40, 1}, {4.832, 1.3363, 40, 3}};
    auto raster = BlankRaster(291, 291);
    const std::vector<TracedPoint> truth = DrawArcCrossedByLines(*raster, arc, crossings);
    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    EXPECT_LE(out.FarthestFrom(truth), width / 2 + 1.0);
    // Connecting carries the arc on through the crossings: two segments cover it.
    EXPECT_LE(PolylineSegmentsAlong(tracer_, raster->Height(), arc, width / 2 + 2.0), 2);
}

// The middles of the traced arcs and arc segments, in raster terms.
std::vector<TracedPoint> CurveMiddles(FigureTracer& tracer, int32_t height)
{
    const auto row = [height](double y) { return height - 1 - y; };
    std::vector<TracedPoint> middles;
    for (GxEntity* e : tracer.Database().CurrentBlock()->Entities()) {
        if (const auto* arc = dynamic_cast<const GxArc*>(e)) {
            const double middle = (arc->StartAngle() + arc->EndAngle()) / 2;
            middles.push_back({arc->Centre().x + arc->Radius() * std::cos(middle),
                               row(arc->Centre().y + arc->Radius() * std::sin(middle))});
        }
        const auto* polyline = dynamic_cast<const GxPolyline*>(e);
        for (int32_t i = 0; polyline && i + 1 < polyline->VertexCount(); ++i) {
            const PolylineVertex* a = polyline->Vertex(i);
            const PolylineVertex* b = polyline->Vertex(i + 1);
            if (std::fabs(a->bulge) < 1e-5)
                continue;
            // A positive bulge turns counter-clockwise (y up): its middle lies right of the chord.
            const double chord = std::hypot(b->x - a->x, b->y - a->y);
            const double sagitta = a->bulge * chord / 2;
            middles.push_back({(a->x + b->x) / 2 + sagitta * (b->y - a->y) / chord,
                               row((a->y + b->y) / 2 - sagitta * (b->x - a->x) / chord)});
        }
    }
    return middles;
}

// A wide arc that many lines cross: between the junctions, close together, its pieces are short and
// all but straight, and each alone comes out as a straight segment. Together they keep to the arc's
// circle: the arc comes out as a few arc segments, and every arc segment lies on the drawn arc (the
// lines crossing it stay straight).
TEST_F(TraceSmallFigureTest, AWideArcCutShortByManyLinesComesOutAsArcSegments)
{
    const double radius = 300.0, width = 2.0, a0 = -kPi / 2 - 0.6, sweep = 1.2;
    const CrowdCurve arc{200.0, 20.0 + radius, radius, a0, sweep, width};
    // Where each line crosses (share of the sweep), its direction on the page (degrees) and width.
    const double lines[][3] = {{0.10, 62, 1}, {0.15, 101, 3}, {0.20, 74, 2}, {0.25, 118, 1}, {0.46, 88, 3},
                               {0.51, 66, 2}, {0.56, 109, 1}, {0.76, 81, 3},  {0.81, 97, 2},  {0.87, 70, 1}};
    std::vector<ArcCrossing> crossings;
    for (const auto& [along, degrees, lineWidth] : lines)
        crossings.push_back({a0 + sweep * along, -degrees * kPi / 180, 45, lineWidth});
    auto raster = BlankRaster(400, 130);
    const std::vector<TracedPoint> truth = DrawArcCrossedByLines(*raster, arc, crossings);
    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    EXPECT_LE(out.FarthestFrom(truth), width / 2 + 2.0);

    const double reach = width / 2 + 2.0;
    EXPECT_LE(PolylineSegmentsAlong(tracer_, raster->Height(), arc, reach) + out.arcs, 3);
    const std::vector<TracedPoint> middles = CurveMiddles(tracer_, raster->Height());
    EXPECT_FALSE(middles.empty());
    for (const TracedPoint& middle : middles)
        EXPECT_LT(OffCurve(arc, middle.x, middle.y), reach) << middle.x << " " << middle.y;
}

} // namespace

namespace {

struct DrawnStroke {
    TracedPoint from, to;
    double width;
};

// A stroke of the width through the point at `degrees` (counter-clockwise on the page from the
// x axis) reaching `half` either side.
DrawnStroke StrokeThrough(TracedPoint at, double degrees, double half, double width)
{
    const double a = degrees * kPi / 180.0;
    const double dx = half * std::cos(a), dy = half * std::sin(a);
    return {{at.x - dx, at.y + dy}, {at.x + dx, at.y - dy}, width};
}

// The vertices of every traced line and polyline, entity by entity, in raster terms.
std::vector<std::vector<TracedPoint>> TracedVertices(FigureTracer& tracer, int32_t height)
{
    const auto row = [height](double y) { return height - 1 - y; };
    std::vector<std::vector<TracedPoint>> entities;
    for (GxEntity* e : tracer.Database().CurrentBlock()->Entities()) {
        if (const auto* line = dynamic_cast<const GxLine*>(e)) {
            entities.push_back({{line->Start().x, row(line->Start().y)}, {line->End().x, row(line->End().y)}});
        } else if (const auto* polyline = dynamic_cast<const GxPolyline*>(e)) {
            std::vector<TracedPoint>& vertices = entities.emplace_back();
            for (int32_t i = 0; i < polyline->VertexCount(); ++i)
                vertices.push_back({polyline->Vertex(i)->x, row(polyline->Vertex(i)->y)});
        }
    }
    return entities;
}

// Traces the figure by centre line: one entity lies along the drawn line, one straight segment
// with both ends within a pixel of its axis.
void ExpectOneSegmentOnTheLine(FigureTracer& tracer, const RasterImage& raster, const DrawnStroke& line)
{
    const TracedFigures out = tracer.Trace(raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    const std::vector<TracedPoint> axis = AlongLine(line.from.x, line.from.y, line.to.x, line.to.y);
    int onTheLine = 0;
    for (const std::vector<TracedPoint>& vertices : TracedVertices(tracer, raster.Height())) {
        const auto onAxis = [&](const TracedPoint& v) { return TracedFigures::NearestDistance(axis, v) <= 3.0; };
        if (std::count_if(vertices.begin(), vertices.end(), onAxis) < 2)
            continue;
        ++onTheLine;
        EXPECT_EQ(vertices.size(), 2u);
        for (const TracedPoint& v : vertices)
            EXPECT_LE(TracedFigures::NearestDistance(axis, v), 1.0) << v.x << "," << v.y;
    }
    EXPECT_EQ(onTheLine, 1);
}

// Traces the figure by centre line: each drawn stroke lies along one entity, every vertex of which
// keeps within a pixel and a half and half the stroke's width of its axis.
void ExpectEachStrokeOneEntityOnItsAxis(FigureTracer& tracer, const RasterImage& raster,
                                        std::span<const DrawnStroke> drawn)
{
    const TracedFigures out = tracer.Trace(raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    const std::vector<std::vector<TracedPoint>> entities = TracedVertices(tracer, raster.Height());
    for (const DrawnStroke& s : drawn) {
        SCOPED_TRACE("the line drawn from " + std::to_string(s.from.x) + "," + std::to_string(s.from.y));
        const std::vector<TracedPoint> axis = AlongLine(s.from.x, s.from.y, s.to.x, s.to.y);
        const auto onAxis = [&](const TracedPoint& v) { return TracedFigures::NearestDistance(axis, v) <= 3.0; };
        int onTheLine = 0;
        for (const std::vector<TracedPoint>& vertices : entities) {
            if (std::count_if(vertices.begin(), vertices.end(), onAxis) < 2)
                continue;
            ++onTheLine;
            for (const TracedPoint& v : vertices)
                EXPECT_LE(TracedFigures::NearestDistance(axis, v), 1.5 + s.width / 2) << v.x << "," << v.y;
        }
        EXPECT_EQ(onTheLine, 1);
    }
}

// A drawn line and the strokes crossing it.
struct CrossedLine {
    const char* name;
    DrawnStroke line;
    std::vector<DrawnStroke> crossing;
};

// Draws each figure on its own and expects its line as one segment on its axis.
void ExpectEachLineOneSegment(FigureTracer& tracer, std::span<const CrossedLine> figures)
{
    for (const CrossedLine& c : figures) {
        SCOPED_TRACE(c.name);
        auto raster = BlankRaster(100, 200);
        DrawThickLine(*raster, c.line.from.x, c.line.from.y, c.line.to.x, c.line.to.y, c.line.width);
        for (const DrawnStroke& s : c.crossing)
            DrawThickLine(*raster, s.from.x, s.from.y, s.to.x, s.to.y, s.width);
        ExpectOneSegmentOnTheLine(tracer, *raster, c.line);
    }
}

// A line whose end lies just past a crossing stroke, or next to two strokes crossing close together:
// thinning leaves the few pixels of the line past the crossing a polyline of their own with both
// ends free, too short to give a line of their own. They go into the line, which comes out as one
// segment on its axis, every vertex within a pixel of it.
TEST_F(TraceSmallFigureTest, ALinesShortPiecePastACrossingJoinsTheLine)
{
    const LineAmongStrokes figures[] = {
        {"a 5 px line starting across a 2 px line, beside a 2 px upright",
         {51.9, 51.3, 130.0, 128.8, 5.0},
         {{-10.0, 56.1, 130.0, 56.1, 2.0}, {63.9, 130.0, 63.9, -10.0, 2.0}}},
        {"a 1 px line starting across a 5 px upright",
         {55.7, 57.8, 130.0, 106.85, 1.0},
         {{59.9, -10.0, 59.9, 130.0, 5.0}}},
        {"a 3 px line starting across two uprights, one ending there, and a 1 px line",
         {51.0, 45.7, 90.7, 108.3, 3.0},
         {{61.9, 130.0, 61.9, -10.0, 5.0}, {61.4, -10.0, 61.4, 45.2, 4.0}, {-10.0, 58.63, 130.0, 51.55, 1.0}}},
    };
    for (const LineAmongStrokes& figure : figures) {
        SCOPED_TRACE(figure.name);
        auto raster = BlankRaster(120, 120);
        std::vector<TracedPoint> truth;
        DrawCrowd(*raster, {}, std::span(&figure.line, 1), truth);
        DrawCrowd(*raster, {}, figure.others, truth);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        const CrowdStroke& line = figure.line;
        const std::vector<TracedPoint> axis = AlongLine(line.x0, line.y0, line.x1, line.y1);
        const auto near = [&](const TracedPoint& v) { return TracedFigures::NearestDistance(axis, v) <= 3.0; };
        int segments = 0;
        for (const std::vector<TracedPoint>& vertices : TracedVertices(tracer_, raster->Height())) {
            const auto onLine = std::count_if(vertices.begin(), vertices.end(), near);
            if (onLine < 2)
                continue;
            segments += static_cast<int>(onLine) - 1;
            for (const TracedPoint& v : vertices) {
                if (near(v)) {
                    EXPECT_LE(TracedFigures::NearestDistance(axis, v), 1.0) << v.x << "," << v.y;
                }
            }
        }
        EXPECT_EQ(segments, 1);
        EXPECT_LE(out.FarthestFrom(truth), 1.0);
    }
}

// A straight stroke that touches a thick circle cut by other strokes: where the two run together,
// the skeleton of the line lies along the ring for a while, and may bend into it at the junctions.
// The whole line stays traced along its axis, none of it cut out as a piece of the circle, and the
// ring is one circle entity.
TEST_F(TraceSmallFigureTest, AStraightStrokeTouchingAThickRingStaysALine)
{
    const CrowdCurve ring{44.6, 45.3, 20.0, 0, 2 * kPi, 4.0};
    const CrowdStroke crossing[] = {
        {-5.0, 30.0, 50.0, 95.0, 2.0}, {20.0, 95.0, 52.0, -5.0, 3.0}, {-5.0, 60.0, 40.0, -5.0, 1.0}};
    // The line's centre this far outside the ring's: on it, the inks merged, and just touching.
    for (const double off : {0.0, 2.0, 4.0}) {
        SCOPED_TRACE("off the ring by " + std::to_string(off));
        const double x = ring.cx + ring.radius + off;
        const CrowdStroke tangent{x, -5.0, x + 0.4, 95.0, 3.0};
        auto raster = BlankRaster(90, 90);
        std::vector<TracedPoint> truth;
        DrawCrowd(*raster, std::span(&ring, 1), {}, truth);
        DrawCrowd(*raster, {}, crossing, truth);
        DrawCrowd(*raster, {}, std::span(&tangent, 1), truth);

        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        const std::vector<TracedPoint> axis = AlongLine(tangent.x0, tangent.y0, tangent.x1, tangent.y1);
        // Every point of the axis in the picture lies on a line or polyline traced along it.
        std::vector<TracedPoint> alongEntities;
        for (const std::vector<TracedPoint>& vertices : TracedVertices(tracer_, raster->Height())) {
            for (size_t i = 1; i < vertices.size(); ++i) {
                const std::vector<TracedPoint> along =
                    AlongLine(vertices[i - 1].x, vertices[i - 1].y, vertices[i].x, vertices[i].y);
                alongEntities.insert(alongEntities.end(), along.begin(), along.end());
            }
        }
        const auto traced = [&](const TracedPoint& p) {
            return TracedFigures::NearestDistance(alongEntities, p) <= tangent.width / 2 + 1.0;
        };
        for (const TracedPoint& p : axis) {
            if (p.y >= 3.0 && p.y <= raster->Height() - 4.0) {
                EXPECT_TRUE(traced(p)) << p.x << "," << p.y;
            }
        }
        const auto onTheRing = [&](const TracedCircle& circle) {
            return std::hypot(circle.x - ring.cx, circle.y - ring.cy) <= 2.0
                   && std::fabs(circle.radius - ring.radius) <= 2.0;
        };
        EXPECT_EQ(std::count_if(out.circles.begin(), out.circles.end(), onTheRing), 1);
    }
}

// A straight line crossed by other strokes comes out as one segment on its drawn axis. Where a
// wider stroke crosses it, the short pieces of the line between the junctions measure the wider
// stroke's ink as their width, and a thin line measures 0 or 2 pixels as the pixel grid falls:
// widths that differ only so must not keep the joints of the connected line, nor widths that the
// rounding to the width series makes one.
TEST_F(TraceSmallFigureTest, ALineCrossedByStrokesComesOutAsOneSegmentOnItsAxis)
{
    const CrossedLine cases[] = {
        {"2 px wide, a 3 px stroke across at 35 degrees",
         {{40, 5}, {40.6, 195}, 2.0},
         {StrokeThrough({40, 100}, -35, 45, 3.0)}},
        {"1 px wide, a 2 px stroke across at 60 degrees and a thin one below it",
         {{40, 5}, {40.6, 195}, 1.0},
         {StrokeThrough({40, 100}, -60, 45, 2.0), {{5, 106}, {95, 109}, 1.0}}},
        {"1 px wide, a 5 px stroke across at 20 degrees and a thin one below it",
         {{40, 5}, {40.6, 195}, 1.0},
         {StrokeThrough({40, 100}, -20, 45, 5.0), {{5, 106}, {95, 109}, 1.0}}},
        {"2 px wide, a 5 px stroke across at 75 degrees and a thin one further on",
         {{40, 5}, {40, 195}, 2.0},
         {StrokeThrough({40, 100}, 75, 45, 5.0), StrokeThrough({40, 140}, -37, 45, 1.0)}},
        {"3 px wide, a 5 px stroke across at 75 degrees and a thin one further on",
         {{40, 5}, {40, 195}, 3.0},
         {StrokeThrough({40, 100}, 75, 45, 5.0), StrokeThrough({40, 140}, -37, 45, 1.0)}},
        // The pieces across the wider strokes measure their ink, not the line's.
        {"2 px wide, slanted, a 3 px stroke across at 70 degrees and a 2 px one further on",
         {{40, 5}, {42.5, 195}, 2.0},
         {StrokeThrough({40.9, 70}, -70, 45, 3.0), StrokeThrough({41.7, 131}, -30, 45, 2.0)}},
        {"2 px wide, slanted, a 4 px stroke across at 70 degrees and a 3 px one further on",
         {{40, 5}, {42.5, 195}, 2.0},
         {StrokeThrough({40.9, 70}, -70, 45, 4.0), StrokeThrough({41.7, 131}, 50, 45, 3.0)}},
    };
    ExpectEachLineOneSegment(tracer_, cases);
}

// A straight line crossed close together by thick strokes: thinning bends the line into each
// junction and jogs it between them, and the polyline kept those bends though the line's own ink
// runs straight through. It comes out as one segment on its drawn axis.
TEST_F(TraceSmallFigureTest, ALineCrossedCloseTogetherByThickStrokesComesOutAsOneSegment)
{
    const CrossedLine cases[] = {
        {"1 px, slanted, three 2 px strokes",
         {{21.9, 5}, {44.6, 195}, 1.0},
         {{{19.9, 133.3}, {44.2, 46.7}, 2.0}, {{5.3, 132.5}, {60.5, 61.5}, 2.0}, {{4.2, 71.1}, {63.4, 138.9}, 2.0}}},
        {"3 px, upright, two 2 px strokes and a 5 px one",
         {{29.2, 5}, {29.7, 195}, 3.0},
         {{{9.7, 49.6}, {49.2, 130.4}, 2.0}, {{-13.3, 115.9}, {72.3, 88.2}, 2.0}, {{-13.8, 96.5}, {72.7, 121.5}, 5.0}}},
        {"2 px, slanted, a 3 px and a 5 px stroke",
         {{33.6, 5}, {45.5, 195}, 2.0},
         {{{17.5, 50.4}, {60.3, 129.6}, 3.0}, {{-3.9, 109.7}, {82.6, 84.8}, 5.0}}},
        {"1 px, slanted, 3 px, 5 px and 4 px strokes",
         {{31.1, 5}, {78.5, 195}, 1.0},
         {{{19.9, 121.2}, {84.7, 58.8}, 3.0}, {{19.8, 72.8}, {90.2, 128.8}, 5.0}, {{45.0, 64.9}, {68.8, 151.7}, 4.0}}},
    };
    ExpectEachLineOneSegment(tracer_, cases);
}

// A thin upright line running through the side of a small thick ring, where the ring's centre line
// crosses both and two slanted strokes cross close by: the circle and crossing passes leave the
// line in two pieces facing each other across the ring's ink. It comes out as one segment on its
// drawn axis.
TEST_F(TraceSmallFigureTest, ALineThroughTheSideOfACrossedRingComesOutAsOneSegment)
{
    struct Case {
        double lineX, ringRadius;
    };
    for (const Case& c : {Case{99.91, 19.26}, Case{100.31, 19.46}}) {
        SCOPED_TRACE("line at " + std::to_string(c.lineX) + ", ring radius " + std::to_string(c.ringRadius));
        auto raster = BlankRaster(200, 200);
        const DrawnStroke line{{c.lineX, 16.35}, {c.lineX, 246.83}, 1.0};
        const DrawnStroke others[] = {{{-49.44, 95.67}, {216.43, 95.67}, 5.0},
                                      {{352.15, 674.2}, {76.68, 50.62}, 2.0},
                                      {{111.37, 142.09}, {33.27, 75.45}, 2.0}};
        DrawThickLine(*raster, line.from.x, line.from.y, line.to.x, line.to.y, line.width);
        for (const DrawnStroke& s : others)
            DrawThickLine(*raster, s.from.x, s.from.y, s.to.x, s.to.y, s.width);
        DrawArc(*raster, 83.5, 95.67, c.ringRadius, 0.0, 2.0 * kPi, 4.0);
        ExpectOneSegmentOnTheLine(tracer_, *raster, line);
    }
}

// A line that bends for real, by a few degrees or a corner, with strokes crossing it close past the
// bend: the ink of each arm runs straight and the bend is the ink's own, so it stays: the trace
// keeps to both arms' axes up to the corner, within 2.6 pixels where the crossings' junctions draw
// it aside (a chord across the bend would leave them by 6 pixels or more).
TEST_F(TraceSmallFigureTest, ALineBendingWhereStrokesCrossItKeepsItsBend)
{
    const TracedPoint corner{40, 100};
    for (const double degrees : {8.0, 15.0, 30.0}) {
        SCOPED_TRACE(std::to_string(degrees) + " degrees");
        const double a = degrees * kPi / 180.0;
        const DrawnStroke arms[] = {{{40, 5}, corner, 2.0}, {corner, {40 + 95 * std::sin(a), 100 + 95 * std::cos(a)}, 2.0}};
        // Across the second arm, 14 and 22 pixels past the corner.
        const auto onArm = [&](double along) { return TracedPoint{40 + along * std::sin(a), 100 + along * std::cos(a)}; };
        const DrawnStroke crossing[] = {StrokeThrough(onArm(14), 35, 45, 4.0), StrokeThrough(onArm(22), -50, 45, 3.0)};
        auto raster = BlankRaster(100, 200);
        for (const DrawnStroke& s : arms)
            DrawThickLine(*raster, s.from.x, s.from.y, s.to.x, s.to.y, s.width);
        for (const DrawnStroke& s : crossing)
            DrawThickLine(*raster, s.from.x, s.from.y, s.to.x, s.to.y, s.width);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        std::vector<TracedPoint> traced;
        for (const std::vector<TracedPoint>& entity : TracedVertices(tracer_, raster->Height())) {
            for (size_t k = 0; k + 1 < entity.size(); ++k) {
                const std::vector<TracedPoint> along = AlongLine(entity[k].x, entity[k].y, entity[k + 1].x, entity[k + 1].y);
                traced.insert(traced.end(), along.begin(), along.end());
            }
        }
        for (const DrawnStroke& arm : arms) {
            // Each arm's axis, leaving out its stroke end.
            for (const TracedPoint& p : AlongLine(arm.from.x, arm.from.y, arm.to.x, arm.to.y)) {
                if (std::hypot(p.x - corner.x, p.y - corner.y) < 80) {
                    EXPECT_LE(TracedFigures::NearestDistance(traced, p), 2.6) << p.x << "," << p.y;
                }
            }
        }
    }
}

// A thin line crossed by a wide stroke that ends a few pixels past it: the joins at the crossing
// put the corner of the line's pieces where their end lines cross, which is the far end of the
// short piece across the stroke's ink. The line still comes out as one segment of one width on
// its drawn axis, with or without a second stroke crossing it nearby.
TEST_F(TraceSmallFigureTest, ALineCrossedByAStrokeEndingPastItComesOutAsOneSegment)
{
    constexpr double kLineRow = 100.5;
    const double angle = 53.1 * kPi / 180;
    const DrawnStroke line{{5, kLineRow}, {195, kLineRow}, 1.0};
    const DrawnStroke stroke{{100 - 120 * std::cos(angle), 100 - 120 * std::sin(angle)},
                             {100 + 5 / std::tan(angle), 105}, 5.0};
    const DrawnStroke nearby{{93.76, 5}, {93.76, 195}, 2.0};
    for (const bool withNearby : {false, true}) {
        SCOPED_TRACE(withNearby ? "a 2 px stroke across nearby" : "alone");
        auto raster = BlankRaster(200, 200);
        for (const DrawnStroke& s : {line, stroke})
            DrawThickLine(*raster, s.from.x, s.from.y, s.to.x, s.to.y, s.width);
        if (withNearby)
            DrawThickLine(*raster, nearby.from.x, nearby.from.y, nearby.to.x, nearby.to.y, nearby.width);
        ExpectOneSegmentOnTheLine(tracer_, *raster, line);
    }
}

// A straight stroke in a crowd of others: the skeleton bends where it meets them, so that a run
// of its vertices may seem to bow within the fitting tolerance of some large circle, though every
// vertex keeps within a pixel of the run's chord. The stroke comes out straight on its drawn axis,
// not as a line that turns into a flat arc.
TEST_F(TraceSmallFigureTest, AStraightStrokeInACrowdStaysStraight)
{
    const CrowdStroke line{491.26, -43.38, -161.94, 204.8, 4.0};
    const CrowdStroke others[] = {
        {-533.55, -930.85, 280.28, 485.46, 3.0}, {-264.16, 142.53, 186.06, 142.53, 1.0},
        {44.47, -113.95, 44.47, 490.93, 4.0},    {174.8, -20.22, -97.24, 389.65, 5.0},
    };
    const CrowdCurve circle{-27.16, 122.28, 58.77, 0.0, 2 * kPi, 1.0};
    auto raster = BlankRaster(300, 300);
    std::vector<TracedPoint> truth;
    DrawCrowd(*raster, std::span(&circle, 1), others, truth);
    DrawCrowd(*raster, {}, std::span(&line, 1), truth);
    tracer_.Trace(*raster, TraceOptions::kCenterLine);
    const std::vector<TracedPoint> axis = AlongLine(line.x0, line.y0, line.x1, line.y1);
    int segmentsOnTheLine = 0;
    for (GxEntity* e : tracer_.Database().CurrentBlock()->Entities()) {
        const auto* polyline = dynamic_cast<const GxPolyline*>(e);
        if (!polyline)
            continue;
        for (int32_t i = 0; i + 1 < polyline->VertexCount(); ++i) {
            const PolylineVertex* v = polyline->Vertex(i);
            const PolylineVertex* w = polyline->Vertex(i + 1);
            const TracedPoint a{v->x, raster->Height() - 1 - v->y}, b{w->x, raster->Height() - 1 - w->y};
            if (TracedFigures::NearestDistance(axis, a) > 3.0 || TracedFigures::NearestDistance(axis, b) > 3.0)
                continue;
            ++segmentsOnTheLine;
            EXPECT_LT(std::fabs(v->bulge), 1e-5) << a.x << "," << a.y << " to " << b.x << "," << b.y;
        }
    }
    EXPECT_GE(segmentsOnTheLine, 1);
}

// A thin line crossed by two parallel wider strokes close together: each crossing leaves a bridge
// along the wider stroke between two forks, and the thin line's piece between the crossings is
// short and leans, as both crossings pull its ends towards the strokes' centre lines. Every drawn
// line still comes out as one entity on its axis: the thin line runs straight on across both
// strokes instead of being cut at them or joined to them.
TEST_F(TraceSmallFigureTest, ALineCrossedByTwoStrokesCloseTogetherRunsStraightOn)
{
    struct Case {
        const char* name;
        double lineWidth, strokeWidth, gap, degrees;
    };
    const Case cases[] = {
        {"1 px line, 4 px strokes 15 px apart at 60 degrees", 1.0, 4.0, 15.0, 60.0},
        {"1 px line, 4 px strokes 10 px apart at -50 degrees", 1.0, 4.0, 10.0, -50.0},
        {"2 px line, 3 px strokes 12 px apart at 60 degrees", 2.0, 3.0, 12.0, 60.0},
        {"2 px line, 4 px strokes 10 px apart at 40 degrees", 2.0, 4.0, 10.0, 40.0},
        {"2 px line, 5 px strokes 15 px apart at -50 degrees", 2.0, 5.0, 15.0, -50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = BlankRaster(120, 200);
        const DrawnStroke drawn[] = {{{60, 5}, {60.4, 195}, c.lineWidth},
                                     StrokeThrough({60, 100}, c.degrees, 50, c.strokeWidth),
                                     StrokeThrough({60, 100 + c.gap}, c.degrees, 50, c.strokeWidth)};
        for (const DrawnStroke& s : drawn)
            DrawThickLine(*raster, s.from.x, s.from.y, s.to.x, s.to.y, s.width);
        ExpectEachStrokeOneEntityOnItsAxis(tracer_, *raster, drawn);
    }
}

// Thin lines crossed close together by two thick strokes at different angles, off the
// picture's centre: the junctions of such a knot may pass the line's run on to a crossing stroke,
// so that the line comes out of it joined to that stroke, while its run on the far side ends free
// or turns onto another crossing stroke. Every drawn stroke still comes out as one entity on its
// axis, the line as one straight segment.
TEST_F(TraceSmallFigureTest, ALineCrossedInAKnotOfThickStrokesRunsStraightThrough)
{
    const CrossedLine cases[] = {
        {"two strokes, 4 px at -59 degrees, 5 px at -46 degrees 7 px on",
         {{53.6, 5.5}, {33.8, 194.5}, 1.0},
         {StrokeThrough({44.4, 94.0}, -59, 45, 4.0), StrokeThrough({43.6, 101.0}, -46, 45, 5.0)}},
        {"two 5 px strokes, at 64 and 41 degrees 7 px apart",
         {{46.9, 5.2}, {59.7, 194.8}, 1.0},
         {StrokeThrough({52.9, 94.0}, 64, 45, 5.0), StrokeThrough({53.4, 100.9}, 41, 45, 5.0)}},
    };
    for (const CrossedLine& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = BlankRaster(100, 200);
        std::vector<DrawnStroke> drawn{c.line};
        drawn.insert(drawn.end(), c.crossing.begin(), c.crossing.end());
        for (const DrawnStroke& s : drawn)
            DrawThickLine(*raster, s.from.x, s.from.y, s.to.x, s.to.y, s.width);
        ExpectEachStrokeOneEntityOnItsAxis(tracer_, *raster, drawn);
        ExpectOneSegmentOnTheLine(tracer_, *raster, c.line);
    }
}

// A long slanted line crossed near both its ends by strokes at a shallow angle, traced by centre
// line: the skeleton bends into each junction, and once the pieces are connected, straightening
// the line into one segment through vertices that lie in those bends shifts it off the line along
// its whole length. Away from the crossing strokes' ink the traced line keeps within three quarters
// of a pixel of the drawn axis, and covers the axis that closely.
TEST_F(TraceSmallFigureTest, SlantedLinesCrossedNearTheirEndsFollowTheirAxis)
{
    // A 4 px line 40 degrees below the horizontal, crossed by 3 px strokes 20 degrees below it.
    constexpr double kDegrees = 40, kWidth = 4, kCrossDegrees = 20, kCrossWidth = 3;
    constexpr double kLength = 380, kCrossingHalf = 30;
    const double a = kDegrees * kPi / 180.0;
    const TracedPoint from{15, 20}, to{15 + kLength * std::cos(a), 20 + kLength * std::sin(a)};
    auto raster = BlankRaster(410, static_cast<int32_t>(to.y) + 40);
    DrawThickLine(*raster, from.x, from.y, to.x, to.y, kWidth);
    std::vector<std::vector<TracedPoint>> crossingAxes;
    for (const double t : {0.1, 0.88}) {
        const TracedPoint at{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
        const double b = kCrossDegrees * kPi / 180.0;
        const double dx = kCrossingHalf * std::cos(b), dy = kCrossingHalf * std::sin(b);
        DrawThickLine(*raster, at.x - dx, at.y - dy, at.x + dx, at.y + dy, kCrossWidth);
        crossingAxes.push_back(AlongLine(at.x - dx, at.y - dy, at.x + dx, at.y + dy));
    }
    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    const std::vector<TracedPoint> axis = AlongLine(from.x, from.y, to.x, to.y);
    // Away from the crossing strokes' ink (and a few pixels more) and from the line's round ends.
    const auto awayFromCrossings = [&](const TracedPoint& p) {
        for (const std::vector<TracedPoint>& crossing : crossingAxes) {
            if (TracedFigures::NearestDistance(crossing, p) < kCrossWidth / 2 + kWidth / 2 + 4)
                return false;
        }
        return std::hypot(p.x - from.x, p.y - from.y) > 6 && std::hypot(p.x - to.x, p.y - to.y) > 6;
    };
    // The farthest traced point near the line from its axis, and the farthest point of the axis
    // from the trace.
    double farthest = 0;
    TracedPoint at{};
    for (const TracedPoint& p : out.points) {
        const double d = TracedFigures::NearestDistance(axis, p);
        if (d < 5 && awayFromCrossings(p) && d > farthest)
            farthest = d, at = p;
    }
    EXPECT_LE(farthest, 0.75) << "traced at " << at.x << "," << at.y;
    farthest = 0;
    for (const TracedPoint& p : axis) {
        const double d = TracedFigures::NearestDistance(out.points, p);
        if (awayFromCrossings(p) && d > farthest)
            farthest = d, at = p;
    }
    EXPECT_LE(farthest, 0.75) << "drawn at " << at.x << "," << at.y;
}

} // namespace

// Where strokes meet at a corner or a junction, the skeleton bends into the meeting place, and a
// straight segment laid through a vertex in that bend leans off the stroke's axis (or a corner
// overshoots). The traced centre lines of an L, a V, a slanted stem standing on a wide bar and a
// thin rung between two wide bars keep within about half a pixel of the drawn centre lines.
TEST_F(TraceSmallFigureTest, StrokesMeetingAtCornersAndJunctionsKeepToTheirDrawnAxes)
{
    struct Case {
        const char* name;
        std::vector<DrawnStroke> strokes;
    };
    const Case cases[] = {
        {"an L of 3 px strokes", {{{20, 150.5}, {150.5, 150.5}, 3.0}, {{150.5, 150.5}, {150.5, 20}, 3.0}}},
        {"a V of 2 px strokes", {{{20, 150}, {100, 30}, 2.0}, {{100, 30}, {180, 150}, 2.0}}},
        {"a slanted 2 px stem on a 4 px bar", {{{60, 20}, {100, 150}, 2.0}, {{10, 150}, {190, 150}, 4.0}}},
        {"a slanted 1 px rung between 5 px bars",
         {{{30, 60}, {170, 95}, 1.0}, {{30, 10}, {30, 190}, 5.0}, {{170, 10}, {170, 190}, 5.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = BlankRaster(200, 200);
        std::vector<TracedPoint> axes;
        for (const DrawnStroke& s : c.strokes) {
            DrawThickLine(*raster, s.from.x, s.from.y, s.to.x, s.to.y, s.width);
            const std::vector<TracedPoint> axis = AlongLine(s.from.x, s.from.y, s.to.x, s.to.y);
            axes.insert(axes.end(), axis.begin(), axis.end());
        }
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        EXPECT_LE(out.FarthestFrom(axes), 0.65);
    }
}

namespace {

// A thin line that runs into a thick bar at a shallow angle, along it and out on its other side:
// over the stretch where the line lies in the bar's ink, thinning leaves only the bar's axis, and
// the junctions where the two part leave the line's pieces apart. The line still comes out
// straight along its whole axis, in one segment or two.
TEST_F(TraceSmallFigureTest, AThinLineRunningThroughABarAtAShallowAngleStaysOneLine)
{
    for (const double degrees : {1.5, 2.0, 2.5, 3.0}) {
        for (const double crossX : {250.0, 430.0}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, crossing at " + std::to_string(crossX));
            auto raster = BlankRaster(700, 200);
            const double barY = 100.3, a = degrees * kPi / 180.0;
            const double slope = std::tan(a);
            const DrawnStroke line{
                {20.0, barY - (crossX - 20.0) * slope}, {680.0, barY + (680.0 - crossX) * slope}, 1.0};
            DrawThickLine(*raster, 10.0, barY, 690.0, barY, 5.0);
            DrawThickLine(*raster, line.from.x, line.from.y, line.to.x, line.to.y, line.width);
            const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
            ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
            // Away from the free ends, which the trace may shorten by a pixel or two.
            const double inset = 5.0;
            EXPECT_LE(FarthestUntraced(out, AlongLine(line.from.x + inset, line.from.y + inset * slope,
                                                      line.to.x - inset, line.to.y - inset * slope)),
                      1.5);
            const std::vector<TracedPoint> axis = AlongLine(line.from.x, line.from.y, line.to.x, line.to.y);
            int segments = 0;
            for (const std::vector<TracedPoint>& vertices : TracedVertices(tracer_, raster->Height())) {
                const auto onAxis = [&](const TracedPoint& v) {
                    return TracedFigures::NearestDistance(axis, v) <= 3.0;
                };
                segments += std::max(0, static_cast<int>(std::count_if(vertices.begin(), vertices.end(), onAxis)) - 1);
            }
            EXPECT_LE(segments, 2);
        }
    }
}

// A thin line that comes into a thick bar at a shallow angle and leaves it bent a few degrees:
// its two pieces lie on no one line, and the trace keeps the bend on the ink of both instead of
// taking one straight segment across.
TEST_F(TraceSmallFigureTest, AThinLineBendingInABarKeepsItsBend)
{
    for (const double degrees : {1.5, 2.0}) {
        for (const double bend : {2.5, 3.0, 4.0, 8.0}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, bent " + std::to_string(bend));
            auto raster = BlankRaster(700, 200);
            const double barY = 100.3, cornerX = 330.0;
            const double into = std::tan(degrees * kPi / 180.0), out = std::tan((degrees + bend) * kPi / 180.0);
            const TracedPoint from{20.0, barY - (cornerX - 20.0) * into}, corner{cornerX, barY};
            const TracedPoint to{cornerX + 20.0 / out, barY + 20.0};
            DrawThickLine(*raster, 100.0, barY, 690.0, barY, 5.0);
            DrawThickLine(*raster, from.x, from.y, corner.x, corner.y, 1.0);
            DrawThickLine(*raster, corner.x, corner.y, to.x, to.y, 1.0);
            const TracedFigures traced = tracer_.Trace(*raster, TraceOptions::kCenterLine);
            ASSERT_EQ(traced.outcome, TraceRunProcess::Outcome::kEntities);
            std::vector<TracedPoint> truth = AlongLine(from.x, from.y, corner.x, corner.y);
            for (const auto& piece : {AlongLine(corner.x, corner.y, to.x, to.y), AlongLine(100.0, barY, 690.0, barY)})
                truth.insert(truth.end(), piece.begin(), piece.end());
            EXPECT_LE(traced.FarthestFrom(truth), 1.5);
            const std::vector<TracedPoint> leaving =
                AlongLine(corner.x + 5.0, barY + 5.0 * out, to.x - 5.0, to.y - 5.0 * out);
            EXPECT_LE(FarthestUntraced(traced, leaving), 1.5);
        }
    }
}

} // namespace

namespace {

// The circle from angle a0 over the sweep (raster terms), and how far from it a point may lie.
struct ArcAlong {
    double cx, cy, radius, a0, sweep, reach;
};

// The entity's polyline segments that lie along the arc (both ends and the middle within the reach
// of it), or 1 for an arc entity.
int EntitySegmentsAlongArc(const GxEntity* e, int32_t height, const ArcAlong& arc)
{
    const auto onArc = [&](double x, double row) {
        const double dx = x - arc.cx, dy = row - arc.cy;
        double a = std::atan2(dy, dx) - arc.a0;
        a -= 2 * kPi * std::floor(a / (2 * kPi));
        return std::fabs(std::hypot(dx, dy) - arc.radius) <= arc.reach && a <= arc.sweep + 0.01;
    };
    const auto* polyline = dynamic_cast<const GxPolyline*>(e);
    if (!polyline)
        return dynamic_cast<const GxArc*>(e) ? 1 : 0;
    int count = 0;
    const int32_t n = polyline->VertexCount();
    for (int32_t i = 0; i + 1 < n; ++i) {
        const PolylineVertex* v = polyline->Vertex(i);
        const PolylineVertex* w = polyline->Vertex(i + 1);
        // The middle of the segment: off the chord's middle by the sagitta, on the bulge's side.
        const double dx = w->x - v->x, dy = w->y - v->y;
        const double sagitta = v->bulge * std::hypot(dx, dy) / 2;
        const double length = std::max(std::hypot(dx, dy), 1e-9);
        const double mx = (v->x + w->x) / 2 + dy / length * sagitta;
        const double my = (v->y + w->y) / 2 - dx / length * sagitta;
        const double rows = height - 1;
        if (onArc(v->x, rows - v->y) && onArc(w->x, rows - w->y) && onArc(mx, rows - my))
            ++count;
    }
    return count;
}

// The polyline segments and arcs of the output that lie along the circle from angle a0 over the
// sweep (raster terms): both ends and the middle within the reach of it.
int SegmentsAlongArc(DrawingDatabase& database, int32_t height, double cx, double cy, double radius, double a0,
                     double sweep, double reach)
{
    int count = 0;
    for (GxEntity* e : database.CurrentBlock()->Entities())
        count += EntitySegmentsAlongArc(e, height, {cx, cy, radius, a0, sweep, reach});
    return count;
}

// The entities of the output with a segment or arc along the circle (as SegmentsAlongArc).
int EntitiesAlongArc(DrawingDatabase& database, int32_t height, const ArcAlong& arc)
{
    int count = 0;
    for (GxEntity* e : database.CurrentBlock()->Entities())
        count += EntitySegmentsAlongArc(e, height, arc) > 0;
    return count;
}

// How far the drawn arc lies from the output at most, away from the crossings, where the skeleton
// bends into the junctions, and from the arc's ends.
double FarthestAwayFromCrossings(const TracedFigures& out, const std::vector<TracedPoint>& crossings,
                                 const CrowdCurve& arc)
{
    const double ends = (arc.width / 2 + 3) / arc.radius;
    double farthest = 0;
    for (const TracedPoint& p : AlongArc(arc.cx, arc.cy, arc.radius, arc.a0 + ends, arc.sweep - 2 * ends)) {
        if (TracedFigures::NearestDistance(crossings, p) > 6.0)
            farthest = std::max(farthest, TracedFigures::NearestDistance(out.points, p));
    }
    return farthest;
}

struct CrossedArc {
    double radius, width;   // the arc's
    double crossingWidth;   // the strokes'
    double spacing;         // along the arc between the crossings
};

} // namespace

// A wide arc in one quadrant, crossed every 60 pixels by short strokes at varied angles, wider
// than it: between the crossings its pieces come out as chords a few pixels off the circle, bent
// towards the junctions, which keep to no circle within the tolerance. Traced by centre line, the arc
// comes out as two segments at most along its ink, not a chain of chords, and every drawn point of it
// away from the crossings lies within a pixel of the output.
TEST_F(TraceSmallFigureTest, WideArcsCrossedManyTimesBecomeFewSegmentsOnTheirInk)
{
    const CrossedArc arcs[] = {{200, 2, 4, 60}, {200, 1, 4, 60}};
    for (const CrossedArc& arc : arcs) {
        SCOPED_TRACE("radius " + std::to_string(arc.radius) + " width " + std::to_string(arc.width) + " spacing "
                     + std::to_string(arc.spacing));
        const double cx = arc.radius + 40, cy = arc.radius + 40, a0 = 3.2, sweep = 1.4;
        const auto side = static_cast<int32_t>(arc.radius + 80);
        auto raster = BlankRaster(side, side);
        DrawArc(*raster, cx, cy, arc.radius, a0, sweep, arc.width);
        std::vector<TracedPoint> crossings;
        const int strokes = static_cast<int>(sweep * arc.radius / arc.spacing);
        for (int k = 1; k <= strokes; ++k) {
            const double a = a0 + sweep * k / (strokes + 1);
            // 30 to 115 degrees off the arc's way.
            const double tilt = 0.5 + 0.35 * ((k * 7) % 5);
            const double px = cx + arc.radius * std::cos(a), py = cy + arc.radius * std::sin(a);
            const double dx = 30 * std::cos(a + tilt), dy = 30 * std::sin(a + tilt);
            DrawThickLine(*raster, px - dx, py - dy, px + dx, py + dy, arc.crossingWidth);
            const std::vector<TracedPoint> along = AlongLine(px - dx, py - dy, px + dx, py + dy);
            crossings.insert(crossings.end(), along.begin(), along.end());
        }
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        EXPECT_LE(SegmentsAlongArc(tracer_.Database(), side, cx, cy, arc.radius, a0, sweep, 2.0), 2);
        EXPECT_LE(FarthestAwayFromCrossings(out, crossings, {cx, cy, arc.radius, a0, sweep, arc.width}), 1.0);
    }
}

// Straight strokes that a slanted view of a circle might take for one: a long stroke bent by a few
// degrees in its middle, and a stroke of four straight 70 px pieces, each turned 3 to 5 degrees from
// the last. Crossed by strokes between their corners, their pieces keep to some wide circle, but their
// ink runs straight between the corners: they stay straight segments.
TEST_F(TraceSmallFigureTest, SlightlyBentStrokesCrossedManyTimesStayStraight)
{
    for (const int pieces : {2, 4}) {
        for (const double bend : {3.0, 5.0}) {
            if (pieces == 4 && bend < 4.0)
                continue;
            SCOPED_TRACE(std::to_string(pieces) + " pieces turned by " + std::to_string(bend) + " degrees");
            auto raster = BlankRaster(420, 220);
            const double length = 360.0 / pieces;
            const double turn = bend * std::numbers::pi / 180;
            double x = 30, y = 150.3, heading = -turn * (pieces - 1) / 2;
            for (int k = 0; k < pieces; ++k) {
                const double nx = x + length * std::cos(heading), ny = y + length * std::sin(heading);
                DrawThickLine(*raster, x, y, nx, ny, 2.0);
                // Two crossings on each piece, at varied angles.
                for (const double t : {0.3, 0.7}) {
                    const double cx = x + t * (nx - x), cy = y + t * (ny - y);
                    const double a = heading + 1.0 + 0.4 * k + t;
                    DrawThickLine(*raster, cx - 30 * std::cos(a), cy - 30 * std::sin(a), cx + 30 * std::cos(a),
                                  cy + 30 * std::sin(a), 3.0);
                }
                x = nx;
                y = ny;
                heading += turn;
            }
            const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
            ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
            EXPECT_EQ(out.arcs, 0);
            EXPECT_EQ(out.bulgedSegments, 0);
            EXPECT_TRUE(out.circles.empty());
        }
    }
}


// Where a thin line crosses a wide bar with another stroke crossing close by, thinning leaves the
// line's pieces on either side of the bar apart, and bends the end of a piece into the middle of the
// bar's ink: a hook a few pixels long off the line, which the piece kept. Each traced piece of the
// line keeps to its drawn axis up to its end (a piece may turn onto another stroke where it meets
// its axis).
TEST_F(TraceSmallFigureTest, ALinesPieceEndingInACrossingBarEndsOnItsAxis)
{
    const LineAmongStrokes figures[] = {
        {"a 1 px line across a 5 px bar, a 5 px stroke across both",
         {-8.0, 101.06, 128.0, 18.23, 1.0},
         {{-8.0, 54.57, 128.0, 54.57, 5.0}, {20.88, 50.62, 72.62, 128.0, 5.0}}},
        {"a 2 px line across a 5 px bar, a 1 px line across the bar",
         {-8.0, 11.37, 128.0, 107.85, 2.0},
         {{-8.0, 54.03, 109.4, 54.03, 5.0}, {75.4, -8.0, 75.4, 126.69, 1.0}}},
    };
    for (const LineAmongStrokes& figure : figures) {
        SCOPED_TRACE(figure.name);
        auto raster = BlankRaster(120, 120);
        std::vector<TracedPoint> truth;
        DrawCrowd(*raster, {}, figure.others, truth);
        DrawCrowd(*raster, {}, std::span(&figure.line, 1), truth);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        const CrowdStroke& line = figure.line;
        const std::vector<TracedPoint> axis = AlongLine(line.x0, line.y0, line.x1, line.y1);
        int pieces = 0;
        for (const std::vector<TracedPoint>& vertices : TracedVertices(tracer_, raster->Height())) {
            const auto near = [&](const TracedPoint& v) { return TracedFigures::NearestDistance(axis, v) <= 4.0; };
            if (std::count_if(vertices.begin(), vertices.end(), near) < 2)
                continue;
            ++pieces;
            for (const TracedPoint& v : vertices) {
                if (near(v)) {
                    EXPECT_LE(TracedFigures::NearestDistance(axis, v), 1.0) << v.x << "," << v.y;
                }
            }
        }
        EXPECT_GE(pieces, 1);
    }
}

// A stroke ending in a short arm of its own, a corner a few pixels before its end, with a stroke
// crossing the arm: the arm's end lies in the crossing's ink, as the end of a stroke that thinning
// bent into a junction does, but the arm's ink leaves the stroke's line. The trace keeps to the drawn
// strokes: the arm is not replaced by the stroke's line drawn on past the corner.
TEST_F(TraceSmallFigureTest, AShortArmCrossedByAStrokeKeepsToItsInk)
{
    struct Arm {
        double width, turn, length; // the stroke's width, the arm's turn (degrees) and length
        double crossingAt, crossingWidth; // where along the arm (a share of its length) it is crossed
    };
    const Arm arms[] = {{4, 45, 11, 0.6, 3}, {3, 55, 5, 1.2, 3}, {3, 55, 11, 0.6, 3}, {4, 55, 11, 0.6, 3}};
    for (const Arm& arm : arms) {
        SCOPED_TRACE(std::to_string(arm.width) + " px wide, turning " + std::to_string(arm.turn) + " degrees, "
                     + std::to_string(arm.length) + " px long");
        const double stem = 1.2, turned = stem + arm.turn * std::numbers::pi / 180, across = turned + 1.3;
        const CrowdStroke line{30.3, 10.6, 30.3 + 60 * std::cos(stem), 10.6 + 60 * std::sin(stem), arm.width};
        const CrowdStroke end{line.x1, line.y1, line.x1 + arm.length * std::cos(turned),
                              line.y1 + arm.length * std::sin(turned), arm.width};
        const double cx = line.x1 + arm.crossingAt * arm.length * std::cos(turned);
        const double cy = line.y1 + arm.crossingAt * arm.length * std::sin(turned);
        const CrowdStroke crossing{cx - 60 * std::cos(across), cy - 60 * std::sin(across), cx + 60 * std::cos(across),
                                   cy + 60 * std::sin(across), arm.crossingWidth};
        auto raster = BlankRaster(80, 100);
        std::vector<TracedPoint> truth;
        const CrowdStroke strokes[] = {line, end, crossing};
        DrawCrowd(*raster, {}, strokes, truth);
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        for (const std::vector<TracedPoint>& vertices : TracedVertices(tracer_, raster->Height())) {
            for (size_t k = 0; k + 1 < vertices.size(); ++k) {
                for (const TracedPoint& p : AlongLine(vertices[k].x, vertices[k].y, vertices[k + 1].x, vertices[k + 1].y)) {
                    EXPECT_LE(TracedFigures::NearestDistance(truth, p), 2.0) << p.x << "," << p.y;
                }
            }
        }
    }
}

namespace {

// An arc in one quadrant crossed by strokes at even steps along it, each stroke's width and turn
// from the arc's radius at its crossing taken in turn from the lists.
struct QuadrantArc {
    double radius, width;
    int strokes;
    double strokeWidths[3];
    double strokeTurns[3]; // radians
};

} // namespace

// Crossed at a slant by strokes wider than it, a quarter of a circle comes out in pieces between
// the crossings, each ending free at a junction that the crossing stroke runs straight through. The
// pieces that curve along one circle, with its ink across the gaps between them, become one
// polyline: at most two entities and three segments along the arc, each arc segment's middle on the
// drawn circle, and the drawn arc away from the crossings within a pixel and a half of the output.
TEST_F(TraceSmallFigureTest, PiecesOfAnArcBetweenCrossingsBecomeOneArc)
{
    const QuadrantArc arcs[] = {{200, 2, 7, {4, 1, 4}, {1.15, 2.0, 1.3}},
                                {230, 2, 6, {3, 5, 4}, {1.15, 2.0, 1.3}},
                                {200, 4, 6, {4, 2, 4}, {0.6, 2.5, 1.2}}};
    for (const QuadrantArc& arc : arcs) {
        SCOPED_TRACE("radius " + std::to_string(arc.radius) + " width " + std::to_string(arc.width));
        const double cx = 30, cy = 30, a0 = 0.0, sweep = std::numbers::pi / 2;
        const auto side = static_cast<int32_t>(arc.radius + 70);
        auto raster = BlankRaster(side, side);
        DrawArc(*raster, cx, cy, arc.radius, a0, sweep, arc.width);
        std::vector<TracedPoint> crossings;
        for (int k = 1; k <= arc.strokes; ++k) {
            const double a = a0 + sweep * k / (arc.strokes + 1), turn = arc.strokeTurns[k % 3];
            const double px = cx + arc.radius * std::cos(a), py = cy + arc.radius * std::sin(a);
            const double dx = 25 * std::cos(a + turn), dy = 25 * std::sin(a + turn);
            DrawThickLine(*raster, px - dx, py - dy, px + dx, py + dy, arc.strokeWidths[k % 3]);
            const std::vector<TracedPoint> along = AlongLine(px - dx, py - dy, px + dx, py + dy);
            crossings.insert(crossings.end(), along.begin(), along.end());
        }
        const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
        ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
        const ArcAlong along{cx, cy, arc.radius, a0, sweep, 2.0};
        EXPECT_LE(EntitiesAlongArc(tracer_.Database(), side, along), 2);
        EXPECT_LE(SegmentsAlongArc(tracer_.Database(), side, cx, cy, arc.radius, a0, sweep, 2.0), 3);
        const CrowdCurve curve{cx, cy, arc.radius, a0, sweep, arc.width};
        for (const TracedPoint& middle : CurveMiddles(tracer_, side)) {
            if (TracedFigures::NearestDistance(crossings, middle) > 6.0) {
                EXPECT_LT(OffCurve(curve, middle.x, middle.y), 1.0) << middle.x << " " << middle.y;
            }
        }
        EXPECT_LE(FarthestAwayFromCrossings(out, crossings, curve), 1.5);
    }
}

// A wide slanted stroke between a corner, where its trace turns into a crossing stroke, and a ring
// it crosses, in a corner of a dense drawing: thinning draws both the corner and the end aside into
// their junctions, and the straight segment between them would lean off the stroke's axis along
// its whole length. It keeps to the axis, and is traced along most of its length in the picture
// (about 235 px), not left in pieces with gaps at the crossings.
TEST_F(TraceSmallFigureTest, AStrokeBetweenACornerAndARingStaysOnItsAxis)
{
    const CrowdCurve curves[] = {{95.38, 87.14, 74.48, 0.0, 2 * std::numbers::pi, 5.0},
                                 {364.38, 428.86, 308.96, 1.9676, 3.2401, 3.0}};
    const CrowdStroke others[] = {
        {674.30, 86.09, -605.59, 109.92, 5.0}, {176.41, 165.63, 296.34, 159.69, 5.0},
        {680.33, 51.05, -185.22, 124.70, 5.0}, {225.83, -718.23, 225.83, 1063.52, 2.0},
        {24.90, -51.31, 24.90, 191.65, 4.0},   {-264.24, 0.45, 67.45, 95.64, 4.0},
        {-128.48, 87.14, 319.25, 87.14, 1.0},  {95.38, -87.54, 95.38, 261.82, 3.0},
        {193.25, 91.14, 23.39, 20.71, 1.0},    {165.83, 176.55, 19.14, 2.61, 1.0},
        {-168.62, -491.55, 21.33, 164.76, 2.0}, {58.55, 142.26, 56.44, 147.39, 1.0},
        {56.44, 147.39, 64.38, 148.44, 1.0},   {64.38, 148.44, 54.38, 137.72, 1.0},
    };
    const CrowdStroke stroke{-7.77, -0.78, 129.42, 218.33, 5.0};
    auto raster = BlankRaster(270, 200);
    std::vector<TracedPoint> truth;
    DrawCrowd(*raster, curves, others, truth);
    DrawCrowd(*raster, {}, std::span(&stroke, 1), truth);
    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    const std::vector<TracedPoint> axis = AlongLine(stroke.x0, stroke.y0, stroke.x1, stroke.y1);
    const auto offAxis = [&](const TracedPoint& p) { return TracedFigures::NearestDistance(axis, p); };
    double lengthAlong = 0.0;
    for (const std::vector<TracedPoint>& vertices : TracedVertices(tracer_, raster->Height())) {
        for (size_t i = 1; i < vertices.size(); ++i) {
            const TracedPoint &a = vertices[i - 1], &b = vertices[i];
            const std::vector<TracedPoint> along = AlongLine(a.x, a.y, b.x, b.y);
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            if (length < 30.0
                || !std::all_of(along.begin(), along.end(), [&](const TracedPoint& p) { return offAxis(p) <= 3.5; }))
                continue;
            lengthAlong += length;
            for (const TracedPoint& p : along)
                EXPECT_LE(offAxis(p), 1.0) << "segment " << a.x << "," << a.y << " - " << b.x << "," << b.y;
        }
    }
    EXPECT_GE(lengthAlong, 200.0);
}

namespace {

// The polylines' segments (by their vertices) that run along the ring of the circle for more than
// its stroke is wide: both ends on the ring, apart along it.
int SegmentsAlongRing(FigureTracer& tracer, int32_t height, double cx, double cy, double radius, double width)
{
    const auto stray = [&](const TracedPoint& p) { return std::fabs(std::hypot(p.x - cx, p.y - cy) - radius); };
    const auto angle = [&](const TracedPoint& p) { return std::atan2(p.y - cy, p.x - cx); };
    int along = 0;
    for (const std::vector<TracedPoint>& vertices : TracedVertices(tracer, height)) {
        for (size_t i = 1; i < vertices.size(); ++i) {
            const TracedPoint &a = vertices[i - 1], &b = vertices[i];
            const double apart = std::fabs(std::remainder(angle(b) - angle(a), 2 * kPi)) * radius;
            along += stray(a) <= width / 2 + 1.5 && stray(b) <= width / 2 + 1.5 && apart >= width + 2;
        }
    }
    return along;
}

// A circle cut by three strokes off its centre, one of them at a slant along the ring: connecting
// carries a stroke on round the ring past its junction to a free end, which the circle leaves when
// it takes the ring's pieces. That run is cut off at the junction; the strokes keep their ink, and
// where they cross the ring they still reach it.
TEST_F(TraceSmallFigureTest, AStrokeRunningOnAlongACirclesRingEndsAtItsJunction)
{
    const double radius = 46.3, width = 4.0;
    const double cx = 1.6 * radius + 10.3, cy = 1.5 * radius + 8.6;
    auto raster = BlankRaster(static_cast<int32_t>(3.2 * radius + 22), static_cast<int32_t>(3.0 * radius + 19));
    DrawArc(*raster, cx, cy, radius, 0.0, 2 * kPi, width);
    // Each stroke crosses the ring at `at` (radians round it), turned `tilt` off the radius there,
    // from `inward` radii in to `outward` radii out.
    struct Stroke {
        double at, tilt, inward, outward;
    };
    const Stroke strokes[] = {{4.27, -0.58, 1.08, 0.60}, {3.38, 0.19, 0.78, 0.64}, {1.72, -0.86, 0.92, 0.62}};
    std::vector<std::vector<TracedPoint>> lines;
    for (const Stroke& stroke : strokes) {
        const double x = cx + radius * std::cos(stroke.at), y = cy + radius * std::sin(stroke.at);
        const double dx = std::cos(stroke.at + stroke.tilt), dy = std::sin(stroke.at + stroke.tilt);
        const double x0 = x - stroke.inward * radius * dx, y0 = y - stroke.inward * radius * dy;
        const double x1 = x + stroke.outward * radius * dx, y1 = y + stroke.outward * radius * dy;
        DrawThickLine(*raster, x0, y0, x1, y1, width);
        lines.push_back(AlongLine(x0, y0, x1, y1));
    }
    std::vector<TracedPoint> truth = AlongArc(cx, cy, radius, 0.0, 2 * kPi);
    for (const std::vector<TracedPoint>& line : lines)
        truth.insert(truth.end(), line.begin(), line.end());

    const TracedFigures out = tracer_.Trace(*raster, TraceOptions::kCenterLine);
    ASSERT_EQ(out.outcome, TraceRunProcess::Outcome::kEntities);
    ASSERT_EQ(out.circles.size(), 1u);
    EXPECT_NEAR(out.circles[0].x, cx, width / 2 + 1.0);
    EXPECT_NEAR(out.circles[0].y, cy, width / 2 + 1.0);
    EXPECT_NEAR(out.circles[0].radius, radius, width / 2 + 1.0);
    EXPECT_EQ(SegmentsAlongRing(tracer_, raster->Height(), cx, cy, radius, width), 0);
    // Where two strokes cross, the skeleton bends over about their width.
    EXPECT_LE(out.FarthestFrom(truth), 2 * width + 1.0);
    for (const std::vector<TracedPoint>& line : lines) {
        for (const TracedPoint& p : line)
            EXPECT_LE(TracedFigures::NearestDistance(out.points, p), width + 1.0) << p.x << "," << p.y;
    }
}

} // namespace
