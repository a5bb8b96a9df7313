/*
 * Implements IntArray over malloc-family storage. Every growing operation goes through Reserve,
 * which gets a larger block from AllocateGrownStorage and frees the old block only after that
 * succeeds, so a failed allocation leaves the array as it was. Copying appends into the emptied
 * target, moves take the pointer and leave the source empty, and sorting clamps its range before
 * calling std::sort.
 */
#include "drawing/IntArray.h"

#include "drawing/DynArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace {
constexpr int32_t kIntArrayStep = 16;
}

IntArray::IntArray(IntArray&& other) noexcept
    : items_(std::exchange(other.items_, nullptr)), count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

IntArray& IntArray::operator=(const IntArray& other)
{
    if (this != &other) {
        // Resetting only the count keeps the current block, so Append reuses its capacity.
        count_ = 0;
        Append(other);
    }
    return *this;
}

IntArray& IntArray::operator=(IntArray&& other) noexcept
{
    if (this != &other) {
        std::free(items_);
        items_ = std::exchange(other.items_, nullptr);
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

IntArray::~IntArray()
{
    std::free(items_);
}

void IntArray::RemoveAll()
{
    std::free(items_);
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

bool IntArray::Reserve(int32_t n)
{
    if (n < 0)
        return false;
    // The comparison is strict and done in 64 bits: with count 10, capacity 16 and n 6, the sum
    // equals the capacity and the array still grows.
    if (static_cast<int64_t>(count_) + n < capacity_)
        return true;
    const int64_t step = GrowthStep(capacity_, n, kIntArrayStep);
    void* storage = AllocateGrownStorage(items_, count_, capacity_ + step, sizeof(int32_t));
    if (!storage)
        return false;
    std::free(items_);
    items_ = static_cast<int32_t*>(storage);
    capacity_ = static_cast<int32_t>(capacity_ + step);
    return true;
}

bool IntArray::SetSize(int32_t n)
{
    if (!Reserve(n))
        return false;
    // Zeroes the first n values, whether or not they were already in use.
    if (n > 0)
        std::memset(items_, 0, static_cast<size_t>(n) * sizeof(int32_t));
    count_ = n;
    return true;
}

bool IntArray::Add(int32_t value)
{
    if (!Reserve(1))
        return false;
    items_[count_++] = value;
    return true;
}

bool IntArray::Append(const IntArray& other)
{
    if (other.count_ == 0)
        return true;
    // memmove, not memcpy, because the source and the destination may be one block.
    const int32_t n = other.count_;  // `other` may be this array
    if (!Reserve(n))
        return false;
    std::memmove(items_ + count_, other.items_, static_cast<size_t>(n) * sizeof(int32_t));
    count_ += n;
    return true;
}

int32_t IntArray::Find(int32_t value) const
{
    for (int32_t i = 0; i < count_; ++i) {
        if (items_[i] == value)
            return i;
    }
    return -1;
}

bool IntArray::ClampRange(int32_t& first, int32_t& last) const
{
    first = std::max(first, 0);
    last = std::min(last, count_ - 1);
    // Ranges of fewer than two elements are left alone. For example, (-5, 100) on four values
    // becomes (0, 3).
    return first < last;
}

// Values are indistinguishable when equal, so any correct sort gives the same result; std::sort also
// keeps the stack shallow on already sorted input, where a first-element pivot would recurse once per
// value.
void IntArray::SortAscending(int32_t first, int32_t last)
{
    if (ClampRange(first, last))
        std::sort(items_ + first, items_ + last + 1);
}

void IntArray::SortDescending(int32_t first, int32_t last)
{
    if (ClampRange(first, last))
        std::sort(items_ + first, items_ + last + 1, std::greater<int32_t>());
}
