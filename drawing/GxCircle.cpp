/*
 * Implements the circle entity: its file record, drawing, extents, placement by a matrix, grip and
 * stretch edits, boundary edges, snap records and property rows. Draw tessellates into a
 * per-thread buffer and either draws the list as a thin polyline or passes it to DrawBand.
 * DrawBand also accepts open lists, whose ends it cuts square. PlacedCircle is where a matrix
 * turns the centre and radius into placed values, and Transform, AppendBoundaryArc and the arc
 * snap record all use it. ScalesAlike decides whether a placed circle is still treated as a
 * circle.
 */
#include "drawing/GxCircle.h"

#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/BoundaryCurveArray.h"
#include "drawing/Geometry.h"
#include "drawing/GxLayer.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "drawing/PropertyList.h"
#include "drawing/SnapFeature.h"
#include "drawing/StringHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

GX_IMPLEMENT_OBJECT_CLASS(GxCircle, GxEntity)

namespace {
constexpr int32_t kQuadrantGripCount = 4;

Point2d QuadrantPoint(const Point2d& centre, double radius, int32_t quadrant)
{
    // Quadrants run counter-clockwise from east. Any index other than 0, 1 or 2 gives south.
    switch (quadrant) {
    case 0: return Point2d(centre.x + radius, centre.y);
    case 1: return Point2d(centre.x, centre.y + radius);
    case 2: return Point2d(centre.x - radius, centre.y);
    default: return Point2d(centre.x, centre.y - radius);
    }
}

Point2d Offset(const Point2d& point, const Point2d& direction, double distance)
{
    return Point2d(point.x + distance * direction.x, point.y + distance * direction.y);
}

// The left and right points of a square band end at p, for the direction of travel `angle`.
void SquareEnd(const Point2d& p, double angle, double h, Point2d& left, Point2d& right)
{
    // The normal is the travel direction turned a quarter turn to the left. For p = (0, 0), angle
    // 0 and h = 1, left is (0, 1) and right is (0, -1).
    const Point2d normal(std::cos(angle + kHalfPi), std::sin(angle + kHalfPi));
    left = Offset(p, normal, h);
    right = Offset(p, normal, -h);
}
}

void GxCircle::CopyFrom(const GxObject& source)
{
    GxEntity::CopyFrom(source);
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& circle = static_cast<const GxCircle&>(source);
    centre_ = circle.centre_;
    radius_ = circle.radius_;
}

bool GxCircle::Save(ProjectArchive& archive) const
{
    return GxEntity::Save(archive) && archive.WriteF64(centre_.x) && archive.WriteF64(centre_.y)
        && archive.WriteF64(radius_);
}

bool GxCircle::Load(ProjectArchive& archive)
{
    return GxEntity::Load(archive) && archive.ReadF64(centre_.x) && archive.ReadF64(centre_.y)
        && archive.ReadF64(radius_);
}

bool GxCircle::Draw(ViewContext& view)
{
    GxEntity::Draw(view);
    // One buffer per thread: a regeneration tessellates every circle and arc without an allocation each.
    thread_local PointArray points;
    // The thread's buffer still holds the points of the previous entity drawn, so it is emptied
    // before tessellating.
    points.ForgetPoints();
    view.TessellateCircle(centre_, radius_, points);
    if (LineWidth() <= kGeometryTolerance)
        view.DrawPolyline(points.Count(), points.Data());
    else
        DrawBand(view, points, true);
    return true;
}

void GxCircle::DrawBand(ViewContext& view, const PointArray& p, bool closed) const
{
    const int32_t n = p.Count();
    if (n < 2)
        return;
    const double h = LineWidth() / 2.0;
    // The outline holds 2n points: the left side runs forward in out[0..n-1] and the right side
    // runs backward in out[n..2n-1], so one polygon goes out along the left and back along the
    // right. For n = 3, left(0) is out[0] and right(0) is out[5].
    std::vector<Point2d> out(static_cast<size_t>(2 * n));
    const auto left = [&](int32_t i) -> Point2d& { return out[static_cast<size_t>(i)]; };
    const auto right = [&](int32_t i) -> Point2d& { return out[static_cast<size_t>(2 * n - 1 - i)]; };
    // Only interior points have two neighbours. The ends are handled below.
    for (int32_t i = 1; i < n - 1; ++i)
        OffsetCorner(p[i - 1], p[i], p[i + 1], h, h, h, left(i), right(i));
    // A closed list of only two points cannot be mitred, so it falls through to square ends.
    if (closed && n >= 3) {
        // The seam is mitred like every other point: its neighbours are p[n-2] and p[1].
        OffsetCorner(p[n - 2], p[0], p[1], h, h, h, left(0), right(0));
        // The last point gets the same neighbours as the first, so when a closed list repeats its
        // first point at the end, both ends of the outline coincide.
        OffsetCorner(p[n - 2], p[n - 1], p[1], h, h, h, left(n - 1), right(n - 1));
    } else {
        SquareEnd(p[0], VectorAngle(p[0], p[1]), h, left(0), right(0));
        SquareEnd(p[n - 1], VectorAngle(p[n - 2], p[n - 1]), h, left(n - 1), right(n - 1));
    }
    view.DrawPolygon(2 * n, out.data());
}

void GxCircle::GetExtents(Point2d& minimum, Point2d& maximum) const
{
    // This widens the incoming box rather than setting it, so the caller has to seed minimum and
    // maximum.
    minimum.x = std::min(minimum.x, centre_.x - radius_);
    minimum.y = std::min(minimum.y, centre_.y - radius_);
    maximum.x = std::max(maximum.x, centre_.x + radius_);
    maximum.y = std::max(maximum.y, centre_.y + radius_);
}

void GxCircle::PlacedCircle(const AffineMatrix& matrix, Point2d& centre, double& radius) const
{
    centre = centre_;
    centre.Transform(matrix);
    radius = matrix.TransformLength(radius_);
}

void GxCircle::Transform(const AffineMatrix& matrix)
{
    GxEntity::Transform(matrix);
    // The members are passed as PlacedCircle's outputs. centre_ is copied onto itself before it is
    // transformed, and radius_ is read before it is overwritten.
    PlacedCircle(matrix, centre_, radius_);
}

void GxCircle::GetGripPoints(PointArray& points) const
{
    // The centre is added first, so grip index 0 is the centre and indices 1 to 4 are the quadrant
    // points.
    points.Add(centre_);
    for (int32_t q = 0; q < kQuadrantGripCount; ++q)
        points.Add(QuadrantPoint(centre_, radius_, q));
}

void GxCircle::MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    for (int32_t index : indices) {
        if (index >= 1 && index <= kQuadrantGripCount) {
            // The grip is computed from the current centre and radius, so an earlier index in the
            // same call affects it. Example: with centre (0, 0) and radius 2, moving grip 1 by (1,
            // 1) puts it at (3, 1), and the radius becomes about 3.162.
            const Point2d grip = QuadrantPoint(centre_, radius_, index - 1);
            const Point2d moved(grip.x + offset.x, grip.y + offset.y);
            // A grip that lands on the centre on both axes within tolerance would give a zero
            // radius, so the radius is left unchanged.
            if (std::fabs(moved.x - centre_.x) > kGeometryTolerance || std::fabs(moved.y - centre_.y) > kGeometryTolerance)
                radius_ = PointDistance(centre_, moved);
        } else {
            centre_.x += offset.x;
            centre_.y += offset.y;
        }
    }
}

void GxCircle::GetStretchPoints(PointArray& points) const
{
    points.Add(centre_);
}

void GxCircle::MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    // However many indices are given, the centre moves by the offset exactly once.
    if (indices.IsEmpty())
        return;
    centre_.x += offset.x;
    centre_.y += offset.y;
}

bool GxCircle::ScalesAlike(const AffineMatrix& matrix)
{
    // Absolute values let a mirror count as scaling alike. a = 2 with e = -2 passes, while a = 2
    // with e = 1 does not.
    return std::fabs(std::fabs(matrix.a) - std::fabs(matrix.e)) < kGeometryTolerance;
}

void GxCircle::AppendBoundaryArc(const AffineMatrix& matrix, double start, double end, int32_t kind,
                                 BoundaryCurveArray& curves) const
{
    auto edge = std::make_unique<BoundaryArc>();
    Point2d centre;
    double radius = 0.0;
    PlacedCircle(matrix, centre, radius);
    edge->Set(centre, radius, start, end, kind, BoundaryCurve::kDefaultEdgeMode);
    // The edge records this circle's handle as its source.
    edge->source = Handle();
    curves.Append(std::move(edge));
}

void GxCircle::GetBoundaryCurves(const AffineMatrix& matrix, BoundaryCurveArray& curves) const
{
    if (ScalesAlike(matrix))
        AppendBoundaryArc(matrix, 0.0, kTwoPi, BoundaryCurve::kFullCircle, curves);
}

void GxCircle::GetInfoText(std::string& text) const
{
    // A circle with no layer shows an empty layer name.
    text = "Entity type\xEF\xBC\x9A" "Circle\nHandle:" + Handle().ToHexString() + ", Layer:"
        + (Layer() ? Layer()->Name() : std::string()) + "\ncentre: X=" + FormatReal(centre_.x, 4) + ", Y="
        + FormatReal(centre_.y, 4) + "\nradius: " + FormatReal(radius_, 4);
}

void GxCircle::GetSnapFeatures(const Point2d*, const Point2d&, int32_t, const AffineMatrix& matrix,
                               DynArray<SnapFeature>& features) const
{
    SnapFeature feature;
    feature.handle = Handle();
    // This compares a and e exactly, signs included, so a mirror across one axis (a = -e) takes
    // the point path below, even though ScalesAlike would accept it.
    if (matrix.a == matrix.e) {
        feature.type = SnapFeature::kArc;
        feature.modes = kSnapModesOfCircle;
        PlacedCircle(matrix, feature.centre, feature.radius);
        feature.startAngle = 0.0;
        feature.endAngle = kTwoPi;
        features.Add(feature);
        return;
    }
    // A skewed circle is no circle: it snaps only at its centre and quadrant points.
    feature.type = SnapFeature::kPoint;
    feature.modes = kSnapCenter;
    feature.point = centre_;
    feature.point.Transform(matrix);
    features.Add(feature);
    feature.modes = kSnapQuadrant;
    for (int32_t q = 0; q < kQuadrantGripCount; ++q) {
        // The angles 0, pi/2, pi and 3 pi/2 give the same four points as the quadrant grips. Each
        // is then placed by the matrix.
        feature.point = PointOnCircle(centre_, radius_, q * kHalfPi);
        feature.point.Transform(matrix);
        features.Add(feature);
    }
}

void GxCircle::GetTypeName(std::string& name) const
{
    name = "Circle";
}

bool GxCircle::FillProperties(PropertyList& list) const
{
    if (!GxEntity::FillProperties(list))
        return false;
    list.typeName = "Circle";
    if (!list.AddGroup("Geometry (Circle)"))
        return false;
    PropertyValue value;
    // The centre travels under the kStartPoint code, and SetProperty reads it back from the same
    // code.
    value.SetPoint(PropertyCode::kStartPoint, centre_);
    if (!list.AddItem("Center", value, true, PropertyKind::kPoint))
        return false;
    value.SetReal(PropertyCode::kRadius, radius_);
    return list.AddItem("Radius", value, true, PropertyKind::kRealG);
}

bool GxCircle::SetProperty(const PropertyItem& item)
{
    // The base's result is ignored, and this always returns true, whether or not the code matched.
    GxEntity::SetProperty(item);
    if (item.value.GroupCode() == PropertyCode::kStartPoint)
        centre_ = item.value.PointValue();
    else if (item.value.GroupCode() == PropertyCode::kRadius)
        radius_ = item.value.Real();
    return true;
}
