// The dimension entity: one DimensionGeometry with the entity's colour, layer and width. The dimension
// commands put dimensions on the layer "dim"; the drawing's GxDimStyle gives their sizes, read each time
// the primitives are generated, so a changed style shows after the next regeneration.
#pragma once

#include "drawing/DimensionGeometry.h"
#include "drawing/GxEntity.h"

#include <string>

class DxfEntitySink;

class GxDimension : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(GxDimension)
public:
    // keepAngle set: a stored rotated dimension keeps its angle.
    GxDimension() { geometry.keepAngle = 1; }

    // The entity fields, then (from a dimension) the geometry's points, kind, text and value.
    void CopyFrom(const GxObject& source) override;
    // The entity record, then the geometry record.
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    // Empties the primitive cache: the next Draw regenerates from the stored points.
    void Recompute() override;
    bool Draw(ViewContext& view) override;
    // Dimensions never enlarge the extents.
    void GetExtents(Point2d& minimum, Point2d& maximum) const override;
    void Transform(const AffineMatrix& matrix) override;
    void GetGripPoints(PointArray& points) const override;
    void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    // A dimension has no stretch points.
    void GetStretchPoints(PointArray& points) const override;
    void MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    void GetInfoText(std::string& text) const override;
    // The geometry's features, stamped with this dimension's handle.
    void GetSnapFeatures(const Point2d* reference, const Point2d& cursor, int32_t unused, const AffineMatrix& matrix,
                         DynArray<SnapFeature>& features) const override;
    void GetTypeName(std::string& name) const override;

    DimensionGeometry geometry;
    // The anonymous DXF block of the last export ("*U<n>"); not copied, not saved.
    std::string blockName;
};
