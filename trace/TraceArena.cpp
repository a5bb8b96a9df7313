#include "trace/TraceArena.h"

#include "drawing/HugePages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Two huge pages: a slab of a small trace is touched little, one of a large trace fills up fast.
constexpr size_t kSlabSize = 2 * kHugePageSize;

} // namespace

void* TraceArena::Take(size_t bytes, size_t alignment)
{
    const auto skip = [&] { return (alignment - reinterpret_cast<uintptr_t>(free_) % alignment) % alignment; };
    if (!free_ || skip() + bytes > left_) {
        // A block larger than a slab gets a slab of its own size; the rest of the last one stays.
        const size_t size = bytes > kSlabSize ? bytes : kSlabSize;
        void* slab = AllocateHugePageBlock(size);
        if (!slab)
            return nullptr;
        try {
            slabs_.push_back(slab);
        } catch (const std::bad_alloc&) {
            std::free(slab);
            return nullptr;
        }
        if (bytes > kSlabSize)
            return slab;
        free_ = static_cast<char*>(slab);
        left_ = kSlabSize;
    }
    const size_t offset = skip();
    void* block = free_ + offset;
    free_ += offset + bytes;
    left_ -= offset + bytes;
    return block;
}

void TraceArena::Clear()
{
    for (void* slab : slabs_)
        std::free(slab);
    slabs_.clear();
    free_ = nullptr;
    left_ = 0;
}
