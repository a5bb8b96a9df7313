// The drawing that the tracer benchmarks work on: 10000 x 10000 grey pixels, mostly white, with a
// few thousand lines, circles and small text-like strokes, 1 to 5 pixels wide, drawn in code with a
// fixed seed, so every benchmark program traces the same picture.
#pragma once

#include "raster/RasterImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace bench_drawing {

constexpr int32_t kSide = 10000;

// Stamps a filled disc of the given diameter at (x, y) with ink (grey 0).
inline void Stamp(RasterImage& image, double x, double y, double diameter)
{
    const double r = diameter / 2;
    const int32_t x0 = std::max<int32_t>(0, static_cast<int32_t>(std::floor(x - r)));
    const int32_t x1 = std::min<int32_t>(image.Width() - 1, static_cast<int32_t>(std::ceil(x + r)));
    const int32_t y0 = std::max<int32_t>(0, static_cast<int32_t>(std::floor(y - r)));
    const int32_t y1 = std::min<int32_t>(image.Height() - 1, static_cast<int32_t>(std::ceil(y + r)));
    const double limit = std::max(r * r, 0.25);
    for (int32_t py = y0; py <= y1; ++py) {
        uint8_t* row = image.Row(py);
        for (int32_t px = x0; px <= x1; ++px)
            if ((px - x) * (px - x) + (py - y) * (py - y) <= limit)
                row[px] = 0;
    }
}

inline void Stroke(RasterImage& image, double xa, double ya, double xb, double yb, double width)
{
    const double length = std::hypot(xb - xa, yb - ya);
    const int steps = std::max(1, static_cast<int>(length * 2));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        Stamp(image, xa + t * (xb - xa), ya + t * (yb - ya), width);
    }
}

inline void Circle(RasterImage& image, double cx, double cy, double radius, double width)
{
    const int steps = std::max(16, static_cast<int>(2 * M_PI * radius * 2));
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * M_PI * i / steps;
        Stamp(image, cx + radius * std::cos(a), cy + radius * std::sin(a), width);
    }
}

// A glyph-like mark: a few connected strokes inside a small box.
inline void Glyph(RasterImage& image, std::mt19937& rng, double x, double y, double size, double width)
{
    std::uniform_real_distribution<double> u(0, size);
    double px = x + u(rng), py = y + u(rng);
    const int strokes = 2 + static_cast<int>(rng() % 4);
    for (int i = 0; i < strokes; ++i) {
        const double nx = x + u(rng), ny = y + u(rng);
        Stroke(image, px, py, nx, ny, width);
        px = nx;
        py = ny;
    }
}

inline const RasterImage& GreyDrawing()
{
    static const std::unique_ptr<RasterImage> drawing = [] {
        auto image = std::make_unique<RasterImage>();
        if (!image->Create(kSide, kSide, 8))
            std::abort();
        image->SetGrayRampPalette();
        image->Fill(255);
        std::mt19937 rng(4242);
        std::uniform_real_distribution<double> pos(0, kSide), unit(0, 1);
        const auto width = [&] { return 1.0 + static_cast<double>(rng() % 5); };
        for (int i = 0; i < 2500; ++i) { // lines, mostly horizontal or vertical like a drawing's
            const double x = pos(rng), y = pos(rng), length = 50 + 1500 * unit(rng);
            const int kind = static_cast<int>(rng() % 4);
            const double angle = kind == 0 ? 0 : kind == 1 ? M_PI / 2 : 2 * M_PI * unit(rng);
            Stroke(*image, x, y, x + length * std::cos(angle), y + length * std::sin(angle), width());
        }
        for (int i = 0; i < 800; ++i)
            Circle(*image, pos(rng), pos(rng), 5 + 300 * unit(rng) * unit(rng), width());
        for (int i = 0; i < 6000; ++i) // text: rows of small glyphs
            Glyph(*image, rng, pos(rng), pos(rng), 12 + 20 * unit(rng), 1.0 + static_cast<double>(rng() % 3));
        return image;
    }();
    return *drawing;
}

// The 1-bit picture of a grey drawing at threshold 128, as a trace binarises it.
inline std::unique_ptr<RasterImage> Binarised(const RasterImage& grey)
{
    auto image = std::make_unique<RasterImage>();
    if (!image->CopyFrom(&grey) || !image->Threshold(128, nullptr))
        std::abort();
    return image;
}

// Times work(copy) on a fresh copy of the picture in every iteration; the copying is not timed.
template <typename Work>
void TimeOnFreshCopies(benchmark::State& state, const RasterImage& picture, Work work)
{
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage copy;
        if (!copy.CopyFrom(&picture))
            std::abort();
        state.ResumeTiming();
        work(copy);
    }
}

// The share of ink among the pixels of a 1-bit picture, in per cent.
inline double InkPercent(const RasterImage& binary)
{
    int64_t ink = 0;
    for (int32_t y = 0; y < binary.Height(); ++y)
        for (int32_t b = 0; b < (binary.Width() + 7) / 8; ++b)
            ink += std::popcount(binary.Row(y)[b]);
    return 100.0 * static_cast<double>(ink) / (static_cast<double>(binary.Width()) * binary.Height());
}

}  // namespace bench_drawing
