// TrueType and OpenType fonts from the fuzzer's bytes, drawn as the text entity draws them: a short
// string is built into outlines through FreeType and tessellated into triangle strips. Nothing reads
// outside the font or stops, and every point that comes out is a finite number.
//
// Input: flags (bit 0 bold, bit 1 italic, bit 2 a negative height, that is an em height), the number
// of steps per curved piece, three characters (u16 each, 0 for none), then the font file.
#include "FuzzInput.h"

#include "display/TrueTypeText.h"

#include <cmath>
#include <thread>

namespace {

bool IsFinite(const Point2d& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

std::string Utf8Of(uint32_t code)
{
    std::string text;
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | (code >> 6));
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0xD800 || code > 0xDFFF) {
        text += char(0xE0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
    return text;
}

void DrawText(const std::string& font, const std::string& text, uint8_t flags, int32_t subdivisions)
{
    TrueTypeText outlines;
    double x = 0.0;
    double y = 0.0;
    const double height = (flags & 4) ? -10.0 : 10.0;
    outlines.BuildOutlines(text.c_str(), font.c_str(), height, 0.0, flags & 1, flags & 2, false, x, y, subdivisions);
    FUZZ_CHECK(std::isfinite(x) && std::isfinite(y), "the text's advance is not a finite number");
    for (const GlyphOutline& glyph : outlines.Glyphs()) {
        for (const GlyphContour& contour : glyph.Contours()) {
            for (int32_t i = 0; i < contour.Count(); ++i)
                FUZZ_CHECK(IsFinite(contour.Points()[i]), "an outline point is not a finite number");
        }
    }
    TriangleStripList strips;
    outlines.GetTriangleStrips(strips);
    for (const TriangleStripSet& set : strips) {
        for (const TriangleStrip& strip : set.strips) {
            for (const Point2d& vertex : strip.vertices)
                FUZZ_CHECK(IsFinite(vertex), "a triangle vertex is not a finite number");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratchFile file(".ttf");
    FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    const int32_t subdivisions = 1 + input.Byte() % 16;
    std::string text;
    for (int i = 0; i < 3; ++i) {
        const uint32_t code = input.Byte() | uint32_t(input.Byte()) << 8;
        if (code != 0)
            text += Utf8Of(code);
    }
    const std::string_view font = input.Rest();
    const std::string& path = file.Write(reinterpret_cast<const uint8_t*>(font.data()), font.size());
    // The faces and glyphs are kept per thread for the thread's lifetime, by file name: a thread of
    // its own reads this input's font afresh.
    std::thread([&] { DrawText(path, text, flags, subdivisions); }).join();
    return 0;
}
