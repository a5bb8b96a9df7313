// Memory for many small blocks made at once and given back together (the point chains of one
// trace): the blocks are cut one after the other out of large slabs backed by huge pages where the
// system offers them. One allocation serves thousands of blocks, and touching a slab costs a few
// page faults instead of one for every small page, which on a large drawing cost more than the
// work done with the memory.
#pragma once

#include <cstddef>
#include <vector>

class TraceArena {
public:
    TraceArena() = default;
    ~TraceArena() { Clear(); }
    TraceArena(const TraceArena&) = delete;
    TraceArena& operator=(const TraceArena&) = delete;

    // A block of `bytes` aligned to `alignment` (at most 64); null when the memory cannot be had.
    // It lives until Clear or the arena's end.
    void* Take(size_t bytes, size_t alignment);
    // Gives every slab back.
    void Clear();

private:
    std::vector<void*> slabs_;
    char* free_ = nullptr; // the unused rest of the last slab
    size_t left_ = 0;
};
