/*
 * Builds the bytes of compiled SHX font files in memory. SetInfo, SetEscapeRanges and AddShape
 * fill the writer's state, and Bytes picks one of three layout builders by kind. Each builder
 * writes a zero-padded header, a count that includes the font-information shape, and either an
 * index followed by the shapes or inline records. WriteFile stores the result. EncodeStrokes is a
 * static helper that turns integer strokes into shape bytes, using pen-up code 8 moves and one
 * code 9 run per stroke.
 */
#include "display/ShxFontWriter.h"

#include <cstdio>
#include <cstdlib>

namespace {
// The header text is the writer's own: readers recognise the files by their layout alone.
constexpr char kHeaderText[] = "KESP shapes 1.0\r\n\x1a";
// Header sizes of the three layouts. PutHeader copies the text into the start and fills the rest
// with zero bytes.
constexpr size_t kShapeHeaderBytes = 28;
constexpr size_t kUnicodeHeaderBytes = 25;
constexpr size_t kBigHeaderBytes = 27;
// Largest step magnitude that fits a signed-byte operand. -128 is never used, so split steps are
// symmetric around zero.
constexpr int kLargestStep = 127;

// Writes the low 16 bits little-endian and drops the rest: 0x12345 writes 0x45, then 0x23.
void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
}

// Writes two's complement little-endian: -1 writes FF FF FF FF.
void PutI32(std::vector<uint8_t>& out, int32_t value)
{
    const auto bits = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(bits >> (8 * i)));
}

// Copies the text up to its terminating zero or up to size, whichever comes first, so a short
// header cuts the text.
void PutHeader(std::vector<uint8_t>& out, size_t size)
{
    std::vector<uint8_t> header(size, 0);
    for (size_t i = 0; i < size && kHeaderText[i] != 0; ++i)
        header[i] = uint8_t(kHeaderText[i]);
    out.insert(out.end(), header.begin(), header.end());
}

// Every shape, the information shape included, opens with its name and this zero byte.
void PutName(std::vector<uint8_t>& out, const std::string& name)
{
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

// Steps of at most kLargestStep in each axis whose sum is (dx, dy).
std::vector<std::pair<int, int>> SplitStep(int dx, int dy)
{
    // Each pass clamps both axes to ±127 until nothing is left: (300, -10) gives (127, -10), (127,
    // 0), (46, 0). (0, 0) gives no steps at all.
    std::vector<std::pair<int, int>> steps;
    while (dx != 0 || dy != 0) {
        const int sx = dx > kLargestStep ? kLargestStep : (dx < -kLargestStep ? -kLargestStep : dx);
        const int sy = dy > kLargestStep ? kLargestStep : (dy < -kLargestStep ? -kLargestStep : dy);
        steps.emplace_back(sx, sy);
        dx -= sx;
        dy -= sy;
    }
    return steps;
}

// Code 2 is written even for a zero move, and the pen stays up afterwards, so the caller must
// follow with code 1 before drawing.
void PutPenUpMove(std::vector<uint8_t>& out, int dx, int dy)
{
    out.push_back(2);
    for (const auto& [sx, sy] : SplitStep(dx, dy)) {
        out.push_back(8);
        out.push_back(uint8_t(int8_t(sx)));
        out.push_back(uint8_t(int8_t(sy)));
    }
}
}

void ShxFontWriter::SetInfo(const std::string& name, uint8_t above, uint8_t below, uint8_t modes)
{
    name_ = name;
    above_ = above;
    below_ = below;
    modes_ = modes;
}

void ShxFontWriter::AddShape(uint16_t code, const std::string& name, const std::vector<uint8_t>& bytes)
{
    Shape shape{code, {}};
    PutName(shape.bytes, name);
    shape.bytes.insert(shape.bytes.end(), bytes.begin(), bytes.end());
    // Empty bytes become the name, its zero and one terminating zero.
    if (bytes.empty() || bytes.back() != 0)
        shape.bytes.push_back(0);
    shapes_.push_back(std::move(shape));
}

std::vector<uint8_t> ShxFontWriter::InfoShape() const
{
    std::vector<uint8_t> bytes;
    PutName(bytes, name_);
    bytes.push_back(above_);
    bytes.push_back(below_);
    bytes.push_back(modes_);
    bytes.push_back(0);
    return bytes;
}

std::vector<uint8_t> ShxFontWriter::Bytes() const
{
    // A kind outside the enum falls through to the empty result below.
    switch (kind_) {
    case kShapeFont:
        return ShapeFontBytes();
    case kUnicodeFont:
        return UnicodeFontBytes();
    case kBigFont:
        return BigFontBytes();
    }
    return {};
}

std::vector<uint8_t> ShxFontWriter::ShapeFontBytes() const
{
    std::vector<uint8_t> out;
    PutHeader(out, kShapeHeaderBytes);
    const std::vector<uint8_t> info = InfoShape();
    // The count is one more than the added shapes because the information shape (code 0) is
    // written first.
    PutU16(out, uint32_t(shapes_.size() + 1));
    PutU16(out, 0);
    PutU16(out, uint32_t(info.size()));
    for (const Shape& shape : shapes_) {
        PutU16(out, shape.code);
        PutU16(out, uint32_t(shape.bytes.size()));
    }
    out.insert(out.end(), info.begin(), info.end());
    for (const Shape& shape : shapes_)
        out.insert(out.end(), shape.bytes.begin(), shape.bytes.end());
    return out;
}

std::vector<uint8_t> ShxFontWriter::UnicodeFontBytes() const
{
    std::vector<uint8_t> out;
    PutHeader(out, kUnicodeHeaderBytes);
    const std::vector<uint8_t> info = InfoShape();
    // Unlike the shape font, the information shape comes right after its length, and each later
    // shape is an inline record of code, size and bytes.
    PutU16(out, uint32_t(shapes_.size() + 1));
    PutU16(out, 0);
    PutU16(out, uint32_t(info.size()));
    out.insert(out.end(), info.begin(), info.end());
    for (const Shape& shape : shapes_) {
        PutU16(out, shape.code);
        PutU16(out, uint32_t(shape.bytes.size()));
        out.insert(out.end(), shape.bytes.begin(), shape.bytes.end());
    }
    return out;
}

std::vector<uint8_t> ShxFontWriter::BigFontBytes() const
{
    std::vector<uint8_t> out;
    PutHeader(out, kBigHeaderBytes);
    const std::vector<uint8_t> info = InfoShape();
    PutU16(out, uint32_t(shapes_.size() + 1));
    PutU16(out, uint32_t(ranges_.size()));
    for (const auto& [first, last] : ranges_) {
        PutU16(out, first);
        PutU16(out, last);
    }
    // The shapes follow the index; each index entry holds its shape's file offset.
    auto offset = int32_t(out.size() + 8 * (shapes_.size() + 1));
    // Each index entry is 8 bytes (code, size, offset), so the offset is computed before the index
    // exists. For example, 27 + 2 + 2 + one range of 4 gives 35, and with two shapes 35 + 3 × 8 =
    // 59 is where the information shape starts.
    PutU16(out, 0);
    PutU16(out, uint32_t(info.size()));
    PutI32(out, offset);
    offset += int32_t(info.size());
    for (const Shape& shape : shapes_) {
        PutU16(out, shape.code);
        PutU16(out, uint32_t(shape.bytes.size()));
        PutI32(out, offset);
        offset += int32_t(shape.bytes.size());
    }
    out.insert(out.end(), info.begin(), info.end());
    for (const Shape& shape : shapes_)
        out.insert(out.end(), shape.bytes.begin(), shape.bytes.end());
    return out;
}

bool ShxFontWriter::WriteFile(const std::string& path) const
{
    const std::vector<uint8_t> bytes = Bytes();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write. Failure of either the write or the close gives
    // false.
    return std::fclose(file) == 0 && written;
}

std::vector<uint8_t> ShxFontWriter::EncodeStrokes(const std::vector<Stroke>& strokes, int advance, int startX,
                                                  int startY)
{
    std::vector<uint8_t> out;
    // The pen position is tracked in font units so that each move can be written as a difference.
    int x = startX;
    int y = startY;
    for (const Stroke& stroke : strokes) {
        // A stroke with fewer than two points writes nothing and leaves the pen where it was.
        if (stroke.size() < 2)
            continue;
        PutPenUpMove(out, stroke[0].first - x, stroke[0].second - y);
        x = stroke[0].first;
        y = stroke[0].second;
        // Code 1 puts the pen down at the stroke's first point, and code 9 opens its displacement
        // run.
        out.push_back(1);
        out.push_back(9);
        for (size_t i = 1; i < stroke.size(); ++i) {
            // A zero step would end the run early; it draws nothing anyway.
            for (const auto& [sx, sy] : SplitStep(stroke[i].first - x, stroke[i].second - y)) {
                out.push_back(uint8_t(int8_t(sx)));
                out.push_back(uint8_t(int8_t(sy)));
            }
            x = stroke[i].first;
            y = stroke[i].second;
        }
        // The (0, 0) pair ends this stroke's code 9 run.
        out.push_back(0);
        out.push_back(0);
    }
    // The pen returns to (advance, 0): after a last point of (40, 70) with advance 60, this writes
    // code 2 and then code 8 (20, -70). The final zero ends the shape.
    PutPenUpMove(out, advance - x, -y);
    out.push_back(0);
    return out;
}
