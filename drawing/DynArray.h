// The program's growable array of plain elements, and the instances that need nothing more.
//
// Elements are moved and copied bytewise and never constructed or destroyed one by one, so they must be
// trivially copyable. Growth is by the grow step (owners that collect many elements set a larger one)
// or by half the capacity, whichever is more, so that filling an array element by element costs time
// in proportion to its length however long it grows. Growth happens already when the new elements
// would exactly fill the storage, so whenever storage exists at least one slot is free, and new
// storage is zero-filled, so unused slots read as zero.
//
// Allocation failures do not throw: the growing operations return false and leave the array as it was.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

// Allocates zero-filled storage of newCapacity elements and copies the count elements in use into it;
// null when the size cannot be represented or allocated. Shared by the program's array classes.
inline void* AllocateGrownStorage(const void* items, int32_t count, int64_t newCapacity, size_t elementSize)
{
    if (newCapacity > std::numeric_limits<int32_t>::max()
        || static_cast<uint64_t>(newCapacity) > std::numeric_limits<size_t>::max() / elementSize)
        return nullptr;
    void* storage = std::calloc(static_cast<size_t>(newCapacity), elementSize);
    if (storage && count > 0)
        std::memcpy(storage, items, static_cast<size_t>(count) * elementSize);
    return storage;
}

// How much an array of `capacity` slots grows to take n more elements: the grow step, or n + the step
// when n is larger; at least half the capacity, so that repeated growth stays linear in the length.
// Shared by the program's array classes.
inline int64_t GrowthStep(int64_t capacity, int32_t n, int32_t growBy)
{
    const int64_t step = n > growBy ? static_cast<int64_t>(n) + growBy : growBy;
    return step > capacity / 2 ? step : capacity / 2;
}

template <class T>
class DynArray {
    static_assert(std::is_trivially_copyable_v<T>, "DynArray holds plain values only");

public:
    static constexpr int32_t kDefaultGrowBy = 16;

    DynArray() = default;
    explicit DynArray(int32_t growBy) : growBy_(growBy > 0 ? growBy : kDefaultGrowBy) {}
    DynArray(const DynArray& other) : growBy_(other.growBy_) { Copy(other); }
    DynArray(DynArray&& other) noexcept
        : items_(std::exchange(other.items_, nullptr)), count_(std::exchange(other.count_, 0)),
          capacity_(std::exchange(other.capacity_, 0)), growBy_(other.growBy_)
    {
    }
    DynArray& operator=(const DynArray& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }
    DynArray& operator=(DynArray&& other) noexcept
    {
        if (this != &other) {
            std::free(items_);
            items_ = std::exchange(other.items_, nullptr);
            count_ = std::exchange(other.count_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
            growBy_ = other.growBy_;
        }
        return *this;
    }
    ~DynArray() { std::free(items_); }

    // Makes room for n more elements: nothing while count + n stays below the capacity; otherwise the
    // capacity grows by GrowthStep.
    bool Reserve(int32_t n)
    {
        if (n < 0)
            return false;
        if (static_cast<int64_t>(count_) + n < capacity_)
            return true;
        const int64_t step = GrowthStep(capacity_, n, growBy_);
        void* storage = AllocateGrownStorage(items_, count_, capacity_ + step, sizeof(T));
        if (!storage)
            return false;
        std::free(items_);
        items_ = static_cast<T*>(storage);
        capacity_ = static_cast<int32_t>(capacity_ + step);
        return true;
    }

    bool Add(const T& element)
    {
        if (!Reserve(1))
            return false;
        items_[count_++] = element;
        return true;
    }

    // Frees the storage; the grow step stays.
    void Clear()
    {
        std::free(items_);
        items_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    // The elements behind the index move down by one. An index outside the array changes nothing.
    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= count_)
            return;
        std::memmove(items_ + index, items_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(T));
        --count_;
    }

    // Takes over the source's elements; an empty source empties this array and frees its storage.
    bool Copy(const DynArray& source)
    {
        if (&source == this)
            return true;
        if (source.count_ == 0) {
            Clear();
            return true;
        }
        if (!Reserve(source.count_))
            return false;
        std::memcpy(items_, source.items_, static_cast<size_t>(source.count_) * sizeof(T));
        count_ = source.count_;
        return true;
    }

    // Copies the other array's elements behind the last one; an empty array allocates nothing.
    bool Append(const DynArray& other)
    {
        if (other.count_ == 0)
            return true;
        const int32_t n = other.count_;  // `other` may be this array
        if (!Reserve(n))
            return false;
        std::memmove(items_ + count_, other.items_, static_cast<size_t>(n) * sizeof(T));
        count_ += n;
        return true;
    }

    // Sets the count; slots that come into use read as zero.
    bool SetSize(int32_t n)
    {
        if (n < 0)
            return false;
        if (n > count_) {
            if (!Reserve(n - count_))
                return false;
            std::memset(static_cast<void*>(items_ + count_), 0, static_cast<size_t>(n - count_) * sizeof(T));
        }
        count_ = n;
        return true;
    }

    // SetSize for an array filled once to a known length (a polyline read from a file): the storage
    // grows to n and the one free slot only, not by the grow step.
    bool SetSizeExactly(int32_t n)
    {
        if (n < 0)
            return false;
        if (n > count_ && n >= capacity_) {
            void* storage = AllocateGrownStorage(items_, count_, static_cast<int64_t>(n) + 1, sizeof(T));
            if (!storage)
                return false;
            std::free(items_);
            items_ = static_cast<T*>(storage);
            capacity_ = n + 1;
        }
        return SetSize(n);
    }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return count_ == 0; }
    int32_t GrowBy() const { return growBy_; }
    void SetGrowBy(int32_t growBy) { growBy_ = growBy > 0 ? growBy : kDefaultGrowBy; }

    T* Data() { return items_; }
    const T* Data() const { return items_; }
    T& operator[](int32_t index)
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }
    const T& operator[](int32_t index) const
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

private:
    T* items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t growBy_ = kDefaultGrowBy;
};

// Pointers (or integers kept in pointer slots) that a class lists; the array never owns what they
// point to. Prefer DynArray<T*> where the element type is known.
using PtrArray = DynArray<void*>;
