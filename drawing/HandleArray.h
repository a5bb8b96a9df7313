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
};
