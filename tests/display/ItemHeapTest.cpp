#include "display/ItemHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(ItemHeap, FreedBlockIsReusedBySameSize)
{
    ItemHeap heap;
    EXPECT_FALSE(heap.IsCreated());
    void* a = heap.Allocate(100);
    void* b = heap.Allocate(100);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(heap.IsCreated());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(heap.BlocksInUse(), 2u);
    heap.Free(a);
    EXPECT_EQ(heap.BlocksInUse(), 1u);
    EXPECT_EQ(heap.Allocate(97), a);  // the same size class
    EXPECT_NE(heap.Allocate(300), a);
}

TEST(ItemHeap, FreeingTwiceOrNullChangesNothing)
{
    ItemHeap heap;
    void* a = heap.Allocate(40);
    void* b = heap.Allocate(40);
    heap.Free(a);
    heap.Free(a);
    heap.Free(nullptr);
    EXPECT_EQ(heap.BlocksInUse(), 1u);
    void* c = heap.Allocate(40);
    void* d = heap.Allocate(40);
    EXPECT_EQ(c, a);
    EXPECT_NE(d, a);  // the block was listed once
    EXPECT_NE(d, b);
}

TEST(ItemHeap, LargeBlocksAndDestroyReleaseEverything)
{
    ItemHeap heap;
    std::vector<void*> blocks;
    for (size_t size : {size_t{16}, size_t{5000}, size_t{100000}, size_t{64}, ItemHeap::kInitialSize + 1})
        blocks.push_back(heap.Allocate(size));
    for (void* block : blocks)
        ASSERT_NE(block, nullptr);
    std::memset(blocks[4], 0xAB, ItemHeap::kInitialSize + 1);  // the whole block is usable
    heap.Free(blocks[2]);
    EXPECT_EQ(heap.BlocksInUse(), 4u);
    heap.Destroy();
    EXPECT_EQ(heap.BlocksInUse(), 0u);
    EXPECT_FALSE(heap.IsCreated());
    EXPECT_NE(heap.Allocate(10), nullptr);  // usable again
}

TEST(ItemHeap, ResetReusesTheChunksWithoutOverlapAndFreesTheRest)
{
    // Enough 3,000-byte blocks for three chunks, stamped with their number; a large block and a
    // freed one too. After Reset the same sequence gets the same memory, and no block overlaps.
    ItemHeap heap;
    const size_t count = 3 * ItemHeap::kInitialSize / 3000;
    const auto fill = [&] {
        std::vector<void*> blocks;
        for (size_t i = 0; i < count; ++i) {
            void* block = heap.Allocate(3000);
            if (!block)
                return std::vector<void*>{};
            std::memset(block, static_cast<int>(i % 251), 3000);
            blocks.push_back(block);
        }
        return blocks;
    };
    const std::vector<void*> first = fill();
    ASSERT_EQ(first.size(), count);
    ASSERT_NE(heap.Allocate(100000), nullptr);
    heap.Free(first[5]);
    heap.Reset();
    EXPECT_EQ(heap.BlocksInUse(), 0u);
    EXPECT_TRUE(heap.IsCreated());
    const std::vector<void*> second = fill();
    EXPECT_EQ(second, first);  // the freed block is not handed out twice, the chunks are reused in order
    for (size_t i = 0; i < count; ++i) {
        const auto* bytes = static_cast<const uint8_t*>(second[i]);
        ASSERT_TRUE(bytes[0] == i % 251 && bytes[2999] == i % 251) << i;
    }
    EXPECT_EQ(heap.BlocksInUse(), count);
}

TEST(ItemHeap, ManySmallBlocksSpanSeveralChunks)
{
    ItemHeap heap;
    const size_t count = ItemHeap::kInitialSize / 512 * 3;
    void* last = nullptr;
    for (size_t i = 0; i < count; ++i) {
        last = heap.Allocate(500);
        ASSERT_NE(last, nullptr);
    }
    EXPECT_EQ(heap.BlocksInUse(), count);
}

}  // namespace
