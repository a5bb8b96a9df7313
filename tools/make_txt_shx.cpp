// Build-time tool: makes the program's main shape font "txt.shx" from the public-domain Hershey
// simplex roman stroke data (Debian's hershey-fonts-data, rowmans.jhf).
//
//     make_txt_shx <rowmans.jhf> <txt.shx>
//
// A .jhf file holds one glyph per record, in character order from the space (32) on: a 5-character
// glyph number, a 3-character count of coordinate pairs, then the pairs as characters offset from
// "R": first the left and right side of the glyph, then the points, where " R" lifts the pen. A record
// may run over several lines. Hershey's y axis points down; the baseline of the simplex roman face is
// at y = 9 and its capitals reach y = -12, so the font's above is 21 and its descenders give below 7.
//
// Besides the printable ASCII glyphs the font gets the degree sign (176), the plus-minus sign (177)
// and the diameter sign (216) that dimension texts use.
//
// The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the U. S. National
// Bureau of Standards. The format of the font data in that distribution was originally created by
// James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821.
#include "display/ShxFontWriter.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr int kBaseline = 9;
constexpr uint8_t kAbove = 21;
constexpr uint8_t kBelow = 7;
constexpr int kFirstCode = 32;

struct Glyph {
    int left = 0;
    int right = 0;
    std::vector<ShxFontWriter::Stroke> strokes;
};

// The records of the file with their line breaks removed; false for a malformed file.
bool ReadRecords(std::istream& in, std::vector<Glyph>& glyphs)
{
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text += line;
        text += '\n';
    }
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\n') {
            ++pos;
            continue;
        }
        if (pos + 8 > text.size())
            return false;
        const int pairs = std::atoi(text.substr(pos + 5, 3).c_str());
        pos += 8;
        std::string coordinates;
        while (coordinates.size() < size_t(2 * pairs) && pos < text.size()) {
            if (text[pos] != '\n')
                coordinates += text[pos];
            ++pos;
        }
        if (pairs < 1 || coordinates.size() != size_t(2 * pairs))
            return false;
        Glyph glyph;
        glyph.left = coordinates[0] - 'R';
        glyph.right = coordinates[1] - 'R';
        ShxFontWriter::Stroke stroke;
        for (int i = 1; i < pairs; ++i) {
            const char cx = coordinates[size_t(2 * i)];
            const char cy = coordinates[size_t(2 * i + 1)];
            if (cx == ' ' && cy == 'R') {
                glyph.strokes.push_back(std::move(stroke));
                stroke.clear();
                continue;
            }
            stroke.emplace_back(cx - 'R' - glyph.left, kBaseline - (cy - 'R'));
        }
        glyph.strokes.push_back(std::move(stroke));
        glyphs.push_back(std::move(glyph));
    }
    return true;
}

// A circle drawn with one octant-arc command (code 10, full circle) about (cx, cy).
std::vector<uint8_t> CircleBytes(int cx, int cy, int radius)
{
    // Pen up to the circle's right-most point; the arc's centre lies `radius` to its left.
    return {2, 8, uint8_t(int8_t(cx + radius)), uint8_t(int8_t(cy)), 1, 10, uint8_t(radius), 0x00};
}

// A circle, then strokes, leaving the pen at (advance, 0).
std::vector<uint8_t> CircleAndStrokes(int cx, int cy, int radius, const std::vector<ShxFontWriter::Stroke>& strokes,
                                      int advance)
{
    std::vector<uint8_t> bytes = CircleBytes(cx, cy, radius);
    const std::vector<uint8_t> tail = ShxFontWriter::EncodeStrokes(strokes, advance, cx + radius, cy);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

void AddSigns(ShxFontWriter& writer)
{
    // Degree: a small circle at the cap height.
    writer.AddShape(176, "degree", CircleAndStrokes(5, 17, 4, {}, 12));
    writer.AddShape(177, "plusminus",
                    ShxFontWriter::EncodeStrokes({{{9, 5}, {9, 17}}, {{3, 11}, {15, 11}}, {{3, 0}, {15, 0}}}, 18));
    writer.AddShape(216, "diameter", CircleAndStrokes(10, 9, 8, {{{2, -2}, {18, 20}}}, 20));
}
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_txt_shx <rowmans.jhf> <txt.shx>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<Glyph> glyphs;
    if (!in || !ReadRecords(in, glyphs) || glyphs.size() < 95) {
        std::cerr << "make_txt_shx: cannot read the Hershey glyphs of " << argv[1] << "\n";
        return 1;
    }
    ShxFontWriter writer(ShxFontWriter::kShapeFont);
    writer.SetInfo("txt (Hershey simplex roman)", kAbove, kBelow, 0);
    for (size_t i = 0; i < 95; ++i) {
        const Glyph& glyph = glyphs[i];
        const auto code = uint16_t(kFirstCode + int(i));
        std::ostringstream name;
        name << "c" << code;
        writer.AddShape(code, name.str(), ShxFontWriter::EncodeStrokes(glyph.strokes, glyph.right - glyph.left));
    }
    AddSigns(writer);
    if (!writer.WriteFile(argv[2])) {
        std::cerr << "make_txt_shx: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
