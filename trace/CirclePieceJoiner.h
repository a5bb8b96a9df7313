// Whole circles that other strokes cut into pieces. The skeleton splits a circle at every junction
// with a crossing or touching stroke, so one circle of ink comes out as several arcs and polylines.
// Pieces that each lie wholly on one circle and together go round it, with the gaps between them
// (the junctions) covered by ink, become that one circle.
//
// Runs on the centre-line result after circle recognition, in the tracer's pixel coordinates
// (y upwards) against the binarised raster the trace was made from.
#pragma once

#include "drawing/Point2d.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class RasterImage;
class TracePrimitive;
class TraceResult;

class CirclePieceJoiner {
public:
    struct Box {
        double minX, minY, maxX, maxY;
    };

    // radiusLimit: the largest radius circle recognition accepts.
    CirclePieceJoiner(const RasterImage& raster, double radiusLimit);

    // Replaces each set of pieces on one circle by a circle; the number of circles made, or -2 when
    // memory ran out (the result keeps every piece not yet replaced).
    int Join(TraceResult& result);

private:
    struct Piece {
        TracePrimitive* primitive = nullptr;
        mutable std::vector<Point2d> samples; // along the piece, about a pixel apart; made when first asked
        Box pointBox{};                       // of points on the piece: its vertices or arc ends
        std::array<Point2d, 2> ends;          // its first and last point
        mutable std::vector<size_t> segmentStarts; // a polyline's: where each segment's samples begin, then the last
        double width = 0.0;                   // length-weighted stroke width
        double length = 0.0;
        bool curved = false; // an arc, or a polyline with a bulged segment
        bool used = false;
        bool tried = false; // on a circle that was tried and refused
    };
    // A polyline that runs along the circle from its start (fromStart segments) or to its end.
    struct EndRun {
        size_t piece;
        size_t fromStart;
        size_t fromEnd;
    };
    struct Circle {
        Point2d centre;
        double radius = 0.0;
    };

    bool AddPiece(TracePrimitive* primitive);
    const std::vector<Point2d>& Samples(const Piece& piece) const;
    // How far from the circle a piece of the stroke's width may stray.
    static double Reach(const Piece& piece);
    // Indexes the piece by its ends.
    void IndexPiece(size_t index);
    // The circle a piece suggests: its own for an arc, the fitted one for a curved polyline; false
    // for a piece too short or too straight to say.
    bool Suggest(const Piece& piece, Circle& circle) const;
    bool OnCircle(const Piece& piece, const Circle& circle) const;
    // Pieces with an end near the circle, and those of them that lie wholly on it.
    std::vector<size_t> PiecesNear(const Circle& circle) const;
    std::vector<size_t> PiecesOn(const Circle& circle, const std::vector<size_t>& near) const;
    // Open polylines near the circle, not among the members, that run along it at an end.
    std::vector<EndRun> EndRunsOn(const Circle& circle, const std::vector<size_t>& near,
                                  const std::vector<size_t>& members) const;
    // Drops the end run's vertices from the polyline.
    void CutEndRun(const EndRun& run);
    bool Refit(const std::vector<size_t>& members, Circle& circle) const;
    // The members go round the circle: most of it covered, and the ink all along every gap.
    bool GoesRound(const std::vector<size_t>& members, const std::vector<EndRun>& runs, const Circle& circle) const;
    bool IsInk(int32_t column, int32_t row) const;
    // Whether there is ink within `around` pixels (a square) of the point in the tracer's terms.
    bool InkAt(double x, double y, int32_t around) const;
    static int64_t CellKey(int64_t column, int64_t row);

    const RasterImage& raster_;
    double radiusLimit_;
    std::vector<Piece> pieces_;
    std::unordered_map<int64_t, std::vector<size_t>> cells_;
};
