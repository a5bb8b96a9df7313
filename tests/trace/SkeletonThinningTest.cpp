#include "RasterArt.h"
#include "common/RecordingSink.h"
#include "ThinningReference.h"

#include "platform/Messages.h"
#include "trace/SkeletonThinning.h"

#include <cmath>
#include <set>

namespace {

std::unique_ptr<RasterImage> Copy(const RasterImage& raster)
{
    auto copy = std::make_unique<RasterImage>();
    EXPECT_TRUE(copy->CopyFrom(&raster));
    return copy;
}

std::vector<std::string> FirstStepOf(const std::vector<std::string>& art)
{
    auto raster = RasterFromArt(art);
    EXPECT_TRUE(ThinFirstStep(raster.get(), nullptr));
    return ArtFromRaster(*raster);
}

std::vector<std::string> BothStepsOf(const std::vector<std::string>& art)
{
    auto raster = RasterFromArt(art);
    EXPECT_TRUE(ThinFirstStep(raster.get(), nullptr));
    EXPECT_TRUE(ThinSecondStep(raster.get(), nullptr));
    EXPECT_TRUE(raster->IsThinned());
    return ArtFromRaster(*raster);
}

// The ink neighbours of a code as cells of a 3 x 3 window, (dx, dy) in -1 .. 1.
std::vector<std::pair<int, int>> Cells(uint8_t code, bool ink)
{
    static const int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 8; ++i)
        if (((code >> i) & 1) == (ink ? 1 : 0))
            cells.emplace_back(offsets[i][0], offsets[i][1]);
    return cells;
}

// Groups of the cells, connected through 8-neighbours or only through 4-neighbours.
std::vector<std::set<std::pair<int, int>>> Groups(const std::vector<std::pair<int, int>>& cells, bool eight)
{
    std::set<std::pair<int, int>> left(cells.begin(), cells.end());
    std::vector<std::set<std::pair<int, int>>> groups;
    while (!left.empty()) {
        std::set<std::pair<int, int>> group{*left.begin()};
        std::vector<std::pair<int, int>> stack{*left.begin()};
        left.erase(left.begin());
        while (!stack.empty()) {
            auto [x, y] = stack.back();
            stack.pop_back();
            for (auto it = left.begin(); it != left.end();) {
                const int dx = std::abs(it->first - x), dy = std::abs(it->second - y);
                if (dx <= 1 && dy <= 1 && (eight || dx + dy == 1)) {
                    group.insert(*it);
                    stack.push_back(*it);
                    it = left.erase(it);
                } else {
                    ++it;
                }
            }
        }
        groups.push_back(group);
    }
    return groups;
}

// 8-simple: the ink neighbours form one 8-connected group and the white 4-neighbours lie in one
// 4-connected white group of the window.
bool IsSimpleWithTwoNeighbours(uint8_t code)
{
    const auto ink = Cells(code, true);
    if (ink.size() < 2 || Groups(ink, true).size() != 1)
        return false;
    const auto white = Cells(code, false);
    std::set<size_t> groupsOfSides;
    const auto groups = Groups(white, false);
    for (size_t g = 0; g < groups.size(); ++g)
        for (auto [x, y] : groups[g])
            if (x == 0 || y == 0)
                groupsOfSides.insert(g);
    return groupsOfSides.size() == 1;
}

} // namespace

TEST(SkeletonThinning, DeletableTableIsTheSimplePixelsWithTwoNeighboursButCode96)
{
    int deletable = 0;
    for (int code = 0; code < 256; ++code) {
        const bool expected = code != 96 && IsSimpleWithTwoNeighbours(static_cast<uint8_t>(code));
        EXPECT_EQ(IsDeletableSkeletonCode(static_cast<uint8_t>(code)), expected) << code;
        deletable += IsDeletableSkeletonCode(static_cast<uint8_t>(code));
    }
    EXPECT_EQ(deletable, 107);
    for (uint8_t kept : {0, 1, 2, 4, 8, 16, 32, 64, 128, 24, 66, 129, 36, 96})
        EXPECT_FALSE(IsDeletableSkeletonCode(kept)) << int(kept);
    for (uint8_t removed : {3, 6, 9, 20, 40, 144, 192})
        EXPECT_TRUE(IsDeletableSkeletonCode(removed)) << int(removed);
}

TEST(SkeletonThinning, ZhangSuenRemovalTest)
{
    // N1 .. N8: below, below-right, right, above-right, above, above-left, left, below-left.
    const struct {
        const char* what;
        uint8_t n[8];
        bool first;
        bool second;
    } cases[] = {
        {"lone pixel", {0, 0, 0, 0, 0, 0, 0, 0}, false, false},
        {"line end", {1, 0, 0, 0, 0, 0, 0, 0}, false, false},
        {"edge of an area below", {1, 1, 1, 0, 0, 0, 1, 1}, true, false},
        {"edge of an area above", {0, 0, 1, 1, 1, 1, 1, 0}, false, true},
        {"middle of a line", {1, 0, 0, 0, 1, 0, 0, 0}, false, false},
        {"inside an area", {1, 1, 1, 1, 1, 1, 1, 1}, false, false},
        {"seven neighbours", {1, 1, 1, 1, 1, 1, 1, 0}, false, false},
        {"corner", {1, 1, 1, 0, 0, 0, 0, 0}, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZhangSuenRemovable(c.n, 1), c.first) << c.what;
        EXPECT_EQ(ZhangSuenRemovable(c.n, 2), c.second) << c.what;
    }
}

TEST(SkeletonThinning, UnpackRowWithRunsListsRunStarts)
{
    // Width 75: three 32-bit words, the middle one white, the last partly used.
    std::vector<uint8_t> row(12, 0);
    const auto set = [&](int x) { row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
    for (int x : {0, 1, 2, 7, 30, 31, 64, 65, 74})
        set(x);
    row[9] |= 0x1F; // beyond the width
    std::vector<uint8_t> out(80, 7);
    std::vector<int32_t> runs(80);
    const int32_t count = UnpackRowWithRuns(out.data(), 75, row.data(), runs.data());
    ASSERT_EQ(count, 5);
    EXPECT_EQ(std::vector<int32_t>(runs.begin(), runs.begin() + count), (std::vector<int32_t>{0, 7, 30, 64, 74}));
    for (int x = 0; x < 75; ++x)
        EXPECT_EQ(out[x], (x <= 2 || x == 7 || x == 30 || x == 31 || x == 64 || x == 65 || x == 74) ? 1 : 0) << x;
    EXPECT_EQ(out[75], 7); // nothing beyond the width is written
}

TEST(SkeletonThinning, RectangleBecomesItsMiddleLine)
{
    auto raster = BlankRaster(16, 36);
    FillRect(*raster, 3, 2, 10, 30);
    ASSERT_TRUE(ThinFirstStep(raster.get(), nullptr));
    const auto first = ArtFromRaster(*raster);
    for (int32_t y = 0; y < 36; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(first[y][x] == '#', x == 3 + 4 && y >= 2 + 5 && y <= 2 + 24) << x << "," << y;
    ASSERT_TRUE(ThinSecondStep(raster.get(), nullptr));
    EXPECT_EQ(ArtFromRaster(*raster), first);
}

TEST(SkeletonThinning, SmallBlocks)
{
    EXPECT_EQ(BothStepsOf({".....", ".###.", ".###.", ".###.", "....."}),
              (std::vector<std::string>{".....", ".....", "..#..", ".....", "....."}));
    EXPECT_EQ(FirstStepOf({"....", ".##.", ".##.", "...."}), (std::vector<std::string>{"....", "....", "....", "...."}));

    // The 2 x 2 block goes in the first sub-iteration of the first pass: one pass and then none.
    auto block = RasterFromArt({"....", ".##.", ".##.", "...."});
    EXPECT_EQ(reference::ThinFirstStep(*block), 1);
}

TEST(SkeletonThinning, OnePixelLinesAndLonePixelsStay)
{
    const std::vector<std::vector<std::string>> shapes = {
        {"........", ".######.", "........"},
        {"...", ".#.", ".#.", ".#.", ".#.", "..."},
        {"......", ".#....", "..#...", "...#..", "....#.", "......"},
        {"......", "....#.", "...#..", "..#...", ".#....", "......"},
        {"...", ".#.", "..."},
        {"#"},
        {"#.#", "...", "#.#"},
    };
    for (const auto& shape : shapes) {
        EXPECT_EQ(FirstStepOf(shape), shape);
        EXPECT_EQ(BothStepsOf(shape), shape);
    }
}

// A line at 45 degrees whose rows hold an even number of pixels: the thinning takes such a
// staircase off from a free end a row at a time until nothing is left of it. With a pixel less to
// each row, it keeps every row it had, within a pixel of its axis. Staircases with odd rows, and
// those without a free end, are left to the thinning as they are.
TEST(SkeletonThinning, LinesAt45DegreesWithEvenRowsKeepTheirLength)
{
    struct Case {
        const char* name;
        double x0, y0, x1, y1, width;
        bool bars;    // a vertical bar at each end, so that neither end is free
        bool thinned; // whether rows give up a pixel before the thinning
    };
    const Case cases[] = {
        {"one pixel wide, two to the row, falling to the right", 40.5, 30, 140.5, 130, 1.0, false, true},
        {"one pixel wide, two to the row, falling to the left", 160.5, 30, 60.5, 130, 1.0, false, true},
        {"three pixels wide, four to the row", 40.5, 30, 140.5, 130, 3.0, false, true},
        {"four pixels wide, six to the row, falling to the left", 160.25, 30, 60.25, 130, 4.0, false, true},
        {"five pixels wide, seven to the row", 40.25, 30, 140.25, 130, 5.0, false, false},
        {"ten pixels wide, fourteen to the row", 40.5, 30, 140.5, 130, 10.0, false, true},
        {"between two bars", 40.5, 30, 140.5, 130, 1.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = BlankRaster(200, 170);
        DrawThickLine(*raster, c.x0, c.y0, c.x1, c.y1, c.width);
        if (c.bars) {
            FillRect(*raster, static_cast<int32_t>(c.x0) - 3, 10, 3, 150);
            FillRect(*raster, static_cast<int32_t>(c.x1) + 2, 10, 3, 150);
        }
        const auto drawn = Copy(*raster);
        EXPECT_EQ(ThinEvenDiagonals(raster.get()) > 0, c.thinned);
        if (!c.thinned) {
            EXPECT_EQ(ArtFromRaster(*raster), ArtFromRaster(*drawn));
            continue;
        }
        ASSERT_TRUE(ThinFirstStep(raster.get(), nullptr));
        ASSERT_TRUE(ThinSecondStep(raster.get(), nullptr));
        // Away from the ends, which the thinning shortens by about half the width.
        const double dx = c.x1 - c.x0, dy = c.y1 - c.y0, length = std::hypot(dx, dy);
        const auto margin = static_cast<int32_t>(3 + c.width);
        for (int32_t y = static_cast<int32_t>(c.y0) + margin; y <= static_cast<int32_t>(c.y1) - margin; ++y) {
            int32_t inRow = 0;
            for (int32_t x = 0; x < raster->Width(); ++x) {
                if (!IsInkPixel(*raster, x, y))
                    continue;
                ++inRow;
                EXPECT_LE(std::fabs((x - c.x0) * dy - (y - c.y0) * dx) / length, 1.0) << x << "," << y;
            }
            EXPECT_GE(inRow, 1) << "row " << y;
        }
    }
}

TEST(SkeletonThinning, SecondStepRemovesRedundantCornerPixels)
{
    // The corner of an L (code 18: up and right) goes; the stroke stays 8-connected.
    auto corner = RasterFromArt({".....", ".#...", ".#...", ".###.", "....."});
    ASSERT_TRUE(ThinSecondStep(corner.get(), nullptr));
    EXPECT_EQ(ArtFromRaster(*corner), (std::vector<std::string>{".....", ".#...", ".#...", "..##.", "....."}));
}

TEST(SkeletonThinning, Code96SurvivesTheSecondStep)
{
    // The pixel (2, 2) with two neighbours below or to the right, which the scan reaches after it.
    const struct {
        uint8_t code;
        std::vector<std::string> art;
    } cases[] = {
        {96, {".....", ".....", "..#..", ".##..", "....."}},
        {192, {".....", ".....", "..#..", "..##.", "....."}},
        {144, {".....", ".....", "..##.", "...#.", "....."}},
    };
    for (const auto& c : cases) {
        auto raster = RasterFromArt(c.art);
        ASSERT_EQ(InkNeighbourCode(*raster, 2, 2), c.code);
        ASSERT_TRUE(ThinSecondStep(raster.get(), nullptr));
        EXPECT_EQ(IsInkPixel(*raster, 2, 2), c.code == 96) << int(c.code);
    }
}

TEST(SkeletonThinning, SecondStepKeepsTheBorderButTheFirstMayNot)
{
    // (0, 0) has the deletable code 80 (right and down) but lies on the border.
    const std::vector<std::string> art = {"##.", "#..", "..."};
    auto raster = RasterFromArt(art);
    ASSERT_TRUE(ThinSecondStep(raster.get(), nullptr));
    EXPECT_EQ(ArtFromRaster(*raster), art);

    // A 2 x 2 raster full of ink: the first step removes it, absent neighbours being white.
    const std::vector<std::string> full = {"##", "##"};
    auto second = RasterFromArt(full);
    ASSERT_TRUE(ThinSecondStep(second.get(), nullptr));
    EXPECT_EQ(ArtFromRaster(*second), full);
    EXPECT_EQ(FirstStepOf(full), (std::vector<std::string>{"..", ".."}));
}

TEST(SkeletonThinning, FirstStepMatchesThePlainTranscription)
{
    std::mt19937 rng(20240611);
    int differFromEveryRowThinning = 0;
    for (int round = 0; round < 400; ++round) {
        const int32_t width = 1 + static_cast<int32_t>(rng() % 150);
        const int32_t height = 1 + static_cast<int32_t>(rng() % 90);
        auto raster = RandomDrawing(rng, width, height);
        auto expected = Copy(*raster);
        reference::ThinFirstStep(*expected);
        auto everyRow = Copy(*raster);
        reference::ThinEveryRow(*everyRow);
        ASSERT_TRUE(ThinFirstStep(raster.get(), nullptr));
        ASSERT_EQ(ArtFromRaster(*raster), ArtFromRaster(*expected)) << "round " << round << " " << width << "x" << height;
        differFromEveryRowThinning += ArtFromRaster(*everyRow) != ArtFromRaster(*expected);
    }
    // The rows that the dirty-row scan skips make a difference in some drawings, and those are matched too.
    EXPECT_GT(differFromEveryRowThinning, 0);
}

TEST(SkeletonThinning, BothStepsMatchThePlainTranscriptionOnWideDrawings)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 6; ++round) {
        const int32_t width = 300 + static_cast<int32_t>(rng() % 200);
        const int32_t height = 150 + static_cast<int32_t>(rng() % 100);
        auto raster = BlankRaster(width, height);
        for (int i = 0; i < 12; ++i) {
            auto shapes = RandomDrawing(rng, width, height);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if (IsInkPixel(*shapes, x, y))
                        SetInkPixel(*raster, x, y, true);
        }
        auto expected = Copy(*raster);
        reference::ThinFirstStep(*expected);
        reference::ThinSecondStep(*expected);
        ASSERT_TRUE(ThinFirstStep(raster.get(), nullptr));
        ASSERT_TRUE(ThinSecondStep(raster.get(), nullptr));
        ASSERT_EQ(ArtFromRaster(*raster), ArtFromRaster(*expected)) << "round " << round;
    }
}

TEST(SkeletonThinning, RowBandsOnSeveralThreadsGiveTheSameSkeleton)
{
    // Bands down to one row, so that band edges fall on every kind of row, and edges whose
    // removals change the rows after them.
    // One split counts without the processor's popcount instruction.
    const ThinningSplit splits[] = {{1, 1, false}, {2, 1, true}, {3, 2, true}, {8, 1, false}, {5, 7, true}, {0, 1, true}};
    std::mt19937 rng(46);
    for (int round = 0; round < 25; ++round) {
        const int32_t width = 1 + static_cast<int32_t>(rng() % 200);
        const int32_t height = 1 + static_cast<int32_t>(rng() % 100);
        auto raster = RandomDrawing(rng, width, height);
        auto first = Copy(*raster);
        reference::ThinFirstStep(*first);
        auto both = Copy(*first);
        reference::ThinSecondStep(*both);
        auto second = Copy(*raster);
        reference::ThinSecondStep(*second);
        for (const ThinningSplit& split : splits) {
            const std::string where = "round " + std::to_string(round) + " " + std::to_string(width) + "x"
                                      + std::to_string(height) + " threads " + std::to_string(split.threads)
                                      + " rows " + std::to_string(split.minRows);
            auto thinned = Copy(*raster);
            ASSERT_TRUE(ThinFirstStep(thinned.get(), nullptr, split));
            ASSERT_EQ(ArtFromRaster(*thinned), ArtFromRaster(*first)) << where;
            ASSERT_TRUE(ThinSecondStep(thinned.get(), nullptr, split));
            ASSERT_EQ(ArtFromRaster(*thinned), ArtFromRaster(*both)) << where;
            // The second step alone on a thick drawing removes many pixels on every band edge.
            auto thick = Copy(*raster);
            ASSERT_TRUE(ThinSecondStep(thick.get(), nullptr, split));
            ASSERT_EQ(ArtFromRaster(*thick), ArtFromRaster(*second)) << where;
        }
    }
}

TEST(SkeletonThinning, SecondStepMatchesThePlainTranscription)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        const int32_t width = 1 + static_cast<int32_t>(rng() % 140);
        const int32_t height = 1 + static_cast<int32_t>(rng() % 70);
        auto raster = RandomDrawing(rng, width, height);
        if (round % 2)
            reference::ThinFirstStep(*raster);
        auto expected = Copy(*raster);
        reference::ThinSecondStep(*expected);
        ASSERT_TRUE(ThinSecondStep(raster.get(), nullptr));
        ASSERT_EQ(ArtFromRaster(*raster), ArtFromRaster(*expected)) << "round " << round << " " << width << "x" << height;
    }
}

TEST(SkeletonThinning, ProgressAndCancel)
{
    auto raster = BlankRaster(40, 40);
    FillDisc(*raster, 20, 20, 12);
    RecordingSink sink;
    ASSERT_TRUE(ThinFirstStep(raster.get(), &sink));
    EXPECT_EQ(sink.captions, (std::vector<std::string>{"Thin first step"}));
    EXPECT_EQ(sink.ends, 1);
    EXPECT_FALSE(sink.positions.empty());
    EXPECT_TRUE(sink.posted.empty());

    auto cancelled = BlankRaster(40, 40);
    FillDisc(*cancelled, 20, 20, 12);
    RecordingSink cancelling;
    cancelling.cancelAtPoll = 0; // the first query, after the first pass
    EXPECT_FALSE(ThinFirstStep(cancelled.get(), &cancelling));
    EXPECT_EQ(cancelling.posted, (std::vector<RecordingSink::Message>{{WM_CAD_PROCESS_RESULT, 10}}));
    EXPECT_EQ(cancelling.polls, 1);

    RecordingSink second;
    second.cancelAtPoll = 0;
    EXPECT_FALSE(ThinSecondStep(cancelled.get(), &second));
    EXPECT_EQ(second.captions, (std::vector<std::string>{"Thin second step"}));
    EXPECT_EQ(second.posted, (std::vector<RecordingSink::Message>{{WM_CAD_PROCESS_RESULT, 10}}));
    EXPECT_FALSE(cancelled->IsThinned());
}
