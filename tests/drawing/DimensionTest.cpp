/*
 * Tests dimension geometry and the GxDimension entity built on it. DimensionGeometry holds
 * numbered definition points from 10 to 15, and Generate, given a point code, recomputes the
 * remaining points, the text and the drawing primitives from the ones set. Regenerate rebuilds
 * them from the stored points alone. The fixture starts from New, which supplies the dimension and
 * text styles Generate needs, and adds dimensions to the current block as the commands do.
 * Aligned, rotated, radial, diameter and angular kinds are covered through placement, repeated
 * drawing, transforms, grips, save and reload, cloning, snaps and DXF output.
 */
#include "EntityDrawing.h"

#include "common/ScratchDir.h"
#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/DimensionGeometry.h"
#include "drawing/DxfExport.h"
#include "drawing/Geometry.h"
#include "drawing/GxBlock.h"
#include "drawing/GxDimStyle.h"
#include "drawing/GxDimension.h"
#include "drawing/GxLine.h"
#include "drawing/PointArray.h"
#include "drawing/Preference.h"
#include "drawing/SnapFeature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Absolute tolerance only, so values near zero and large coordinates are held to the same 1e-9.
bool Near(double a, double b, double tolerance = 1e-9)
{
    return std::fabs(a - b) <= tolerance;
}

// Copies the primitives into a vector so they can be indexed and counted by position.
std::vector<DimPrimitive> Primitives(const DimensionGeometry& geometry)
{
    std::vector<DimPrimitive> list;
    for (const DimPrimitive& primitive : geometry.primitives)
        list.push_back(primitive);
    return list;
}

class Dimension : public EntityDrawingTest {
protected:
    Dimension() { Database().New(); }

    // Codes 13 and 14 are the two measured origins and 10 the point that places the dimension
    // line, as the cases below use them.
    static void SetLinear(DimensionGeometry& g, int32_t kind, const Point2d& p13, const Point2d& p14,
                          const Point2d& p10)
    {
        g.kind = kind;
        g.SetDefPoint(13, p13);
        g.SetDefPoint(14, p14);
        g.SetDefPoint(10, p10);
    }
    // Codes 13 and 15 are the near and far ends of the first line, 14 and 12 those of the second,
    // and 10 the arc point.
    static void SetAngular(DimensionGeometry& g, const Point2d& p13, const Point2d& p15, const Point2d& p14,
                           const Point2d& p12, const Point2d& p10)
    {
        g.kind = DimensionGeometry::kAngular;
        g.SetDefPoint(13, p13);
        g.SetDefPoint(15, p15);
        g.SetDefPoint(14, p14);
        g.SetDefPoint(12, p12);
        g.SetDefPoint(10, p10);
    }
    // A dimension in the Model block made from the placed geometry, as the commands make one.
    GxDimension* AddDimension(const DimensionGeometry& placed)
    {
        auto* dimension = new GxDimension();
        dimension->geometry.Assign(placed);
        EXPECT_TRUE(Database().CurrentBlock()->AddEntity(dimension));
        return dimension;
    }
    // Used after each reload to find the dimension afresh instead of reusing the pointer held
    // before it.
    GxDimension* FirstDimension()
    {
        for (GxEntity* entity : Database().CurrentBlock()->Entities()) {
            if (entity->IsKindOf(&GxDimension::classDescriptor))
                return static_cast<GxDimension*>(entity);
        }
        return nullptr;
    }
};

TEST_F(Dimension, AlignedPlacementGivesThePointsTextAndPrimitiveOrder)
{
    DimensionGeometry g;
    SetLinear(g, DimensionGeometry::kAligned, {0, 0}, {10, 0}, {5, 5});
    // Origins (0, 0) and (10, 0) with the drag point (5, 5): the distance is 10 and value, the
    // line's direction, stays 0.
    g.Generate(10);
    EXPECT_TRUE(Near(g.value, 0.0));
    // The dimension line sits at y 5.0625, and point 11, the text at (5, 5.25), lies 0.1875 above
    // it: the gap 0.0625 plus half the text height 0.25.
    EXPECT_TRUE(Near(g.DefPoint(10), {10, 5.0625}));
    EXPECT_TRUE(Near(g.DefPoint(15), {0, 5.0625}));
    EXPECT_EQ(g.text, "10");
    const std::vector<DimPrimitive> list = Primitives(g);
    ASSERT_EQ(list.size(), 8u);
    const int32_t types[] = {0, 0, 0, 0, 0, 2, 2, 3};
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].type, types[i]) << i;
    // Extension lines from the offset to beyond the dimension line.
    EXPECT_TRUE(Near(list[0].p, {0, 0.0625}));
    EXPECT_TRUE(Near(Point2d(list[0].d1, list[0].d2), {0, 5.1875}));
    EXPECT_TRUE(Near(list[1].p, {10, 0.0625}));
    EXPECT_TRUE(Near(list[2].p, {9.75, 5.0625}));
    // The dimension line runs from 9.75 to 0.25, 0.25 short of each extension line, and primitive
    // 3 is a line of zero length.
    EXPECT_TRUE(Near(Point2d(list[2].d1, list[2].d2), {0.25, 5.0625}));
    EXPECT_TRUE(Near(list[3].p, Point2d(list[3].d1, list[3].d2)));
    EXPECT_TRUE(Near(list[5].p, {10, 5.0625}));
    // The arrow at the (10, 5.0625) end has d3 pi, pointing back along x; the last primitive is
    // the text at point 11.
    EXPECT_TRUE(Near(list[5].d3, kPi));
    EXPECT_TRUE(Near(list[7].p, {5, 5.25}));
    EXPECT_TRUE(Near(list[7].d3, 0.25));
    EXPECT_GT(list[7].d2, 0.0);
}

TEST_F(Dimension, AStoredAlignedDimensionStaysWhereItWasPlaced)
{
    DimensionGeometry placed;
    SetLinear(placed, DimensionGeometry::kAligned, {0, 0}, {10, 0}, {5, 5});
    placed.Generate(10);
    GxDimension* dimension = AddDimension(placed);
    const ObjectHandle handle = dimension->Handle();

    // Regenerations.
    for (int i = 0; i < 5; ++i) {
        // Five passes of Recompute and Draw must each land on 5.0625, so the stored point does not
        // creep between regenerations.
        dimension->Recompute();
        Draw(*dimension);
        EXPECT_TRUE(Near(dimension->geometry.DefPoint(10), {10, 5.0625})) << i;
        EXPECT_EQ(dimension->geometry.text, "10");
    }
    Database().RegenerateDrawing();
    EXPECT_TRUE(Near(dimension->geometry.DefPoint(10), {10, 5.0625}));

    // A move and back.
    AffineMatrix there, back;
    there.SetTranslation(3, -7);
    back.SetTranslation(-3, 7);
    dimension->Transform(there);
    Draw(*dimension);
    // A translation by (3, -7) moves point 10 from (10, 5.0625) to (13, -1.9375), and the reverse
    // brings it back.
    EXPECT_TRUE(Near(dimension->geometry.DefPoint(10), {13, -1.9375}));
    dimension->Transform(back);
    Draw(*dimension);
    EXPECT_TRUE(Near(dimension->geometry.DefPoint(10), {10, 5.0625}));

    // A save and reopen, twice over.
    ScratchDir dir;
    // Two rounds: the second saves a drawing that was itself loaded, so anything lost in one round
    // trip would show there.
    for (int round = 0; round < 2; ++round) {
        const std::string path = dir.File("dim" + std::to_string(round) + ".ksp");
        ASSERT_EQ(Database().SaveProjectFile(path), kProjectOk);
        ASSERT_EQ(Database().LoadProjectFile(path), kProjectOk);
        Database().RegenerateDrawing();
        dimension = FirstDimension();
        ASSERT_NE(dimension, nullptr);
        EXPECT_EQ(dimension->Handle(), handle);
        // keepAngle reads 1 after loading, so the reloaded aligned dimension keeps its stored
        // direction.
        EXPECT_EQ(dimension->geometry.keepAngle, 1);
        EXPECT_TRUE(Near(dimension->geometry.DefPoint(10), {10, 5.0625})) << round;
        EXPECT_TRUE(Near(dimension->geometry.DefPoint(11), {5, 5.25})) << round;
        EXPECT_EQ(dimension->geometry.text, "10");
    }
}

TEST_F(Dimension, RotatedFollowsTheRegionOfTheDraggedPoint)
{
    struct Case {
        Point2d drag;
        double angle;  // the dimension line's direction afterwards
        double measured;
    };
    // Origins (0, 0) and (4, 3); the angle starts at 0 (horizontal).
    const Case cases[] = {
        {{-5, 1}, kHalfPi, 3},        // left: vertical
        {{9, 2}, 3 * kHalfPi, 3},     // right: vertical
        {{2, 8}, 0, 4},               // above: horizontal
        {{2, -6}, kPi, 4},            // below: horizontal
        {{-5, 8}, 0, 4},              // a corner region keeps the angle
        {{0, 8}, 0, 4},               // on the extension of an edge too, right above an origin
    };
    // The drag point's region around the box spanned by the origins picks the direction. Left or
    // right gives a vertical line measuring the y difference 3, above or below a horizontal one
    // measuring the x difference 4, and the corner and edge cases keep the starting angle 0.
    for (const Case& c : cases) {
        DimensionGeometry g;
        SetLinear(g, DimensionGeometry::kRotated, {0, 0}, {4, 3}, c.drag);
        g.Generate(10);
        EXPECT_TRUE(Near(g.value, c.angle)) << c.drag.x << "," << c.drag.y;
        EXPECT_EQ(g.text, std::to_string(int(c.measured))) << c.drag.x << "," << c.drag.y;
    }
    // keepAngle: a stored vertical dimension stays vertical wherever its point goes.
    DimensionGeometry kept;
    SetLinear(kept, DimensionGeometry::kRotated, {0, 0}, {4, 3}, {9, 2});
    // keepAngle with value pi/2 fixes the vertical direction, so moving point 10 to (2, 8), which
    // alone would choose horizontal and 4, still measures 3.
    kept.keepAngle = 1;
    kept.value = kHalfPi;
    kept.Generate(10);
    kept.SetDefPoint(10, {2, 8});
    kept.Generate(10);
    EXPECT_TRUE(Near(kept.value, kHalfPi));
    EXPECT_EQ(kept.text, "3");
}

TEST_F(Dimension, RadialAndDiameterTexts)
{
    struct Case {
        int32_t kind;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {DimensionGeometry::kRadial, 5, "R5"},
        {DimensionGeometry::kRadial, 0, "R0"},
        {DimensionGeometry::kRadial, 12.5, "R12.5"},
        {DimensionGeometry::kDiameter, 10, "\xC3\x98" "10"},
    };
    for (const Case& c : cases) {
        DimensionGeometry g;
        g.kind = c.kind;
        g.value = c.value;
        g.SetDefPoint(13, {0, 0});
        // Point 14 is placed at the radius given by value, so for value 12.5 it sits at (12.5, 0).
        g.SetDefPoint(14, {c.value, 0});
        g.SetDefPoint(10, {20, 20});
        g.Generate(10);
        EXPECT_EQ(g.text, c.text);
        Point2d extent;
        Database().GetTextStyle()->GetTextExtent(c.text, 0.25, extent);
        // Point 12 receives the text extent at height 0.25, as the current text style measures it.
        EXPECT_TRUE(Near(g.DefPoint(12), extent)) << c.text;
        // Coinciding centre and text point keep the previous primitives.
        const int32_t count = g.primitives.Count();
        g.SetDefPoint(10, {0, 0});
        g.Generate(10);
        EXPECT_EQ(g.primitives.Count(), count);
    }
}

TEST_F(Dimension, TheDiameterSignIsTheFontsOwnGlyphInTheDxfStrokes)
{
    // The diameter sign strokes differ from those of a character no font has (the question mark).
    DxfTextSink sign, unknown;
    TextStyle* style = Database().GetTextStyle();
    style->WriteDxfText({0, 0}, 1, 0, "\xC3\x98", false, sign);
    style->WriteDxfText({0, 0}, 1, 0, "\xE2\x9C\x88", false, unknown);
    EXPECT_FALSE(sign.blocksText.empty());
    EXPECT_NE(sign.blocksText, unknown.blocksText);

    DimensionGeometry g;
    g.kind = DimensionGeometry::kDiameter;
    g.value = 10;
    g.SetDefPoint(13, {0, 0});
    g.SetDefPoint(10, {20, 0});
    DxfTextSink dimension;
    // WriteDxf succeeds for a diameter dimension without a prior Generate, and its text then
    // starts with the same bytes as the sign written above.
    ASSERT_TRUE(g.WriteDxf(dimension));
    EXPECT_EQ(g.text.substr(0, 2), "\xC3\x98");
}

TEST_F(Dimension, DiameterGripsTurnTheLeader)
{
    DimensionGeometry g;
    g.kind = DimensionGeometry::kDiameter;
    g.value = 10;
    g.SetDefPoint(13, {0, 0});
    g.SetDefPoint(10, {20, 0});
    // Centre (0, 0), value 10 and point 10 at (20, 0) put the leader along x, with 14 at radius 5
    // toward point 10 and 15 opposite.
    g.Generate(10);
    EXPECT_TRUE(Near(g.DefPoint(14), {5, 0}));
    EXPECT_TRUE(Near(g.DefPoint(15), {-5, 0}));
    PointArray grips;
    g.GetGripPoints(grips);
    ASSERT_EQ(grips.Count(), 3);
    EXPECT_TRUE(Near(grips[1], {5, 0}));

    // MoveGripPoints takes grip indices and an offset, and returns the number of indices it was
    // given; grip 1 at (5, 0) plus (-5, 5) lands at (0, 5).
    DynArray<int32_t> first;
    first.Add(1);
    EXPECT_EQ(g.MoveGripPoints(first, {-5, 5}), 1);  // point 14 to (0, 5): the leader turns up
    EXPECT_TRUE(Near(g.DefPoint(14), {0, 5}));
    EXPECT_TRUE(Near(g.DefPoint(15), {0, -5}));
    DynArray<int32_t> second;
    // Grip 2 is point 15, now at (0, -5); the same offset (-5, 5) drags it to (-5, 0).
    second.Add(2);
    second.Add(7);  // beyond the kind's grips: ignored, but counted
    // Point 15 dragged to (-5, 0): the leader turns toward it, so point 14 lies there now.
    EXPECT_EQ(g.MoveGripPoints(second, {-5, 5}), 2);
    EXPECT_TRUE(Near(g.DefPoint(14), {-5, 0}));
    EXPECT_TRUE(Near(g.DefPoint(15), {5, 0}));
}

TEST_F(Dimension, TransformingARadialDimensionScalesItsRadius)
{
    DimensionGeometry placed;
    placed.kind = DimensionGeometry::kRadial;
    placed.value = 5;
    placed.SetDefPoint(13, {0, 0});
    placed.SetDefPoint(14, {5, 0});
    placed.SetDefPoint(10, {3, 4});
    placed.Generate(10);
    EXPECT_EQ(placed.text, "R5");
    GxDimension* dimension = AddDimension(placed);
    AffineMatrix scale;
    scale.SetScale(2.0, 2.0);
    // Scaling by 2 doubles value from 5 to 10 immediately, but the text becomes R10 only once the
    // dimension is drawn.
    dimension->Transform(scale);
    EXPECT_TRUE(Near(dimension->geometry.value, 10));
    Draw(*dimension);
    EXPECT_EQ(dimension->geometry.text, "R10");
}

TEST_F(Dimension, AngularCases)
{
    // The preference's degree sign is appended to every expected angular text.
    const std::string degree = GetPreference().DegreeSign;
    struct Case {
        const char* name;
        Point2d p13, p15, p14, p12, p10;
        int32_t pos;
        const char* text;
        double arcStart, arcEnd, radius;
    };
    // r is the distance of the arc point (5, 5) from the vertex (0, 0) where the axis-aligned
    // lines meet; (8, 2) in the 45 degree case gives sqrt(64 + 4) = sqrt(68).
    const double r = std::sqrt(50.0);
    const Case cases[] = {
        {"inside", {1, 0}, {10, 0}, {0, 1}, {0, 10}, {5, 5}, 1, "90", 0, kHalfPi, r},
        {"opposite", {1, 0}, {10, 0}, {0, 1}, {0, 10}, {-5, -5}, 3, "90", kPi, 3 * kHalfPi, r},
        {"beside the second line", {1, 0}, {10, 0}, {0, 1}, {0, 10}, {-5, 5}, 2, "90", kHalfPi, kPi, r},
        {"beside the first line", {1, 0}, {10, 0}, {0, 1}, {0, 10}, {5, -5}, 4, "90", -kHalfPi, 0, r},
        {"reflex", {0, 0}, {10, 0}, {0, 0}, {0, 10}, {-5, -5}, 2, "270", kHalfPi, 0, r},
        {"inside, 45 degrees", {1, 0}, {10, 0}, {1, 1}, {10, 10}, {8, 2}, 1, "45", 0, kPi / 4, std::sqrt(68.0)},
    };
    for (const Case& c : cases) {
        DimensionGeometry g;
        SetAngular(g, c.p13, c.p15, c.p14, c.p12, c.p10);
        g.Generate(10);
        EXPECT_EQ(g.pos, c.pos) << c.name;
        EXPECT_EQ(g.text, c.text + degree) << c.name;
        const DimPrimitive* arc = nullptr;
        int32_t arrows = 0, texts = 0;
        for (const DimPrimitive& p : g.primitives) {
            arc = p.type == DimPrimitive::kArc ? &p : arc;
            arrows += p.type == DimPrimitive::kArrow;
            texts += p.type == DimPrimitive::kText;
        }
        ASSERT_NE(arc, nullptr) << c.name;
        EXPECT_EQ(arrows, 2) << c.name;
        EXPECT_EQ(texts, 1) << c.name;
        // Angles are compared through cos and sin so that one direction written two ways, such as
        // -pi/2 and 3pi/2, still matches.
        EXPECT_TRUE(Near(std::cos(arc->d1), std::cos(c.arcStart)) && Near(std::sin(arc->d1), std::sin(c.arcStart)))
            << c.name;
        EXPECT_TRUE(Near(std::cos(arc->d2), std::cos(c.arcEnd)) && Near(std::sin(arc->d2), std::sin(c.arcEnd)))
            << c.name;
        EXPECT_TRUE(Near(arc->d3, c.radius)) << c.name;
        // A regeneration of the stored points keeps the case and the arc point.
        const Point2d arcPoint = g.DefPoint(10);
        // The primitives are dropped and rebuilt by Regenerate from the stored points alone; pos
        // and point 10 must come back unchanged.
        g.primitives.RemoveAll();
        g.Regenerate();
        EXPECT_EQ(g.pos, c.pos) << c.name;
        EXPECT_TRUE(Near(g.DefPoint(10), arcPoint)) << c.name;
    }

    // Inside: the arc point moves to a quarter of the way from the text angle, at pi/8.
    DimensionGeometry g;
    SetAngular(g, {1, 0}, {10, 0}, {0, 1}, {0, 10}, {5, 5});
    g.Generate(10);
    EXPECT_TRUE(Near(g.DefPoint(10), {r * std::cos(kPi / 8), r * std::sin(kPi / 8)}));

    // Moving the text keeps it where the user put it; the radius becomes its distance less g + h/2.
    g.SetDefPoint(11, {0, 9});
    // The text at (0, 9) is 9 from the vertex, so the arc radius becomes 9 - 0.0625 - 0.125 =
    // 8.8125.
    g.Generate(11);
    EXPECT_TRUE(Near(g.DefPoint(11), {0, 9}));
    EXPECT_TRUE(Near(PointDistance({0, 0}, g.DefPoint(10)), 9 - 0.0625 - 0.125));

    // Parallel lines: nothing, and the text stays.
    DimensionGeometry parallel;
    SetAngular(parallel, {0, 0}, {10, 0}, {0, 1}, {10, 1}, {5, 5});
    // The text is preset so the test can show that Generate leaves it untouched when it draws
    // nothing.
    parallel.text = "old";
    parallel.Generate(10);
    EXPECT_TRUE(parallel.primitives.IsEmpty());
    EXPECT_EQ(parallel.text, "old");
}

TEST_F(Dimension, AngularExtensionLinesReachTheArc)
{
    // The arc radius (5) lies between the vertex and the near end (8) of the first line: its extension
    // runs from the near end (offset o toward the vertex) to e inside the arc; the second line's far
    // end (3) lies inside the arc: its extension runs from the far end outward to e beyond it.
    DimensionGeometry g;
    SetAngular(g, {8, 0}, {12, 0}, {0, 1}, {0, 3}, {5 * std::cos(0.5), 5 * std::sin(0.5)});
    g.Generate(10);
    const std::vector<DimPrimitive> list = Primitives(g);
    ASSERT_GE(list.size(), 2u);
    // Worked through: the first extension runs from 8 - 0.0625 = 7.9375 down to 5 - 0.125 = 4.875,
    // and the second from 3.0625 up to 5.125.
    EXPECT_TRUE(Near(list[0].p, {8 - 0.0625, 0}));
    EXPECT_TRUE(Near(Point2d(list[0].d1, list[0].d2), {5 - 0.125, 0}));
    EXPECT_TRUE(Near(list[1].p, {0, 3 + 0.0625}));
    EXPECT_TRUE(Near(Point2d(list[1].d1, list[1].d2), {0, 5 + 0.125}));
    EXPECT_EQ(list[2].type, DimPrimitive::kArc);
}

TEST_F(Dimension, CloneSnapsAndExtents)
{
    DimensionGeometry placed;
    SetLinear(placed, DimensionGeometry::kAligned, {0, 0}, {10, 0}, {5, 5});
    placed.Generate(10);
    GxDimension* dimension = AddDimension(placed);
    // A block name is set so the clone can be seen to leave it behind.
    dimension->blockName = "*U3";
    Draw(*dimension);

    std::unique_ptr<GxObject> copy = dimension->Clone();
    auto* clone = dynamic_cast<GxDimension*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // The clone gets a new handle, no primitives and an empty block name, but keeps the text,
    // keepAngle and all six definition points 10 to 15.
    EXPECT_NE(clone->Handle(), dimension->Handle());
    EXPECT_TRUE(clone->geometry.primitives.IsEmpty());
    EXPECT_EQ(clone->geometry.keepAngle, 1);
    EXPECT_TRUE(clone->blockName.empty());
    EXPECT_EQ(clone->geometry.text, "10");
    for (int16_t code = 10; code <= 15; ++code)
        EXPECT_TRUE(Near(clone->geometry.DefPoint(code), dimension->geometry.DefPoint(code))) << code;

    // Only the dimension's own four features carry its handle.
    GxLine line({0, 0}, {1, 1});
    DynArray<SnapFeature> features;
    // Both calls append to one array, the line's single feature first, so indices 1 to 4 are the
    // dimension's.
    line.GetSnapFeatures(nullptr, {}, 0, AffineMatrix(), features);
    dimension->GetSnapFeatures(nullptr, {}, 0, AffineMatrix(), features);
    ASSERT_EQ(features.Count(), 5);
    EXPECT_EQ(features[0].handle, line.Handle());
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(features[i].handle, dimension->Handle()) << i;
    EXPECT_EQ(features[4].type, SnapFeature::kPoint);
    // The last feature is a point at the text position (5, 5.25).
    EXPECT_TRUE(Near(features[4].point, {5, 5.25}));

    // A dimension never widens the extents.
    Point2d low(1, 2), high(3, 4);
    // The extents are preset to (1, 2)-(3, 4) and must come back unchanged.
    dimension->GetExtents(low, high);
    EXPECT_TRUE(Near(low, {1, 2}) && Near(high, {3, 4}));

    std::string info;
    dimension->GetInfoText(info);
    EXPECT_NE(info.find("Style: Aligned\nDistance: 10"), std::string::npos) << info;
}

TEST_F(Dimension, NothingIsGeneratedWithoutADimensionStyle)
{
    // Clear drops the dimension style, so Generate leaves the primitives empty and point 10 where
    // it was set, and WriteDxf returns false.
    Database().Clear();
    DimensionGeometry g;
    SetLinear(g, DimensionGeometry::kAligned, {0, 0}, {10, 0}, {5, 5});
    g.Generate(10);
    EXPECT_TRUE(g.primitives.IsEmpty());
    EXPECT_TRUE(Near(g.DefPoint(10), {5, 5}));
    DxfTextSink sink;
    EXPECT_FALSE(g.WriteDxf(sink));
}

}  // namespace
