// Asks the system to back a large block with huge pages where it offers them (on Linux, transparent
// huge pages in "madvise" mode), so that touching the block costs a few hundred page faults instead
// of hundreds of thousands. Only a hint: the block stays usable whatever the answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

constexpr size_t kHugePageSize = 0x200000;  // 2 MB

inline void AdviseHugePages(void* memory, size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kPage = 4096;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(memory) + size;
    if (size >= kHugePageSize && end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)size;
#endif
}

// A block of at least `size` bytes in whole huge pages, advised as above; release it with
// std::free. Null when the memory cannot be had.
inline void* AllocateHugePageBlock(size_t size)
{
    const size_t rounded = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    if (rounded < size)
        return nullptr;
    void* block = std::aligned_alloc(kHugePageSize, rounded == 0 ? kHugePageSize : rounded);
    if (block)
        AdviseHugePages(block, rounded);
    return block;
}
