#include "display/PolylineThumbnail.h"

#include "drawing/PointArray.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

PointArray Points(std::initializer_list<Point2d> points)
{
    PointArray array;
    for (const Point2d& p : points)
        array.Add(p);
    return array;
}

// Whether the pixel at logical (x, y) of the y-up picture, or one next to it, is white: lines may
// land one pixel off their logical row.
bool WhiteNear(const OffscreenDC& surface, int32_t x, int32_t y)
{
    for (int32_t dy = -2; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (surface.PixelAt(x + dx, y + dy) == kWhite)
                return true;
    return false;
}

int32_t CountPixels(const OffscreenDC& surface, COLORREF color)
{
    int32_t count = 0;
    for (int32_t y = 0; y < surface.Height(); ++y)
        for (int32_t x = 0; x < surface.Width(); ++x)
            count += surface.PixelAt(x, y) == color ? 1 : 0;
    return count;
}

}  // namespace

TEST(PolylineThumbnail, ScaleAndPlacement)
{
    struct Case {
        const char* what;
        std::initializer_list<Point2d> points;
        int32_t width, height;
        double scale;
        int32_t firstX, firstY;  // where the first point lands
    };
    const Case cases[] = {
        // A wide box on a square bitmap: the width limits; centred vertically.
        {"box", {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, 200, 200, 1.8, 10, 55},
        // A horizontal line has no height: scaled by the width, centred vertically.
        {"horizontal line", {{0, 5}, {1000, 5}}, 200, 100, 0.18, 10, 50},
        // A single point: scale 1 in both directions, in the middle.
        {"point", {{3, 4}}, 200, 100, 0.9, 100, 50},
    };
    for (const Case& c : cases) {
        PolylineThumbnail thumbnail;
        ASSERT_TRUE(thumbnail.Resize(c.width, c.height)) << c.what;
        ASSERT_TRUE(thumbnail.AddPolyline(Points(c.points))) << c.what;
        EXPECT_NEAR(thumbnail.Scale(), c.scale, 1e-12) << c.what;
        EXPECT_FALSE(thumbnail.Draw()) << c.what;
        if (c.points.size() > 1) {
            EXPECT_TRUE(WhiteNear(thumbnail.Surface(), c.firstX, c.firstY)) << c.what;
        }
    }

    // The box's far corner and the middle of its inside.
    PolylineThumbnail box;
    box.Resize(200, 200);
    box.AddPolyline(Points({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}));
    box.Draw();
    EXPECT_TRUE(WhiteNear(box.Surface(), 190, 145));
    EXPECT_TRUE(WhiteNear(box.Surface(), 100, 55));
    EXPECT_EQ(box.Surface().PixelAt(100, 100), kBlack);
    EXPECT_EQ(box.Surface().PixelAt(5, 100), kBlack);  // the margin
}

TEST(PolylineThumbnail, EmptyListGivesABlackField)
{
    // Also without Resize before: the field is black from the start.
    PolylineThumbnail thumbnail;
    EXPECT_FALSE(thumbnail.Render(40, 30));
    ASSERT_EQ(thumbnail.Surface().Width(), 40);
    EXPECT_EQ(CountPixels(thumbnail.Surface(), kBlack), 40 * 30);

    thumbnail.AddPolyline(Points({{0, 0}, {10, 10}}));
    thumbnail.Render(40, 30);
    EXPECT_GT(CountPixels(thumbnail.Surface(), kWhite), 0);
    thumbnail.Clear();
    thumbnail.Render(40, 30);
    EXPECT_EQ(CountPixels(thumbnail.Surface(), kBlack), 40 * 30);
    EXPECT_FALSE(thumbnail.Resize(1, 30));  // too small: the old bitmap stays
    EXPECT_EQ(thumbnail.Surface().Width(), 40);
}

TEST(PolylineThumbnail, BoundsRestartOnlyForTheOnlyPolyline)
{
    PolylineThumbnail thumbnail;
    thumbnail.AddPolyline(Points({{-50, -50}, {-40, -40}}));
    thumbnail.AddPolyline(Points({{5, 5}, {6, 7}}));
    EXPECT_EQ(thumbnail.MinX(), -50);
    EXPECT_EQ(thumbnail.MaxY(), 7);

    // After Clear the next polyline is the only one: the bounds start at its first point.
    thumbnail.Clear();
    thumbnail.AddPolyline(Points({{5, 5}, {6, 7}}));
    EXPECT_EQ(thumbnail.MinX(), 5);
    EXPECT_EQ(thumbnail.MinY(), 5);
    EXPECT_EQ(thumbnail.MaxX(), 6);
    EXPECT_EQ(thumbnail.MaxY(), 7);

    // An empty first polyline has no point to start at: the old bounds are widened from then on.
    thumbnail.Clear();
    thumbnail.AddPolyline(PointArray());
    thumbnail.AddPolyline(Points({{8, 1}}));
    EXPECT_EQ(thumbnail.MinX(), 5);
    EXPECT_EQ(thumbnail.MaxX(), 8);
    EXPECT_EQ(thumbnail.MinY(), 1);
    EXPECT_EQ(thumbnail.Polylines().count, 2);
    thumbnail.Resize(20, 20);
    thumbnail.Draw();  // draws the empty polyline as nothing
}

TEST(PolylineThumbnail, PolylineListCopies)
{
    PolylineList source;
    ASSERT_TRUE(source.Append(Points({{1, 2}, {3, 4}})));
    ASSERT_TRUE(source.Append(Points({{5, 6}})));
    PolylineList list;
    list.Append(Points({{9, 9}}));
    list.Assign(source);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.head->element.Count(), 2);
    EXPECT_EQ(list.tail->element[0], Point2d(5, 6));
    list.AppendAll(source);
    EXPECT_EQ(list.count, 4);
    source.head->element[0] = Point2d(0, 0);  // the copies are the list's own
    EXPECT_EQ(list.head->element[0], Point2d(1, 2));
    list.RemoveAll();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
}
