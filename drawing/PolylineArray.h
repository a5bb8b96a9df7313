// The rings of a poly-polygon: polylines owned by the array, kept in ring order.
#pragma once

#include "drawing/GxPolyline.h"

#include <cstdint>
#include <memory>
#include <vector>

class PolylineArray {
public:
    static constexpr int32_t kGrowBy = 16;

    PolylineArray() { rings_.reserve(kGrowBy); }

    // Appends the ring; the array owns it from now on.
    void Add(std::unique_ptr<GxPolyline> ring) { rings_.push_back(std::move(ring)); }
    // Grows with empty polylines or drops the last rings, so that n rings remain.
    void SetSize(int32_t n)
    {
        if (n < 0)
            return;
        const size_t size = static_cast<size_t>(n);
        if (size < rings_.size())
            rings_.resize(size);
        while (rings_.size() < size)
            rings_.push_back(std::make_unique<GxPolyline>());
    }
    // Destroys every ring with its vertices.
    void RemoveAll() { rings_.clear(); }

    int32_t Count() const { return static_cast<int32_t>(rings_.size()); }
    // Null outside 0 .. count - 1.
    GxPolyline* At(int32_t index) const
    {
        return index >= 0 && index < Count() ? rings_[static_cast<size_t>(index)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<GxPolyline>> rings_;
};
