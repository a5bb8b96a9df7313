/*
 * Builds and writes the 24-bit bottom-up view. Set keeps a pointer to caller-owned pixels and
 * builds a table of row pointers counted from the top. SaveBmp writes a 54-byte BMP header (the
 * 14-byte file header and the 40-byte info header), then the stored rows exactly as they lie in
 * memory.
 */
#include "drawing/ImageView24.h"

#include "platform/SafeFileWriter.h"

#include <cstdio>
#include <new>

namespace {

// Little-endian stores, the byte order of BMP header fields.
void PutU16(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

bool ImageView24::Set(int32_t width, int32_t height, uint8_t* pixels)
{
    // Clearing first means every failure below leaves an empty view, never a half-set one.
    Clear();
    if (width <= 0 || height <= 0 || !pixels)
        return false;
    rows_.reset(new (std::nothrow) uint8_t*[size_t(height)]);
    if (!rows_)
        return false;
    width_ = width;
    height_ = height;
    pixels_ = pixels;
    stride_ = Stride(width);
    // Row i from the top is stored row height-1-i. With height 3 and width 5 (stride 16), Row(0)
    // points 32 bytes in, at the last stored row.
    for (int32_t i = 0; i < height; ++i)
        rows_[i] = pixels + uint64_t(height - i - 1) * stride_;
    return true;
}

void ImageView24::Clear()
{
    rows_.reset();
    width_ = 0;
    height_ = 0;
    pixels_ = nullptr;
    stride_ = 0;
}

bool ImageView24::SaveBmp(const std::string& path) const
{
    if (!pixels_)
        return false;
    const uint64_t imageSize = stride_ * uint64_t(height_);
    if (imageSize + 54 > UINT32_MAX)
        return false;  // the file header cannot say its size
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutU32(header + 2, uint32_t(imageSize + 54));
    PutU32(header + 10, 54);
    PutU32(header + 14, 40);
    PutU32(header + 18, uint32_t(width_));
    PutU32(header + 22, uint32_t(height_));
    PutU16(header + 26, 1);
    PutU16(header + 28, 24);
    PutU32(header + 34, uint32_t(imageSize));
    SafeFileWriter file;
    return file.Open(path) && file.Write(header, sizeof header) && file.Write(pixels_, size_t(imageSize))
        && file.Commit();
}
