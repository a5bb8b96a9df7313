// The base of everything that is drawn: lines, arcs, circles, polylines, poly-polygons, texts,
// dimensions, images and the camera-array simulation.
//
// It adds to GxObject the colour, the line width and the links to the block that holds the entity and
// to its layer (neither owned), and defines the entity interface through which the database, the view,
// the editing commands, object snap, trim and extend and the property panel work with any entity. The
// base gives every operation a default, so a class overrides only what it needs.
//
// Colour: an index 0-255 is an entry of the colour table, 256 (the default) takes the layer's colour,
// a negative index the entity's own RGB colour.
#pragma once

#include "drawing/ColorRef.h"
#include "drawing/DynArray.h"
#include "drawing/GxObject.h"
#include "drawing/Point2d.h"

#include <cstdint>
#include <memory>
#include <string>

class AffineMatrix;
class BoundaryCurveArray;
class GxBlock;
class GxLayer;
class PointArray;
class PropertyList;
class SnapFeature;
class ViewContext;
struct PropertyItem;

class GxEntity : public GxObject {
    GX_DECLARE_OBJECT_CLASS(GxEntity)
public:
    static constexpr int16_t kColorByLayer = 256;
    static constexpr COLORREF kDefaultRgb = 0xFFFFFF;
    // The colour of a by-layer entity that has no layer (a temporary entity never put into a block):
    // the table's foreground colour, which shows on the white drawing background.
    static constexpr int kNoLayerColorIndex = 7;

    GxEntity() = default;

    // The handle, then (from another entity) colour index, RGB, line width, layer and block.
    void CopyFrom(const GxObject& source) override;
    // The record every entity's record begins with: object part, colour index (i16), RGB (u32), line
    // width (f64), then the block's and the layer's handles as raw 8-byte handles (0 for none).
    bool Save(ProjectArchive& archive) const override;
    // Reads the same fields. When either handle is 0 the entity has neither block nor layer; otherwise
    // both must resolve through the archive to a block and a layer, or name a record that failed to
    // load (kept aside by the archive, for the loader to replace), or Load fails.
    bool Load(ProjectArchive& archive) override;

    // Rebuilds derived data (only the dimension has any).
    virtual void Recompute();
    // Draws the entity through the view; the base sets the drawing colour (DrawingColor). True.
    virtual bool Draw(ViewContext& view);
    // Widens the box by the entity's extents; the base leaves it as given.
    virtual void GetExtents(Point2d& minimum, Point2d& maximum) const;
    // Applies the matrix; the base scales the line width.
    virtual void Transform(const AffineMatrix& matrix);
    // A transformed clone under a fresh handle; the caller owns it.
    virtual std::unique_ptr<GxEntity> TransformedCopy(const AffineMatrix& matrix) const;
    virtual void GetGripPoints(PointArray& points) const;
    // Moves the listed grips by the offset; the base moves the whole entity whatever the indices.
    virtual void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset);
    // The base's stretch points are its grip points, and stretching moves grips.
    virtual void GetStretchPoints(PointArray& points) const;
    virtual void MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset);
    // Appends the entity's edges for trim and extend; the base has none.
    virtual void GetBoundaryCurves(const AffineMatrix& matrix, BoundaryCurveArray& curves) const;
    // The hover tooltip; the base's is empty.
    virtual void GetInfoText(std::string& text) const;
    // Appends the entity's snap records; `reference` is the base point of the pending input or null.
    virtual void GetSnapFeatures(const Point2d* reference, const Point2d& cursor, int32_t unused,
                                 const AffineMatrix& matrix, DynArray<SnapFeature>& features) const;
    virtual void GetTypeName(std::string& name) const;
    // Two places of the interface that nothing uses.
    virtual int32_t ReservedQuery() const;
    virtual bool ReservedTest(const void* argument) const;
    // Appends the rows of the property panel: the base sets the title "Entity" and adds the group
    // "Common" with the read-only rows "Color" (code 62) and "Layer" (code 8). False when a row could
    // not be made.
    virtual bool FillProperties(PropertyList& list) const;
    // Takes an edited row back: the base takes a colour row (code 62) as the new colour, and ignores
    // every other code. True.
    virtual bool SetProperty(const PropertyItem& item);

    // The colour the entity is drawn in: its own RGB for a negative index, the layer's colour by
    // layer, otherwise the colour table's entry (black for an index beyond the table).
    COLORREF DrawingColor() const;

    int16_t ColorIndex() const { return colorIndex_; }
    void SetColorIndex(int16_t index) { colorIndex_ = index; }
    COLORREF Rgb() const { return rgb_; }
    void SetRgb(COLORREF rgb) { rgb_ = rgb; }
    double LineWidth() const { return lineWidth_; }
    void SetLineWidth(double width) { lineWidth_ = width; }
    GxBlock* Block() const { return block_; }
    void SetBlock(GxBlock* block) { block_ = block; }
    GxLayer* Layer() const { return layer_; }
    void SetLayer(GxLayer* layer) { layer_ = layer; }

private:
    int16_t colorIndex_ = kColorByLayer;
    COLORREF rgb_ = kDefaultRgb;
    double lineWidth_ = 0.0;
    GxBlock* block_ = nullptr;
    GxLayer* layer_ = nullptr;
};
