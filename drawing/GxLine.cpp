/*
 * Implements the straight-segment entity, which stores its two end points after the entity record
 * and draws as a polyline when thin or as a filled band when wide. Grip indices 0, 1 and 2 are
 * start, midpoint and end. A grip list that holds the midpoint becomes one translation of the
 * whole line through Transform. Any other grip list goes to MoveStretchPoints, whose split of 0
 * against every other index makes grip 2 and stretch 1 both reach the end point. Boundary and snap
 * output carry copies moved by the caller's matrix; the stored points stay as they are.
 */
#include "drawing/GxLine.h"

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

GX_IMPLEMENT_OBJECT_CLASS(GxLine, GxEntity)

namespace {
// The midpoint's position in the list GetGripPoints appends.
constexpr int32_t kMidpointGrip = 1;

// Grows a box the caller has already seeded; adding (3, -1) to the box (0, 0)–(2, 2) gives (0,
// -1)–(3, 2).
void WidenBox(const Point2d& point, Point2d& minimum, Point2d& maximum)
{
    minimum.x = std::min(minimum.x, point.x);
    minimum.y = std::min(minimum.y, point.y);
    maximum.x = std::max(maximum.x, point.x);
    maximum.y = std::max(maximum.y, point.y);
}
}

void GxLine::CopyFrom(const GxObject& source)
{
    GxEntity::CopyFrom(source);
    // A source of another class gives only the base fields; the end points stay.
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& line = static_cast<const GxLine&>(source);
    start_ = line.start_;
    end_ = line.end_;
}

bool GxLine::Save(ProjectArchive& archive) const
{
    // The write order must match Load; the && chain stops at the first failed write.
    return GxEntity::Save(archive) && archive.WriteF64(start_.x) && archive.WriteF64(start_.y)
        && archive.WriteF64(end_.x) && archive.WriteF64(end_.y);
}

bool GxLine::Load(ProjectArchive& archive)
{
    // Fields are read straight into the members, so a failure partway leaves the earlier ones
    // already replaced.
    return GxEntity::Load(archive) && archive.ReadF64(start_.x) && archive.ReadF64(start_.y)
        && archive.ReadF64(end_.x) && archive.ReadF64(end_.y);
}

bool GxLine::Draw(ViewContext& view)
{
    GxEntity::Draw(view);
    if (LineWidth() <= kGeometryTolerance) {
        const Point2d points[2] = {start_, end_};
        view.DrawPolyline(2, points);
        return true;
    }
    // u is half the width along a; with a = π/2 and width 2, u = (0, 1), and a line (0, 0)–(10, 0)
    // gets corners (0, 1), (10, 1), (10, -1), (0, -1).
    const double a = VectorAngle(start_, end_) + kHalfPi;
    const double h = LineWidth() / 2.0;
    const Point2d u(h * std::cos(a), h * std::sin(a));
    // The corners go around the band in order, out along one side and back along the other, so the
    // quadrilateral does not cross itself.
    const Point2d corners[4] = {
        Point2d(start_.x + u.x, start_.y + u.y),
        Point2d(end_.x + u.x, end_.y + u.y),
        Point2d(end_.x - u.x, end_.y - u.y),
        Point2d(start_.x - u.x, start_.y - u.y),
    };
    view.DrawPolygon(4, corners);
    return true;
}

void GxLine::GetExtents(Point2d& minimum, Point2d& maximum) const
{
    // Only the two end points widen the box; the line width does not.
    WidenBox(start_, minimum, maximum);
    WidenBox(end_, minimum, maximum);
}

void GxLine::Transform(const AffineMatrix& matrix)
{
    // The base runs first, then both points move by the same matrix.
    GxEntity::Transform(matrix);
    start_.Transform(matrix);
    end_.Transform(matrix);
}

void GxLine::GetGripPoints(PointArray& points) const
{
    Point2d middle;
    Midpoint(start_, end_, middle);
    points.Add(start_);
    points.Add(middle);
    points.Add(end_);
}

void GxLine::MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    // A midpoint anywhere in the list moves the whole line once, even when 0 or 2 are also listed,
    // so the end points are not moved twice.
    if (std::find(indices.begin(), indices.end(), kMidpointGrip) != indices.end()) {
        AffineMatrix translation;
        translation.SetTranslation(offset.x, offset.y);
        Transform(translation);
        return;
    }
    MoveStretchPoints(indices, offset);
}

void GxLine::GetStretchPoints(PointArray& points) const
{
    points.Add(start_);
    points.Add(end_);
}

void GxLine::GetBoundaryCurves(const AffineMatrix& matrix, BoundaryCurveArray& curves) const
{
    // One edge per line, built from moved copies of the points; source lets the edge be traced
    // back to this line.
    auto edge = std::make_unique<BoundaryLine>();
    Point2d start = start_;
    Point2d end = end_;
    start.Transform(matrix);
    end.Transform(matrix);
    edge->Set(start, end, BoundaryCurve::kSegment, BoundaryCurve::kDefaultEdgeMode);
    edge->source = Handle();
    curves.Append(std::move(edge));
}

void GxLine::MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    for (int32_t index : indices) {
        // Any index other than 0 is the end point, and a repeated index moves its point once per
        // occurrence.
        Point2d& point = index == 0 ? start_ : end_;
        point.x += offset.x;
        point.y += offset.y;
    }
}

void GxLine::GetInfoText(std::string& text) const
{
    // The layer part is empty when the line has no layer.
    text = "Entity type\xEF\xBC\x9ALine\nHandle:" + Handle().ToHexString() + ", Layer:"
        + (Layer() ? Layer()->Name() : std::string()) + "\nstart point: X=" + FormatReal(start_.x, 4)
        + ", Y=" + FormatReal(start_.y, 4) + "\nend point: X=" + FormatReal(end_.x, 4) + ", Y="
        + FormatReal(end_.y, 4);
}

void GxLine::GetSnapFeatures(const Point2d*, const Point2d&, int32_t, const AffineMatrix& matrix,
                             DynArray<SnapFeature>& features) const
{
    SnapFeature feature;
    feature.type = SnapFeature::kLine;
    feature.modes = kSnapModesOfLine;
    feature.handle = Handle();
    feature.start = start_;
    feature.start.Transform(matrix);
    feature.end = end_;
    feature.end.Transform(matrix);
    features.Add(feature);
}

void GxLine::GetTypeName(std::string& name) const
{
    name = "Line";
}

bool GxLine::FillProperties(PropertyList& list) const
{
    // Stops at the first row that cannot be added.
    if (!GxEntity::FillProperties(list))
        return false;
    list.typeName = "Line";
    if (!list.AddGroup("Geometry (Line)"))
        return false;
    PropertyValue value;
    value.SetPoint(PropertyCode::kStartPoint, start_);
    if (!list.AddItem("Start Point", value, true, PropertyKind::kPoint))
        return false;
    value.SetPoint(PropertyCode::kEndPoint, end_);
    return list.AddItem("End Point", value, true, PropertyKind::kPoint);
}

bool GxLine::SetProperty(const PropertyItem& item)
{
    // The base's result is not checked; the result is always true, and codes other than start and
    // end leave the points unchanged.
    GxEntity::SetProperty(item);
    if (item.value.GroupCode() == PropertyCode::kStartPoint)
        start_ = item.value.PointValue();
    else if (item.value.GroupCode() == PropertyCode::kEndPoint)
        end_ = item.value.PointValue();
    return true;
}
