// Reads the BMP files whose info header FreeImage 3.18 does not take: the 108-byte (version 4) and
// 124-byte (version 5) headers that ImageMagick and GIMP write by default. Qt's image reader decodes
// them, and the picture becomes a FreeImage bitmap like any other: 1-bit and 8-bit pictures keep their
// palette, every other depth becomes 24-bit colour, and the resolution the header stores is kept (none
// stays none, as with the 40-byte header).
#pragma once

#include <cstdint>
#include <string>

struct FIBITMAP;

class QtBitmapReader {
public:
    // The info header sizes read here instead of by FreeImage.
    static bool IsNewerBmpHeader(uint32_t infoHeaderSize) { return infoHeaderSize == 108 || infoHeaderSize == 124; }

    // The decoded picture, or null (with the reader's reason in `error`) when Qt cannot decode it.
    static FIBITMAP* Read(const std::string& path, std::string& error);
};
