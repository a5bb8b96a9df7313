// A 100-megapixel drawing whose primitives are known: lines (mostly horizontal or vertical, as in a
// drawing, then at every angle and 1 to 5 degrees off the axes), circles, arcs and text-like marks
// made of short strokes, 1 to 5 pixels wide, drawn in code with a fixed seed. The list of what was drawn is the ground truth that a trace is measured
// against. Coordinates are raster pixels, y downwards from the top row.
#pragma once

#include "bench/TraceBenchDrawing.h"
#include "raster/RasterImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace truth_drawing {

constexpr int32_t kSide = 10000;

struct Primitive {
    enum Kind { kLine, kCircle, kArc } kind = kLine;
    // A line from (x0, y0) to (x1, y1); a circle or arc round (x0, y0) with radius r, the arc
    // counter-clockwise in raster terms from angle a0 over the sweep.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double r = 0, a0 = 0, sweep = 0;
    double width = 1;
    bool glyph = false; // a stroke of a text-like mark
};

// The point at parameter t in [0, 1] along the primitive.
inline void PointAt(const Primitive& p, double t, double& x, double& y)
{
    if (p.kind == Primitive::kLine) {
        x = p.x0 + t * (p.x1 - p.x0);
        y = p.y0 + t * (p.y1 - p.y0);
        return;
    }
    const double a = p.a0 + t * p.sweep;
    x = p.x0 + p.r * std::cos(a);
    y = p.y0 + p.r * std::sin(a);
}

inline double Length(const Primitive& p)
{
    if (p.kind == Primitive::kLine)
        return std::hypot(p.x1 - p.x0, p.y1 - p.y0);
    return p.r * std::fabs(p.sweep);
}

inline void Draw(RasterImage& image, const Primitive& p)
{
    const int steps = std::max(2, static_cast<int>(Length(p) * 2));
    for (int i = 0; i <= steps; ++i) {
        double x, y;
        PointAt(p, static_cast<double>(i) / steps, x, y);
        bench_drawing::Stamp(image, x, y, p.width);
        // A 1 px disc half a pixel off the grid reaches no pixel centre: the pixel under the pen
        // keeps the stroke in the picture (else a thin line on a half row is missing or dotted).
        image.Row(static_cast<int32_t>(std::lround(y)))[std::lround(x)] = 0;
    }
}

// The distance of (x, y) from the primitive's centre line.
inline double Distance(const Primitive& p, double x, double y)
{
    if (p.kind == Primitive::kLine) {
        const double dx = p.x1 - p.x0, dy = p.y1 - p.y0;
        const double l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((x - p.x0) * dx + (y - p.y0) * dy) / l2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(p.x0 + t * dx - x, p.y0 + t * dy - y);
    }
    const double radial = std::fabs(std::hypot(x - p.x0, y - p.y0) - p.r);
    if (p.kind == Primitive::kCircle)
        return radial;
    double a = std::atan2(y - p.y0, x - p.x0) - p.a0;
    a = std::fmod(a, 2 * M_PI);
    if (a < 0)
        a += 2 * M_PI;
    if (a <= p.sweep)
        return radial;
    double ex, ey, sx, sy;
    PointAt(p, 0, sx, sy);
    PointAt(p, 1, ex, ey);
    return std::min(std::hypot(x - sx, y - sy), std::hypot(x - ex, y - ey));
}

struct Drawing {
    std::unique_ptr<RasterImage> grey;
    std::vector<Primitive> truth;
};

inline const Drawing& TheDrawing()
{
    static const Drawing drawing = [] {
        Drawing d;
        d.grey = std::make_unique<RasterImage>();
        if (!d.grey->Create(kSide, kSide, 8))
            std::abort();
        d.grey->SetGrayRampPalette();
        d.grey->Fill(255);
        std::mt19937 rng(2121);
        std::uniform_real_distribution<double> pos(300, kSide - 300), unit(0, 1);
        const auto width = [&] { return 1.0 + static_cast<double>(rng() % 5); };
        for (int i = 0; i < 1500; ++i) {
            Primitive p;
            p.x0 = pos(rng);
            p.y0 = pos(rng);
            const double length = 50 + 1500 * unit(rng);
            // Horizontal, vertical, any angle, or 1 to 5 degrees off an axis.
            const int kind = static_cast<int>(rng() % 6);
            double angle = kind <= 1 ? 0 : M_PI / 2;
            if (kind == 4)
                angle = 2 * M_PI * unit(rng);
            else if (kind == 5)
                angle = M_PI / 2 * static_cast<double>(rng() % 4) + (rng() % 2 ? 1 : -1) * (1 + 4 * unit(rng)) * M_PI / 180;
            p.x1 = std::clamp(p.x0 + length * std::cos(angle), 5.0, kSide - 5.0);
            p.y1 = std::clamp(p.y0 + length * std::sin(angle), 5.0, kSide - 5.0);
            p.width = width();
            d.truth.push_back(p);
        }
        for (const auto kind : {Primitive::kCircle, Primitive::kArc}) {
            for (int i = 0; i < 600; ++i) {
                Primitive p;
                p.kind = kind;
                p.x0 = pos(rng);
                p.y0 = pos(rng);
                if (kind == Primitive::kCircle) {
                    p.r = 8 + 290 * unit(rng) * unit(rng);
                    p.sweep = 2 * M_PI;
                } else {
                    p.r = 15 + 280 * unit(rng);
                    p.a0 = 2 * M_PI * unit(rng);
                    p.sweep = M_PI / 6 + (5 * M_PI / 3 - M_PI / 6) * unit(rng);
                }
                p.width = width();
                d.truth.push_back(p);
            }
        }
        for (int i = 0; i < 700; ++i) { // text-like marks: a few connected strokes in a small box
            const double x = pos(rng), y = pos(rng), size = 12 + 20 * unit(rng);
            const double w = 1.0 + static_cast<double>(rng() % 3);
            double px = x + size * unit(rng), py = y + size * unit(rng);
            const int strokes = 2 + static_cast<int>(rng() % 4);
            for (int s = 0; s < strokes; ++s) {
                Primitive p;
                p.x0 = px;
                p.y0 = py;
                do {
                    p.x1 = x + size * unit(rng);
                    p.y1 = y + size * unit(rng);
                } while (std::hypot(p.x1 - px, p.y1 - py) < 4);
                p.width = w;
                p.glyph = true;
                px = p.x1;
                py = p.y1;
                d.truth.push_back(p);
            }
        }
        for (const Primitive& p : d.truth)
            Draw(*d.grey, p);
        return d;
    }();
    return drawing;
}

} // namespace truth_drawing
