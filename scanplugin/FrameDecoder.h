// Turns one camera frame, in the source's video format, into the pixels of a 24- or 32-bit MemBitmap
// of the video size: uncompressed bitmap rows (bottom-up or top-down), YUYV and Motion-JPEG.
#pragma once

#include "scanplugin/CameraSource.h"

#include <cstddef>
#include <cstdint>

class MemBitmap;

// False, leaving the target as it was, when the frame is shorter than its format needs, cannot be
// decoded, or does not match the target's size.
bool DecodeFrame(const VideoFormat& format, const uint8_t* data, size_t size, MemBitmap& target);
