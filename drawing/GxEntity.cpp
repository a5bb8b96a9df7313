/*
 * Gives every drawn entity its shared state and default behaviour: a colour index with its own
 * RGB, a line width, and links to its block and layer that are not owned. These links are copied
 * as pointers, archived as handles and resolved back on load. Draw sets the colour from
 * DrawingColor before a subclass draws. The default grip, stretch and snap operations either do
 * nothing or fall back on one another: stretching uses grips, and moving grips translates the
 * whole entity through the virtual Transform.
 */
#include "drawing/GxEntity.h"

#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/IndexColorTable.h"
#include "drawing/ProjectArchive.h"
#include "drawing/PropertyList.h"

GX_IMPLEMENT_OBJECT_CLASS(GxEntity, GxObject)

void GxEntity::CopyFrom(const GxObject& source)
{
    GxObject::CopyFrom(source);
    // Any other object kind gives only the object part, and the entity fields keep their values.
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& entity = static_cast<const GxEntity&>(source);
    colorIndex_ = entity.colorIndex_;
    rgb_ = entity.rgb_;
    lineWidth_ = entity.lineWidth_;
    // The layer and block links are copied as pointers, so both entities then refer to the same
    // layer and block.
    layer_ = entity.layer_;
    block_ = entity.block_;
}

bool GxEntity::Save(ProjectArchive& archive) const
{
    return GxObject::Save(archive) && archive.WriteI16(colorIndex_) && archive.WriteU32(rgb_)
        && archive.WriteF64(lineWidth_) && archive.WriteRawHandle(block_ ? block_->Handle() : ObjectHandle())
        && archive.WriteRawHandle(layer_ ? layer_->Handle() : ObjectHandle());
}

bool GxEntity::Load(ProjectArchive& archive)
{
    ObjectHandle blockHandle;
    ObjectHandle layerHandle;
    if (!GxObject::Load(archive) || !archive.ReadI16(colorIndex_) || !archive.ReadU32(rgb_)
        || !archive.ReadF64(lineWidth_) || !archive.ReadRawHandle(blockHandle) || !archive.ReadRawHandle(layerHandle))
        return false;
    // The links are cleared first, so a record with a null handle loads as a loose entity even if
    // this object had links before.
    block_ = nullptr;
    layer_ = nullptr;
    if (blockHandle.IsNull() || layerHandle.IsNull())
        return true;
    // A block or layer whose record is damaged does not take the entity with it: the loader puts the
    // entity into the model block, and onto a layer of the damaged one's name made anew (onto "0" when
    // the record no longer reads as a layer at all).
    GxObject* block = archive.GetObject(blockHandle);
    GxObject* layer = archive.GetObject(layerHandle);
    // A handle that did not load as a normal object may name a record that failed to load;
    // DamagedObject returns what the archive kept for it, if anything.
    if (!block)
        block = archive.DamagedObject(blockHandle);
    if (!layer)
        layer = archive.DamagedObject(layerHandle);
    if (block && block->IsKindOf(&GxBlock::classDescriptor))
        block_ = static_cast<GxBlock*>(block);
    if (layer && layer->IsKindOf(&GxLayer::classDescriptor))
        layer_ = static_cast<GxLayer*>(layer);
    else if (archive.IsDamagedRecord(layerHandle))
        archive.NoteLayerLost(*this);
    // Both links must be satisfied. For example, a block handle that resolves to a layer leaves
    // block_ null and fails the load unless that record is marked damaged.
    return (block_ || archive.IsDamagedRecord(blockHandle)) && (layer_ || archive.IsDamagedRecord(layerHandle));
}

void GxEntity::Recompute() {}

bool GxEntity::Draw(ViewContext& view)
{
    view.SetColor(DrawingColor());
    return true;
}

COLORREF GxEntity::DrawingColor() const
{
    if (colorIndex_ < 0)
        return rgb_;
    // Index 256 follows the layer; a loose entity falls back to table entry 7.
    if (colorIndex_ == kColorByLayer)
        return layer_ ? layer_->Color() : IndexColorToRgb(kNoLayerColorIndex);
    return IndexColorToRgb(colorIndex_);
}

void GxEntity::GetExtents(Point2d&, Point2d&) const {}

void GxEntity::Transform(const AffineMatrix& matrix)
{
    // Only the line width changes here; subclasses transform their own geometry.
    lineWidth_ = matrix.TransformLength(lineWidth_);
}

std::unique_ptr<GxEntity> GxEntity::TransformedCopy(const AffineMatrix& matrix) const
{
    // The clone is taken as an entity and then transformed, so this entity stays unchanged.
    std::unique_ptr<GxEntity> copy(static_cast<GxEntity*>(Clone().release()));
    copy->Transform(matrix);
    return copy;
}

void GxEntity::GetGripPoints(PointArray&) const {}

void GxEntity::MoveGripPoints(const DynArray<int32_t>&, const Point2d& offset)
{
    // The indices are ignored: the offset becomes a translation matrix for the virtual Transform,
    // so a subclass moves all of its geometry.
    AffineMatrix translation;
    translation.SetTranslation(offset.x, offset.y);
    Transform(translation);
}

void GxEntity::GetStretchPoints(PointArray& points) const
{
    GetGripPoints(points);
}

void GxEntity::MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    MoveGripPoints(indices, offset);
}

void GxEntity::GetBoundaryCurves(const AffineMatrix&, BoundaryCurveArray&) const {}

void GxEntity::GetInfoText(std::string& text) const
{
    text.clear();
}

void GxEntity::GetSnapFeatures(const Point2d*, const Point2d&, int32_t, const AffineMatrix&,
                               DynArray<SnapFeature>&) const
{
}

void GxEntity::GetTypeName(std::string& name) const
{
    name = "Entity";
}

int32_t GxEntity::ReservedQuery() const
{
    return 0;
}

bool GxEntity::ReservedTest(const void*) const
{
    return false;
}

bool GxEntity::FillProperties(PropertyList& list) const
{
    list.typeName = "Entity";
    if (!list.AddGroup("Common"))
        return false;
    PropertyValue value;
    // The row carries both the stored index and the resolved colour, so a by-layer entity shows
    // its layer's colour.
    value.SetColor(colorIndex_, DrawingColor());
    if (!list.AddItem("Color", value, false, PropertyKind::kColor))
        return false;
    // Entities in a block always have a layer; a loose one shows an empty layer name.
    value.SetText(PropertyCode::kLayerName, layer_ ? std::string_view(layer_->Name()) : std::string_view());
    return list.AddItem("Layer", value, false, PropertyKind::kLayer);
}

bool GxEntity::SetProperty(const PropertyItem& item)
{
    // Rows for other codes are accepted without effect.
    if (item.value.GroupCode() != PropertyCode::kColor)
        return true;
    const int16_t index = item.value.ColorIndex();
    // A colour word beyond by-layer names no colour: it must not reach the colour table.
    if (index > kColorByLayer)
        return true;
    colorIndex_ = index;
    // Only an own-colour (negative) index takes the drawn RGB; a table or by-layer index leaves
    // rgb_ as it was.
    if (index < 0)
        rgb_ = item.value.DrawnColor();
    return true;
}
