// SHX fonts (shape, unicode and big fonts) from the fuzzer's bytes: detecting and loading the font and
// reading glyphs never reads outside the file or stops.
#include "FuzzInput.h"

#include "display/ShapePrimitive.h"
#include "display/ShxFont.h"
#include "display/StrokeBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratchFile file(".shx");
    const std::string& path = file.Write(data, size);
    ShxFont font;
    int32_t type = 0;
    font.Detect(path, type);
    font.Load(path, &type);
    for (const uint16_t code : {uint16_t(65), uint16_t(0), uint16_t(176), uint16_t(0xD6D0), uint16_t(size % 65536)}) {
        for (const int32_t table : {ShxFont::kMainTable, ShxFont::kBigTable}) {
            ShapeComposite composite;
            if (font.ReadGlyph(code, table, composite)) {
                StrokeBuffer buffer;
                composite.Draw(buffer);
            }
        }
    }
    return 0;
}
