// The visible and locked state of each layer, per view.
//
// Display items refer to layers by their index in this array. Lookups are linear: a drawing has few
// layers.
#pragma once

#include "drawing/ObjectHandle.h"

#include <cstdint>
#include <memory>

struct LayerState {
    ObjectHandle handle;
    uint8_t visible = 1;
    uint8_t locked = 0;
};

class LayerStateArray {
public:
    LayerStateArray() = default;
    virtual ~LayerStateArray() = default;
    LayerStateArray(const LayerStateArray&) = delete;
    LayerStateArray& operator=(const LayerStateArray&) = delete;

    // Appends an entry; false when memory runs out.
    bool Add(ObjectHandle handle, uint8_t visible, uint8_t locked);
    void RemoveAll();
    // The index of the layer's entry; a layer the array does not hold is appended hidden and locked,
    // so that a layer met while drawing stays hidden until the layer list fills the array again.
    // -1 only when memory runs out.
    int32_t IndexOf(ObjectHandle handle);
    // Both append the layer when absent (visible, or unlocked, respectively).
    void SetVisible(ObjectHandle handle, uint8_t visible);
    void SetLocked(ObjectHandle handle, uint8_t locked);
    // 0 when absent.
    uint8_t IsVisible(ObjectHandle handle) const;
    uint8_t IsLocked(ObjectHandle handle) const;
    // The last entry takes the removed one's place.
    void Remove(ObjectHandle handle);

    // The state the display reads for an item's layer index. An index the array does not cover (an
    // entity drawn without layer into an empty table) counts as visible.
    bool IsVisibleAt(int32_t index) const
    {
        return index < 0 || index >= count_ || entries_[index].visible != 0;
    }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    const LayerState& At(int32_t index) const { return entries_[index]; }

private:
    // Room for n more: when count + n reaches the capacity it grows by 16, or by n + 16 for n > 16.
    bool Reserve(int32_t n);
    int32_t Find(ObjectHandle handle) const;

    std::unique_ptr<LayerState[]> entries_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};
