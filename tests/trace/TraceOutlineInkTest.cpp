// Outline tracing of thick strokes, as a user traces a scanned drawing: the filled result covers
// the stroke's ink, both sides of it, whether the outlines come out as closed polylines or as
// solid poly-polygons. The cover is measured by painting the traced rings with QPainter (even-odd)
// into an image of the raster's size and comparing it pixel by pixel with the ink.
#include "RasterArt.h"
#include "TraceSettingsGuard.h"
#include "TracedFigures.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TraceOptions.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class TraceOutlineInkTest : public ::testing::Test {
protected:
    TraceOutlineInkTest()
    {
        TraceSettings.SetDefaults();
        TraceSettings.s_WidthSeries.SetDefault();
        TraceSettings.s_AngleSeries.SetDefault();
    }

    TraceSettingsGuard guard_;
    FigureTracer tracer_;
};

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

// Both output forms of the outline method: closed polylines, and solid poly-polygons with holes.
// Strokes narrower than the straightening tolerance (1.5 px) must not be cut down to slivers.
TEST_F(TraceOutlineInkTest, ThickStrokesAreCoveredOnBothSides)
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

} // namespace
