// The points of one trace chain in one block of memory, growing at either end.
//
// Chains grow point by point at their tail (a forward walk, an outline edge) and at their head (a
// backward walk, an outline edge met the other way round), and two chains join end to end. A list
// paid one allocation per point, which on a large drawing cost more than following the skeleton;
// here the block keeps free room at both ends and doubles when one runs out, so adding a point is
// amortised constant time and a chain of n points costs about log2(n) allocations.
//
// Iterators are plain pointers; adding points may move the block and so invalidates them, as it
// does references to points.
//
// A run copied into an arena (the chains of a trace, made by the thousand and kept as they are)
// keeps its points in a block of the arena, which must outlive it; should it grow, it moves into a
// block of its own as any run does.
#pragma once

#include "trace/TraceArena.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>

template <typename Point>
class PointRun {
public:
    using value_type = Point;
    using iterator = Point*;
    using const_iterator = const Point*;
    using reverse_iterator = std::reverse_iterator<Point*>;
    using const_reverse_iterator = std::reverse_iterator<const Point*>;

    PointRun() = default;
    // A copy takes a block of just its points (it grows as any run when points are added).
    PointRun(const PointRun& other)
        : store_(other.empty() ? nullptr : new Point[other.size()]), capacity_(other.size()), tail_(other.size())
    {
        std::copy(other.begin(), other.end(), store_.get());
    }
    // A copy of just the other run's points in a block of the arena; may throw std::bad_alloc.
    PointRun(const PointRun& other, TraceArena& arena) : capacity_(other.size()), tail_(other.size())
    {
        static_assert(std::is_trivially_copyable_v<Point> && std::is_trivially_destructible_v<Point>);
        if (other.empty())
            return;
        void* block = arena.Take(other.size() * sizeof(Point), alignof(Point));
        if (!block)
            throw std::bad_alloc();
        auto* points = static_cast<Point*>(block);
        std::uninitialized_copy(other.begin(), other.end(), points);
        store_ = Store(points, Release{false});
    }
    PointRun(PointRun&& other) noexcept { Take(other); }
    PointRun& operator=(const PointRun& other)
    {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    PointRun& operator=(PointRun&& other) noexcept
    {
        if (this != &other)
            Take(other);
        return *this;
    }

    iterator begin() { return store_.get() + head_; }
    iterator end() { return store_.get() + tail_; }
    const_iterator begin() const { return store_.get() + head_; }
    const_iterator end() const { return store_.get() + tail_; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    size_t size() const { return tail_ - head_; }
    bool empty() const { return tail_ == head_; }
    Point& front() { return store_[head_]; }
    Point& back() { return store_[tail_ - 1]; }
    const Point& front() const { return store_[head_]; }
    const Point& back() const { return store_[tail_ - 1]; }

    // Both may throw std::bad_alloc, leaving the run as it was.
    Point& push_back(const Point& point)
    {
        if (tail_ == capacity_)
            Grow(0, 1);
        store_[tail_] = point;
        return store_[tail_++];
    }
    Point& push_front(const Point& point)
    {
        if (head_ == 0)
            Grow(1, 0);
        store_[--head_] = point;
        return store_[head_];
    }
    void pop_front() { ++head_; }
    void pop_back() { --tail_; }
    void clear() { head_ = tail_ = capacity_ / 2; }
    void reverse() { std::reverse(begin(), end()); }

    // Adds the points of [first, last) in their order before the head or after the tail.
    template <typename It>
    void prepend(It first, It last)
    {
        const auto count = static_cast<size_t>(std::distance(first, last));
        if (head_ < count)
            Grow(count, 0);
        std::copy(first, last, begin() - count);
        head_ -= count;
    }
    template <typename It>
    void append(It first, It last)
    {
        const auto count = static_cast<size_t>(std::distance(first, last));
        if (capacity_ - tail_ < count)
            Grow(0, count);
        std::copy(first, last, end());
        tail_ += count;
    }

private:
    static constexpr size_t kFirstCapacity = 16;

    // Frees a block of the run's own, not one of an arena.
    struct Release {
        bool owned = true;
        void operator()(Point* block) const
        {
            if (owned)
                delete[] block;
        }
    };
    using Store = std::unique_ptr<Point[], Release>;

    // A new block with room for `front` more points before the head and `back` more after the
    // tail; the spare room goes mostly to the end that ran out, where the next points will come.
    void Grow(size_t front, size_t back)
    {
        const size_t count = size();
        const size_t capacity = std::max(kFirstCapacity, 2 * (count + front + back));
        const size_t spare = capacity - count - front - back;
        const size_t head = front + (front > 0 ? spare - spare / 4 : spare / 4);
        Store store(new Point[capacity]);
        std::copy(begin(), end(), store.get() + head);
        store_ = std::move(store);
        capacity_ = capacity;
        head_ = head;
        tail_ = head + count;
    }

    void Take(PointRun& other)
    {
        store_ = std::move(other.store_);
        capacity_ = other.capacity_;
        head_ = other.head_;
        tail_ = other.tail_;
        other.capacity_ = other.head_ = other.tail_ = 0;
    }

    Store store_;
    size_t capacity_ = 0;
    size_t head_ = 0;
    size_t tail_ = 0;
};
