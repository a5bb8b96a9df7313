// The layers of a drawing, in list order.
//
// The list owns its layers. Names are unique within the list and compared without regard to letter
// case. Entities point at their layers, so a layer that CopyFrom takes out of the list (the layer undo
// record restoring an older list) is not destroyed: the list keeps it aside until the list itself goes,
// and takes the same object back when a later CopyFrom brings its handle back.
#pragma once

#include "drawing/ColorRef.h"
#include "drawing/DynArray.h"
#include "drawing/GxLayer.h"
#include "drawing/GxObject.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// The layers every drawing starts with, in this order; "0" is the current layer of a new or loaded
// drawing, "dim" the layer of the dimensions.
struct DefaultLayer {
    std::string_view name;
    COLORREF color;
};
inline constexpr DefaultLayer kDefaultLayers[] = {{"0", 0x000000}, {"dim", 0x005000}};
inline constexpr std::string_view kDefaultLayerNames[] = {"0", "dim"};

class GxLayerList : public GxObject {
    GX_DECLARE_OBJECT_CLASS(GxLayerList)
public:
    GxLayerList() = default;
    ~GxLayerList() override;

    int32_t Count() const { return layers_.Count(); }
    int32_t Capacity() const { return layers_.Capacity(); }
    GxLayer* At(int32_t index) const { return layers_[index]; }
    GxLayer* const* begin() const { return layers_.begin(); }
    GxLayer* const* end() const { return layers_.end(); }

    // The first layer of that name, compared without regard to case; null when there is none.
    GxLayer* FindLayer(std::string_view name) const;
    GxLayer* FindByHandle(ObjectHandle handle) const;
    // Appends the layer, which the list then owns and becomes the owner of. A null layer is ignored;
    // false (the layer stays the caller's) when no room could be made.
    bool Add(GxLayer* layer);
    // A new layer with its defaults (it takes the next handle), appended; null when no room could be made.
    GxLayer* AddNewLayer();
    // FindLayer, or a new layer of that name when there is none.
    GxLayer* GetOrCreateLayer(std::string_view name);
    // Destroys every layer of the list and frees the storage.
    void RemoveAll();

    // Fills the view's layer states: RemoveAll, then Add(handle, visible, locked) of each layer in order.
    template <class LayerStates>
    void FillLayerStates(LayerStates& states) const
    {
        states.RemoveAll();
        for (const GxLayer* layer : layers_)
            states.Add(layer->Handle(), layer->VisibleFlag(), layer->LockedFlag());
    }
    // Appends the row of each layer, in list order, to the tree list (which the caller has emptied).
    template <class TreeList>
    void AddTreeRows(TreeList& tree) const
    {
        for (GxLayer* layer : layers_)
            layer->AddTreeRow(tree);
    }

    // For each name position i in order, every layer after position i with that name (without regard
    // to case) is swapped with the layer at i. With kDefaultLayerNames it puts "0" first and "dim" second.
    void MoveDefaultsToFront(std::span<const std::string_view> names);

    // Takes every occurrence of the layer out of the list (the last layer moves into its place); the
    // layer is not destroyed and becomes the caller's.
    void RemoveLayer(GxLayer* layer);
    // Destroy every layer of that name (without regard to case) or handle, the last layer moving into
    // its place; true when one was found.
    bool DeleteByName(std::string_view name);
    bool DeleteByHandle(ObjectHandle handle);
    // Sorts the layers by name without regard to case.
    void SortByName();

    // The handle, then the source's layers matched by handle: a layer with the same handle copies the
    // source's layer, a missing one is added with the source's handle, and a layer whose handle the
    // source does not hold is taken out of the list (kept aside, not destroyed).
    void CopyFrom(const GxObject& source) override;
    // The number of layers and the list itself.
    int32_t CountObjects() const override { return Count() + 1; }
    // Object part, layer count (u32), each layer's handle (compact), then each layer's record.
    bool Save(ProjectArchive& archive) const override;
    // RemoveAll, then the same fields; each handle is loaded through the archive and appended when it
    // is a layer (anything else is skipped).
    bool Load(ProjectArchive& archive) override;

    // Layers taken out of the list by CopyFrom, kept alive for the entities that may still point at them.
    int32_t SetAsideCount() const { return static_cast<int32_t>(setAside_.size()); }

private:
    bool Contains(const GxObject* object) const;
    // Takes the layer at the index out of the list; the last layer moves into its place.
    GxLayer* TakeAt(int32_t index);
    std::unique_ptr<GxLayer> TakeSetAside(ObjectHandle handle);

    DynArray<GxLayer*> layers_;
    std::vector<std::unique_ptr<GxLayer>> setAside_;
};
