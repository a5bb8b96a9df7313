// The SHX shape interpreter: runs the shape bytes of one glyph and collects what the pen draws as
// polylines and arcs in a ShapeComposite.
//
// A byte with a non-zero high nibble is a vector: length (high nibble) in one of 16 directions (low
// nibble). A byte with a zero high nibble is a special code: 0 end, 1 pen down, 2 pen up, 3 and 4
// divide and multiply the scale, 5 and 6 save and restore the position (one slot), 7 subshape, 8 and 9
// displacements, 10 and 11 octant arcs, 12 and 13 bulge arcs, 14 skip the next command, 15 nothing.
// Lengths are in units of the font's above value; the composite multiplies by 100 when it draws.
//
// Every command, and every step of a code 9 or 13 run, is one unit of work; a glyph stops where it
// runs out (see ShxFont.h).
#include "display/ShxFont.h"

#include "display/ShapePrimitive.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>

namespace {
// The pen position and the one saved position are shared with subshapes: a subshape continues where
// its caller stands. Kept per thread, so two threads laying out text do not disturb each other.
struct InterpreterState {
    ShapePoint position;
    ShapePoint saved;
    int32_t depth = 0;
    int32_t glyphWork = 0;  // of the outermost glyph, its subshapes' included
    int64_t textWork = 0;
    int32_t texts = 0;      // ShxTextWork objects alive
    bool outOfWork = false;

    bool TextWorkSpent() const { return texts > 0 && textWork >= ShxFont::kMaxTextWork; }
    bool GlyphWorkSpent() const { return glyphWork >= ShxFont::kMaxGlyphWork; }
    // Counts one unit of work; false (from then on) once the glyph or the text has none left.
    bool Spend()
    {
        if (!outOfWork && (GlyphWorkSpent() || TextWorkSpent()))
            outOfWork = true;
        if (outOfWork)
            return false;
        ++glyphWork;
        ++textWork;
        return true;
    }
};
thread_local InterpreterState state;

constexpr double kDirectionX[16] = {1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5, 0, 0.5, 1, 1};
constexpr double kDirectionY[16] = {0, 0.5, 1, 1, 1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5};
constexpr double kDegree = std::numbers::pi / 180.0;

// Operands read past the end of the buffer are 0.
class ShapeBytes {
public:
    ShapeBytes(std::span<const uint8_t> bytes, size_t index) : bytes_(bytes), index_(index) {}
    uint8_t U8() { return index_ < bytes_.size() ? bytes_[index_++] : (++index_, uint8_t(0)); }
    int8_t I8() { return int8_t(U8()); }
    uint8_t Peek() const { return index_ < bytes_.size() ? bytes_[index_] : 0; }
    size_t Index() const { return index_; }

private:
    std::span<const uint8_t> bytes_;
    size_t index_;
};

// The outermost shape of a glyph starts at the origin with all of the glyph's work ahead.
struct DepthGuard {
    DepthGuard()
    {
        if (++state.depth == 1) {
            state.position = state.saved = ShapePoint();
            state.glyphWork = 0;
            state.outOfWork = false;
        }
    }
    ~DepthGuard() { --state.depth; }
    bool Outermost() const { return state.depth == 1; }
};
}

ShxTextWork::ShxTextWork()
{
    if (state.texts++ == 0)
        state.textWork = 0;
}

ShxTextWork::~ShxTextWork()
{
    --state.texts;
}

bool ShxFont::ReadGlyph(uint16_t code, int32_t table, ShapeComposite& composite)
{
    advance_ = 0.0;
    scale_ = 1.0;
    const bool main = table == kMainTable;
    const int32_t offset = (main ? mainTable_ : bigTable_).Lookup(code);
    if (offset < 0)
        return false;
    std::unordered_set<uint16_t>& overWork = main ? mainOverWork_ : bigOverWork_;
    const bool outermost = state.depth == 0;
    if (outermost && (overWork.contains(code) || state.TextWorkSpent()))
        return false;
    // Bytes beyond the file's end read as zero, which ends the shape.
    const std::vector<uint8_t>& file = main ? mainBytes_ : bigBytes_;
    const size_t begin = std::min(size_t(offset), file.size());
    const size_t count = std::min(file.size() - begin, size_t(main ? mainMaxBytes_ : bigMaxBytes_));
    const bool read = Interpret(composite, table, std::span(file).subspan(begin, count));
    if (outermost && !read && state.GlyphWorkSpent())
        overWork.insert(code);
    return read;
}

void ShxFont::FlushPolyline(std::vector<ShapePoint>& points, ShapeComposite& composite)
{
    if (points.size() < 2)
        return;
    auto polyline = std::make_unique<ShapePolyline>();
    for (const ShapePoint& point : points)
        polyline->AddPoint(point);
    composite.Add(std::move(polyline));
}

void ShxFont::AddArc(const ShapePoint& centre, const ShapePoint& first, const ShapePoint& second,
                     ShapeComposite& composite)
{
    composite.Add(std::make_unique<ShapeArc>(centre, first, second));
}

void ShxFont::AddLine(const ShapePoint& from, const ShapePoint& to, ShapeComposite& composite)
{
    auto line = std::make_unique<ShapePolyline>();
    line->AddPoint(from);
    line->AddPoint(to);
    composite.Add(std::move(line));
}

double ShxFont::BulgeStartAngle(double dx, double dy, double span, int32_t bulge)
{
    // The direction from the centre towards the chord's middle.
    const double x = bulge > 0 ? dy : -dy;
    const double y = bulge > 0 ? -dx : dx;
    double base = 0.0;
    if (x == 0.0) {
        base = y >= 0.0 ? 90.0 : 270.0;
    } else {
        base = std::atan(y / x) / kDegree;
        if (x < 0.0)
            base += 180.0;
    }
    return bulge > 0 ? base - span / 2.0 : base + span / 2.0;
}

void ShxFont::ArcTo(double radius, double startDegrees, double endDegrees, bool clockwise, bool fullCircle,
                    bool penDown, std::vector<ShapePoint>& points, ShapeComposite& composite)
{
    radius *= scale_;
    const ShapePoint start = state.position;
    ShapePoint centre{start.x - radius * std::cos(startDegrees * kDegree),
                      start.y - radius * std::sin(startDegrees * kDegree), 0.0};
    // A full circle ends exactly where it starts, so the arc primitive sees equal points.
    ShapePoint end = fullCircle ? start
                                : ShapePoint{centre.x + radius * std::cos(endDegrees * kDegree),
                                             centre.y + radius * std::sin(endDegrees * kDegree), 0.0};
    state.position = end;
    if (!penDown)
        return;
    FlushPolyline(points, composite);
    points.clear();
    if (clockwise)
        AddArc(centre, end, start, composite);
    else
        AddArc(centre, start, end, composite);
    points.push_back(end);
}

void ShxFont::OctantArc(double radius, uint8_t octants, double startOffset, double endOffset, bool penDown,
                        std::vector<ShapePoint>& points, ShapeComposite& composite)
{
    const bool clockwise = (octants & 0x80) != 0;
    const double start = 45.0 * ((octants >> 4) & 7);
    const int32_t count = octants & 15;
    double span = count == 0 ? 360.0 : 45.0 * count;
    if (clockwise)
        span = -span;
    const bool fullCircle = count == 0 && startOffset == 0.0 && endOffset == 0.0;
    ArcTo(radius, start + startOffset * 45.0 / 256.0, start + span + endOffset * 45.0 / 256.0, clockwise,
          fullCircle, penDown, points, composite);
}

void ShxFont::Bulge(double dx, double dy, int32_t bulge, bool penDown, std::vector<ShapePoint>& points,
                    ShapeComposite& composite)
{
    if (bulge == 0) {
        const ShapePoint end{state.position.x + dx * scale_, state.position.y + dy * scale_, 0.0};
        if (penDown) {
            FlushPolyline(points, composite);
            points.clear();
            AddLine(state.position, end, composite);
            points.push_back(end);
        }
        state.position = end;
        return;
    }
    const double chord = std::hypot(dx, dy);
    // An arc over a chord of no length has no radius: it draws nothing and the pen stays.
    if (chord == 0.0)
        return;
    const double magnitude = std::abs(bulge);
    const double sagitta = magnitude * chord / 127.0 / 2.0;
    const double radius = (chord * chord / 4.0 + sagitta * sagitta) * 127.0 / (magnitude * chord);
    const double cosine = std::clamp(chord / 2.0 / radius, -1.0, 1.0);
    double span = 2.0 * (90.0 - std::acos(cosine) / kDegree);
    const double start = BulgeStartAngle(dx, dy, span, bulge);
    if (bulge < 0)
        span = -span;
    ArcTo(radius, start, start + span, bulge < 0, false, penDown, points, composite);
}

bool ShxFont::Interpret(ShapeComposite& composite, int32_t table, std::span<const uint8_t> buffer)
{
    const bool main = table == kMainTable;
    const double above = main ? mainAbove_ : bigAbove_;
    const int32_t kind = main ? mainKind_ : bigKind_;
    const size_t limit = size_t(main ? mainMaxBytes_ : bigMaxBytes_);
    // A font with above 0 has no scale; its lengths are taken as they are.
    const double unit = above != 0.0 ? above : 1.0;

    // Not reserved for the largest shape: a damaged font's subshapes would each take and give back
    // that much memory, and they run many times.
    std::vector<ShapePoint> points;
    bool penDown = true;
    bool skip = false;

    size_t start = 0;
    while (start < buffer.size() && buffer[start] != 0)
        ++start;
    ShapeBytes bytes(buffer, start + 1);

    DepthGuard depth;
    const int32_t primitivesBefore = composite.Count();
    const auto move = [&](double dx, double dy) {
        state.position.x += dx * scale_;
        state.position.y += dy * scale_;
        if (penDown)
            points.push_back(state.position);
    };

    while (bytes.Index() < limit && bytes.Index() < buffer.size() && bytes.Peek() != 0 && state.Spend()) {
        const uint8_t b = bytes.U8();
        const int32_t length = b >> 4;
        const int32_t code = b & 15;
        if (length != 0) {
            if (skip)
                skip = false;
            else
                move(length * kDirectionX[code] / unit, length * kDirectionY[code] / unit);
            continue;
        }
        // A special code: a skipped one consumes its operands and does nothing else.
        const bool skipped = skip && code != 15;
        if (skipped)
            skip = false;
        switch (code) {
        case 1:
            if (!skipped && !penDown) {
                points.push_back(state.position);
                penDown = true;
            }
            break;
        case 2:
            if (!skipped && penDown) {
                FlushPolyline(points, composite);
                points.clear();
                penDown = false;
            }
            break;
        case 3: {
            const uint8_t divisor = bytes.U8();
            if (!skipped && divisor != 0)
                scale_ /= divisor;
            break;
        }
        case 4: {
            const uint8_t factor = bytes.U8();
            if (!skipped)
                scale_ *= factor;
            break;
        }
        case 5:
            if (!skipped)
                state.saved = state.position;
            break;
        case 6:
            if (!skipped)
                state.position = state.saved;
            break;
        case 7: {
            uint32_t number = bytes.U8();
            if (number == 0) {
                if (kind == kBigFontKind) {
                    const uint8_t high = bytes.U8();
                    number = uint32_t(high) * 256 + bytes.U8();
                } else {
                    number = bytes.U8();
                }
            }
            if (!skipped && state.depth < kMaxNesting) {
                // The subshape resets the scale; what it leaves there stays for the rest of this shape.
                ReadGlyph(uint16_t(number), table, composite);
            }
            break;
        }
        case 8: {
            const int8_t dx = bytes.I8();
            const int8_t dy = bytes.I8();
            if (!skipped)
                move(dx / unit, dy / unit);
            break;
        }
        case 9:
            while (state.Spend()) {
                const int8_t dx = bytes.I8();
                const int8_t dy = bytes.I8();
                if (dx == 0 && dy == 0)
                    break;
                if (!skipped)
                    move(dx / unit, dy / unit);
            }
            break;
        case 10: {
            const uint8_t radius = bytes.U8();
            const uint8_t octants = bytes.U8();
            if (!skipped)
                OctantArc(radius / unit, octants, 0.0, 0.0, penDown, points, composite);
            break;
        }
        case 11: {
            const int8_t startOffset = bytes.I8();
            const int8_t endOffset = bytes.I8();
            const uint8_t high = bytes.U8();
            const uint8_t low = bytes.U8();
            const uint8_t octants = bytes.U8();
            if (!skipped)
                OctantArc((256.0 * high + low) / unit, octants, startOffset, endOffset, penDown, points, composite);
            break;
        }
        case 12: {
            const int8_t dx = bytes.I8();
            const int8_t dy = bytes.I8();
            const int8_t bulge = bytes.I8();
            if (!skipped)
                Bulge(dx / unit, dy / unit, bulge, penDown, points, composite);
            break;
        }
        case 13:
            while (state.Spend()) {
                const int8_t dx = bytes.I8();
                const int8_t dy = bytes.I8();
                if (dx == 0 && dy == 0)
                    break;
                const int8_t bulge = bytes.I8();
                if (!skipped)
                    Bulge(dx / unit, dy / unit, bulge, penDown, points, composite);
            }
            break;
        case 14:
            skip = true;
            break;
        default:  // 15: nothing, and a pending skip stays
            break;
        }
    }

    if (state.outOfWork) {
        // The glyph is missing: nothing of it is drawn, and the callers stop too.
        if (depth.Outermost())
            composite.RemoveFrom(primitivesBefore);
        advance_ = 0.0;
        return false;
    }
    advance_ = above * state.position.x;
    if (penDown)
        FlushPolyline(points, composite);
    return true;
}
