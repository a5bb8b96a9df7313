// Writer of compiled SHX shape-font files: the program's own main font "txt.shx" is made with it at
// build time (tools/make_txt_shx.cpp), and tests make small shape, unicode and big fonts with it.
//
// The three layouts are those ShxFont reads: a shape font (28-byte header, N, an index of code and
// byte count, then the shapes back to back), a unicode font (25-byte header, N, a zero word, the
// font-information shape with its length, then records of code, byte count and bytes) and a big font
// (27-byte header, N, escape ranges, an index of code, byte count and file offset, then the shapes).
// Every shape is its name, a zero byte and its shape bytes; the font-information shape (code 0) is
// the font's name, a zero byte, above, below and modes.
//
// Plain C++ with no library behind it, so the build-time tool compiles it on its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ShxFontWriter {
public:
    enum Kind { kShapeFont, kUnicodeFont, kBigFont };

    // One stroke of a glyph: its points in font units, drawn with the pen down.
    using Stroke = std::vector<std::pair<int, int>>;

    explicit ShxFontWriter(Kind kind) : kind_(kind) {}

    // The font-information shape. A font is only readable with above > 0, below <= above and
    // modes <= 2; the writer writes what it is given, so tests can make fonts that break the rules.
    void SetInfo(const std::string& name, uint8_t above, uint8_t below, uint8_t modes = 0);
    // Big fonts: the escape-byte ranges (the reader only counts them). One range 0x81-0xFE by default.
    void SetEscapeRanges(std::vector<std::pair<uint16_t, uint16_t>> ranges) { ranges_ = std::move(ranges); }
    // Adds a shape; `bytes` are its shape bytes without the name. A final zero byte is added when the
    // bytes do not end with one. Shapes are written in the order they were added.
    void AddShape(uint16_t code, const std::string& name, const std::vector<uint8_t>& bytes);

    // The whole file.
    std::vector<uint8_t> Bytes() const;
    // False when the file cannot be written completely.
    bool WriteFile(const std::string& path) const;

    // Shape bytes that draw the strokes with pen-up moves between them and leave the pen at
    // (advance, 0): code 2 and code 8 moves, code 1, then one code-9 run per stroke. The pen starts at
    // (startX, startY). Steps that do not fit a signed byte are split.
    static std::vector<uint8_t> EncodeStrokes(const std::vector<Stroke>& strokes, int advance, int startX = 0,
                                              int startY = 0);

private:
    struct Shape {
        uint16_t code;
        std::vector<uint8_t> bytes;  // name, zero byte, shape bytes
    };

    std::vector<uint8_t> InfoShape() const;
    std::vector<uint8_t> ShapeFontBytes() const;
    std::vector<uint8_t> UnicodeFontBytes() const;
    std::vector<uint8_t> BigFontBytes() const;

    Kind kind_;
    std::string name_ = "font";
    uint8_t above_ = 0;
    uint8_t below_ = 0;
    uint8_t modes_ = 0;
    std::vector<std::pair<uint16_t, uint16_t>> ranges_{{0x81, 0xFE}};
    std::vector<Shape> shapes_;
};
