/*
 * Keeps per-layer states in a growable array that is searched linearly by handle. Add grows it
 * through Reserve, and the setters and IndexOf append missing layers with their own defaults.
 * Remove moves the last entry into the gap, so the index of that entry changes.
 */
#include "display/LayerStateArray.h"

#include <new>

bool LayerStateArray::Reserve(int32_t n)
{
    if (n < 0)
        return false;
    // Example: count 16, capacity 16 and n 1 grow to 32; n 20 from capacity 16 grows to 52.
    if (static_cast<int64_t>(count_) + n < capacity_)
        return true;
    const int64_t grown = static_cast<int64_t>(capacity_) + (n > 16 ? n + 16 : 16);
    if (grown > INT32_MAX)
        return false;
    // New entries read as visible and unlocked layers without handle.
    std::unique_ptr<LayerState[]> storage(new (std::nothrow) LayerState[static_cast<size_t>(grown)]);
    if (!storage)
        return false;
    // Entries beyond the count keep their default-constructed values.
    for (int32_t i = 0; i < count_; ++i)
        storage[i] = entries_[i];
    entries_ = std::move(storage);
    capacity_ = static_cast<int32_t>(grown);
    return true;
}

bool LayerStateArray::Add(ObjectHandle handle, uint8_t visible, uint8_t locked)
{
    if (!Reserve(1))
        return false;
    entries_[count_++] = LayerState{handle, visible, locked};
    return true;
}

void LayerStateArray::RemoveAll()
{
    entries_.reset();
    capacity_ = 0;
    count_ = 0;
}

int32_t LayerStateArray::Find(ObjectHandle handle) const
{
    for (int32_t i = 0; i < count_; ++i)
        if (entries_[i].handle == handle)
            return i;
    return -1;
}

int32_t LayerStateArray::IndexOf(ObjectHandle handle)
{
    const int32_t index = Find(handle);
    if (index >= 0)
        return index;
    // An unknown layer is appended hidden and locked.
    return Add(handle, 0, 1) ? count_ - 1 : -1;
}

void LayerStateArray::SetVisible(ObjectHandle handle, uint8_t visible)
{
    const int32_t index = Find(handle);
    if (index >= 0)
        entries_[index].visible = visible;
    else
        Add(handle, visible, 0);
}

void LayerStateArray::SetLocked(ObjectHandle handle, uint8_t locked)
{
    const int32_t index = Find(handle);
    if (index >= 0)
        entries_[index].locked = locked;
    else
        Add(handle, 1, locked);
}

uint8_t LayerStateArray::IsVisible(ObjectHandle handle) const
{
    const int32_t index = Find(handle);
    // An absent layer reads 0, that is, hidden.
    return index >= 0 ? entries_[index].visible : 0;
}

uint8_t LayerStateArray::IsLocked(ObjectHandle handle) const
{
    const int32_t index = Find(handle);
    return index >= 0 ? entries_[index].locked : 0;
}

void LayerStateArray::Remove(ObjectHandle handle)
{
    const int32_t index = Find(handle);
    if (index < 0)
        return;
    // The last entry's index becomes this one, so any index held for it must be looked up again.
    entries_[index] = entries_[count_ - 1];
    --count_;
}
