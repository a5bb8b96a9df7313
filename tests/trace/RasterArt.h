// 1-bit rasters drawn in code for the tracer tests: '#' is ink, anything else white.
#pragma once

#include "raster/RasterImage.h"
#include "trace/PixelNeighbourhood.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

inline std::unique_ptr<RasterImage> BlankRaster(int32_t width, int32_t height)
{
    auto raster = std::make_unique<RasterImage>();
    // The third argument 1 asks for the 1-bit format; a failed Create gives nullptr.
    if (!raster->Create(width, height, 1))
        return nullptr;
    // Cleared to zero, so only pixels set afterwards carry ink.
    raster->Fill(0);
    return raster;
}

inline std::unique_ptr<RasterImage> RasterFromArt(const std::vector<std::string>& art)
{
    // Width comes from the first row, so every row must be at least that long; empty art asks for
    // a 0 by 0 raster.
    const int32_t width = art.empty() ? 0 : static_cast<int32_t>(art[0].size());
    auto raster = BlankRaster(width, static_cast<int32_t>(art.size()));
    // Art row y maps to raster row y with no flip, so the picture's top line is row 0.
    for (int32_t y = 0; y < static_cast<int32_t>(art.size()); ++y)
        for (int32_t x = 0; x < width; ++x)
            SetInkPixel(*raster, x, y, art[y][x] == '#');
    return raster;
}

inline std::vector<std::string> ArtFromRaster(const RasterImage& raster)
{
    // Does the reverse of RasterFromArt, with '.' for every white pixel.
    std::vector<std::string> art(raster.Height(), std::string(raster.Width(), '.'));
    for (int32_t y = 0; y < raster.Height(); ++y)
        for (int32_t x = 0; x < raster.Width(); ++x)
            if (IsInkPixel(raster, x, y))
                art[y][x] = '#';
    return art;
}

inline void FillRect(RasterImage& raster, int32_t x0, int32_t y0, int32_t width, int32_t height)
{
    // Uses the checked setter because callers such as RandomDrawing pass rectangles that run past
    // the edges.
    for (int32_t y = y0; y < y0 + height; ++y)
        for (int32_t x = x0; x < x0 + width; ++x)
            SetInkPixelChecked(raster, x, y, true);
}

inline void FillDisc(RasterImage& raster, double cx, double cy, double radius)
{
    // The box is widened by a pixel on each side because the int cast truncates; a pixel is inked
    // when its integer coordinates lie within radius of the centre.
    for (int32_t y = static_cast<int32_t>(cy - radius) - 1; y <= cy + radius + 1; ++y)
        for (int32_t x = static_cast<int32_t>(cx - radius) - 1; x <= cx + radius + 1; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                SetInkPixelChecked(raster, x, y, true);
}

// A thick line: every pixel within half the width of the segment.
inline void DrawThickLine(RasterImage& raster, double x0, double y0, double x1, double y1, double width)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double lengthSquared = dx * dx + dy * dy;
    const double half = width / 2;
    const int32_t minX = static_cast<int32_t>(std::min(x0, x1) - half) - 1;
    const int32_t maxX = static_cast<int32_t>(std::max(x0, x1) + half) + 1;
    const int32_t minY = static_cast<int32_t>(std::min(y0, y1) - half) - 1;
    const int32_t maxY = static_cast<int32_t>(std::max(y0, y1) + half) + 1;
    for (int32_t y = minY; y <= maxY; ++y) {
        for (int32_t x = minX; x <= maxX; ++x) {
            // t is the pixel's projection onto the segment as a fraction of its length, clamped so
            // the nearest point stays between the ends; a zero-length segment uses its first end
            // and draws a disc.
            double t = lengthSquared > 0 ? ((x - x0) * dx + (y - y0) * dy) / lengthSquared : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x0 + t * dx - x, ey = y0 + t * dy - y;
            // For example, width 5 gives half 2.5, so a horizontal line on row 20 inks rows 18 to
            // 22.
            if (ex * ex + ey * ey <= half * half)
                SetInkPixelChecked(raster, x, y, true);
        }
    }
}

// Random blobs, strokes and noise, so that thinning needs several passes with scattered dirty rows.
inline std::unique_ptr<RasterImage> RandomDrawing(std::mt19937& rng, int32_t width, int32_t height)
{
    auto raster = BlankRaster(width, height);
    std::uniform_real_distribution<double> ux(0, width), uy(0, height), unit(0, 1);
    // One to eight shapes, each a disc, a thick line, a rectangle up to 12 by 12, or a 10 by 10
    // noise patch of density 0.1 to 0.7.
    const int shapes = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < shapes; ++i) {
        switch (rng() % 4) {
        case 0: FillDisc(*raster, ux(rng), uy(rng), 1 + 6 * unit(rng)); break;
        case 1: DrawThickLine(*raster, ux(rng), uy(rng), ux(rng), uy(rng), 1 + 6 * unit(rng)); break;
        case 2:
            FillRect(*raster, static_cast<int32_t>(ux(rng)), static_cast<int32_t>(uy(rng)),
                     1 + static_cast<int32_t>(rng() % 12), 1 + static_cast<int32_t>(rng() % 12));
            break;
        default: {
            const double density = 0.1 + 0.6 * unit(rng);
            const int32_t x0 = static_cast<int32_t>(ux(rng)), y0 = static_cast<int32_t>(uy(rng));
            for (int32_t y = y0; y < y0 + 10; ++y)
                for (int32_t x = x0; x < x0 + 10; ++x)
                    if (unit(rng) < density)
                        SetInkPixelChecked(*raster, x, y, true);
        }
        }
    }
    return raster;
}
