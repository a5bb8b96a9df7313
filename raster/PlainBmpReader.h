// Reads the common uncompressed BMP files (a 40-byte info header, 1, 8 or 24 bits a pixel, rows
// bottom-up or top-down) straight into a raster's own pixel block. FreeImage's loader first clears
// the whole bitmap and then reads into it, which for a 100-megapixel scan doubles the time of the
// load; here the rows go from the file into memory that nothing touched before.
//
// Anything else (other headers, compression, depths, damage, a picture larger than memory) is left
// to the general loader, which also words the reason a file is refused.
#pragma once

#include <string>

class RasterImage;

class PlainBmpReader {
public:
    // True when the file is such a BMP and its picture is now in `image`. False leaves `image` empty
    // and says nothing: the caller then reads the file the general way.
    static bool Read(const std::string& path, RasterImage& image);
};
