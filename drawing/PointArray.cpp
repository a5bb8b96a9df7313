/*
 * Keeps the points in one malloc'ed block with room for capacity_ points, of which the first
 * count_ are in use. Every growing call goes through Reserve. Reserve gets the increase from
 * GrowthStep and the new block from AllocateGrownStorage, and frees the old block only afterwards.
 * Moves hand the block over and leave the source empty, with no storage.
 */
#include "drawing/PointArray.h"

#include "drawing/DynArray.h"

#include <cstdlib>
#include <cstring>
#include <utility>

PointArray::PointArray(PointArray&& other) noexcept
    : items_(std::exchange(other.items_, nullptr)), count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

PointArray& PointArray::operator=(const PointArray& other)
{
    // If Copy fails to allocate, this array stays unchanged and the assignment does not report it.
    if (this != &other)
        Copy(other);
    return *this;
}

PointArray& PointArray::operator=(PointArray&& other) noexcept
{
    if (this != &other) {
        std::free(items_);
        items_ = std::exchange(other.items_, nullptr);
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

PointArray::~PointArray()
{
    std::free(items_);
}

void PointArray::RemoveAll()
{
    std::free(items_);
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

bool PointArray::Reserve(int32_t n, int32_t growBy)
{
    if (n < 0)
        return false;
    // Growth starts as soon as count + n reaches the capacity, not only when it passes it: count
    // 14, capacity 16 and n 2 grows.
    if (static_cast<int64_t>(count_) + n < capacity_)
        return true;
    if (growBy < 1)
        growBy = kDefaultGrowBy;
    const int64_t step = GrowthStep(capacity_, n, growBy);
    // The old block is freed only after the new one exists, so on failure items_, count_ and
    // capacity_ stay as they were.
    void* storage = AllocateGrownStorage(items_, count_, capacity_ + step, sizeof(Point2d));
    if (!storage)
        return false;
    std::free(items_);
    items_ = static_cast<Point2d*>(storage);
    capacity_ = static_cast<int32_t>(capacity_ + step);
    return true;
}

bool PointArray::Add(const Point2d& point)
{
    if (!Reserve(1, kDefaultGrowBy))
        return false;
    items_[count_++] = point;
    return true;
}

bool PointArray::Append(const PointArray& other)
{
    if (other.count_ == 0)
        return true;
    const int32_t n = other.count_;  // `other` may be this array
    if (!Reserve(n, kDefaultGrowBy))
        return false;
    // other.items_ is read after Reserve, so when other is this array it already points at the new
    // block, and the points are copied into the free space behind themselves.
    std::memmove(items_ + count_, other.items_, static_cast<size_t>(n) * sizeof(Point2d));
    count_ += n;
    return true;
}

void PointArray::RemoveAt(int32_t index)
{
    if (index < 0 || index >= count_)
        return;
    // With count 5 and index 1, the three points at 2..4 move to 1..3; removing the last index
    // moves none.
    std::memmove(items_ + index, items_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(Point2d));
    --count_;
}

bool PointArray::Copy(const PointArray& other)
{
    if (&other == this)
        return true;
    // The test uses the other's capacity, not its count, so afterwards this array can hold as many
    // points as the other before it must grow. The new block starts empty because every point is
    // overwritten below.
    if (capacity_ < other.capacity_) {
        void* storage = AllocateGrownStorage(nullptr, 0, other.capacity_, sizeof(Point2d));
        if (!storage)
            return false;
        std::free(items_);
        items_ = static_cast<Point2d*>(storage);
        capacity_ = other.capacity_;
    }
    count_ = other.count_;
    if (count_ > 0)
        std::memcpy(items_, other.items_, static_cast<size_t>(count_) * sizeof(Point2d));
    return true;
}
