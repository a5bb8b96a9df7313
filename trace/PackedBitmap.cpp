/*
 * Copies a 1-bit raster into padded 64-bit words and back. Load records the row order, lets
 * Allocate size or reuse the block and zero its padding, then fills each row through RasterWord.
 * Store writes the words back with the same row order. AllocateLike and CopyRows build a second
 * bitmap of the same shape from the first.
 */
#include "trace/PackedBitmap.h"

#include "drawing/HugePages.h"
#include "raster/RasterImage.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// memcpy reads the eight bytes without needing alignment. On a little-endian host the swap moves
// the first byte into bits 63..56, so the row's leftmost pixel is bit 63.
inline uint64_t LoadBigEndian(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return __builtin_bswap64(word);
}

inline void StoreBigEndian(uint8_t* bytes, uint64_t word)
{
    word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, sizeof(word));
}

} // namespace

void PackedBitmap::FreeBlock::operator()(uint64_t* block) const
{
    std::free(block);
}

bool PackedBitmap::Allocate(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
    // Width 100 gives 2 words and a stride of 4, with one zero word on each side. There are height
    // + 2 rows, counting the zero rows above and below.
    words_ = (width_ + 63) / 64;
    stride_ = static_cast<size_t>(words_) + 2;
    const size_t total = stride_ * (static_cast<size_t>(height_) + 2);
    // Huge pages where the system offers them: a fresh block of 4 KB pages costs more in page
    // faults than the passes that use it.
    if (!data_ || capacity_ < total) {
        // The old block is freed before the new one is requested; on failure data_ is null and
        // capacity_ is zero.
        data_.reset();
        capacity_ = 0;
        data_.reset(static_cast<uint64_t*>(AllocateHugePageBlock(total * sizeof(uint64_t))));
        if (!data_)
            return false;
        capacity_ = total;
    }
    // Only the padding is zeroed: every row's words are written by whoever fills the bitmap, and a
    // second pass over the whole block would cost as much as the copy itself.
    std::memset(data_.get(), 0, (stride_ + 1) * sizeof(uint64_t));
    for (int32_t r = 0; r < height_; ++r) {
        uint64_t* row = Row(r);
        row[-1] = 0;
        row[words_] = 0;
    }
    std::memset(Row(height_) - 1, 0, stride_ * sizeof(uint64_t));
    // Width 100 leaves 36 pixels in the last word, and ~0 << 28 keeps its top 36 bits.
    lastWordMask_ = (width_ % 64) ? ~uint64_t{0} << (64 - width_ % 64) : ~uint64_t{0};
    return true;
}

bool PackedBitmap::AllocateLike(const PackedBitmap& other)
{
    order_ = other.order_;
    return Allocate(other.width_, other.height_);
}

void PackedBitmap::CopyRows(const PackedBitmap& from, int32_t first, int32_t end)
{
    // Rows lie back to back, so one copy starting at word -1 of the first row covers every row
    // with its padding; both bitmaps need the same stride.
    if (end > first)
        std::memcpy(Row(first) - 1, from.Row(first) - 1, static_cast<size_t>(end - first) * stride_ * sizeof(uint64_t));
}

bool PackedBitmap::Load(const RasterImage& raster, RowOrder order)
{
    order_ = order;
    if (!Allocate(raster.Width(), raster.Height()))
        return false;
    if (words_ == 0)
        return true;

    for (int32_t r = 0; r < height_; ++r) {
        const uint8_t* src = raster.Row(RasterRow(r));
        uint64_t* dst = Row(r);
        for (int32_t k = 0; k < words_; ++k)
            dst[k] = RasterWord(src, width_, k);
    }
    return true;
}

uint64_t PackedBitmap::RasterWord(const uint8_t* row, int32_t width, int32_t k)
{
    const int32_t rowBytes = (width + 7) / 8;
    if (k < 0 || 8 * k >= rowBytes)
        return 0;
    uint64_t word = 0;
    // A tail shorter than eight bytes is built byte by byte. For width 100 there are 13 bytes, so
    // word 1 takes bytes 8..12, and past = 28 clears the bits beyond the width.
    if (8 * k + 8 <= rowBytes) {
        word = LoadBigEndian(row + 8 * k);
    } else {
        for (int32_t b = 8 * k; b < rowBytes; ++b)
            word |= uint64_t{row[b]} << (56 - 8 * (b - 8 * k));
    }
    const int32_t past = 64 * (k + 1) - width;
    return past > 0 ? word & (~uint64_t{0} << past) : word;
}

void PackedBitmap::Store(RasterImage& raster) const
{
    const int32_t rowBytes = (width_ + 7) / 8;
    const int32_t fullWords = rowBytes / 8;
    for (int32_t r = 0; r < height_; ++r) {
        uint8_t* dst = raster.Row(RasterRow(r));
        const uint64_t* src = Row(r);
        for (int32_t k = 0; k < fullWords; ++k)
            StoreBigEndian(dst + 8 * k, src[k]);
        for (int32_t b = 8 * fullWords; b < rowBytes; ++b)
            dst[b] = static_cast<uint8_t>(src[fullWords] >> (56 - 8 * (b - 8 * fullWords)));
    }
}
