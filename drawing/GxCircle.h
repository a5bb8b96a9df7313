// The full-circle entity, and the base of the arc.
#pragma once

#include "drawing/GxEntity.h"
#include "drawing/Point2d.h"

class GxCircle : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(GxCircle)
public:
    GxCircle() = default;
    GxCircle(const Point2d& centre, double radius) : centre_(centre), radius_(radius) {}

    void CopyFrom(const GxObject& source) override;
    // The entity record, then centre (x, y) and radius, f64 each.
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    // Flattened for the current zoom; thin as a closed polyline, wide as a ring mitred at every point.
    bool Draw(ViewContext& view) override;
    void GetExtents(Point2d& minimum, Point2d& maximum) const override;
    // The radius becomes the length of the transformed radius along x.
    void Transform(const AffineMatrix& matrix) override;
    // Centre (0), east (1), north (2), west (3), south (4).
    void GetGripPoints(PointArray& points) const override;
    // In index order: a quadrant grip (1-4) moved by the offset sets the radius (unless it lands on
    // the centre); any other index moves the centre.
    void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    // The centre (0).
    void GetStretchPoints(PointArray& points) const override;
    // Any index moves the centre once.
    void MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    // One full-circle edge, unless the placement scales the axes differently (then none).
    void GetBoundaryCurves(const AffineMatrix& matrix, BoundaryCurveArray& curves) const override;
    void GetInfoText(std::string& text) const override;
    // Under a matrix with a == e one arc record (centre, quadrant, intersection, perpendicular, tangent,
    // nearest); otherwise the centre and the four quadrant points as point records.
    void GetSnapFeatures(const Point2d* reference, const Point2d& cursor, int32_t unused, const AffineMatrix& matrix,
                         DynArray<SnapFeature>& features) const override;
    void GetTypeName(std::string& name) const override;
    // The common rows, then "Center" (code 10) and "Radius" (code 40).
    bool FillProperties(PropertyList& list) const override;
    // The common rows, then code 10 sets the centre and code 40 the radius (any value).
    bool SetProperty(const PropertyItem& item) override;

    const Point2d& Centre() const { return centre_; }
    double Radius() const { return radius_; }
    void SetCentre(const Point2d& centre) { centre_ = centre; }
    void SetRadius(double radius) { radius_ = radius; }

protected:
    // Both axes scaled alike (|a| and |e| within 1e-7): a circle stays a circle under the matrix.
    static bool ScalesAlike(const AffineMatrix& matrix);
    // One edge of the entity over the placed circle with the angles (already placed) and kind.
    void AppendBoundaryArc(const AffineMatrix& matrix, double start, double end, int32_t kind,
                           BoundaryCurveArray& curves) const;
    // The outline of a band of the line width around the centre line; `closed` mitres the seam of a
    // closed list, otherwise both ends are cut square.
    void DrawBand(ViewContext& view, const PointArray& centreLine, bool closed) const;
    // The centre and radius under the placement matrix.
    void PlacedCircle(const AffineMatrix& matrix, Point2d& centre, double& radius) const;

    Point2d centre_;
    double radius_ = 1.0;
};
