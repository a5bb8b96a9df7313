// The circular arc entity: counter-clockwise from the start angle to the end angle (radians).
//
// Normal form, kept by every operation that ends with NormalizeAngles: 0 <= start < 2 pi and
// start < end <= start + 2 pi. SetProperty stores angles as given; the next transform, grip or
// stretch edit normalises them.
#pragma once

#include "drawing/Angle.h"
#include "drawing/GxCircle.h"

class GxArc : public GxCircle {
    GX_DECLARE_OBJECT_CLASS(GxArc)
public:
    GxArc() = default;
    GxArc(const Point2d& centre, double radius, double startAngle, double endAngle)
        : GxCircle(centre, radius), startAngle_(startAngle), endAngle_(endAngle)
    {
    }

    // Both angles into one turn, then the end raised by whole turns until it is above the start.
    void NormalizeAngles();

    void CopyFrom(const GxObject& source) override;
    // The circle record, then start and end angle (f64 each).
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    // A sweep of a full turn (within 1e-7) draws as the circle; otherwise an open list, wide arcs as a
    // band with square ends.
    bool Draw(ViewContext& view) override;
    // Sets the box (it does not widen it) to the arc's own extents.
    void GetExtents(Point2d& minimum, Point2d& maximum) const override;
    // The angles follow the transformed directions and swap under a mirror, so the arc still runs
    // counter-clockwise.
    void Transform(const AffineMatrix& matrix) override;
    // Start point (0), mid-angle point (1), end point (2).
    void GetGripPoints(PointArray& points) const override;
    // Exactly one index: that point moves and the arc is refitted through the three points; collinear
    // or coincident points leave the arc as it was.
    void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    // Start point (0), end point (1).
    void GetStretchPoints(PointArray& points) const override;
    // Two or more indices translate the arc; one moves that end and refits through the mid-angle point.
    void MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    // One arc edge over the placed sweep, unless the placement scales the axes differently (then none).
    void GetBoundaryCurves(const AffineMatrix& matrix, BoundaryCurveArray& curves) const override;
    void GetInfoText(std::string& text) const override;
    // Under a matrix that scales both axes alike one arc record (the circle's modes plus end point and
    // midpoint); otherwise the centre and the quadrant points inside the sweep as point records.
    void GetSnapFeatures(const Point2d* reference, const Point2d& cursor, int32_t unused, const AffineMatrix& matrix,
                         DynArray<SnapFeature>& features) const override;
    void GetTypeName(std::string& name) const override;
    // The circle's rows, then "Start Angle" (code 50) and "End Angle" (code 51) in degrees.
    bool FillProperties(PropertyList& list) const override;
    // The circle's, then code 50 and 51 set the angles from degrees (not normalised).
    bool SetProperty(const PropertyItem& item) override;

    double StartAngle() const { return startAngle_; }
    double EndAngle() const { return endAngle_; }
    void SetAngles(double startAngle, double endAngle)
    {
        startAngle_ = startAngle;
        endAngle_ = endAngle;
    }
    Point2d StartPoint() const;
    Point2d EndPoint() const;
    Point2d MidAnglePoint() const;

private:
    bool IsFullTurn() const;
    // The start and end angle of the arc under the matrix (exchanged under a mirror), normalised.
    void PlacedAngles(const AffineMatrix& matrix, double& start, double& end) const;
    // Refits through the three points; false (nothing changes) for collinear or coincident points.
    bool RefitThrough(const Point2d& start, const Point2d& middle, const Point2d& end);

    double startAngle_ = 0.0;
    double endAngle_ = kTwoPi;
};
