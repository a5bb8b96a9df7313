// Cutting a set of closed rings (a poly-polygon: outer boundaries and holes in one vertex array) to an
// axis-parallel rectangle, keeping separate pieces apart.
//
// Unlike the polygon clippers of RectangleClipping.h, which join all pieces of a ring into one output
// ring, the ring clipper collects the inside stretches of all rings as chains, sorts their entry and
// exit points counter-clockwise along the rectangle's boundary, and closes every piece by walking the
// boundary from an exit to an entry. Outer rings are expected counter-clockwise and holes clockwise,
// so that the inside of the area lies left of every ring; where rings overlap, their windings add up.
//
// Which stretches of the boundary a walk covers follows from the winding just inside the boundary:
// it rises by one at every exit and falls by one at every entry, and it is counted once, at a point
// of the bottom side, by a ray leaving the rectangle. A chain that runs along a side counts as
// lying on the boundary, not in it. A stretch of winding 1 is walked counter-clockwise from the
// exit that starts it to the entry that ends it; a stretch of winding -1 (a hole whose stretch on
// the boundary lies outside its outer ring) clockwise from the exit that ends it to the entry that
// starts it. So the pieces' signed areas add up to the area whatever order several chains meeting
// at one boundary point are sorted in.
//
// Vertices, side codes and the segment clipper are those of RectangleClipping.h. A RingClipper holds
// the working state of one call; ClipRingsToRect makes its own, so calls on different threads are
// independent.
#pragma once

#include "drawing/RectangleClipping.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class RingClipper {
public:
    // Clips the rings (their sizes in order in `ringSizes`); false when the clipping was refused: a
    // ring winds clockwise around the rectangle without crossing it (the rectangle lies in a hole),
    // the sizes are negative or add up to more than the vertices given, or a coordinate is not a
    // finite number. Otherwise true, with the pieces in OutRingSizes() and OutVertices().
    bool Run(const ClipRect& rect, std::span<const ClipVertex> vertices, std::span<const int32_t> ringSizes);

    std::vector<int32_t>& OutRingSizes() { return outRingSizes_; }
    std::vector<ClipVertex>& OutVertices() { return outVertices_; }

    // A stretch of a ring inside the rectangle, from where it enters to where it leaves.
    struct BoundaryNode;
    struct ClipChain {
        std::vector<ClipVertex> vertices;
        int16_t entrySide = kClipSideNone;
        int16_t exitSide = kClipSideNone;
        BoundaryNode* entry = nullptr;
        BoundaryNode* exit = nullptr;
    };
    // An entry or exit point of a chain on the rectangle's boundary.
    enum class NodeKind : int32_t { Entry = 0, Exit = 1 };
    struct BoundaryNode {
        ClipChain* chain = nullptr;
        NodeKind kind = NodeKind::Entry;
        ClipVertex point;
        int16_t side = kClipSideLeft;
        // Where the chain runs from the point, as the angle from the side's counter-clockwise
        // direction towards the inside (0 to pi): orders nodes at one point.
        double direction = 0.0;
        size_t order = 0;  // position counter-clockwise around the boundary, from the bottom-left
        int32_t windingAfter = 0;  // the winding from here to the next node counter-clockwise
        BoundaryNode* target = nullptr;  // an exit's: the entry its walk ends at
        bool taken = false;              // an entry's: its piece is collected
    };

private:
    bool ClipRing(std::span<const ClipVertex> ring);
    void ClipRingEdge(const ClipVertex& p, const ClipVertex& q);
    bool StartsFirstChain() const;
    void FinishChain(int16_t exitSide);
    void AddChain(ClipChain&& chain);
    void SetUpNode(BoundaryNode& node, ClipChain* chain, NodeKind kind, int16_t side) const;
    void SortBoundary();
    void SetWindings();
    int32_t WindingBelowBottom(double x) const;
    void SetTargets();
    void CollectPieces();
    void AppendCornersBetween(const BoundaryNode& from, const BoundaryNode& to, std::vector<ClipVertex>& piece) const;
    void AppendCornersBackTo(const BoundaryNode& from, const BoundaryNode& to, std::vector<ClipVertex>& piece) const;
    void AppendRing(std::span<const ClipVertex> ring);

    ClipRect rect_;
    std::span<const ClipVertex> vertices_;  // the rings of the call
    std::span<const int32_t> ringSizes_;
    std::vector<int32_t> outRingSizes_;
    std::vector<ClipVertex> outVertices_;
    bool rectangleInside_ = false;  // a ring winds counter-clockwise around the rectangle
    // The ring being clipped.
    ClipChain current_;
    bool ringStartsInside_ = false;
    bool chainAdded_ = false;  // the ring finished at least one chain
    bool hasFirstChain_ = false;
    ClipChain firstChain_;      // the stretch from the ring's start to its first exit, when it starts inside
    // Every finished chain, and its two nodes.
    std::vector<std::unique_ptr<ClipChain>> chains_;
    std::vector<std::unique_ptr<BoundaryNode>> nodes_;
    std::vector<BoundaryNode*> boundary_;  // all nodes in boundary order, counter-clockwise
};

// Clips the rings to the rectangle. 1 when at least one ring came out: `ringSizes` is replaced by the
// sizes of the output rings and `out` by their vertices, one ring after another. 0 when nothing came
// out or the clipping was refused (see RingClipper::Run); both arrays are then untouched.
uint8_t ClipRingsToRect(const ClipRect& rect, std::span<const ClipVertex> vertices, std::vector<int32_t>& ringSizes,
                        std::vector<ClipVertex>& out);
