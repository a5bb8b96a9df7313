/*
 * Decodes one camera frame into a MemBitmap that must already have the video size. DecodeFrame
 * checks the pointers and that size, then picks a decoder by the format's compression code. Each
 * decoder checks the frame's length, or that it decodes at the right size, before it writes a row.
 * Pixels are written in blue, green, red order at the target's own bytes a pixel.
 */
#include "scanplugin/FrameDecoder.h"

#include "scanplugin/MemBitmap.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

uint8_t Clamp(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// One BT.601 video-range colour into blue, green, red bytes.
void YuvToBgr(int y, int u, int v, uint8_t* out)
{
    // Fixed point with 8 fraction bits: y 16 with u and v at 128 gives c 0 and (0 + 128) >> 8 = 0,
    // black; y 235 gives (65262 + 128) >> 8 = 255, white.
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    out[0] = Clamp((c + 516 * d + 128) >> 8);
    out[1] = Clamp((c - 100 * d - 208 * e + 128) >> 8);
    out[2] = Clamp((c + 409 * e + 128) >> 8);
}

bool DecodeRgb(const VideoFormat& f, const uint8_t* data, size_t size, MemBitmap& target)
{
    const int bytes = f.bitCount / 8;
    if (f.bitCount != 24 && f.bitCount != 32)
        return false;
    const int w = f.width;
    const int h = std::abs(f.height);
    // Rows are padded to 4 bytes: width 5 at 24 bits is 15 bytes, which rounds to 16.
    const size_t stride = (size_t(w) * size_t(bytes) + 3) & ~size_t(3);
    if (size < stride * size_t(h))
        return false;
    const int targetBytes = target.GetBytesPerPixel();
    for (int y = 0; y < h; ++y) {
        // Positive heights store the bottom row first.
        const uint8_t* from = data + stride * size_t(f.height > 0 ? h - 1 - y : y);
        uint8_t* to = target.Row(y);
        // At the same depth a whole row is copied; otherwise only the first three bytes of each
        // pixel move, so a 32-bit target's fourth byte is not written.
        if (bytes == targetBytes) {
            std::memcpy(to, from, size_t(w) * size_t(bytes));
            continue;
        }
        for (int x = 0; x < w; ++x, from += bytes, to += targetBytes) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return true;
}

bool DecodeYuyv(const VideoFormat& f, const uint8_t* data, size_t size, MemBitmap& target)
{
    const int w = f.width;
    const int h = std::abs(f.height);
    const size_t stride = size_t(w) * 2;
    // Each 4-byte group Y0 U Y1 V holds two pixels, so an odd width cannot be split into groups.
    if (w % 2 != 0 || size < stride * size_t(h))
        return false;
    const int targetBytes = target.GetBytesPerPixel();
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = data + stride * size_t(y);
        uint8_t* to = target.Row(y);
        for (int x = 0; x < w; x += 2, from += 4) {
            // Both pixels of a group share its U and V and differ only in Y.
            YuvToBgr(from[0], from[1], from[3], to);
            to += targetBytes;
            YuvToBgr(from[2], from[1], from[3], to);
            to += targetBytes;
        }
    }
    return true;
}

bool DecodeMjpeg(const VideoFormat& f, const uint8_t* data, size_t size, MemBitmap& target)
{
    QImage picture;
    // loadFromData takes an int length, so a larger frame is refused before the cast.
    if (size > size_t(std::numeric_limits<int>::max()) || !picture.loadFromData(data, int(size), "JPEG"))
        return false;
    if (picture.width() != target.GetWidth() || picture.height() != target.GetHeight())
        return false;
    picture = picture.convertToFormat(QImage::Format_RGB888);
    const int targetBytes = target.GetBytesPerPixel();
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* from = picture.constScanLine(y);
        uint8_t* to = target.Row(y);
        for (int x = 0; x < picture.width(); ++x, from += 3, to += targetBytes) {
            // RGB888 stores red first, so the bytes are swapped into blue, green, red.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return true;
}

}  // namespace

bool DecodeFrame(const VideoFormat& format, const uint8_t* data, size_t size, MemBitmap& target)
{
    if (!data || !target.GetBits() || format.width != target.GetWidth() ||
        std::abs(format.height) != target.GetHeight())
        return false;
    switch (format.compression) {
    case kVideoRgb:
        return DecodeRgb(format, data, size, target);
    case kVideoYuyv:
        return DecodeYuyv(format, data, size, target);
    case kVideoMjpeg:
        return DecodeMjpeg(format, data, size, target);
    default:
        return false;
    }
}
