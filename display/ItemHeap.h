// The private heap in which a display-list builder keeps its items.
//
// Blocks come from large chunks (the first one 10 MB), so building a display list of many small
// items costs little more than a pointer bump per item, and Destroy releases the whole list at once.
// A single block can be freed as well (an item replaced or removed): it goes back to a free list of
// its size and the next item of that size reuses it. Blocks above 4 KB get their own allocation.
// Reset empties the heap but keeps its chunks: a display list rebuilt at once (a regeneration) fills
// memory that is already mapped instead of faulting in and zeroing hundreds of megabytes again.
//
// Like the heap it replaces, it is not serialised: one thread at a time allocates or frees.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ItemHeap {
public:
    static constexpr size_t kInitialSize = 0xA00000;  // 10 MB

    ItemHeap() = default;
    ~ItemHeap() { Destroy(); }
    ItemHeap(const ItemHeap&) = delete;
    ItemHeap& operator=(const ItemHeap&) = delete;

    // A block of at least `size` bytes aligned to 16; the heap is created on first use. Null when
    // memory runs out.
    void* Allocate(size_t size);
    // Gives one block back. Null, and a block that is not live (freed twice), are ignored.
    void Free(void* block);
    // Releases every block at once; the heap can be used again afterwards.
    void Destroy();
    // Frees every block at once but keeps the chunks for the blocks that follow.
    void Reset();

    bool IsCreated() const { return !chunks_.empty() || large_ != nullptr; }
    size_t BlocksInUse() const { return blocksInUse_; }

private:
    static constexpr size_t kGranule = 16;
    static constexpr uint32_t kSmallClasses = 256;  // blocks up to 4 KB
    static constexpr uint32_t kLargeClass = 0xFFFFFFFFu;

    struct BlockHeader {
        uint32_t sizeClass;  // payload size in granules, or kLargeClass
        uint32_t state;
        uint64_t spare;
    };
    struct LargeLinks {
        LargeLinks* previous;
        LargeLinks* next;
    };
    struct Chunk {
        uint8_t* base;
        size_t size;
        size_t used;
    };

    void* AllocateSmall(uint32_t sizeClass);
    void* AllocateLarge(size_t size);
    bool AddChunk(size_t minimum);

    void FreeLarge();

    std::vector<Chunk> chunks_;
    // The chunk that small blocks are cut from; those after it are empty (kept by Reset).
    size_t current_ = 0;
    std::array<void*, kSmallClasses + 1> freeLists_{};
    LargeLinks* large_ = nullptr;
    size_t blocksInUse_ = 0;
};
