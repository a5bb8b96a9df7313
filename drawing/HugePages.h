// Asks the system to back a large block with huge pages where it offers them (on Linux, transparent
// huge pages in "madvise" mode), so that touching the block costs a few hundred page faults instead
// of hundreds of thousands. Only a hint: the block stays usable whatever the answer.
#pragma once

#include <cstddef>
#include <cstdint>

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
