/*
 * Arc entity built on the circle: it adds start and end angles in radians, and its sweep always
 * runs counter-clockwise from start to end. Transforms, grip edits and refits end in
 * NormalizeAngles, so end stays strictly above start. Grip and stretch edits rebuild the arc
 * through three points (start, mid-angle point, end) with ArcFrom3Points. If the refit is refused,
 * the arc stays unchanged. A sweep within tolerance of a full turn is drawn as the plain circle.
 */
#include "drawing/GxArc.h"

#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/BoundaryCurveArray.h"
#include "drawing/Geometry.h"
#include "drawing/GxLayer.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "drawing/PropertyList.h"
#include "drawing/SnapFeature.h"
#include "drawing/StringHelpers.h"

#include <cmath>

GX_IMPLEMENT_OBJECT_CLASS(GxArc, GxCircle)

namespace {
// Length of the probe segment whose image gives a transformed direction; under an affine map any
// positive length yields the same angle.
constexpr double kDirectionLength = 100.0;
constexpr int32_t kQuadrantCount = 4;

// The direction of the matrix's image of the unit vector at the angle, from the point.
double TransformedDirection(const AffineMatrix& matrix, const Point2d& from, double angle)
{
    Point2d tip = PointOnCircle(from, kDirectionLength, angle);
    Point2d base = from;
    base.Transform(matrix);
    tip.Transform(matrix);
    return VectorAngle(base, tip);
}

// Taken as mirroring when a·e is negative. For example, a = -1 and e = 1 counts, while a
// quarter-turn rotation, with both zero, does not.
bool IsMirror(const AffineMatrix& matrix)
{
    return matrix.a * matrix.e < 0.0;
}

void MovePoint(Point2d& point, const Point2d& offset)
{
    point.x += offset.x;
    point.y += offset.y;
}
}

// Both angles are normalised, then end is lifted by whole turns until it lies strictly above
// start. Equal angles therefore become a full turn: start = end = 1 gives end = 1 + 2π.
void GxArc::NormalizeAngles()
{
    NormalizeAngle(startAngle_);
    NormalizeAngle(endAngle_);
    while (endAngle_ <= startAngle_)
        endAngle_ += kTwoPi;
}

// The circle part is copied from any source. The angles are copied only from another arc and
// otherwise keep their current values.
void GxArc::CopyFrom(const GxObject& source)
{
    GxCircle::CopyFrom(source);
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& arc = static_cast<const GxArc&>(source);
    startAngle_ = arc.startAngle_;
    endAngle_ = arc.endAngle_;
}

// The field order (circle data, start, end) must match Load. The chain stops at the first failed
// write.
bool GxArc::Save(ProjectArchive& archive) const
{
    return GxCircle::Save(archive) && archive.WriteF64(startAngle_) && archive.WriteF64(endAngle_);
}

bool GxArc::Load(ProjectArchive& archive)
{
    return GxCircle::Load(archive) && archive.ReadF64(startAngle_) && archive.ReadF64(endAngle_);
}

bool GxArc::IsFullTurn() const
{
    return endAngle_ - startAngle_ > kTwoPi - kGeometryTolerance;
}

// A full turn defers to the circle's own drawing, which avoids a zero-width tessellation after
// normalising.
bool GxArc::Draw(ViewContext& view)
{
    if (IsFullTurn())
        return GxCircle::Draw(view);
    GxEntity::Draw(view);
    // One buffer per thread: a regeneration tessellates every circle and arc without an allocation each.
    thread_local PointArray points;
    // Clears the points left on this thread by the previous arc before the view appends the new
    // ones.
    points.ForgetPoints();
    view.TessellateArc(centre_, radius_, startAngle_, endAngle_, points);
    if (LineWidth() <= kGeometryTolerance)
        view.DrawPolyline(points.Count(), points.Data());
    else
        DrawBand(view, points, false);
    return true;
}

void GxArc::GetExtents(Point2d& minimum, Point2d& maximum) const
{
    GetArcExtents(centre_, radius_, startAngle_, endAngle_, minimum, maximum);
}

// Directions of the images of the start and end radii. A mirror reverses the turning sense, so the
// two are swapped. Mirroring in the y axis maps start 0 and end π/2 to π and π/2; the swap gives
// π/2 to π, which is the mirrored quarter arc.
void GxArc::PlacedAngles(const AffineMatrix& matrix, double& start, double& end) const
{
    start = TransformedDirection(matrix, centre_, startAngle_);
    end = TransformedDirection(matrix, centre_, endAngle_);
    if (IsMirror(matrix))
        std::swap(start, end);
}

// The angles must be placed before the circle moves, because PlacedAngles probes from the current
// centre.
void GxArc::Transform(const AffineMatrix& matrix)
{
    double start = 0.0;
    double end = 0.0;
    PlacedAngles(matrix, start, end);
    GxCircle::Transform(matrix);
    startAngle_ = start;
    endAngle_ = end;
    NormalizeAngles();
}

Point2d GxArc::StartPoint() const
{
    return PointOnCircle(centre_, radius_, startAngle_);
}

Point2d GxArc::EndPoint() const
{
    return PointOnCircle(centre_, radius_, endAngle_);
}

// Lies on the sweep halfway between the ends only because end is kept above start.
Point2d GxArc::MidAnglePoint() const
{
    return PointOnCircle(centre_, radius_, (startAngle_ + endAngle_) / 2.0);
}

void GxArc::GetGripPoints(PointArray& points) const
{
    points.Add(StartPoint());
    points.Add(MidAnglePoint());
    points.Add(EndPoint());
}

// ArcFrom3Points gives start above end for clockwise points; NormalizeAngles restores the order.
// Close or collinear points leave the arc unchanged.
bool GxArc::RefitThrough(const Point2d& start, const Point2d& middle, const Point2d& end)
{
    Point2d centre;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    if (!ArcFrom3Points(start, middle, end, centre, radius, startAngle, endAngle))
        return false;
    centre_ = centre;
    radius_ = radius;
    startAngle_ = startAngle;
    endAngle_ = endAngle;
    NormalizeAngles();
    return true;
}

// Grip 0 is the start, 1 the mid-angle point and 2 the end. Only a single grip is moved; the other
// two points stay fixed and the arc is refitted through all three.
void GxArc::MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    if (indices.Count() != 1 || indices[0] < 0 || indices[0] > 2)
        return;
    Point2d points[3] = {StartPoint(), MidAnglePoint(), EndPoint()};
    MovePoint(points[indices[0]], offset);
    RefitThrough(points[0], points[1], points[2]);
}

void GxArc::GetStretchPoints(PointArray& points) const
{
    points.Add(StartPoint());
    points.Add(EndPoint());
}

// Two or more stretch points translate the whole arc. With one, the moved end, the old mid-angle
// point and the other end define the new arc.
void GxArc::MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    if (indices.Count() >= 2) {
        AffineMatrix translation;
        translation.SetTranslation(offset.x, offset.y);
        Transform(translation);
        return;
    }
    if (indices.Count() != 1 || indices[0] < 0 || indices[0] > 1)
        return;
    Point2d start = StartPoint();
    Point2d end = EndPoint();
    MovePoint(indices[0] == 0 ? start : end, offset);
    RefitThrough(start, MidAnglePoint(), end);
}

// Nothing is added unless ScalesAlike accepts the matrix. Here end is lifted only while below
// start, so equal placed angles give an empty sweep.
void GxArc::GetBoundaryCurves(const AffineMatrix& matrix, BoundaryCurveArray& curves) const
{
    if (!ScalesAlike(matrix))
        return;
    double start = 0.0;
    double end = 0.0;
    PlacedAngles(matrix, start, end);
    NormalizeAngle(start);
    NormalizeAngle(end);
    while (end < start)
        end += kTwoPi;
    AppendBoundaryArc(matrix, start, end, BoundaryCurve::kArc, curves);
}

void GxArc::GetInfoText(std::string& text) const
{
    text = "Entity type\xEF\xBC\x9A" "Arc\nHandle:" + Handle().ToHexString() + ", Layer:"
        + (Layer() ? Layer()->Name() : std::string()) + "\ncentre: X=" + FormatReal(centre_.x, 4) + ", Y="
        + FormatReal(centre_.y, 4) + "\nradius: " + FormatReal(radius_, 4)
        + "\nstart angle:" + FormatReal(startAngle_ * kRadiansToDegrees, 4)
        + "\nend angle:" + FormatReal(endAngle_ * kRadiansToDegrees, 4);
}

// An accepted matrix yields one arc feature. Otherwise the centre and each quadrant point in the
// sweep are transformed as separate point features.
void GxArc::GetSnapFeatures(const Point2d*, const Point2d&, int32_t, const AffineMatrix& matrix,
                            DynArray<SnapFeature>& features) const
{
    SnapFeature feature;
    feature.handle = Handle();
    if (ScalesAlike(matrix)) {
        feature.type = SnapFeature::kArc;
        feature.modes = kSnapModesOfArc;
        PlacedCircle(matrix, feature.centre, feature.radius);
        PlacedAngles(matrix, feature.startAngle, feature.endAngle);
        NormalizeAngle(feature.startAngle);
        NormalizeAngle(feature.endAngle);
        // A full turn keeps its whole sweep instead of collapsing to nothing.
        while (feature.endAngle <= feature.startAngle)
            feature.endAngle += kTwoPi;
        features.Add(feature);
        return;
    }
    feature.type = SnapFeature::kPoint;
    feature.modes = kSnapCenter;
    feature.point = centre_;
    feature.point.Transform(matrix);
    features.Add(feature);
    feature.modes = kSnapQuadrant;
    for (int32_t q = 0; q < kQuadrantCount; ++q) {
        // For start 1.0 and end 2.0, only q = 1 (π/2 ≈ 1.571) stays. The values 2π, π and 3π/2
        // exceed the end.
        const double angle = RaiseAngleToAtLeast(q * kHalfPi, startAngle_);
        if (angle > endAngle_)
            continue;
        feature.point = PointOnCircle(centre_, radius_, angle);
        feature.point.Transform(matrix);
        features.Add(feature);
    }
}

void GxArc::GetTypeName(std::string& name) const
{
    name = "Arc";
}

bool GxArc::FillProperties(PropertyList& list) const
{
    if (!GxCircle::FillProperties(list))
        return false;
    list.typeName = "Arc";
    if (!list.AddGroup("Geometry (Arc)"))
        return false;
    PropertyValue value;
    value.SetReal(PropertyCode::kStartAngle, startAngle_ * kRadiansToDegrees);
    if (!list.AddItem("Start Angle", value, true, PropertyKind::kReal2))
        return false;
    value.SetReal(PropertyCode::kEndAngle, endAngle_ * kRadiansToDegrees);
    return list.AddItem("End Angle", value, true, PropertyKind::kReal2);
}

// The base handles circle items first. Angle values arrive in degrees and are stored without
// renormalising.
bool GxArc::SetProperty(const PropertyItem& item)
{
    GxCircle::SetProperty(item);
    if (item.value.GroupCode() == PropertyCode::kStartAngle)
        startAngle_ = item.value.Real() * kDegreesToRadians;
    else if (item.value.GroupCode() == PropertyCode::kEndAngle)
        endAngle_ = item.value.Real() * kDegreesToRadians;
    return true;
}
