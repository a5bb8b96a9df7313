#include "drawing/RingClipper.h"

#include "ClipReference.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const ClipRect kRect{0.0, 0.0, 10.0, 10.0};

std::vector<ClipVertex> Square(double x1, double y1, double x2, double y2)
{
    return {{x1, y1, 1.0}, {x2, y1, 2.0}, {x2, y2, 3.0}, {x1, y2, 4.0}};
}

std::vector<ClipVertex> Reversed(std::vector<ClipVertex> ring)
{
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// The rings as one vertex array and their sizes.
struct RingSet {
    std::vector<ClipVertex> vertices;
    std::vector<int32_t> sizes;

    void Add(const std::vector<ClipVertex>& ring)
    {
        vertices.insert(vertices.end(), ring.begin(), ring.end());
        sizes.push_back(static_cast<int32_t>(ring.size()));
    }
};

// The summed signed areas of the rings (shoelace).
double SignedArea(const std::vector<ClipVertex>& vertices, const std::vector<int32_t>& sizes)
{
    double twice = 0.0;
    size_t first = 0;
    for (const int32_t size : sizes) {
        for (size_t i = 0; i < size_t(size); ++i) {
            const ClipVertex& a = vertices[first + i];
            const ClipVertex& b = vertices[first + (i + 1) % size_t(size)];
            twice += a.x * b.y - b.x * a.y;
        }
        first += size_t(size);
    }
    return twice / 2.0;
}

// Shapely's areas of ring sets clipped to rectangles, one set a line: "xmin ymin xmax ymax", then every
// ring as "n x1 y1 ... xn yn". A set's area is the sum of its rings' areas inside the rectangle, a
// clockwise ring's negative; NaN for a set with a ring that is not simple. Empty when python3 with
// shapely cannot be run.
std::vector<double> ShapelyAreas(const std::string& sets)
{
    static const char* kScript = R"(
import sys
try:
    from shapely.geometry import LinearRing, Polygon, box
except ImportError:
    sys.exit(3)
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    rect, i, area = box(*v[:4]), 4, 0.0
    while i < len(v):
        n = int(v[i])
        ring = list(zip(v[i + 1:i + 1 + 2 * n:2], v[i + 2:i + 2 + 2 * n:2]))
        i += 1 + 2 * n
        if not Polygon(ring).is_valid:
            area = float('nan')
            break
        part = Polygon(ring).intersection(rect).area
        area += part if LinearRing(ring).is_ccw else -part
    print(repr(area))
)";
    QProcess process;
    process.start("/usr/bin/python3", {"-c", kScript});
    if (!process.waitForStarted(10000))
        return {};
    process.write(sets.data(), static_cast<qint64>(sets.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    std::vector<double> areas;
    std::istringstream lines(process.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);)
        areas.push_back(line == "nan" ? std::nan("") : std::stod(line));
    return areas;
}

void ExpectRing(const std::vector<ClipVertex>& vertices, size_t first, const std::vector<ClipVertex>& expected)
{
    ASSERT_LE(first + expected.size(), vertices.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(vertices[first + i].x, expected[i].x, 1e-12) << "vertex " << i;
        EXPECT_NEAR(vertices[first + i].y, expected[i].y, 1e-12) << "vertex " << i;
    }
}

}  // namespace

TEST(RingClipper, OneCrossingRingIsClosedAlongTheBoundary)
{
    RingSet rings;
    rings.Add(Square(5, 5, 15, 15));
    std::vector<ClipVertex> out;
    ASSERT_EQ(ClipRingsToRect(kRect, rings.vertices, rings.sizes, out), 1);
    ASSERT_EQ(rings.sizes, std::vector<int32_t>{4});
    // From the entry on the top through the ring's start to the exit on the right, then the corner.
    ExpectRing(out, 0, {{5, 10}, {5, 5}, {10, 5}, {10, 10}});
    EXPECT_EQ(out[0].z, 4.0);  // a moved point keeps its vertex's third value
    EXPECT_EQ(out[3].z, 0.0);  // a corner has 0
}

TEST(RingClipper, RingsAroundInsideAndOutside)
{
    std::vector<ClipVertex> out;
    RingSet around;
    around.Add(Square(-5, -5, 15, 15));
    ASSERT_EQ(ClipRingsToRect(kRect, around.vertices, around.sizes, out), 1);
    ASSERT_EQ(around.sizes, std::vector<int32_t>{4});
    ExpectRing(out, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});

    // An outer ring around the rectangle with a hole wholly inside: the hole as it is, then the
    // rectangle.
    RingSet withHole;
    withHole.Add(Square(-5, -5, 15, 15));
    withHole.Add(Reversed(Square(2, 2, 4, 4)));
    ASSERT_EQ(ClipRingsToRect(kRect, withHole.vertices, withHole.sizes, out), 1);
    ASSERT_EQ(withHole.sizes, (std::vector<int32_t>{4, 4}));
    ExpectRing(out, 0, {{4, 4}, {4, 2}, {2, 2}, {2, 4}});
    ExpectRing(out, 4, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});

    // Nothing inside: 0, and the caller's arrays stay.
    RingSet outside;
    outside.Add(Square(12, 12, 20, 20));
    out = {{7, 7, 7}};
    EXPECT_EQ(ClipRingsToRect(kRect, outside.vertices, outside.sizes, out), 0);
    EXPECT_EQ(outside.sizes, std::vector<int32_t>{4});
    EXPECT_EQ(out.size(), 1u);
}

TEST(RingClipper, RingDippingInTwiceGivesTwoRings)
{
    // Two fingers reaching down into the rectangle from a bar above it.
    RingSet rings;
    rings.Add({{2, 5}, {4, 5}, {4, 20}, {6, 20}, {6, 5}, {8, 5}, {8, 30}, {2, 30}});
    std::vector<ClipVertex> out;
    ASSERT_EQ(ClipRingsToRect(kRect, rings.vertices, rings.sizes, out), 1);
    ASSERT_EQ(rings.sizes, (std::vector<int32_t>{4, 4}));
    ExpectRing(out, 0, {{6, 10}, {6, 5}, {8, 5}, {8, 10}});
    ExpectRing(out, 4, {{2, 10}, {2, 5}, {4, 5}, {4, 10}});
}

TEST(RingClipper, HoleAcrossTheBoundaryAndRefusedRings)
{
    // An outer ring around the rectangle and a hole over its right side: the rectangle with a bite.
    RingSet rings;
    rings.Add(Square(-5, -5, 15, 15));
    rings.Add(Reversed(Square(8, 4, 12, 6)));
    std::vector<ClipVertex> out;
    ASSERT_EQ(ClipRingsToRect(kRect, rings.vertices, rings.sizes, out), 1);
    ASSERT_EQ(rings.sizes, std::vector<int32_t>{8});
    ExpectRing(out, 0, {{10, 4}, {8, 4}, {8, 6}, {10, 6}, {10, 10}, {0, 10}, {0, 0}, {10, 0}});

    // A clockwise ring round the rectangle (the rectangle lies in a hole) refuses the whole call.
    RingSet refused;
    refused.Add(Square(5, 5, 15, 15));
    refused.Add(Reversed(Square(-5, -5, 15, 15)));
    out = {{7, 7, 7}};
    EXPECT_EQ(ClipRingsToRect(kRect, refused.vertices, refused.sizes, out), 0);
    EXPECT_EQ(refused.sizes, (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(out.size(), 1u);

    // Sizes beyond the vertices, and coordinates that are not numbers, are refused too.
    std::vector<int32_t> tooMany = {4, 5};
    EXPECT_EQ(ClipRingsToRect(kRect, refused.vertices, tooMany, out), 0);
    RingSet broken;
    broken.Add({{5, 5}, {std::nan(""), 5}, {15, 15}});
    EXPECT_EQ(ClipRingsToRect(kRect, broken.vertices, broken.sizes, out), 0);
    EXPECT_EQ(out.size(), 1u);
}

TEST(RingClipper, VerticesOnTheBoundary)
{
    std::vector<ClipVertex> out;
    // A ring starting on the bottom side and running inside.
    RingSet onSide;
    onSide.Add({{5, 0}, {8, 4}, {2, 4}});
    ASSERT_EQ(ClipRingsToRect(kRect, onSide.vertices, onSide.sizes, out), 1);
    ASSERT_EQ(onSide.sizes.size(), 1u);
    ExpectRing(out, 0, {{5, 0}, {8, 4}, {2, 4}, {5, 0}});

    // A square outside sharing the rectangle's right side leaves nothing that covers a point.
    RingSet sharing;
    sharing.Add(Square(10, 2, 14, 6));
    if (ClipRingsToRect(kRect, sharing.vertices, sharing.sizes, out) == 1)
        clipref::ExpectSameAreaInRect(kRect, {}, {}, out, sharing.sizes, "sharing");

    // A diamond with its corners on the four sides covers what it covers.
    RingSet diamond;
    diamond.Add({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    const std::vector<int32_t> diamondSizes = diamond.sizes;
    const std::vector<ClipVertex> diamondVertices = diamond.vertices;
    ASSERT_EQ(ClipRingsToRect(kRect, diamond.vertices, diamond.sizes, out), 1);
    clipref::ExpectSameAreaInRect(kRect, diamondVertices, diamondSizes, out, diamond.sizes, "diamond");
}

TEST(RingClipper, RingsTouchingTheBoundaryInAPoint)
{
    std::vector<ClipVertex> out;
    // A ring round the rectangle that touches its bottom-right corner from outside still encloses it.
    RingSet corner;
    corner.Add({{4, -3}, {12, 1}, {14, 14}, {-4, 14}, {-4, -3}});
    ASSERT_EQ(ClipRingsToRect(kRect, corner.vertices, corner.sizes, out), 1);
    ASSERT_EQ(corner.sizes, std::vector<int32_t>{4});
    ExpectRing(out, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});

    // A hole touching the top side from inside: the rectangle round it, the hole cut out.
    RingSet hole;
    hole.Add(Square(-5, -5, 15, 15));
    hole.Add({{6, 6}, {4, 7}, {3, 9}, {6, 10}, {6, 7}});
    ASSERT_EQ(ClipRingsToRect(kRect, hole.vertices, hole.sizes, out), 1);
    ASSERT_EQ(hole.sizes, std::vector<int32_t>{10});
    ExpectRing(out, 0, {{6, 10}, {6, 7}, {6, 6}, {4, 7}, {3, 9}, {6, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}});
}

TEST(RingClipper, HoleWithASideOnTheRectanglesSide)
{
    // A counter-clockwise ring and a clockwise hole with an edge on a side line of the rectangle.
    // The areas are shapely's: the ring's area inside the rectangle less the hole's, which for a hole
    // inside its ring is the area of the polygon with the hole.
    struct Case {
        ClipRect rect;
        std::vector<ClipVertex> ring;
        std::vector<ClipVertex> hole;
        double area;
    };
    const Case cases[] = {
        // The square hole pokes out of the triangle by a sliver (0.0004) at the rectangle's right side.
        {{0.25, -0.25, 1.25, 8.25},
         {{2.5, 0}, {-0.5, 1.75}, {-3.75, -7.25}},
         {{-0.25, -0.75}, {-0.25, 0.75}, {1.25, 0.75}, {1.25, -0.75}}, 0.27083333333333326},
        // Holes inside their rings, some touching them on the boundary.
        {{-1.25, -3.25, 2.25, -1.5},
         {{-5.75, -1.5}, {-0.75, -1.5}, {1, -4.25}, {5.25, -2.25}, {4.25, 6.75}, {-6.5, -0.5}},
         {{-3.25, -1.5}, {-3.25, 0}, {2.25, 0}, {2.25, -1.5}}, 4.275568181818182},
        {{-1.75, -4, 2.5, 0},
         {{-1.75, -0.5}, {4, 1.5}, {-8, 1.5}, {-6.5, -4.75}, {6.5, 2}},
         {{-1.75, -1}, {-3.25, -1.25}, {-4, -2.25}, {-5, -3}, {-4.75, -1}, {-1.75, 0}}, 4.963100961538462},
        {{-1.75, -1.25, 4, 0.5},
         {{-2, -4.25}, {0.5, -6.75}, {3.25, -5}, {-6.75, 6}, {-8, 1.5}},
         {{-1.75, -1}, {-2.5, -1.75}, {-2.25, -1.25}, {-1.75, 0.5}}, 1.3920454545454546},
        {{1, -2.5, 1.5, 1},
         {{1.5, 7.5}, {-1.25, 1.75}, {-7.25, 0.75}, {-1.75, 0.5}, {1.5, -7.25}},
         {{1.25, -0.5}, {1.25, 0.25}, {1.5, 0.25}, {1.5, -0.5}}, 1.5625},
        {{-2.25, -0.75, 0, 2.5},
         {{-5.5, 8}, {-7.5, -3}, {3, -1}, {6.25, -2.5}, {-5, 5}},
         {{-1.25, 2.5}, {1, 1}, {-1.5, 2.5}}, 6.637499999999999},
        {{-2, -0.5, 3.25, 2},
         {{1, 2}, {0, 2}, {-2, 3.5}, {-8, 2.5}, {-1.25, -5.25}, {7.25, 6.5}},
         {{0.25, -0.75}, {0.25, 2}, {1.5, 2}, {1.5, -0.75}}, 9.217772215269086},
        {{-3.5, -0.5, 1.5, 2.5},
         {{3, -5}, {3.75, 7.75}, {-2, -0.5}, {-7, 1}},
         {{-4, -0.5}, {-1.75, -0.5}, {-2.5, -1.5}}, 7.701136363636364},
        {{-1.75, -1.75, -1.5, -0.25},
         {{7.5, -5.75}, {7.5, 0.5}, {-3, 4}, {-7.5, -5.25}, {-1.75, 1.75}, {-1.75, -1.75}},
         {{1, -1.25}, {-1.75, -1.5}, {-1.75, 0}}, 0.06534090909090906},
        // Holes that leave their ring: where they do, the windings add up to -1.
        {{-1.5, -0.75, 2.25, 1.5},
         {{4.25, -5.75}, {-2.25, -0.25}, {-7.25, 1.5}, {-4.5, -0.25}},
         {{-0.25, 1}, {-0.25, 1.5}, {0.5, 1.5}, {0.5, 1}}, -0.375},
        {{-1.25, -2, 1, 0},
         {{3.75, 7.75}, {-0.75, -7.5}, {4, -2.25}},
         {{0.25, -3}, {0.25, 0}, {1.75, 0}, {1.75, -3}}, -1.4726491347905282},
        {{1.75, -4, 2.25, -2.25},
         {{7.25, -2.25}, {6.5, 0.5}, {-7.75, 7}, {-3.25, -6.25}, {-4.25, -1.25}, {-3.25, -2.75}},
         {{2.25, -4}, {0.75, -3.5}, {0.75, -4}, {-0.25, -1.75}, {1, -2.25}, {1, -2.25}}, -0.008333333333333415},
        {{-2.5, -4, 0.5, -2},
         {{-2.25, 1.25}, {7.75, 5.5}, {-2.75, 7.5}, {-7, -4.25}},
         {{-2, -4}, {-2, 2.5}, {-1.5, 2.5}, {-1.5, -4}}, -1.0},
        {{-2, 2.5, 2.25, 3.75},
         {{4.5, -0.5}, {-6.75, 6.5}, {-5, 5}, {2, 0.25}, {0.75, -4.5}},
         {{-2.5, 3.25}, {2.25, 4.75}, {2.25, 2.75}}, -2.396282372598163},
        {{-1.25, -3.5, -1, -2},
         {{-5.5, -8}, {3.5, -7.5}, {3.5, 0.25}, {-3, -4.75}},
         {{-1, -3.5}, {-1, -2}, {-0.25, -2.5}, {0.25, -2.75}}, 0.04807692307692307},
        {{-0.25, -1.5, 1, -0.5},
         {{5, 0}, {7, 2.75}, {2, 4.25}, {-2.25, 8}, {-6.75, 4.25}, {-7.5, -2.75}},
         {{1, -2.25}, {1, -2.5}, {-2, 0}, {0.5, 0.25}}, -0.3520833333333332},
        {{0.5, -3, 4, 1.75},
         {{0.25, -2}, {-1.75, 6.5}, {-2, -2.5}},
         {{4, -3.5}, {4, -4.25}, {2.25, -2.75}}, -0.03645833333333337},
        {{-3.75, 0.25, 2.5, 3.75},
         {{1.75, 0.75}, {-4.5, 3.5}, {-1.5, -1.25}},
         {{-3.75, 2}, {-3.75, 3.25}, {1.5, 3.25}, {1.5, 2}}, 1.296036184210525},
        {{-1.5, -3, 2.5, -2.5},
         {{-5.75, 7.75}, {-2.75, 6.75}, {-5.5, 1.75}, {5.25, 8}},
         {{1.25, -3}, {1.25, 0.5}, {1.5, 0.5}, {1.5, -3}}, -0.125},
        {{-1.5, -2.75, 2.25, 3.5},
         {{-7.75, -3.75}, {-1.5, 0}, {3.75, -1}, {7.75, 1.75}, {-2.75, 0.5}, {-4.25, 1.75}},
         {{-0.5, 3.5}, {0.5, 3.5}, {1, -3.25}, {0.75, -2.25}, {0.75, -3.25}}, 0.5607638888888884},
        {{-2.5, -3.75, 2.5, 3},
         {{8, -0.75}, {6, 7}, {-0.5, 0.5}, {-7, -1.25}, {-0.75, -3.75}},
         {{2, -3.75}, {2, -0.5}, {2.75, -0.5}, {2.75, -3.75}}, 21.038324175824176},
    };
    for (const Case& c : cases) {
        RingSet rings;
        rings.Add(c.ring);
        rings.Add(c.hole);
        const std::string what = "rectangle " + std::to_string(c.rect.xmin) + ", " + std::to_string(c.rect.ymin);
        std::vector<ClipVertex> out;
        ASSERT_EQ(ClipRingsToRect(c.rect, rings.vertices, rings.sizes, out), 1) << what;
        EXPECT_NEAR(SignedArea(out, rings.sizes), c.area, 1e-9) << what;
    }
}

TEST(RingClipper, HolesOnTheSidesMatchShapely)
{
    // Rings round random centres, each with a hole that has an edge on a side line of the rectangle:
    // a box or a triangle reaching into the rectangle or out of it, inside its ring or leaving it. On
    // a grid of quarters, so that vertices meet the sides, the corners and each other exactly.
    std::mt19937 random(59);
    const auto quarter = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low * 4, high * 4)(random) / 4.0;
    };
    const ClipRect rects[] = {{-1.5, -0.75, 2.25, 1.5}, {0.25, -0.25, 1.25, 8.25}, {-3, -2, -1, 3}};
    std::vector<ClipRect> used;
    std::vector<RingSet> sets;
    std::ostringstream input;
    input.precision(17);
    for (int i = 0; i < 600; ++i) {
        const ClipRect& rect = rects[i % 3];
        RingSet rings;
        std::vector<ClipVertex> ring = clipref::StarPolygon(random, quarter(-3, 3), quarter(-3, 3), 3 + i % 6, 1.0,
                                                            6.0, false);
        for (ClipVertex& v : ring)
            v = ClipVertex(std::round(v.x * 4) / 4, std::round(v.y * 4) / 4);
        rings.Add(ring);
        // The hole's edge on the side line, from `along1` to `along2`, and its far side `depth` away.
        const int side = (i / 3) % 4;
        const double line = side == 0 ? rect.xmin : side == 1 ? rect.xmax : side == 2 ? rect.ymin : rect.ymax;
        double along1 = quarter(-4, 4);
        double along2 = quarter(-4, 4);
        if (along1 == along2)
            along2 += 0.25;
        const double depth = (random() % 2 == 0 ? 1 : -1) * quarter(1, 12) / 4.0;
        const auto at = [&](double along, double across) {
            return side < 2 ? ClipVertex(line + across, along) : ClipVertex(along, line + across);
        };
        std::vector<ClipVertex> hole = {at(along1, 0), at(along2, 0)};
        if (i % 2 == 0)
            hole.insert(hole.end(), {at(along2, depth), at(along1, depth)});
        else
            hole.push_back(at(quarter(-4, 4), depth));
        if (SignedArea(hole, {int32_t(hole.size())}) > 0)
            std::reverse(hole.begin(), hole.end());
        rings.Add(hole);
        input << rect.xmin << ' ' << rect.ymin << ' ' << rect.xmax << ' ' << rect.ymax;
        for (const auto& r : {ring, hole}) {
            input << ' ' << r.size();
            for (const ClipVertex& v : r)
                input << ' ' << v.x << ' ' << v.y;
        }
        input << '\n';
        used.push_back(rect);
        sets.push_back(rings);
    }
    const std::vector<double> expected = ShapelyAreas(input.str());
    if (expected.empty())
        GTEST_SKIP() << "python3-shapely is not installed";
    ASSERT_EQ(expected.size(), sets.size());
    int compared = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        if (std::isnan(expected[i]))
            continue;  // the snapped ring crosses itself
        ++compared;
        RingSet rings = sets[i];
        std::vector<ClipVertex> out;
        const double tolerance = 1e-9 * std::max(1.0, (used[i].xmax - used[i].xmin) * (used[i].ymax - used[i].ymin));
        if (ClipRingsToRect(used[i], rings.vertices, rings.sizes, out) == 1)
            EXPECT_NEAR(SignedArea(out, rings.sizes), expected[i], tolerance) << "set " << i;
        else  // nothing left, or the rectangle lies in the hole
            EXPECT_LE(expected[i], tolerance) << "set " << i;
    }
    EXPECT_GT(compared, 500);
}

TEST(RingClipper, MatchesTheSampledArea)
{
    std::mt19937 random(146);
    std::uniform_real_distribution<double> centre(-3.0, 13.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<ClipVertex> out;
    for (int i = 0; i < 1000; ++i) {
        const ClipRect rect = i % 2 == 0 ? kRect : ClipRect{-1.5, 2.0, 7.0, 9.5};
        // An outer ring star-shaped round its centre with radii 7 to 13; holes at most 5.4 from the
        // centre lie within it and apart from each other.
        RingSet rings;
        const double cx = centre(random), cy = centre(random);
        rings.Add(clipref::StarPolygon(random, cx, cy, 6 + i % 13, 7.0, 13.0, false));
        const int holes = i % 3;
        for (int h = 0; h < holes; ++h) {
            const double side = h == 0 ? -3.0 : 3.0;
            rings.Add(clipref::StarPolygon(random, cx + side, cy + unit(random) - 0.5, 4 + i % 6, 0.8, 2.4, true));
        }
        if (i % 4 >= 2)  // vertices and edges on the sides, rings touching the boundary in a point
            rings.vertices = clipref::Snapped(rings.vertices);
        const RingSet input = rings;
        const std::string what = "rings " + std::to_string(i);
        if (ClipRingsToRect(rect, rings.vertices, rings.sizes, out) == 1)
            clipref::ExpectSameAreaInRect(rect, input.vertices, input.sizes, out, rings.sizes, what);
        else
            clipref::ExpectSameAreaInRect(rect, input.vertices, input.sizes, {}, {}, what);
    }
}
