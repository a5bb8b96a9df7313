// 100-megapixel drawings whose primitives are known, made as users' drawings vary: lines (mostly
// horizontal or vertical, then at every angle and 1 to 5 degrees off the axes), circles of radius up
// to 400 px, most of them cut by centre lines and other strokes, arcs, and text-like marks made of
// short strokes; strokes 1 to 5 pixels wide; figures anywhere up to the border, so that some are
// cut by it. Each recipe has its own seed and density (5 to 12 % ink). The list of what was drawn
// is the ground truth that a trace is measured against. Coordinates are raster pixels, y downwards
// from the top row.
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

inline bool InPicture(double x, double y)
{
    return x >= 0 && y >= 0 && x <= kSide - 1 && y <= kSide - 1;
}

// How far (x, y) lies inside the picture: 0 on its edge pixels, negative outside.
inline double InsideBy(double x, double y)
{
    return std::min({x, y, kSide - 1 - x, kSide - 1 - y});
}

// A whole circle lies with all its ink inside the picture.
inline bool IsWholeCircle(const Primitive& p)
{
    return p.kind == Primitive::kCircle && InsideBy(p.x0, p.y0) >= p.r + p.width / 2 + 1;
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
        const auto px = std::lround(x), py = std::lround(y);
        if (InPicture(static_cast<double>(px), static_cast<double>(py)))
            image.Row(static_cast<int32_t>(py))[px] = 0;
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

// What one drawing holds; the counts are of figures, the cuts are extra strokes through a circle.
struct Recipe {
    const char* name;
    uint32_t seed;
    int lines, circles, arcs, marks;
    double cutShare;     // share of the circles that strokes cut
    int cutsMin, cutsMax; // strokes through each such circle
};

// From sparse to dense; the densest is the one the speed benchmarks trace. The two densest
// recipes are drawn with a second seed too, so that the worst is not one lucky drawing.
inline const std::vector<Recipe>& Recipes()
{
    static const std::vector<Recipe> recipes = {
        {"sparse", 2121, 1000, 500, 420, 700, 0.5, 1, 3},
        {"mixed", 3301, 1300, 650, 500, 900, 0.7, 1, 5},
        {"cut circles", 4457, 1200, 900, 400, 800, 0.9, 3, 6},
        {"cut circles b", 8881, 1200, 900, 400, 800, 0.9, 3, 6},
        {"dense b", 7771, 2000, 1000, 700, 1000, 0.8, 2, 6},
        {"dense", 5923, 2000, 1000, 700, 1000, 0.8, 2, 6},
    };
    return recipes;
}

struct Drawing {
    std::unique_ptr<RasterImage> grey;
    std::vector<Primitive> truth;
};

class Maker {
public:
    explicit Maker(const Recipe& recipe) : recipe_(recipe), rng_(recipe.seed) {}

    std::vector<Primitive> Make()
    {
        for (int i = 0; i < recipe_.lines; ++i)
            AddLine();
        for (int i = 0; i < recipe_.circles; ++i)
            AddCircle();
        for (int i = 0; i < recipe_.arcs; ++i)
            AddArc();
        for (int i = 0; i < recipe_.marks; ++i)
            AddMark();
        return std::move(truth_);
    }

private:
    double Unit() { return unit_(rng_); }
    double Position() { return (kSide - 1) * Unit(); }
    double Width() { return 1.0 + static_cast<double>(rng_() % 5); }
    static double Clamped(double v) { return std::clamp(v, 0.0, kSide - 1.0); }

    void AddLine()
    {
        Primitive p;
        p.x0 = Position();
        p.y0 = Position();
        const double length = 50 + 1950 * Unit();
        // Horizontal, vertical, any angle, or 1 to 5 degrees off an axis.
        const int kind = static_cast<int>(rng_() % 6);
        double angle = kind <= 1 ? 0 : M_PI / 2;
        if (kind == 4)
            angle = 2 * M_PI * Unit();
        else if (kind == 5)
            angle = M_PI / 2 * static_cast<double>(rng_() % 4) + (rng_() % 2 ? 1 : -1) * (1 + 4 * Unit()) * M_PI / 180;
        else if (rng_() % 2)
            angle += M_PI;
        // An end beyond the picture stops at its edge: the line runs into the border.
        p.x1 = Clamped(p.x0 + length * std::cos(angle));
        p.y1 = Clamped(p.y0 + length * std::sin(angle));
        p.width = Width();
        truth_.push_back(p);
    }

    // A circle or arc round a place anywhere in the picture.
    Primitive CurveAnywhere(Primitive::Kind kind)
    {
        Primitive p;
        p.kind = kind;
        p.x0 = Position();
        p.y0 = Position();
        return p;
    }

    void AddCircle()
    {
        Primitive p = CurveAnywhere(Primitive::kCircle);
        p.r = 8 + 392 * Unit() * Unit();
        p.sweep = 2 * M_PI;
        p.width = Width();
        truth_.push_back(p);
        if (Unit() >= recipe_.cutShare)
            return;
        const int cuts = recipe_.cutsMin + static_cast<int>(rng_() % static_cast<uint32_t>(recipe_.cutsMax - recipe_.cutsMin + 1));
        for (int i = 0; i < cuts; ++i)
            AddCut(p, i);
    }

    // A stroke through the circle: the first two are its centre lines (a cross), the others run
    // through it anywhere, at any angle; each reaches out of it on both sides.
    void AddCut(const Primitive& circle, int index)
    {
        Primitive p;
        double angle = 2 * M_PI * Unit(), offset = circle.r * (2 * Unit() - 1) * 0.9;
        if (index < 2) {
            angle = index * M_PI / 2;
            offset = 0;
        }
        const double half = std::sqrt(circle.r * circle.r - offset * offset) + 10 + 150 * Unit();
        const double cx = circle.x0 - offset * std::sin(angle), cy = circle.y0 + offset * std::cos(angle);
        p.x0 = Clamped(cx - half * std::cos(angle));
        p.y0 = Clamped(cy - half * std::sin(angle));
        p.x1 = Clamped(cx + half * std::cos(angle));
        p.y1 = Clamped(cy + half * std::sin(angle));
        p.width = Width();
        if (std::hypot(p.x1 - p.x0, p.y1 - p.y0) > 4)
            truth_.push_back(p);
    }

    void AddArc()
    {
        Primitive p = CurveAnywhere(Primitive::kArc);
        p.r = 15 + 385 * Unit();
        p.a0 = 2 * M_PI * Unit();
        p.sweep = M_PI / 6 + (5 * M_PI / 3 - M_PI / 6) * Unit();
        p.width = Width();
        truth_.push_back(p);
    }

    // A text-like mark: a few connected strokes in a small box.
    void AddMark()
    {
        const double x = Position(), y = Position(), size = 12 + 20 * Unit();
        const double w = 1.0 + static_cast<double>(rng_() % 3);
        double px = Clamped(x + size * Unit()), py = Clamped(y + size * Unit());
        const int strokes = 2 + static_cast<int>(rng_() % 4);
        for (int s = 0; s < strokes; ++s) {
            Primitive p;
            p.x0 = px;
            p.y0 = py;
            do {
                p.x1 = Clamped(x + size * Unit());
                p.y1 = Clamped(y + size * Unit());
            } while (std::hypot(p.x1 - px, p.y1 - py) < 4 && Unit() < 0.99);
            p.width = w;
            p.glyph = true;
            px = p.x1;
            py = p.y1;
            truth_.push_back(p);
        }
    }

    const Recipe& recipe_;
    std::mt19937 rng_;
    std::uniform_real_distribution<double> unit_{0, 1};
    std::vector<Primitive> truth_;
};

// The drawing of a recipe: its grey picture (ink 0 on white) and its primitives.
inline Drawing MakeDrawing(const Recipe& recipe)
{
    Drawing d;
    d.grey = std::make_unique<RasterImage>();
    if (!d.grey->Create(kSide, kSide, 8))
        std::abort();
    d.grey->SetGrayRampPalette();
    d.grey->Fill(255);
    d.truth = Maker(recipe).Make();
    for (const Primitive& p : d.truth)
        Draw(*d.grey, p);
    return d;
}

// The densest drawing, made once, for the speed benchmarks.
inline const Drawing& TheDrawing()
{
    static const Drawing drawing = MakeDrawing(Recipes().back());
    return drawing;
}

} // namespace truth_drawing
