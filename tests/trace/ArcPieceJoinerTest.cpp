#include "RasterArt.h"

#include "trace/ArcPieceJoiner.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 420, kHeight = 300;

// A curve through the top (210, 220) of the picture (tracer terms, y upwards) with a level tangent
// there, by its signed arc length from the top (negative leftwards): on a circle of the radius
// below the top, or on the level line for radius 0.
struct Curve {
    double radius;

    Point2d At(double s) const
    {
        if (radius == 0)
            return Point2d(210 + s, 220);
        const double a = std::numbers::pi / 2 - s / radius;
        return Point2d(210 + radius * std::cos(a), 220 - radius + radius * std::sin(a));
    }
    // The bulge of the arc from arc length s0 to s1 (clockwise, as the curve bends down).
    double Bulge(double s0, double s1) const { return radius == 0 ? 0.0 : std::tan(-(s1 - s0) / radius / 4); }
};

// Draws the curve from arc length s0 to s1 as ink of the width.
void DrawCurve(RasterImage& raster, const Curve& curve, double s0, double s1, double width)
{
    for (double s = s0; s < s1; s += 1.0) {
        const Point2d a = curve.At(s), b = curve.At(std::min(s + 1.0, s1));
        DrawThickLine(raster, a.x, kHeight - 1 - a.y, b.x, kHeight - 1 - b.y, width);
    }
}

// A piece of the curve from arc length s0 to s1 as a polyline of arc segments of about `step`.
std::unique_ptr<TracePolyline> Piece(const Curve& curve, double s0, double s1, double step)
{
    auto polyline = std::make_unique<TracePolyline>();
    const int segments = std::max(1, static_cast<int>(std::round((s1 - s0) / step)));
    for (int k = 0; k <= segments; ++k) {
        const double s = s0 + (s1 - s0) * k / segments;
        const Point2d p = curve.At(s);
        polyline->AddPoint(p.x, p.y, 2.0);
        if (k < segments)
            polyline->Last()->bulge = curve.Bulge(s, s0 + (s1 - s0) * (k + 1) / segments);
    }
    // As arc fitting leaves a polyline it bent.
    polyline->allStraight = curve.radius == 0;
    return polyline;
}

} // namespace

// Two pieces of one circle whose free ends face each other across a gap in which the ink goes on
// round the circle become one polyline: their arcs and the gap one arc segment on the circle. A
// piece that goes on along another circle with the same tangent (a smaller one, or a straight line)
// is no piece of that circle: it stays apart.
TEST(ArcPieceJoiner, JoinsPiecesOfOneCircleAndNoOtherCurve)
{
    struct Case {
        const char* name;
        double secondRadius; // of the curve the right piece lies on
        bool joined;
    };
    const Case cases[] = {{"one circle", 200, true}, {"a smaller circle", 110, false}, {"a line", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Curve left{200}, right{c.secondRadius};
        auto raster = BlankRaster(kWidth, kHeight);
        DrawCurve(*raster, left, -150, 0, 2.0);
        DrawCurve(*raster, right, 0, 150, 2.0);
        std::unique_ptr<TracePolyline> a = Piece(left, -140, -10, 30);
        std::unique_ptr<TracePolyline> b = Piece(right, 10, 140, 30);
        const int before = a->GetVertexCount() + b->GetVertexCount();
        const TraceInk ink(*raster);
        const std::vector<TracePolyline*> emptied = ArcPieceJoiner(*raster, ink, 1000).Join({a.get(), b.get()});
        if (!c.joined) {
            EXPECT_TRUE(emptied.empty());
            EXPECT_EQ(a->GetVertexCount() + b->GetVertexCount(), before);
            continue;
        }
        ASSERT_EQ(emptied.size(), 1u);
        const TracePolyline& joined = emptied[0] == b.get() ? *a : *b;
        ASSERT_EQ(joined.GetVertexCount(), 2);
        // The arc segment runs from one far end to the other round the drawn circle.
        const TraceVertex* first = joined.First();
        const Point2d ends[2] = {left.At(-140), left.At(140)};
        const Point2d from(first->x, first->y), to(first->next->x, first->next->y);
        EXPECT_LT(std::min(std::hypot(from.x - ends[0].x, from.y - ends[0].y), std::hypot(from.x - ends[1].x, from.y - ends[1].y)), 0.01);
        EXPECT_LT(std::min(std::hypot(to.x - ends[0].x, to.y - ends[0].y), std::hypot(to.x - ends[1].x, to.y - ends[1].y)), 0.01);
        // Its middle lies off the chord's middle by the sagitta, on the bulge's side.
        const double chord = std::hypot(to.x - from.x, to.y - from.y), sagitta = first->bulge * chord / 2;
        const Point2d middle((from.x + to.x) / 2 + (to.y - from.y) / chord * sagitta,
                             (from.y + to.y) / 2 - (to.x - from.x) / chord * sagitta);
        EXPECT_LT(std::hypot(middle.x - 210, middle.y - 220), 0.5) << middle.x << " " << middle.y;
    }
}

// The pieces of one circle across a stroke whose junction passed one or both of them on into the
// stroke: the turning polylines are cut at the turn and the runs joined into one arc segment, as
// free ends are. What lay past the turns stays a polyline of its own (both halves of the crossing
// stroke as one), and a stub past one turn alone goes, as does a hook that bends a free end off the
// circle by less than a turn. A piece of another circle stays apart.
TEST(ArcPieceJoiner, JoinsPiecesThatTurnIntoTheCrossingStroke)
{
    // The crossing stroke runs from lower left to upper right through the gap round the top.
    const Point2d lowerEnd(196, 180), upperEnd(224, 260);
    struct Case {
        const char* name;
        double secondRadius;
        Point2d leftTail;  // where the left piece goes on to past its turn, or nowhere (0, 0)
        Point2d rightTail; // the same for the right piece
        bool joined;
        std::vector<Point2d> beyond; // the polyline that lay past the turns, if one stays
    };
    const Point2d none(0, 0);
    const Point2d leftTurn = Curve{200}.At(-10), rightTurn = Curve{200}.At(10);
    const Point2d stub(leftTurn.x - 1, leftTurn.y - 4);
    // The right piece's end bent down at a slant into the crossing over a few pixels.
    const Point2d hook(rightTurn.x - 7 * std::cos(0.25), rightTurn.y - 7 * std::sin(0.25));
    const Case cases[] = {
        {"the left piece turns down the stroke", 200, lowerEnd, none, true, {leftTurn, lowerEnd}},
        {"both turn, into either half", 200, lowerEnd, upperEnd, true, {upperEnd, rightTurn, leftTurn, lowerEnd}},
        {"a stub past the turn", 200, stub, none, true, {}},
        {"a hook at the free end", 200, none, hook, true, {}},
        {"the right piece on a smaller circle", 110, lowerEnd, none, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Curve left{200}, right{c.secondRadius};
        auto raster = BlankRaster(kWidth, kHeight);
        DrawCurve(*raster, left, -150, 0, 2.0);
        DrawCurve(*raster, right, 0, 150, 2.0);
        DrawThickLine(*raster, lowerEnd.x, kHeight - 1 - lowerEnd.y, upperEnd.x, kHeight - 1 - upperEnd.y, 2.0);
        DrawThickLine(*raster, leftTurn.x, kHeight - 1 - leftTurn.y, stub.x, kHeight - 1 - stub.y, 2.0);
        DrawThickLine(*raster, rightTurn.x, kHeight - 1 - rightTurn.y, hook.x, kHeight - 1 - hook.y, 2.0);
        std::unique_ptr<TracePolyline> a = Piece(left, -140, -10, 30);
        std::unique_ptr<TracePolyline> b = Piece(right, 10, 140, 30);
        if (c.leftTail.x != 0)
            a->AddPoint(c.leftTail.x, c.leftTail.y, 2.0);
        if (c.rightTail.x != 0)
            b->PrependPoint(c.rightTail.x, c.rightTail.y, 2.0);
        const int before = a->GetVertexCount() + b->GetVertexCount();
        const TraceInk ink(*raster);
        const std::vector<TracePolyline*> emptied = ArcPieceJoiner(*raster, ink, 1000).Join({a.get(), b.get()});
        if (!c.joined) {
            EXPECT_TRUE(emptied.empty());
            EXPECT_EQ(a->GetVertexCount() + b->GetVertexCount(), before);
            continue;
        }
        // One polyline is the arc from one far end round the drawn circle to the other.
        const TracePolyline* arc = nullptr;
        const TracePolyline* other = nullptr;
        for (const TracePolyline* polyline : {a.get(), b.get()}) {
            const bool onArc = polyline->GetVertexCount() == 2 && !polyline->First()->StartsStraight();
            (onArc ? arc : other) = polyline;
        }
        ASSERT_NE(arc, nullptr);
        const TraceVertex* first = arc->First();
        const Point2d from(first->x, first->y), to(first->next->x, first->next->y);
        EXPECT_LT(std::min(std::hypot(from.x - left.At(-140).x, from.y - left.At(-140).y),
                           std::hypot(to.x - left.At(-140).x, to.y - left.At(-140).y)), 0.01);
        EXPECT_LT(std::min(std::hypot(from.x - left.At(140).x, from.y - left.At(140).y),
                           std::hypot(to.x - left.At(140).x, to.y - left.At(140).y)), 0.01);
        const double chord = std::hypot(to.x - from.x, to.y - from.y), sagitta = first->bulge * chord / 2;
        const Point2d middle((from.x + to.x) / 2 + (to.y - from.y) / chord * sagitta,
                             (from.y + to.y) / 2 - (to.x - from.x) / chord * sagitta);
        EXPECT_LT(std::hypot(middle.x - 210, middle.y - 220), 0.5) << middle.x << " " << middle.y;
        // The other is what lay past the turns, in either direction, or emptied.
        if (c.beyond.empty()) {
            ASSERT_EQ(emptied.size(), 1u);
            EXPECT_EQ(emptied[0], other);
            EXPECT_LT(other->GetVertexCount(), 2);
            continue;
        }
        EXPECT_TRUE(emptied.empty());
        ASSERT_EQ(other->GetVertexCount(), static_cast<int32_t>(c.beyond.size()));
        const bool reversed = std::hypot(other->First()->x - c.beyond[0].x, other->First()->y - c.beyond[0].y) > 0.01;
        const TraceVertex* v = reversed ? other->Last() : other->First();
        for (const Point2d& p : c.beyond) {
            EXPECT_LT(std::hypot(v->x - p.x, v->y - p.y), 0.01) << v->x << " " << v->y;
            v = reversed ? v->prev : v->next;
        }
    }
}
