// The SHX shape interpreter and the stroke buffers it draws into.
#include "ShxTestFonts.h"

#include "display/StrokeBuffer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr uint16_t kA = 65;

double Distance(const ShapePoint& a, const ShapePoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

void ExpectPoint(const ShapePoint& point, double x, double y)
{
    EXPECT_NEAR(point.x, x, 1e-12);
    EXPECT_NEAR(point.y, y, 1e-12);
}
}

TEST(ShxInterpreter, PenStartsDownButItsPositionIsNotCollected)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t primitives;
    };
    // A vector alone collects one point, and pen down with the pen already down adds nothing; pen up
    // then down starts the polyline at the position.
    for (const Case& c : {Case{{0x14, 0}, 0}, Case{{1, 0x14, 0}, 0}, Case{{2, 1, 0x14, 0}, 1}}) {
        InterpretedGlyph glyph(10, {{kA, c.bytes}}, kA);
        ASSERT_TRUE(glyph.read);
        ASSERT_EQ(glyph.composite.Count(), c.primitives);
        if (c.primitives == 1) {
            const auto& points = glyph.Polyline(0).Points();
            ASSERT_EQ(points.size(), 2u);
            ExpectPoint(points[0], 0, 0);
            ExpectPoint(points[1], 0, 0.1);
        }
    }
}

TEST(ShxInterpreter, SkipConsumesWholeSequences)
{
    // Code 14 before code 9 (pairs) and before code 13 (triples): the whole sequence through its
    // (0, 0) pair goes; a second code 14 keeps the skip for the command after it. The pen stays at
    // the origin.
    for (const std::vector<uint8_t>& head : {std::vector<uint8_t>{14, 9, 1, 1, 2, 2, 0, 0},
                                             std::vector<uint8_t>{14, 13, 1, 1, 10, 2, 2, 20, 0, 0},
                                             std::vector<uint8_t>{14, 14, 0x30}}) {
        std::vector<uint8_t> bytes = head;
        bytes.insert(bytes.end(), {2, 1, 0x10, 0});
        InterpretedGlyph glyph(10, {{kA, bytes}}, kA);
        ASSERT_EQ(glyph.composite.Count(), 1);
        ExpectPoint(glyph.Polyline(0).Points()[0], 0, 0);
        ExpectPoint(glyph.Polyline(0).Points()[1], 0.1, 0);
    }
}

TEST(ShxInterpreter, OctantArcs)
{
    {
        // A full circle of radius r/above about a centre r/above to the left of the start.
        InterpretedGlyph glyph(10, {{kA, {10, 5, 0x00, 0}}}, kA);
        ASSERT_EQ(glyph.composite.Count(), 1);
        ASSERT_EQ(glyph.composite.At(0).GetType(), ShapePrimitive::kArc);
        ExpectPoint(glyph.Arc(0).Centre(), -0.5, 0);
        ExpectPoint(glyph.Arc(0).First(), 0, 0);
        ExpectPoint(glyph.Arc(0).Second(), 0, 0);
        StrokeBuffer buffer;
        glyph.Arc(0).Draw(buffer);
        ASSERT_EQ(buffer.PointCount(), 61);
        EXPECT_EQ(buffer.StrokeCount(), 1);
        EXPECT_NEAR(buffer.Points()[30].x, -100, 1e-9);  // half way round: the far side
    }
    {
        // Clockwise half circle: the arc runs counter-clockwise from the end position to the start.
        InterpretedGlyph glyph(10, {{kA, {10, 5, 0x84, 0}}}, kA);
        ASSERT_EQ(glyph.composite.Count(), 1);
        ExpectPoint(glyph.Arc(0).First(), -1, 0);
        ExpectPoint(glyph.Arc(0).Second(), 0, 0);
    }
    {
        // Fractional arc: radius from the two radius bytes over above.
        InterpretedGlyph glyph(21, {{kA, {11, 0, 0, 0, 50, 0x02, 0}}}, kA);
        ASSERT_EQ(glyph.composite.Count(), 1);
        EXPECT_NEAR(Distance(glyph.Arc(0).Centre(), glyph.Arc(0).First()), 50.0 / 21.0, 1e-12);
        ExpectPoint(glyph.Arc(0).Second(), -50.0 / 21.0, 50.0 / 21.0);
    }
}

TEST(ShxInterpreter, BulgeSegments)
{
    {
        // Bulge 127: a half circle over the chord, counter-clockwise, so it bows below.
        InterpretedGlyph glyph(10, {{kA, {12, 10, 0, 127, 0}}}, kA);
        ASSERT_EQ(glyph.composite.Count(), 1);
        const ShapeArc& arc = glyph.Arc(0);
        ExpectPoint(arc.Centre(), 0.5, 0);
        ExpectPoint(arc.First(), 0, 0);
        ExpectPoint(arc.Second(), 1, 0);
        StrokeBuffer buffer;
        arc.Draw(buffer);
        EXPECT_NEAR(buffer.Points()[30].y, -50, 1e-9);
    }
    {
        // Bulge 0: a straight segment, its own two-point polyline.
        InterpretedGlyph glyph(10, {{kA, {12, 10, 0, 0, 0}}}, kA);
        ASSERT_EQ(glyph.composite.Count(), 1);
        ASSERT_EQ(glyph.Polyline(0).Points().size(), 2u);
        ExpectPoint(glyph.Polyline(0).Points()[1], 1, 0);
    }
    {
        // A chord of no length draws nothing and leaves the pen where it was.
        InterpretedGlyph glyph(10, {{kA, {12, 0, 0, 50, 2, 1, 0x10, 0}}}, kA);
        ASSERT_EQ(glyph.composite.Count(), 1);
        ExpectPoint(glyph.Polyline(0).Points()[0], 0, 0);
    }
    EXPECT_DOUBLE_EQ(ShxFont::BulgeStartAngle(1, 0, 180, 127), 180.0);
    EXPECT_DOUBLE_EQ(ShxFont::BulgeStartAngle(1, 0, 180, -127), 180.0);
    EXPECT_DOUBLE_EQ(ShxFont::BulgeStartAngle(0, 1, 90, 64), -45.0);
}

TEST(ShxInterpreter, SavedPositionHasOneSlot)
{
    // Save, move away, save again, move, restore: the pen returns to the second saved position.
    InterpretedGlyph glyph(10, {{kA, {2, 5, 0x30, 5, 0x30, 6, 1, 0x14, 0}}}, kA);
    ASSERT_EQ(glyph.composite.Count(), 1);
    ExpectPoint(glyph.Polyline(0).Points()[0], 0.3, 0);
    ExpectPoint(glyph.Polyline(0).Points()[1], 0.3, 0.1);
}

TEST(ShxInterpreter, ScaleAndSubshapes)
{
    // Halved lengths, then a subshape that starts again at scale 1 and leaves it there.
    const std::vector<TestShape> shapes = {{kA, {3, 2, 2, 1, 0x40, 7, 66, 0x40, 0}}, {66, {0x40, 0}},
                                           {67, {7, 0, 66, 0}}};
    InterpretedGlyph glyph(10, shapes, kA);
    // The subshape collects only its vector's end point (its pen starts down), so it adds no polyline;
    // it moves the shared position by 0.4, and the caller's next vector, at scale 1, ends at 1.0.
    ASSERT_EQ(glyph.composite.Count(), 1);
    const auto& caller = glyph.Polyline(0).Points();
    ASSERT_EQ(caller.size(), 3u);
    ExpectPoint(caller[1], 0.2, 0);
    ExpectPoint(caller[2], 1.0, 0);

    // Code 7 with 0 in a shape font takes the number from the next byte.
    ShapeComposite composite;
    ASSERT_TRUE(glyph.font.ReadGlyph(67, ShxFont::kMainTable, composite));
    EXPECT_DOUBLE_EQ(glyph.font.Advance(), 4.0);
}

TEST(ShxInterpreter, SelfCallingShapeEnds)
{
    // A damaged font whose shape calls itself: the nesting stops at its limit.
    InterpretedGlyph glyph(10, {{kA, {2, 1, 0x14, 7, 65, 0}}}, kA);
    ASSERT_TRUE(glyph.read);
    EXPECT_EQ(glyph.composite.Count(), ShxFont::kMaxNesting);
    // And the next glyph starts afresh at the origin.
    ShapeComposite again;
    ASSERT_TRUE(glyph.font.ReadGlyph(kA, ShxFont::kMainTable, again));
    ExpectPoint(static_cast<const ShapePolyline&>(again.At(again.Count() - 1)).Points()[0], 0, 0);
}

TEST(ShxInterpreter, GlyphRunsOutOfWorkOnlyWhenItsShapesMultiply)
{
    // Eight calls of a 300-vector shape, more than a real glyph runs, are drawn whole: eight
    // polylines up to y = 8 * 300 * 0.1.
    std::vector<uint8_t> tall(300, 0x14);
    tall.push_back(0);
    std::vector<uint8_t> caller = {2, 1};
    for (int i = 0; i < 8; ++i)
        caller.insert(caller.end(), {7, 66});
    caller.push_back(0);
    InterpretedGlyph glyph(10, {{kA, caller}, {66, tall}}, kA);
    ASSERT_TRUE(glyph.read);
    ASSERT_EQ(glyph.composite.Count(), 8);
    EXPECT_NEAR(glyph.Polyline(7).Points().back().y, 240.0, 1e-9);

    // A shape that calls itself twice runs 2^16 shapes: the glyph is missing and adds nothing, to a
    // composite that already holds primitives too.
    InterpretedGlyph doubling(10, {{kA, {2, 1, 0x14, 7, 65, 7, 65, 0}}, {66, {2, 1, 0x14, 0}}}, kA);
    EXPECT_FALSE(doubling.read);
    EXPECT_EQ(doubling.composite.Count(), 0);
    ShapeComposite composite;
    ASSERT_TRUE(doubling.font.ReadGlyph(66, ShxFont::kMainTable, composite));
    ASSERT_EQ(composite.Count(), 1);
    EXPECT_FALSE(doubling.font.ReadGlyph(kA, ShxFont::kMainTable, composite));
    EXPECT_EQ(composite.Count(), 1);
    EXPECT_EQ(doubling.font.Advance(), 0.0);
}

TEST(StrokeBuffer, PointsStrokesAndExtents)
{
    StrokeBuffer buffer;
    Point2d low, high;
    buffer.GetExtents(low, high);
    EXPECT_EQ(low, Point2d(0, 0));
    EXPECT_EQ(high, Point2d(0, 0));
    buffer.AddPoint(1, 2, StrokeBuffer::kAppend);
    buffer.AddPoint(-3, 4, StrokeBuffer::kEndStroke);
    buffer.AddPoint(5, -6, StrokeBuffer::kAppend);
    EXPECT_EQ(buffer.StrokeCount(), 1);
    EXPECT_EQ(buffer.StrokeLength(0), 2);
    EXPECT_EQ(buffer.OpenCount(), 1);
    buffer.EndStroke();
    EXPECT_EQ(buffer.StrokeLength(1), 1);
    EXPECT_EQ(buffer.OpenCount(), 0);
    buffer.GetExtents(low, high);
    EXPECT_EQ(low, Point2d(-3, -6));
    EXPECT_EQ(high, Point2d(5, 4));
    buffer.SetKind(1);
    buffer.Clear();
    EXPECT_EQ(buffer.PointCount(), 0);
    EXPECT_EQ(buffer.StrokeCount(), 0);
    EXPECT_EQ(buffer.Kind(), 0);
}
