// A growable array of 32-bit integers, offered beside PointArray.
//
// Growth: nothing while count + n stays below the capacity; otherwise the capacity grows by 16 when
// n <= 16, else by n + 16, and at least by half the capacity. Allocation failures do not throw: the
// growing operations return false and change nothing.
#pragma once

#include <cassert>
#include <cstdint>

class IntArray {
public:
    IntArray() = default;
    IntArray(const IntArray& other) { Append(other); }
    IntArray(IntArray&& other) noexcept;
    IntArray& operator=(const IntArray& other);
    IntArray& operator=(IntArray&& other) noexcept;
    ~IntArray();

    void RemoveAll();
    bool Reserve(int32_t n);
    // Count becomes n, and the first n values are zeroed.
    bool SetSize(int32_t n);
    bool Add(int32_t value);
    bool Append(const IntArray& other);
    // Index of the first occurrence, or -1.
    int32_t Find(int32_t value) const;
    // Sort the values from index first to index last (both included); indices are clamped to the array.
    void SortAscending(int32_t first, int32_t last);
    void SortDescending(int32_t first, int32_t last);

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int32_t* Data() { return items_; }
    const int32_t* Data() const { return items_; }
    int32_t& operator[](int32_t index)
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }
    int32_t operator[](int32_t index) const
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }

private:
    bool ClampRange(int32_t& first, int32_t& last) const;

    int32_t* items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};
