// A view of 24-bit pixels stored as a bottom-up device-independent bitmap: rows padded to 4 bytes,
// the first stored row the picture's bottom row. The row table counts from the top.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ImageView24 {
public:
    ImageView24() = default;
    ImageView24(const ImageView24&) = delete;
    ImageView24& operator=(const ImageView24&) = delete;

    // Bytes of one stored row of that width: width x 3 rounded up to a multiple of 4.
    static uint64_t Stride(int32_t width) { return (uint64_t(width) * 3 + 3) & ~uint64_t(3); }

    // Views the pixels (not owned); false, with the view cleared, for a size that is not positive or
    // when the row table cannot be made.
    bool Set(int32_t width, int32_t height, uint8_t* pixels);
    void Clear();
    // Writes the view as a 24-bit BMP file; false when any part cannot be written.
    bool SaveBmp(const std::string& path) const;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    uint64_t Stride() const { return stride_; }
    // Row y counted from the top.
    uint8_t* Row(int32_t y) const { return rows_[y]; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint8_t* pixels_ = nullptr;
    uint64_t stride_ = 0;
    std::unique_ptr<uint8_t*[]> rows_;
};
