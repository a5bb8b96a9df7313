// The growable array of handles through which commands, selection, undo and the display pass sets of
// objects.
#pragma once

#include "drawing/DynArray.h"
#include "drawing/ObjectHandle.h"

#include <algorithm>

class HandleArray : public DynArray<ObjectHandle> {
public:
    using DynArray<ObjectHandle>::DynArray;

    // Sorts the handles from index first to index last (both included) in ascending unsigned 64-bit
    // order; nothing when first >= last. Indices are clamped to the array.
    void Sort(int32_t first, int32_t last)
    {
        first = std::max(first, 0);
        last = std::min(last, Count() - 1);
        if (first >= last)
            return;
        std::sort(begin() + first, begin() + last + 1);
    }
    void Sort() { Sort(0, Count() - 1); }

    // Binary search: the array must be sorted.
    bool Contains(ObjectHandle handle) const { return std::binary_search(begin(), end(), handle); }

    void Append(const HandleArray& other)
    {
        if (other.Count() == 0 || !Reserve(other.Count()))
            return;
        for (const ObjectHandle handle : other)
            Add(handle);
    }

    // Adds the other set's handles that this sorted set lacks and sorts again. The other set keeps
    // exactly the newly added handles.
    void Merge(HandleArray& other)
    {
        if (Count() == 0) {
            Copy(other);
            Sort();
            return;
        }
        for (int32_t i = other.Count() - 1; i >= 0; --i) {
            if (Contains(other[i]))
                other.RemoveAt(i);
        }
        Append(other);
        Sort();
    }

    // Removes every handle that the other set holds.
    void Subtract(const HandleArray& other)
    {
        if (Count() == 0 || other.Count() == 0)
            return;
        HandleArray sorted(other);
        sorted.Sort();
        int32_t kept = 0;
        for (int32_t i = 0; i < Count(); ++i) {
            if (!sorted.Contains((*this)[i]))
                (*this)[kept++] = (*this)[i];
        }
        SetSize(kept);
    }
};
