// Raster files from the fuzzer's bytes, read as the format the first byte picks (BMP, JPEG, PCX, TIFF,
// TARGA): the reader refuses them or gives an image.
#include "FuzzInput.h"

#include "raster/RasterImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kSuffixes[] = {".bmp", ".jpg", ".pcx", ".tif", ".tga"};
    static FuzzScratchFile files[] = {FuzzScratchFile(kSuffixes[0]), FuzzScratchFile(kSuffixes[1]),
                                      FuzzScratchFile(kSuffixes[2]), FuzzScratchFile(kSuffixes[3]),
                                      FuzzScratchFile(kSuffixes[4])};
    if (size == 0)
        return 0;
    FuzzScratchFile& file = files[data[0] % 5];
    RasterImage image;
    image.LoadFile(file.Write(data + 1, size - 1));
    return 0;
}
