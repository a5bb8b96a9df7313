// The straight-segment entity: the line command makes one per segment; other commands and the tracer
// make lines too.
//
// It is also the pattern of the other entity classes: Clone gives a fresh handle, CopyFrom copies the
// class's own fields only from a source of its kind, Transform first scales the line width, grip and
// stretch indices are positions in the lists GetGripPoints and GetStretchPoints append, and every
// point emitted for snapping goes through the placement matrix. Widths of at most 1e-7 count as thin.
#pragma once

#include "drawing/GxEntity.h"
#include "drawing/Point2d.h"

class GxLine : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(GxLine)
public:
    GxLine() = default;
    GxLine(const Point2d& start, const Point2d& end) : start_(start), end_(end) {}

    void CopyFrom(const GxObject& source) override;
    // The entity record, then start and end (x, y as f64 each).
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    // Thin: a two-point polyline; wide: a filled quadrilateral of the line width.
    bool Draw(ViewContext& view) override;
    void GetExtents(Point2d& minimum, Point2d& maximum) const override;
    void Transform(const AffineMatrix& matrix) override;
    // Start (0), midpoint (1), end (2).
    void GetGripPoints(PointArray& points) const override;
    // Any index 1 moves the whole line once; otherwise 0 moves start and any other index end.
    void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    // Start (0) and end (1).
    void GetStretchPoints(PointArray& points) const override;
    // 0 moves start, any other index end.
    void MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    // One segment edge over the placed start and end.
    void GetBoundaryCurves(const AffineMatrix& matrix, BoundaryCurveArray& curves) const override;
    void GetInfoText(std::string& text) const override;
    // One line record offering end point, midpoint, intersection, perpendicular and nearest.
    void GetSnapFeatures(const Point2d* reference, const Point2d& cursor, int32_t unused, const AffineMatrix& matrix,
                         DynArray<SnapFeature>& features) const override;
    void GetTypeName(std::string& name) const override;
    // The common rows, then "Start Point" (code 10) and "End Point" (code 11).
    bool FillProperties(PropertyList& list) const override;
    // The common rows, then code 10 sets start and code 11 end.
    bool SetProperty(const PropertyItem& item) override;

    const Point2d& Start() const { return start_; }
    const Point2d& End() const { return end_; }
    void SetStart(const Point2d& point) { start_ = point; }
    void SetEnd(const Point2d& point) { end_ = point; }

private:
    Point2d start_;
    Point2d end_;
};
