// The growable array of points of the geometry kernel.
//
// Unlike DynArray it keeps no grow step of its own: every growing call passes one. Growth happens
// already when the new points would exactly fill the storage, and new storage is zero-filled.
// Allocation failures do not throw: the growing operations return false and change nothing.
#pragma once

#include "drawing/Point2d.h"

#include <cassert>
#include <cstdint>

class PointArray {
public:
    static constexpr int32_t kDefaultGrowBy = 16;

    PointArray() = default;
    PointArray(const PointArray& other) { Copy(other); }
    PointArray(PointArray&& other) noexcept;
    PointArray& operator=(const PointArray& other);
    PointArray& operator=(PointArray&& other) noexcept;
    ~PointArray();

    // Frees the storage.
    void RemoveAll();
    // Forgets the points but keeps the storage, for a buffer filled again and again.
    void ForgetPoints() { count_ = 0; }
    // Room for n more points: nothing while count + n stays below the capacity; otherwise the capacity
    // grows by growBy, or by growBy + n when growBy < n, and at least by half the capacity.
    bool Reserve(int32_t n, int32_t growBy);
    bool Add(const Point2d& point);
    bool AddXY(double x, double y) { return Add(Point2d(x, y)); }
    // Copies the other array's points behind the last one; an empty array allocates nothing.
    bool Append(const PointArray& other);
    // Points behind the index move down by one; an index outside the array changes nothing.
    void RemoveAt(int32_t index);
    // Takes over the other array's points. The storage grows to the other's capacity when it is
    // smaller and is never shrunk.
    bool Copy(const PointArray& other);

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return count_ == 0; }
    Point2d* Data() { return items_; }
    const Point2d* Data() const { return items_; }
    Point2d& operator[](int32_t index)
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }
    const Point2d& operator[](int32_t index) const
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }
    Point2d* begin() { return items_; }
    Point2d* end() { return items_ + count_; }
    const Point2d* begin() const { return items_; }
    const Point2d* end() const { return items_ + count_; }

private:
    Point2d* items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};
