// A 1-bit raster copied into 64-bit words for the bit-parallel passes of the tracer.
//
// Pixel x of a row is bit 63 - (x mod 64) of word x / 64, as in the raster's bytes read
// big-endian, so the left neighbours of a word are the word shifted right by one. Every row has a
// zero word before and after it and there is a zero row above and below the image, so neighbours
// outside the image read as white without bounds checks. Bits beyond the width are always zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class RasterImage;

class PackedBitmap {
public:
    enum class RowOrder { TopDown, BottomUp };

    // Copies the 1-bit raster; BottomUp makes row 0 the bottom row of the image (the storage order
    // of the bitmap). False when the memory cannot be allocated. A bitmap loaded or allocated
    // before keeps its block when the new shape fits in it: pages already touched cost nothing,
    // where a new block's pages are each cleared by the system on their first touch.
    bool Load(const RasterImage& raster, RowOrder order);
    // Writes the pixels back into the raster they were loaded from.
    void Store(RasterImage& raster) const;
    // The same shape as `other` with its padding zeroed and its rows left to be written (CopyRows).
    bool AllocateLike(const PackedBitmap& other);
    // Copies rows first .. end - 1 (each with its padding words) from a bitmap of the same shape.
    void CopyRows(const PackedBitmap& from, int32_t first, int32_t end);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t WordsPerRow() const { return words_; }
    // Row r (-1 and Height() are the zero rows); words -1 and WordsPerRow() are zero.
    uint64_t* Row(int32_t r) { return data_.get() + static_cast<size_t>(r + 1) * stride_ + 1; }
    const uint64_t* Row(int32_t r) const { return data_.get() + static_cast<size_t>(r + 1) * stride_ + 1; }
    // The mask of the pixels of the last word of a row.
    uint64_t LastWordMask() const { return lastWordMask_; }

    static bool Pixel(const uint64_t* row, int32_t x) { return (row[x >> 6] >> (63 - (x & 63))) & 1; }
    // Word k of a 1-bit raster row of `width` pixels as a bitmap row holds it: pixel 64 k + i in
    // bit 63 - i; nothing beyond the width, and zero for a word outside the row.
    static uint64_t RasterWord(const uint8_t* row, int32_t width, int32_t k);
    static uint64_t Bit(int32_t x) { return uint64_t{1} << (63 - (x & 63)); }

private:
    bool Allocate(int32_t width, int32_t height);
    int32_t RasterRow(int32_t r) const { return order_ == RowOrder::TopDown ? r : height_ - 1 - r; }

    struct FreeBlock {
        void operator()(uint64_t* block) const;
    };
    std::unique_ptr<uint64_t[], FreeBlock> data_;
    size_t capacity_ = 0; // words of the block
    size_t stride_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t words_ = 0;
    uint64_t lastWordMask_ = 0;
    RowOrder order_ = RowOrder::TopDown;
};
