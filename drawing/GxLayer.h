// A layer: the colour of its by-layer entities and whether they are shown and locked.
//
// Layers are found by name without regard to letter case (GxLayerList). The view keeps its own copy of
// the visible and locked flags per layer handle, filled from the layer list.
#pragma once

#include "controls/TreeListRowData.h"
#include "drawing/ColorRef.h"
#include "drawing/GxObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class GxLayer : public GxObject {
    GX_DECLARE_OBJECT_CLASS(GxLayer)
public:
    static constexpr COLORREF kDefaultColor = 0x0000FF;
    static constexpr int16_t kDefaultColorIndex = 7;
    // The picture of a layer row in the Layers tree list.
    static constexpr int32_t kTreeRowPicture = 3;

    GxLayer() = default;

    // The handle, then (from another layer) colour, name and the two flags. The colour index is not
    // copied: it only feeds the DXF output.
    void CopyFrom(const GxObject& source) override;
    // Object part, colour (u32), colour index (i16), name (zero-terminated), visible (u8), locked (u8).
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    // The row of this layer in the Layers tree list: owner this layer, the name in column 0 (not edited
    // by the mouse), "True" or "False" for visible in column 1 and for locked in column 2 (each a choice of
    // "True" and "False"), picture 3.
    std::unique_ptr<TreeListRowData> MakeTreeRow();
    // Appends the row to a tree list, which takes it over (InsertRootItem(std::unique_ptr<TreeListRowData>)).
    template <class TreeList>
    void AddTreeRow(TreeList& tree)
    {
        tree.InsertRootItem(MakeTreeRow());
    }

    COLORREF Color() const { return color_; }
    void SetColor(COLORREF color) { color_ = color; }
    int16_t ColorIndex() const { return colorIndex_; }
    void SetColorIndex(int16_t index) { colorIndex_ = index; }
    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_.assign(name); }
    bool IsVisible() const { return visible_ != 0; }
    void SetVisible(bool visible) { visible_ = visible ? 1 : 0; }
    bool IsLocked() const { return locked_ != 0; }
    void SetLocked(bool locked) { locked_ = locked ? 1 : 0; }
    // The flags as stored, for the view's layer states.
    uint8_t VisibleFlag() const { return visible_; }
    uint8_t LockedFlag() const { return locked_; }

private:
    COLORREF color_ = kDefaultColor;
    int16_t colorIndex_ = kDefaultColorIndex;  // the layer's colour number in DXF output
    std::string name_;
    uint8_t visible_ = 1;
    uint8_t locked_ = 0;
};
