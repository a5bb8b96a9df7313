// TrueType text: flattening, the winding and hole tests, glyph outlines from DejaVu Sans and their
// triangle strips.
#include "display/TrueTypeText.h"
#include "drawing/PathHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const Point2d kCcwSquare[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const Point2d kCwSquare[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

double SignedArea(const Point2d* p, int32_t n)
{
    double area = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const Point2d& a = p[i];
        const Point2d& b = p[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2.0;
}

double StripArea(const TriangleStripSet& set)
{
    double area = 0.0;
    for (const TriangleStrip& strip : set.strips) {
        for (size_t i = 2; i < strip.vertices.size(); ++i) {
            const Point2d triangle[3] = {strip.vertices[i - 2], strip.vertices[i - 1], strip.vertices[i]};
            area += std::abs(SignedArea(triangle, 3));
        }
    }
    return area;
}

// Builds the text as the text entity does and checks that the strips cover the contours' area.
void ExpectStripsCoverTheOutline(const GlyphOutline& glyph)
{
    double outline = 0.0;
    for (const GlyphContour& contour : glyph.Contours())
        outline += SignedArea(contour.Points(), contour.Count());
    TriangleStripSet set;
    ASSERT_TRUE(glyph.ToTriangleStrips(set));
    EXPECT_NEAR(StripArea(set), std::abs(outline), std::abs(outline) * 0.01);
}
}

TEST(TrueTypeText, QuadraticAndCubicPiecesFlatten)
{
    std::vector<Point2d> points;
    FlattenQuadratic({0, 0}, {5, 10}, {10, 0}, 10, points);
    ASSERT_EQ(points.size(), 11u);
    EXPECT_EQ(points.front(), Point2d(0, 0));
    EXPECT_EQ(points.back(), Point2d(10, 0));
    EXPECT_NEAR(points[5].y, 5.0, 1e-12);  // the curve's top: half the control's height

    // Samples equal to the one before are left out; equal in x only they stay.
    FlattenQuadratic({1, 1}, {1, 1}, {1, 1}, 10, points);
    EXPECT_EQ(points.size(), 1u);
    FlattenQuadratic({0, 0}, {0, 1}, {0, 2}, 10, points);
    EXPECT_EQ(points.size(), 11u);

    FlattenCubic({0, 0}, {0, 10}, {10, 10}, {10, 0}, 4, points);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points[2].x, 5.0, 1e-12);
    EXPECT_NEAR(points[2].y, 7.5, 1e-12);
    EXPECT_EQ(points.back(), Point2d(10, 0));
}

TEST(TrueTypeText, WindingAndHoleTests)
{
    EXPECT_EQ(PointInContour({5, 5}, kCcwSquare, 4), 1);
    EXPECT_EQ(PointInContour({5, 5}, kCwSquare, 4), 2);
    EXPECT_EQ(PointInContour({15, 5}, kCcwSquare, 4), -1);
    EXPECT_EQ(PointInContour({-5, 5}, kCwSquare, 4), -1);
    EXPECT_EQ(PointInContour({10, 10}, kCcwSquare, 4), 0);  // a vertex
    EXPECT_EQ(PointInContour({10, 5}, kCcwSquare, 4), 0);   // on an upright edge
    EXPECT_EQ(PointInContour({5, 0}, kCcwSquare, 4), 0);    // on a level edge

    EXPECT_TRUE(IsOuterContour(kCcwSquare, 5));
    EXPECT_FALSE(IsOuterContour(kCwSquare, 5));
    EXPECT_TRUE(IsOuterContour(kCwSquare, 2));
    // A concave contour whose first centroid lies outside: the search goes on to the next triple.
    const Point2d notch[] = {{10, 0}, {5, 5}, {10, 10}, {0, 10}, {0, 0}, {10, 0}};
    EXPECT_EQ(ContourWinding(notch, 6), 1);

    GlyphOutline glyph;
    glyph.AddPoint(0, 0, GlyphOutline::kPoint);
    glyph.AddPoint(1, 0, GlyphOutline::kEndContour);
    glyph.AddPoint(2, 0, GlyphOutline::kEndLastContour);
    ASSERT_EQ(glyph.Contours().Count(), 3);
    EXPECT_EQ(glyph.Contours().FirstNode()->payload.Count(), 2);
    EXPECT_EQ(glyph.Contours().LastNode()->payload.Count(), 0);
}

TEST(TrueTypeText, LetterOHasAnOuterContourAndAHole)
{
    TrueTypeText text;
    double x = 100.0, y = 50.0;
    ASSERT_TRUE(text.BuildOutlines("o", "txt", 320, 160, false, false, false, x, y, 10));
    ASSERT_EQ(text.Glyphs().Count(), 1);
    const GlyphOutline& glyph = text.Glyphs().FirstNode()->payload;
    EXPECT_EQ(glyph.Code(), uint32_t('o'));

    // Two closed contours and the empty one that ends every glyph.
    std::vector<const GlyphContour*> contours;
    for (const GlyphContour& contour : glyph.Contours()) {
        if (contour.Count() > 0)
            contours.push_back(&contour);
    }
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(glyph.Contours().LastNode()->payload.Count(), 0);
    for (const GlyphContour* contour : contours)
        EXPECT_EQ(contour->Points()[0], contour->Last());

    const Point2d* points = nullptr;
    int32_t count = 0;
    bool holes[2] = {};
    double areas[2] = {};
    for (int i = 0; i < 2; ++i) {
        contours[size_t(i)]->ToVertexList(points, count, holes[i], glyph.OuterClockwise());
        areas[i] = std::abs(SignedArea(points, count));
    }
    // The inner (smaller) contour is the hole.
    const int inner = areas[0] < areas[1] ? 0 : 1;
    EXPECT_TRUE(holes[inner]);
    EXPECT_FALSE(holes[1 - inner]);

    // Placed at the origin given, within the cell height 320 above the baseline.
    Point2d low(1e9, 1e9), high(-1e9, -1e9);
    for (int32_t i = 0; i < contours[0]->Count() || i < contours[1]->Count(); ++i) {
        for (const GlyphContour* contour : contours) {
            if (i < contour->Count()) {
                const Point2d& p = contour->Points()[i];
                low = Point2d(std::min(low.x, p.x), std::min(low.y, p.y));
                high = Point2d(std::max(high.x, p.x), std::max(high.y, p.y));
            }
        }
    }
    EXPECT_GT(low.x, 100.0);
    EXPECT_LT(low.y, 50.0);  // the bowl dips a little below the baseline
    EXPECT_GT(low.y, 40.0);
    EXPECT_GT(high.y, 150.0);
    EXPECT_LT(high.y, 50.0 + 320.0);
    EXPECT_GT(x, 200.0);  // moved on by the glyph's increment
    EXPECT_EQ(y, 50.0);

    ExpectStripsCoverTheOutline(glyph);
    TriangleStripList strips;
    ASSERT_TRUE(text.GetTriangleStrips(strips));
    EXPECT_EQ(strips.Count(), 1);
}

TEST(TrueTypeText, StringsAdvanceGlyphByGlyph)
{
    TrueTypeText text;
    double x = 0.0, y = 0.0;
    // A space has no outline: its glyph stays empty and it advances by the width asked for.
    ASSERT_TRUE(text.BuildOutlines(" ", "txt", 320, 160, false, false, false, x, y, 10));
    ASSERT_EQ(text.Glyphs().Count(), 1);
    EXPECT_EQ(text.Glyphs().FirstNode()->payload.Contours().Count(), 0);
    EXPECT_EQ(x, 160.0);
    TriangleStripList strips;
    ASSERT_TRUE(text.GetTriangleStrips(strips));
    EXPECT_TRUE(strips.FirstNode()->payload.strips.empty());

    // UTF-8: an ASCII letter and a two-byte letter are two glyphs; each strip set covers its glyph.
    x = 0.0;
    ASSERT_TRUE(text.BuildOutlines("A\xC3\x84" "8", "txt", 320, 160, false, false, false, x, y, 10));
    ASSERT_EQ(text.Glyphs().Count(), 3);
    for (const GlyphOutline& glyph : text.Glyphs())
        ExpectStripsCoverTheOutline(glyph);
    EXPECT_EQ(text.Glyphs().FirstNode()->next->payload.Code(), 0xC4u);
    ASSERT_TRUE(text.GetTriangleStrips(strips));
    EXPECT_EQ(strips.Count(), 3);

    x = 7.0;
    y = 8.0;
    ASSERT_TRUE(text.BuildOutlines("", "txt", 320, 160, false, false, false, x, y, 10));
    EXPECT_EQ(text.Glyphs().Count(), 0);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);
    EXPECT_FALSE(text.BuildOutlines(nullptr, "txt", 320, 160, false, false, false, x, y, 10));
    // No face name: every glyph is empty and advances by the width.
    ASSERT_TRUE(text.BuildOutlines("ab", nullptr, 320, 160, false, false, false, x, y, 10));
    EXPECT_EQ(x, 7.0 + 320.0);
}

TEST(TrueTypeText, CubicOutlinesOfACffFont)
{
    const std::string cff = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    // tools/setup.sh installs fonts-urw-base35 for this face: PostScript (CFF) outlines in an OpenType file.
    ASSERT_TRUE(FileExists(cff)) << cff << " is missing: install fonts-urw-base35";
    TrueTypeText text;
    double x = 0.0, y = 0.0;
    ASSERT_TRUE(text.BuildOutlines("o", cff.c_str(), 320, 160, false, false, false, x, y, 10));
    const GlyphOutline& glyph = text.Glyphs().FirstNode()->payload;
    EXPECT_FALSE(glyph.OuterClockwise());
    int holes = 0;
    for (const GlyphContour& contour : glyph.Contours()) {
        const Point2d* points = nullptr;
        int32_t count = 0;
        bool hole = false;
        contour.ToVertexList(points, count, hole, glyph.OuterClockwise());
        holes += hole ? 1 : 0;
    }
    EXPECT_EQ(holes, 1);
    ExpectStripsCoverTheOutline(glyph);
}

TEST(TrueTypeText, KeptGlyphsAreMovedCopiesOfFreshOnes)
{
    // The second build of a glyph copies the kept outline and strips; they match a fresh build and
    // tessellation at the new origin.
    TrueTypeText first, second;
    double x = 0.0, y = 0.0;
    ASSERT_TRUE(first.BuildOutlines("g", "txt", 320, 160, false, false, false, x, y, 10));
    x = 1000.5;
    y = -250.25;
    ASSERT_TRUE(second.BuildOutlines("g", "txt", 320, 160, false, false, false, x, y, 10));
    const GlyphOutline& a = first.Glyphs().FirstNode()->payload;
    const GlyphOutline& b = second.Glyphs().FirstNode()->payload;
    ASSERT_EQ(a.Contours().Count(), b.Contours().Count());
    const GlyphContour& ca = a.Contours().FirstNode()->payload;
    const GlyphContour& cb = b.Contours().FirstNode()->payload;
    ASSERT_EQ(ca.Count(), cb.Count());
    for (int32_t i = 0; i < ca.Count(); ++i) {
        EXPECT_EQ(cb.Points()[i].x, ca.Points()[i].x + 1000.5);
        EXPECT_EQ(cb.Points()[i].y, ca.Points()[i].y - 250.25);
    }
    TriangleStripSet kept, fresh;
    ASSERT_TRUE(b.ToTriangleStrips(kept));
    ASSERT_TRUE(b.TessellateContours(fresh));
    EXPECT_NEAR(StripArea(kept), StripArea(fresh), 1e-6 * StripArea(fresh));
    ExpectStripsCoverTheOutline(b);
}
