/*
 * Tests of centre-line tracing. A raster drawn from art or from random strokes is copied into the
 * tracer's work raster, thinned when the whole mode runs, has its junction pixels moved into a
 * mask, and is then walked into chains. The helpers below turn chains into integer point lists and
 * fail the test on any flagged point, closed chain or hole. Two tests compare the banded passes
 * with a plain scan built on the same tracer from MarkJunctions and TraceFrom. Other tests cover
 * cancelling and progress through a RecordingSink, palette fading, and the TraceChain and
 * TraceRegion containers.
 */
#include "RasterArt.h"
#include "common/RecordingSink.h"

#include "platform/Messages.h"
#include "trace/TraceRegion.h"
#include "trace/SkeletonThinning.h"
#include "trace/Tracer.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <random>

namespace {

using Points = std::vector<std::pair<int, int>>;

// Truncates each coordinate toward zero, so an end moved off the grid, such as (6.7, 5.9), reads
// as (6, 5). Any point with a nonzero flag fails the calling test.
Points PointsOf(const TraceChain& chain)
{
    Points points;
    for (const TracePoint& p : chain.points) {
        EXPECT_EQ(p.flag, 0);
        points.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    return points;
}

// Every chain the centre-line mode makes in these tests must be open and not a hole; each chain
// becomes one entry in the result, in the tracer's order.
std::vector<Points> ChainsOf(const Tracer& tracer)
{
    std::vector<Points> chains;
    for (const TraceChain& chain : tracer.chains) {
        EXPECT_FALSE(chain.closed);
        EXPECT_FALSE(chain.hole);
        chains.push_back(PointsOf(chain));
    }
    return chains;
}

// Follows the skeleton drawn in the art as it is, without thinning it first.
std::vector<Points> FollowSkeleton(const std::vector<std::string>& art)
{
    // The mask must be gone afterwards, so the chain pass frees its own junction mask before
    // returning.
    auto raster = RasterFromArt(art);
    Tracer tracer(raster.get());
    EXPECT_TRUE(tracer.MakeWorkCopy());
    EXPECT_TRUE(tracer.TraceCenterLineChains(nullptr));
    EXPECT_EQ(tracer.mask, nullptr);
    return ChainsOf(tracer);
}

// Rows come first, so a pixel is written as art[y][x].
std::vector<std::string> Canvas(int width, int height)
{
    return std::vector<std::string>(height, std::string(width, '.'));
}

} // namespace

// Runs over every one of the 256 neighbour codes. The total of 51 and the listed codes pin the
// table, so a change to any single entry fails here.
TEST(Tracer, JunctionTable)
{
    int junctions = 0;
    for (int code = 0; code < 256; ++code)
        junctions += IsJunctionCode(static_cast<uint8_t>(code));
    EXPECT_EQ(junctions, 51);
    for (uint8_t code : {26, 88, 90, 165, 37, 229})
        EXPECT_TRUE(IsJunctionCode(code)) << int(code);
    for (uint8_t code : {0, 1, 2, 24, 66, 129, 36, 160, 255})
        EXPECT_FALSE(IsJunctionCode(code)) << int(code);
}

TEST(Tracer, StraightLine)
{
    auto art = Canvas(20, 14);
    for (int x = 5; x <= 15; ++x)
        art[10][x] = '#';
    // The chain keeps its start, the first step and the end of the straight run, not every pixel
    // between them.
    EXPECT_EQ(FollowSkeleton(art), (std::vector<Points>{{{5, 10}, {6, 10}, {15, 10}}}));

    // The whole mode thins first, which leaves a one-pixel line as it is.
    auto raster = RasterFromArt(art);
    Tracer tracer(raster.get());
    // The same three points come out after thinning, since a line one pixel wide has nothing to
    // remove.
    ASSERT_TRUE(tracer.TraceCenterLine(nullptr));
    EXPECT_EQ(ChainsOf(tracer), (std::vector<Points>{{{5, 10}, {6, 10}, {15, 10}}}));
}

TEST(Tracer, InvertedV)
{
    auto art = Canvas(20, 14);
    // Both arms start at the apex (10, 5): the left one ends at (5, 10) and the right one at (15,
    // 10).
    for (int i = 0; i <= 5; ++i) {
        art[5 + i][10 - i] = '#';
        art[5 + i][10 + i] = '#';
    }
    // The forward walk takes the left arm (down-left comes first), the backward walk the right one.
    EXPECT_EQ(FollowSkeleton(art), (std::vector<Points>{{{15, 10}, {11, 6}, {10, 5}, {9, 6}, {5, 10}}}));
}

TEST(Tracer, ShortSkeletons)
{
    // A lone pixel gives no chain. Where the walk stops right after a step, the expected chains
    // repeat that end point, so these cases fix that repeat as well.
    const struct {
        const char* what;
        std::vector<std::string> art;
        std::vector<Points> chains;
    } cases[] = {
        {"lone pixel", {"...", ".#.", "..."}, {}},
        {"two pixels", {"....", ".##.", "...."}, {{{1, 1}, {2, 1}, {2, 1}}}},
        {"turn after the first step", {".....", ".##..", "...#.", "....."}, {{{1, 1}, {2, 1}, {2, 1}, {3, 2}}}},
        {"on the border", {"##"}, {{{0, 0}, {1, 0}, {1, 0}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FollowSkeleton(c.art), c.chains) << c.what;
}

TEST(Tracer, TJunction)
{
    // A row at y = 10 for x = 2..10 and a stem at x = 6 for y = 11..14. The first chain ends on
    // (6, 10) and the other two start there.
    auto art = Canvas(14, 17);
    for (int x = 2; x <= 10; ++x)
        art[10][x] = '#';
    for (int y = 11; y <= 14; ++y)
        art[y][6] = '#';
    // (6, 10) has code 88 and goes to the mask; each branch ends on it.
    EXPECT_EQ(FollowSkeleton(art), (std::vector<Points>{
                                       {{2, 10}, {3, 10}, {6, 10}},
                                       {{6, 10}, {7, 10}, {8, 10}, {10, 10}},
                                       {{6, 10}, {6, 11}, {6, 12}, {6, 14}},
                                   }));
}

TEST(Tracer, StubTouchingAJunctionGivesNoChain)
{
    auto art = Canvas(14, 14);
    for (int x = 2; x <= 10; ++x)
        art[10][x] = '#';
    art[11][6] = '#';
    art[9][6] = '#';
    for (int y = 3; y <= 8; ++y)
        art[y][6] = '#';
    art[9][6] = '#';
    // A cross with a one-pixel stem below: the stem pixel touches the junction and is dropped.
    const auto chains = FollowSkeleton(art);
    // The left, right and upper arms give the three chains; the stem pixel (6, 11) adds no fourth
    // and appears in none of them.
    ASSERT_EQ(chains.size(), 3u);
    for (const Points& chain : chains)
        EXPECT_TRUE(std::find(chain.begin(), chain.end(), std::make_pair(6, 11)) == chain.end());
}

TEST(Tracer, AdjacentJunctionPixelsAreBothMarked)
{
    const std::vector<std::string> art = {
        "...#....",
        "...#....",
        "########",
        "....#...",
        "....#...",
    };
    // Chains end on (3, 2) or start at (4, 2), so both neighbouring pixels of the bar were treated
    // as junctions; the last chain repeats its end (4, 4).
    EXPECT_EQ(FollowSkeleton(art), (std::vector<Points>{
                                       {{3, 0}, {3, 1}, {3, 2}},
                                       {{0, 2}, {1, 2}, {3, 2}},
                                       {{4, 2}, {5, 2}, {6, 2}, {7, 2}},
                                       {{4, 2}, {4, 3}, {4, 4}, {4, 4}},
                                   }));
}

TEST(Tracer, RingWithoutJunctionsGivesOneOpenChain)
{
    auto art = Canvas(13, 13);
    for (int i = 0; i <= 4; ++i) {
        art[2 + i][6 - i] = '#';
        art[2 + i][6 + i] = '#';
        art[10 - i][6 - i] = '#';
        art[10 - i][6 + i] = '#';
    }
    // The diamond has corners (6, 2), (2, 6), (6, 10) and (10, 6). The walk leaves (6, 2)
    // down-left and stops at (7, 3), next to where it began, so the ring stays open.
    const std::vector<Points> expected = {{{6, 2}, {5, 3}, {2, 6}, {6, 10}, {10, 6}, {7, 3}}};
    EXPECT_EQ(FollowSkeleton(art), expected);

    // The whole mode thins first, and the ring, already one pixel wide, gives the same chain.
    auto raster = RasterFromArt(art);
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.TraceCenterLine(nullptr));
    EXPECT_EQ(ChainsOf(tracer), expected);
}

TEST(Tracer, ThickStrokeBecomesOneChainAlongItsMiddle)
{
    auto raster = BlankRaster(60, 20);
    FillRect(*raster, 5, 8, 50, 5); // rows 8 .. 12
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.TraceCenterLine(nullptr));
    // A five-row bar 50 pixels long must thin to one chain. Its points stay within rows 8 to 12,
    // and its ends lie more than 35 pixels apart.
    ASSERT_EQ(tracer.chains.size(), 1u);
    for (const TracePoint& p : tracer.chains.front().points) {
        EXPECT_GE(p.y, 8);
        EXPECT_LE(p.y, 12);
    }
    const TracePoint& head = tracer.chains.front().points.front();
    const TracePoint& tail = tracer.chains.front().points.back();
    EXPECT_GT(std::abs(tail.x - head.x), 35);
}

// Junction marking runs in bands of rows at once. On rasters tall enough for several bands, dense
// with junctions, it must mark what a plain scan of the unchanged raster marks, and overwrite
// whatever the new mask held.
TEST(Tracer, JunctionMarkingInBandsMatchesAPlainScan)
{
    // A fixed seed makes every run draw the same raster; with 35% of pixels inked, junctions are
    // dense.
    std::mt19937 rng(46);
    std::bernoulli_distribution ink(0.35);
    // A narrow 37 x 1500 raster and a wide 300 x 700 one.
    for (const auto& [width, height] : {std::pair{37, 1500}, std::pair{300, 700}}) {
        auto raster = BlankRaster(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                SetInkPixel(*raster, x, y, ink(rng));
        Tracer tracer(raster.get());
        ASSERT_TRUE(tracer.MakeWorkCopy());
        tracer.mask = std::make_unique<RasterImage>();
        ASSERT_TRUE(tracer.mask->CreateUninitialised(width, height, 1));
        // Every byte of the mask gets the same nonzero pattern, so any pixel that MarkJunctions
        // fails to write shows up as a wrong pixel below.
        std::memset(tracer.mask->Bits(), 0xA5, static_cast<size_t>(tracer.mask->Pitch()) * height);
        ASSERT_TRUE(tracer.MarkJunctions(nullptr));
        int64_t wrong = 0, junctions = 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // The source raster is read for the expected result because marking changes only
                // the work copy.
                const bool skeleton = IsInkPixel(*raster, x, y);
                const bool junction = skeleton && IsJunctionCode(InkNeighbourCode(*raster, x, y));
                junctions += junction;
                // Each pixel counts twice: once in the mask, which must hold exactly the
                // junctions, and once in the work copy, which must keep every other skeleton
                // pixel.
                wrong += IsInkPixel(*tracer.mask, x, y) != junction;
                wrong += IsInkPixel(*tracer.work, x, y) != (skeleton && !junction);
            }
        }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
        // More junctions than rows means they occur throughout, across the bands' edges too.
        EXPECT_GT(junctions, height); // junctions in every stretch of rows, the bands' edges among them
    }
}

// Chains are followed in bands of rows at once. On rasters tall enough for several bands, with
// strokes, rings and crossings over the bands' edges, the chains and their order must be those of
// a plain scan of the rows that follows a chain from every skeleton pixel it meets.
TEST(Tracer, FollowingInBandsGivesTheChainsOfAPlainScan)
{
    std::mt19937 rng(64);
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(rng); };
    for (const auto& [width, height] : {std::pair{160, 1500}, std::pair{700, 900}}) {
        auto raster = BlankRaster(width, height);
        // One random stroke for every four rows, 5 to 300 pixels long and 1 to 6 thick. Every
        // fifth stroke also gets a ring of radius 6 to 40, drawn from short segments.
        for (int i = 0; i < height / 4; ++i) {
            const double x = uniform(0, width), y = uniform(0, height), a = uniform(0, 6.3), length = uniform(5, 300);
            DrawThickLine(*raster, x, y, x + length * std::cos(a), y + length * std::sin(a), uniform(1, 6));
            if (i % 5 == 0) {
                const double r = uniform(6, 40);
                for (double t = 0; t < 6.3; t += 0.1)
                    DrawThickLine(*raster, x + r * std::cos(t), y + r * std::sin(t), x + r * std::cos(t + 0.1),
                                  y + r * std::sin(t + 0.1), uniform(1, 3));
            }
        }
        // Both tracers thin identical copies of the same raster, so any difference comes from the
        // following alone.
        const auto thinned = [&](Tracer& tracer) {
            EXPECT_TRUE(tracer.MakeWorkCopy());
            EXPECT_TRUE(ThinFirstStep(tracer.work.get(), nullptr));
            EXPECT_TRUE(ThinSecondStep(tracer.work.get(), nullptr));
        };
        Tracer inBands(raster.get());
        thinned(inBands);
        ASSERT_TRUE(inBands.TraceCenterLineChains(nullptr));

        Tracer plain(raster.get());
        thinned(plain);
        // The plain path builds its own mask, because only TraceCenterLineChains makes one.
        plain.mask = std::make_unique<RasterImage>();
        ASSERT_TRUE(plain.mask->CreateUninitialised(width, height, 1));
        ASSERT_TRUE(plain.MarkJunctions(nullptr));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // The ink test skips pixels that an earlier chain has already walked off the work
                // copy; TraceFrom starts only on pixels still inked, in row-major order.
                if (IsInkPixel(*plain.work, x, y))
                    plain.TraceFrom(x, y);
            }
        }
        // Coordinates are compared as exact doubles, so the two paths must agree on the order of
        // chains and on every point, including ends moved off the grid.
        const auto described = [](const Tracer& tracer) {
            std::vector<std::vector<std::pair<double, double>>> chains;
            for (const TraceChain& chain : tracer.chains) {
                chains.emplace_back();
                for (const TracePoint& p : chain.points)
                    chains.back().emplace_back(p.x, p.y);
            }
            return chains;
        };
        const auto expected = described(plain);
        EXPECT_GT(expected.size(), static_cast<size_t>(height)); // chains all over the bands
        EXPECT_TRUE(described(inBands) == expected) << width << " x " << height;
    }
}

TEST(Tracer, SourceStaysAndInkIsFaded)
{
    auto raster = BlankRaster(40, 30);
    // A disc crossed by a thick diagonal line gives several chains.
    FillDisc(*raster, 20, 15, 8);
    DrawThickLine(*raster, 2, 2, 38, 27, 3);
    const auto before = ArtFromRaster(*raster);
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.TraceCenterLine(nullptr));
    EXPECT_FALSE(tracer.chains.empty());
    // The source pixels are unchanged; only palette entry 1 becomes grey 210, and both work
    // rasters are freed.
    EXPECT_EQ(ArtFromRaster(*raster), before);
    EXPECT_EQ(tracer.work, nullptr);
    EXPECT_EQ(tracer.mask, nullptr);
    const RGBQUAD& ink = raster->Palette()[1];
    EXPECT_EQ(ink.rgbRed, 210);
    EXPECT_EQ(ink.rgbGreen, 210);
    EXPECT_EQ(ink.rgbBlue, 210);
    for (const TraceChain& chain : tracer.chains)
        for (const TracePoint& p : chain.points)
            EXPECT_TRUE(IsInkPixel(*raster, static_cast<int>(p.x), static_cast<int>(p.y)));
}

TEST(Tracer, SecondRunReplacesTheChains)
{
    auto raster = RasterFromArt({"......", ".####.", "......"});
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.TraceCenterLine(nullptr));
    ASSERT_TRUE(tracer.TraceCenterLine(nullptr));
    // A second run gives the single chain of one run, so old chains are replaced, not kept beside
    // the new ones.
    EXPECT_EQ(ChainsOf(tracer), (std::vector<Points>{{{1, 1}, {2, 1}, {4, 1}}}));
}

TEST(Tracer, SourceWithoutBitmap)
{
    // A raster with no bitmap makes each entry point fail: no work copy, and no message is posted.
    RasterImage empty;
    Tracer tracer(&empty);
    EXPECT_FALSE(tracer.MakeWorkCopy());
    EXPECT_EQ(tracer.work, nullptr);
    RecordingSink sink;
    EXPECT_FALSE(tracer.TraceCenterLine(&sink));
    EXPECT_TRUE(sink.posted.empty());

    // A null source fails in each of the three entry points.
    Tracer none(nullptr);
    EXPECT_FALSE(none.MakeWorkCopy());
    EXPECT_FALSE(none.TraceCenterLine(nullptr));
    EXPECT_FALSE(none.TraceCenterLineChains(nullptr));
}

TEST(Tracer, EnlargedWorkCopy)
{
    auto raster = RasterFromArt({"#.", ".."});
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.MakeEnlargedWorkCopy());
    // Each source pixel becomes a 2 x 2 block, so the 2 x 2 art grows to 4 x 4 with the ink in the
    // top-left corner.
    EXPECT_EQ(ArtFromRaster(*tracer.work), (std::vector<std::string>{"##..", "##..", "....", "...."}));
    tracer.FreeWorkRasters();
    EXPECT_EQ(tracer.work, nullptr);
}

TEST(Tracer, ProgressSteps)
{
    auto raster = BlankRaster(30, 30);
    FillDisc(*raster, 15, 15, 9);
    RecordingSink sink;
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.TraceCenterLine(&sink));
    // Two thinning steps and the two chain passes each report a caption, a range of 100 and an
    // end.
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Thin first step", "Thin second step", "Trace center initialize",
                                                    "Trace center line"}));
    EXPECT_EQ(sink.ranges, (std::vector<int32_t>{100, 100, 100, 100}));
    EXPECT_EQ(sink.ends, 4);
    EXPECT_TRUE(sink.posted.empty());
}

TEST(Tracer, CancelDuringMarking)
{
    auto raster = RasterFromArt({"....", ".##.", "...."});
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.MakeWorkCopy());
    RecordingSink sink;
    // Cancels at the first poll, which comes in the marking pass.
    sink.cancelAtPoll = 1;
    EXPECT_FALSE(tracer.TraceCenterLineChains(&sink));
    // A cancel posts this one result message and frees both the work copy and the mask.
    EXPECT_EQ(sink.posted, (std::vector<RecordingSink::Message>{{WM_CAD_PROCESS_RESULT, 10}}));
    EXPECT_EQ(tracer.work, nullptr);
    EXPECT_EQ(tracer.mask, nullptr);
}

TEST(Tracer, CancelDuringFollowingDropsTheChains)
{
    // A line in row 0 makes a chain before the first query of the following.
    auto raster = RasterFromArt({"#####", ".....", ".....", "..#.#"});
    Tracer tracer(raster.get());
    ASSERT_TRUE(tracer.MakeWorkCopy());
    RecordingSink sink;
    sink.cancelAtPoll = 4; // the four rows of the marking pass, then cancel
    EXPECT_FALSE(tracer.TraceCenterLineChains(&sink));
    EXPECT_TRUE(tracer.chains.empty());
    EXPECT_EQ(sink.posted, (std::vector<RecordingSink::Message>{{WM_CAD_PROCESS_RESULT, 10}}));
    // Both captions show that marking finished and following began before the cancel.
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Trace center initialize", "Trace center line"}));

    // The whole mode after a cancel leaves the palette as it was.
    RecordingSink whole;
    // Cancels at the very first poll, so the whole mode stops before any chain exists.
    whole.cancelAtPoll = 0;
    EXPECT_FALSE(tracer.TraceCenterLine(&whole));
    EXPECT_TRUE(tracer.chains.empty());
    // Red in palette entry 1 still being 0 shows the ink is faded only after a run that completes.
    EXPECT_EQ(raster->Palette()[1].rgbRed, 0);
}

TEST(TraceChain, PointsAndReverse)
{
    TraceChain chain;
    chain.tailHorizontal = true;
    ASSERT_NE(chain.AppendPoint(1, 2), nullptr);
    chain.AppendPoint(3, 4);
    chain.PrependPoint(-1, 0);
    // Reverse also swaps the head and tail flags: the tail was horizontal, so afterwards the head
    // is.
    chain.Reverse();
    EXPECT_EQ(PointsOf(chain), (Points{{3, 4}, {1, 2}, {-1, 0}}));
    EXPECT_TRUE(chain.headHorizontal);
    EXPECT_FALSE(chain.tailHorizontal);

    // The copy keeps its three points after the original is cleared, so it owns its points.
    TraceChain copy = chain;
    chain.points.clear();
    EXPECT_EQ(copy.points.size(), 3u);

    TracePoint a{1.0, 1.0, 0};
    TracePoint b{1.5, 0.5, 0};
    // The points differ by 0.5 in x and in y and still count as near within 0.5, although their
    // straight-line distance is about 0.707. So the test compares each coordinate inclusively.
    EXPECT_TRUE(a.IsNear(&b, 0.5));
    EXPECT_FALSE(a.IsNear(&b, 0.4));
    EXPECT_FALSE(a.IsNear(nullptr, 10));
}

// Chains grown at both ends and joined in every orientation, beside a twin kept in a plain list
// that is grown and joined the obvious way (splicing): the points must agree after every step.
TEST(TraceChain, GrowsAndJoinsLikeAListDoes)
{
    std::mt19937 random(46);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto same = [](const TraceChain& chain, const std::list<TracePoint>& twin) {
        return chain.points.size() == twin.size() &&
               std::equal(twin.begin(), twin.end(), chain.points.begin(),
                          [](const TracePoint& a, const TracePoint& b) { return a.x == b.x && a.y == b.y; });
    };
    TraceChain chain;
    std::list<TracePoint> twin;
    for (int step = 0; step < 3000; ++step) {
        const double x = pick(1000), y = pick(1000);
        // An empty chain may only grow, because reversing, copying and joining all need an end to
        // work with.
        switch (pick(chain.points.empty() ? 2 : 5)) {
        case 0:
            chain.AppendPoint(x, y);
            twin.push_back(TracePoint{x, y, 0});
            break;
        case 1:
            chain.PrependPoint(x, y);
            twin.push_front(TracePoint{x, y, 0});
            break;
        case 2:
            chain.Reverse();
            twin.reverse();
            break;
        case 3:
            chain = TraceChain(chain);  // a copy holds just its points and grows on from there
            break;
        default: {
            // Another chain that shares one end of this one, from either of its own ends.
            TraceChain other;
            std::list<TracePoint> otherTwin;
            const TracePoint shared = pick(2) ? chain.points.front() : chain.points.back();
            for (int i = pick(40); i > 0; --i) {
                // Points with a half in x never match the shared point, whose x is a whole number,
                // so the shared point is the only place where a join can happen.
                const TracePoint p{double(pick(1000)) + 0.5, double(pick(1000)), 0};  // never an end
                other.AppendPoint(p.x, p.y);
                otherTwin.push_back(p);
            }
            if (pick(2)) {
                other.AppendPoint(shared.x, shared.y);
                otherTwin.push_back(shared);
            } else {
                other.PrependPoint(shared.x, shared.y);
                otherTwin.push_front(shared);
            }
            // With a one-point chain the shared point is both head and tail, and the head is
            // taken.
            const bool atHead = shared.x == twin.front().x && shared.y == twin.front().y;
            const bool sharedFirst = otherTwin.front().x == shared.x && otherTwin.front().y == shared.y;
            ASSERT_TRUE(JoinChains(chain, other));
            // The joined chain gives up all its points.
            EXPECT_TRUE(other.points.empty());
            if (sharedFirst)
                otherTwin.pop_front();
            else
                otherTwin.pop_back();
            // The twin drops the shared point from the other list and turns that list so its
            // former far end lands outermost. For example, a head join with other = [s, a, b]
            // gives [b, a, s, ...].
            if (atHead == sharedFirst)
                otherTwin.reverse();
            twin.splice(atHead ? twin.begin() : twin.end(), otherTwin);
        }
        }
        ASSERT_TRUE(same(chain, twin)) << "step " << step;
    }
    // Over 1000 points at the end means growth outweighed everything else over the 3000 steps.
    EXPECT_GT(twin.size(), 1000u);
}

TEST(TraceRegion, CopiesShareChainsButNotHoleLists)
{
    TraceChain outer, hole;
    auto first = std::make_unique<TraceRegion>();
    first->outer = &outer;
    first->holes.push_back(&hole);
    // The copy points at the same outer and hole chains, but its hole list outlives the deleted
    // original, so the list itself was copied.
    auto second = std::make_unique<TraceRegion>(*first);
    first.reset();
    ASSERT_EQ(second->holes.size(), 1u);
    EXPECT_EQ(second->holes.front(), &hole);
    EXPECT_EQ(second->outer, &outer);
}

TEST(Tracer, FollowingConsumesTheSkeletonInStraightRuns)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        // Random sizes: widths 20 to 139 and heights 10 to 89.
        auto raster = RandomDrawing(rng, 20 + static_cast<int32_t>(rng() % 120), 10 + static_cast<int32_t>(rng() % 80));
        Tracer tracer(raster.get());
        ASSERT_TRUE(tracer.MakeWorkCopy());
        ASSERT_TRUE(ThinFirstStep(tracer.work.get(), nullptr));
        ASSERT_TRUE(ThinSecondStep(tracer.work.get(), nullptr));
        RasterImage skeleton;
        ASSERT_TRUE(skeleton.CopyFrom(tracer.work.get()));
        ASSERT_TRUE(tracer.TraceCenterLineChains(nullptr));

        // Every skeleton pixel was walked over or moved into the junction mask.
        for (int32_t y = 0; y < raster->Height(); ++y)
            for (int32_t x = 0; x < raster->Width(); ++x)
                ASSERT_FALSE(IsInkPixel(*tracer.work, x, y)) << round << ": " << x << "," << y;
        for (const TraceChain& chain : tracer.chains) {
            // Every chain has at least two points.
            ASSERT_GT(chain.points.size(), 1u);
            // Between its ends, and to an end that stays on its pixel, a chain runs in one direction
            // from point to point; an end put back on its line at a junction leaves the pixel grid.
            const auto onGrid = [](const TracePoint& p) { return p.x == std::floor(p.x) && p.y == std::floor(p.y); };
            for (auto p = chain.points.begin(), q = std::next(p); q != chain.points.end(); ++p, ++q) {
                // Only a first or last point off the pixel grid is exempt; every other step must
                // be horizontal, vertical or exactly diagonal.
                const bool straightenedEnd = (p == chain.points.begin() && !onGrid(*p))
                                             || (std::next(q) == chain.points.end() && !onGrid(*q));
                const double dx = std::abs(q->x - p->x), dy = std::abs(q->y - p->y);
                EXPECT_TRUE(straightenedEnd || dx == 0 || dy == 0 || dx == dy)
                    << round << ": a run that is not one direction";
            }
            for (const TracePoint& p : chain.points) {
                if (p.x >= 0 && p.y >= 0 && p.x < raster->Width() && p.y < raster->Height())
                    continue;
                // Only the point before a start that touches a junction may lie off the raster.
                EXPECT_TRUE(&p == &chain.points.front()) << round;
            }
        }
    }
}
