#include "trace/PackedBitmap.h"

#include "raster/RasterImage.h"

#include <cstring>
#include <new>

namespace {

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

bool PackedBitmap::Load(const RasterImage& raster, RowOrder order)
{
    width_ = raster.Width();
    height_ = raster.Height();
    order_ = order;
    words_ = (width_ + 63) / 64;
    stride_ = static_cast<size_t>(words_) + 2;
    const size_t total = stride_ * (static_cast<size_t>(height_) + 2);
    data_.reset(new (std::nothrow) uint64_t[total]);
    if (!data_)
        return false;
    std::memset(data_.get(), 0, total * sizeof(uint64_t));
    lastWordMask_ = (width_ % 64) ? ~uint64_t{0} << (64 - width_ % 64) : ~uint64_t{0};
    if (words_ == 0)
        return true;

    const int32_t rowBytes = (width_ + 7) / 8;
    const int32_t fullWords = rowBytes / 8;
    for (int32_t r = 0; r < height_; ++r) {
        const uint8_t* src = raster.Row(RasterRow(r));
        uint64_t* dst = Row(r);
        for (int32_t k = 0; k < fullWords; ++k)
            dst[k] = LoadBigEndian(src + 8 * k);
        if (fullWords < words_) {
            uint64_t word = 0;
            for (int32_t b = 8 * fullWords; b < rowBytes; ++b)
                word |= uint64_t{src[b]} << (56 - 8 * (b - 8 * fullWords));
            dst[fullWords] = word;
        }
        dst[words_ - 1] &= lastWordMask_;
    }
    return true;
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
