#include "RasterArt.h"
#include "TracePolylineSupport.h"

#include "trace/StraightPieceJoiner.h"
#include "trace/TraceInk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 200, kHeight = 100;

// A line along y = 50 whose two pieces thinning left apart where a stroke ran along it (polylines
// in the tracer's terms, y up from the last row). The left piece's last segment, 12 px, is shorter
// than a run, and the segment before it reaches past the length a run is read to. On that
// segment's line, the run is read on into it and the pieces are joined; bent 1.5 px off it (a hook
// into the other stroke's ink), it would tilt the run's line, and the pieces are left alone.
TEST(StraightPieceJoinerTest, AShortLastSegmentIsReadOnIntoTheLongOneOnlyOnItsLine)
{
    struct Case {
        const char* name;
        double endY; // of the free end, 12 px past the long segment's end at (88, 50)
        bool joined;
    };
    const Case cases[] = {{"on the line", 50.2, true}, {"bent off it", 51.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<RasterImage> raster = BlankRaster(kWidth, kHeight);
        DrawThickLine(*raster, 2, kHeight - 1 - 50, 190, kHeight - 1 - 50, 2.0);
        const std::unique_ptr<TracePolyline> shortEnd = PolylineOf({{2, 50}, {88, 50}, {100, c.endY}}, 2.0);
        const std::unique_ptr<TracePolyline> beyond = PolylineOf({{150, 50}, {170, 50.2}, {190, 50}}, 2.0);
        const TraceInk ink(*raster);
        const std::vector<TracePolyline*> emptied = StraightPieceJoiner(ink).Join({shortEnd.get(), beyond.get()});
        if (!c.joined) {
            EXPECT_TRUE(emptied.empty());
            EXPECT_EQ(shortEnd->GetVertexCount(), 3);
            EXPECT_EQ(beyond->GetVertexCount(), 3);
            continue;
        }
        ASSERT_EQ(emptied.size(), 1u);
        TracePolyline* through = emptied.front() == beyond.get() ? shortEnd.get() : beyond.get();
        EXPECT_EQ(through->GetVertexCount(), 6);
        EXPECT_NEAR(std::fabs(through->First()->x - through->Last()->x), 188.0, 0.01);
    }
}

// Joined at the end of the trace, two pieces of a line along y = 50 become one segment from the
// far end of one run to the far end of the other, of the longer run's width, when every vertex
// between keeps within a pixel of it; a vertex farther off (the left run bent 1.2 px) keeps the
// pieces and the segment between them. A hook at the left piece's end, bent into a crossing, is
// read past and dropped, its curve with it; so is a longer one (12 px, its end 3 px off the line)
// where it is straight. Where that one curves, it is kept, a polyline of its own: the left piece
// turns off the line there, and the right piece takes its run. Pieces that run on past each
// other's ends are joined where they become one segment; where they do not, the right piece's run
// is taken from the vertex where it leaves the line (at 150), and its stretch beside the left
// piece goes.
TEST(StraightPieceJoinerTest, LateJoinsMakeOneSegmentOnlyWhereTheRunsKeepToIt)
{
    struct Case {
        const char* name;
        std::vector<XY> left; // a run 75 px long
        Points joined;        // none: not joined
        double hookBulge = 0.0;
        bool hookKept = false; // a polyline of its own, the left piece's run taken by the right
    };
    const Case cases[] = {
        {"within a pixel", {{10, 50}, {50, 50.4}, {85, 50}}, {{10, 50}, {150, 50}, {190, 50.2}}},
        {"bent off it",
         {{10, 50}, {50, 51.2}, {85, 50}},
         {{10, 50}, {50, 51.2}, {85, 50}, {100, 50.3}, {150, 50}, {190, 50.2}}},
        {"hooked at its end", {{10, 50}, {50, 50.4}, {85, 50}, {89, 54}}, {{10, 50}, {150, 50}, {190, 50.2}}, 0.2},
        {"a longer hook, straight", {{10, 50}, {50, 50.4}, {85, 50}, {97, 53}}, {{10, 50}, {150, 50}, {190, 50.2}}},
        {"a longer hook, curved",
         {{10, 50}, {50, 50.4}, {85, 50}, {97, 53}},
         {{10, 50}, {150, 50}, {190, 50.2}},
         0.2,
         true},
        {"running on past the other's end", {{30, 50}, {60, 50.4}, {105, 50}}, {{30, 50}, {150, 50}, {190, 50.2}}},
        {"running on past the other's end, bent off it",
         {{30, 50}, {60, 51.2}, {105, 50}},
         {{30, 50}, {60, 51.2}, {105, 50}, {150, 50}, {190, 50.2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<RasterImage> raster = BlankRaster(kWidth, kHeight);
        DrawThickLine(*raster, 2, kHeight - 1 - 50, 195, kHeight - 1 - 50, 3.0);
        const std::unique_ptr<TracePolyline> left = PolylineOf(c.left, 3.0);
        left->Last()->prev->bulge = c.hookBulge;
        // The right run is read 50 px, to the vertex at 150.
        const std::unique_ptr<TracePolyline> right = PolylineOf({{100, 50.3}, {150, 50}, {190, 50.2}}, 2.0);
        const TraceInk ink(*raster);
        StraightPieceJoiner joiner(ink, StraightPieceJoiner::Seam::kOneSegmentThrough);
        const std::vector<TracePolyline*> emptied = joiner.Join({left.get(), right.get()});
        if (c.joined.empty()) {
            EXPECT_TRUE(emptied.empty());
            EXPECT_TRUE(joiner.Joined().empty());
            EXPECT_EQ(left->GetVertexCount(), static_cast<int32_t>(c.left.size()));
            EXPECT_EQ(right->GetVertexCount(), 3);
            continue;
        }
        ASSERT_EQ(joiner.Joined().size(), 1u);
        TracePolyline* through = joiner.Joined().front();
        TracePolyline* other = through == left.get() ? right.get() : left.get();
        if (c.hookKept) {
            EXPECT_TRUE(emptied.empty());
            ExpectPoints(*other, {{85, 50}, {97, 53}});
            EXPECT_EQ(other->First()->bulge, c.hookBulge);
        } else {
            ASSERT_EQ(emptied.size(), 1u);
            EXPECT_EQ(emptied.front(), other);
        }
        if (through->First()->x > through->Last()->x)
            through->Reverse();
        ExpectPoints(*through, c.joined);
        EXPECT_EQ(through->First()->startWidth, 3.0);
    }
}

// A junction carried the polyline on from the line's right piece into a crossing stroke, leaving
// the left piece's end free and facing it: the polyline turns off the line at (100, 50), slanting
// up into the crossing stroke or stepping across (a jog) to a parallel stroke 6 px above. Joined
// at the end of the trace, the left piece takes the run past the turn, as one segment, and what
// lay past the turn stays a polyline of its own, all of it where it curves away between vertices
// on the line; where all that is left of it beside the line is a stub shorter than a hook, it goes.
TEST(StraightPieceJoinerTest, AFreeEndFacingATurnTakesTheRunPastIt)
{
    struct Case {
        const char* name;
        std::vector<XY> turning; // past the turn, the turn, the run
        Points past;             // what stays of it (none: it goes)
        double pastBulge = 0.0;  // of its first segment
    };
    const Case cases[] = {
        {"slanting into a crossing stroke", {{60, 90}, {100, 50}, {190, 50}}, {{60, 90}, {100, 50}}},
        {"stepping across to a parallel stroke", {{20, 56}, {97, 56}, {100, 50}, {190, 50}},
         {{20, 56}, {97, 56}, {100, 50}}},
        // Bowing 10 px up, its ends on the line.
        {"curving up and back onto the line", {{30, 50}, {100, 50}, {190, 50}}, {{30, 50}, {100, 50}}, -0.3},
        {"bent off the line just before its end", {{92, 54}, {95, 51.6}, {97, 50.3}, {100, 50}, {190, 50}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<RasterImage> raster = BlankRaster(kWidth, kHeight);
        DrawThickLine(*raster, 2, kHeight - 1 - 50, 195, kHeight - 1 - 50, 3.0);
        DrawThickLine(*raster, c.turning[0].x, kHeight - 1 - c.turning[0].y, c.turning[1].x,
                      kHeight - 1 - c.turning[1].y, 3.0);
        const std::unique_ptr<TracePolyline> left = PolylineOf({{10, 50}, {50, 50.4}, {85, 50}}, 3.0);
        const std::unique_ptr<TracePolyline> turning = PolylineOf(c.turning, 3.0);
        turning->First()->bulge = c.pastBulge;
        const TraceInk ink(*raster);
        StraightPieceJoiner joiner(ink, StraightPieceJoiner::Seam::kOneSegmentThrough);
        const std::vector<TracePolyline*> emptied = joiner.Join({left.get(), turning.get()});
        EXPECT_EQ(emptied, c.past.empty() ? std::vector<TracePolyline*>{turning.get()} : std::vector<TracePolyline*>{});
        ASSERT_EQ(joiner.Joined().size(), 1u);
        EXPECT_EQ(joiner.Joined().front(), left.get());
        if (left->First()->x > left->Last()->x)
            left->Reverse();
        ExpectPoints(*left, {{10, 50}, {190, 50}});
        ExpectPoints(*turning, c.past);
        if (!c.past.empty()) {
            EXPECT_EQ(turning->First()->bulge, c.pastBulge);
        }
    }
}

// A polyline along y = 50 that a junction carried past where a stroke slanting off the line
// leaves it: it runs along the line from the right, overshoots to (90, 51) and turns back along
// the slanting stroke, which keeps to the line up to (125, 51). The left piece's free end faces
// that turn and takes the run back from it. What lay past the turn lies on the line too: beside
// the run, up to (110, 50), it is the stroke traced twice; farther on it is the rest of the line,
// beside nothing the join keeps, and stays.
TEST(StraightPieceJoinerTest, WhatLiesOnTheLineBeyondATurnStays)
{
    const std::unique_ptr<RasterImage> raster = BlankRaster(kWidth, kHeight);
    DrawThickLine(*raster, 2, kHeight - 1 - 50, 195, kHeight - 1 - 50, 3.0);
    DrawThickLine(*raster, 120, kHeight - 1 - 51, 195, kHeight - 1 - 55, 2.0);
    const std::unique_ptr<TracePolyline> left = PolylineOf({{10, 50}, {35, 50.4}, {60, 50}}, 3.0);
    const std::unique_ptr<TracePolyline> turning =
        PolylineOf({{190, 50}, {110, 50}, {90, 51}, {125, 51}, {190, 54.5}}, 3.0);
    const TraceInk ink(*raster);
    StraightPieceJoiner joiner(ink, StraightPieceJoiner::Seam::kOneSegmentThrough);
    const std::vector<TracePolyline*> emptied = joiner.Join({left.get(), turning.get()});
    EXPECT_TRUE(emptied.empty());
    ASSERT_EQ(joiner.Joined().size(), 1u);
    EXPECT_EQ(joiner.Joined().front(), left.get());
    if (left->First()->x > left->Last()->x)
        left->Reverse();
    EXPECT_NEAR(left->First()->x, 10.0, 0.01);
    EXPECT_NEAR(left->Last()->x, 190.0, 0.01);
    EXPECT_NEAR(left->Last()->y, 54.5, 0.01);
    ExpectPoints(*turning, {{190, 50}, {110, 50}});
}

} // namespace
