/*
 * Delegates a dimension entity's work to its embedded DimensionGeometry. The GxEntity base handles
 * colour, layer, line width and the common record part, and each override runs the base part first
 * where there is one, then passes the call on to the geometry. Recompute empties the geometry's
 * primitive cache, and the next Draw rebuilds it from the stored points.
 */
#include "drawing/GxDimension.h"

#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/GxLayer.h"
#include "drawing/ProjectArchive.h"
#include "drawing/SnapFeature.h"
#include "drawing/StringHelpers.h"


GX_IMPLEMENT_OBJECT_CLASS(GxDimension, GxEntity)

void GxDimension::CopyFrom(const GxObject& source)
{
    GxEntity::CopyFrom(source);
    // A source of another entity class gives only the entity part, and the geometry keeps its
    // current values.
    if (!source.IsKindOf(&classDescriptor))
        return;
    geometry.Assign(static_cast<const GxDimension&>(source).geometry);
}

bool GxDimension::Save(ProjectArchive& archive) const
{
    return GxEntity::Save(archive) && geometry.Save(archive);
}

bool GxDimension::Load(ProjectArchive& archive)
{
    return GxEntity::Load(archive) && geometry.Load(archive);
}

void GxDimension::Recompute()
{
    geometry.primitives.RemoveAll();
}

bool GxDimension::Draw(ViewContext& view)
{
    GxEntity::Draw(view);
    // The base only sets the drawing colour, so the result returned is the geometry's.
    return geometry.Draw(view);
}

void GxDimension::GetExtents(Point2d&, Point2d&) const {}

void GxDimension::Transform(const AffineMatrix& matrix)
{
    // The base scales the line width, and the geometry then moves its own points.
    GxEntity::Transform(matrix);
    geometry.Transform(matrix);
}

void GxDimension::GetGripPoints(PointArray& points) const
{
    geometry.GetGripPoints(points);
}

void GxDimension::MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    geometry.MoveGripPoints(indices, offset);
}

void GxDimension::GetStretchPoints(PointArray&) const {}

void GxDimension::MoveStretchPoints(const DynArray<int32_t>&, const Point2d&) {}

void GxDimension::GetInfoText(std::string& text) const
{
    std::string info = "Entity type: DIMENSION\nHandle:" + Handle().ToHexString()
        + ", Layer:" + (Layer() ? Layer()->Name() : std::string());
    // Each kind shows its own value. Rotated adds the stored value turned from radians to degrees
    // with two decimals; radial and diameter show the numeric value to four decimals.
    switch (geometry.kind) {
    case DimensionGeometry::kRotated:
        info += "\nStyle: Rotated\nDistance: " + geometry.text + "\nRotate: "
            + FormatReal(geometry.value * kRadiansToDegrees, 2);
        break;
    case DimensionGeometry::kAligned:
        info += "\nStyle: Aligned\nDistance: " + geometry.text;
        break;
    case DimensionGeometry::kRadial:
        info += "\nStyle: Radial\nRadius: " + FormatReal(geometry.value, 4);
        break;
    case DimensionGeometry::kAngular:
        info += "\nStyle: Angular\nAngle: " + geometry.text + "\npos: " + std::to_string(geometry.pos);
        break;
    case DimensionGeometry::kDiameter:
        info += "\nStyle: Diameter\nDiameter: " + FormatReal(geometry.value, 4);
        break;
    default:
        // An unknown kind leaves the caller's text untouched instead of writing the partial
        // header.
        return;
    }
    text = info;
}

void GxDimension::GetSnapFeatures(const Point2d*, const Point2d&, int32_t, const AffineMatrix& matrix,
                                  DynArray<SnapFeature>& features) const
{
    // Only the features this call appends get the handle; features already in the array keep
    // theirs.
    const int32_t first = features.Count();
    geometry.GetSnapFeatures(matrix, features);
    for (int32_t i = first; i < features.Count(); ++i)
        features[i].handle = Handle();
}

void GxDimension::GetTypeName(std::string& name) const
{
    name = "Dimension";
}
