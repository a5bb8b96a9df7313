/*
 * Sub-allocates small blocks by bumping an offset through large chunks aligned to huge pages.
 * Blocks over 4 KB get their own aligned allocation, linked into a doubly linked list. A 16-byte
 * header precedes each block with its size class and a live or freed tag. Free reads that header
 * to push a small block onto a per-class free list threaded through the block's first word, or to
 * unlink and release a large one. Reset rewinds every chunk and drops the free lists, and Destroy
 * also gives the chunks back.
 */
#include "display/ItemHeap.h"

#include "drawing/HugePages.h"

#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t kLive = 0x4C495645u;  // "LIVE"
constexpr uint32_t kFreed = 0x46524545u; // "FREE"

}  // namespace

void* ItemHeap::Allocate(size_t size)
{
    if (size == 0)
        size = 1;
    if (size > kSmallClasses * kGranule)
        return AllocateLarge(size);
    // Sizes round up to 16-byte granules: 40 bytes is class 3 (48 bytes). A 4096-byte request is
    // class 256, which freeLists_ still indexes; class 0 never occurs because size is at least 1.
    return AllocateSmall(static_cast<uint32_t>((size + kGranule - 1) / kGranule));
}

void* ItemHeap::AllocateSmall(uint32_t sizeClass)
{
    void*& freeList = freeLists_[sizeClass];
    if (freeList) {
        void* block = freeList;
        // A free block's first word holds the next free block.
        freeList = *static_cast<void**>(block);
        reinterpret_cast<BlockHeader*>(block)[-1].state = kLive;
        ++blocksInUse_;
        return block;
    }
    const size_t need = sizeof(BlockHeader) + static_cast<size_t>(sizeClass) * kGranule;
    // Chunks too full for this block are passed over, and their tails stay unused until Reset sets
    // current_ back to 0.
    while (current_ < chunks_.size() && chunks_[current_].size - chunks_[current_].used < need)
        ++current_;
    if (current_ == chunks_.size()) {
        if (!AddChunk(need))
            return nullptr;
        current_ = chunks_.size() - 1;
    }
    Chunk& chunk = chunks_[current_];
    auto* header = reinterpret_cast<BlockHeader*>(chunk.base + chunk.used);
    // The chunk base is aligned and need is a multiple of 16, so every payload stays 16-aligned.
    chunk.used += need;
    header->sizeClass = sizeClass;
    header->state = kLive;
    header->spare = 0;
    ++blocksInUse_;
    return header + 1;
}

void* ItemHeap::AllocateLarge(size_t size)
{
    const size_t total = sizeof(LargeLinks) + sizeof(BlockHeader) + size;
    // Catches wrap-around of the sum for sizes near SIZE_MAX.
    if (total < size)
        return nullptr;
    // aligned_alloc needs a size that is a multiple of the alignment, hence the round-up; the
    // 16-byte links and 16-byte header keep the payload 16-aligned.
    void* memory = std::aligned_alloc(kGranule, (total + kGranule - 1) / kGranule * kGranule);
    if (!memory)
        return nullptr;
    auto* links = static_cast<LargeLinks*>(memory);
    links->previous = nullptr;
    links->next = large_;
    if (large_)
        large_->previous = links;
    large_ = links;
    auto* header = reinterpret_cast<BlockHeader*>(links + 1);
    header->sizeClass = kLargeClass;
    header->state = kLive;
    header->spare = 0;
    ++blocksInUse_;
    return header + 1;
}

bool ItemHeap::AddChunk(size_t minimum)
{
    // Chunks are whole huge pages where the system offers them: a large display list then touches
    // its memory with a few hundred page faults instead of some hundred thousand.
    const size_t wanted = minimum > kInitialSize ? minimum : kInitialSize;
    const size_t size = (wanted + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    // The round-up can wrap for huge requests.
    if (size < wanted)
        return false;
    void* base = std::aligned_alloc(kHugePageSize, size);
    if (!base)
        return false;
    AdviseHugePages(base, size);
    try {
        chunks_.push_back(Chunk{static_cast<uint8_t*>(base), size, 0});
    } catch (const std::bad_alloc&) {
        std::free(base);
        return false;
    }
    return true;
}

void ItemHeap::Free(void* block)
{
    if (!block)
        return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    // A block that is not tagged live is ignored, so freeing a block twice has no effect.
    if (header->state != kLive)
        return;
    header->state = kFreed;
    --blocksInUse_;
    if (header->sizeClass == kLargeClass) {
        auto* links = reinterpret_cast<LargeLinks*>(header) - 1;
        if (links->previous)
            links->previous->next = links->next;
        else
            large_ = links->next;
        if (links->next)
            links->next->previous = links->previous;
        std::free(links);
        return;
    }
    *static_cast<void**>(block) = freeLists_[header->sizeClass];
    freeLists_[header->sizeClass] = block;
}

void ItemHeap::Destroy()
{
    for (const Chunk& chunk : chunks_)
        std::free(chunk.base);
    chunks_.clear();
    chunks_.shrink_to_fit();
    current_ = 0;
    FreeLarge();
}

void ItemHeap::Reset()
{
    for (Chunk& chunk : chunks_)
        chunk.used = 0;
    current_ = 0;
    FreeLarge();
}

void ItemHeap::FreeLarge()
{
    while (large_) {
        LargeLinks* next = large_->next;
        std::free(large_);
        large_ = next;
    }
    // The free lists point into chunks that were just released or rewound, so they must be
    // emptied.
    freeLists_.fill(nullptr);
    blocksInUse_ = 0;
}
