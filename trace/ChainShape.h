// What the pixels of a traced chain say about its shape before straightening drops them: where
// the chain turns sharply (a corner that no arc may smooth away), and whether a ring of pixels
// lies on one circle.
#pragma once

#include "drawing/Point2d.h"
#include "trace/TraceChain.h"

#include <vector>

// A circle fitted to a whole ring of chain pixels.
struct TraceRingCircle {
    Point2d centre;
    double radius = 0.0;
    bool known = false;
};

class ChainShape {
public:
    // How far a ring's pixels may lie from the circle fitted to them: the half pixel of the
    // raster's grid and the half pixel that thinning and edge steps add.
    static constexpr double kRingTolerance = 1.0;

    explicit ChainShape(const TraceChain& chain);
    // The same for the points of a chain already copied out of it.
    ChainShape(const std::vector<TracePoint>& points, bool closed);

    // The points (in chain terms, y downwards) where the chain turns by more than a corner's angle
    // within a few pixels: a square's corners, not a small circle's steady bend.
    std::vector<Point2d> Corners() const;
    // The circle through a chain that closes on itself (its ends within a pixel step), has no
    // corner (`corners` as Corners gave them) and keeps every pixel within kRingTolerance of the
    // circle; unknown otherwise.
    TraceRingCircle RingCircle(const std::vector<Point2d>& corners) const;

private:
    // Drops a closed chain's repeated first point and decides whether the points make a ring.
    void Close(bool closed);
    bool IsRing() const;
    // The direction-change at point i between the chain before it and after it, each over an arm
    // of kArm pixels (radians).
    double TurnAt(size_t i) const;
    size_t Walk(size_t i, int direction) const;

    std::vector<Point2d> points_;
    bool ring_ = false;
};
