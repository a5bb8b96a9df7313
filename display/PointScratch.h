// Reusable point and count buffers of the item drawing passes.
//
// Get(n) returns room for n entries; storage only grows (a larger request replaces it, contents not
// kept). Every thread has its own pair, so the background pass on the redraw thread and the passes
// on the UI thread never share one.
#pragma once

#include <QPoint>

#include <cstdint>
#include <memory>

template <class T>
class ScratchBuffer {
public:
    // Storage for n entries, or null when memory runs out.
    T* Get(uint32_t n)
    {
        if (!storage_ || capacity_ < n) {
            storage_.reset();
            capacity_ = 0;
            storage_.reset(new (std::nothrow) T[n ? n : 1]);
            if (!storage_)
                return nullptr;
            capacity_ = n;
        }
        count_ = n;
        return storage_.get();
    }
    void Release()
    {
        storage_.reset();
        capacity_ = 0;
        count_ = 0;
    }
    uint32_t Capacity() const { return capacity_; }

private:
    std::unique_ptr<T[]> storage_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};

using PointScratch = ScratchBuffer<QPoint>;
using CountScratch = ScratchBuffer<int32_t>;

struct ScratchPair {
    PointScratch points;
    CountScratch counts;
};

// The calling thread's pair.
ScratchPair& ThreadScratch();
