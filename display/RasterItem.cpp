/*
 * Draws a placed raster into an off-screen target at the current view: it stretches the visible
 * part when image pixels are magnified, or otherwise samples it into a cached 32-bit picture of
 * exactly its screen size. ComputeGeometry clips the placement to the view and gives target and
 * image-pixel rectangles, and PlanSampling turns those into sample steps. SampleQuick or
 * SampleExact then fills the matching picture, which CopyPicture writes into the target before
 * DrawFadeAndShadow. A picture is reused while IsPictureFor accepts its stored view and size, and
 * its valid flag is set only after sampling finished, so an exact sampling stopped by the redraw
 * thread is never shown or reused.
 */
#include "display/RasterItem.h"

#include "display/OffscreenDC.h"
#include "display/PrintDevice.h"
#include "engine/RedrawThread.h"

#include <QPainter>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kWhiteSample = 0xFFFFFFFFu;  // 1-bit rows start white, all bytes set
constexpr COLORREF kFadeColor = 0xFFFFFFu;
// The shadow is six one-pixel lines whose grey rises by 5 from 225 next to the picture to 250 at
// the outside.
constexpr int32_t kShadowLines = 6;
constexpr int32_t kShadowDarkest = 225;
constexpr int32_t kShadowStep = 5;

// Nearest integer, ties to even; values far outside any bitmap are held at +-1e9 and NaN gives 0.
int32_t Rounded(float value)
{
    // A NaN compares unequal to itself, so this test catches it. Clamping first keeps the cast in
    // int32_t range. nearbyint follows the current rounding mode, which by default sends ties to
    // even, so 2.5 gives 2 and 3.5 gives 4.
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::nearbyint(std::clamp(value, -1.0e9f, 1.0e9f)));
}

// Toward zero like a plain cast, with the same NaN and range guard as Rounded: 3.9 gives 3 and
// -3.9 gives -3.
int32_t Truncated(float value)
{
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -1.0e9f, 1.0e9f));
}

// Describes the raster's bits, size, depth, pitch and palette for the stretch calls; without a
// palette the count is 0.
DibView ViewOf(const RasterImage& raster)
{
    DibView dib;
    dib.bits = raster.Bits();
    dib.width = raster.Width();
    dib.height = raster.Height();
    dib.bitsPerPixel = raster.BitsPerPixel();
    dib.pitch = raster.Pitch();
    dib.palette = reinterpret_cast<const uint32_t*>(raster.Palette());
    dib.paletteCount = dib.palette ? static_cast<int32_t>(raster.GetColorsUsed()) : 0;
    return dib;
}

// The source positions of `count` samples from `first` on, `step` apart, held inside 0..last. Each is
// computed from its index, so no rounding drift accumulates along long rows.
std::vector<int32_t> SamplePositions(int32_t count, int32_t first, float step, int32_t last)
{
    std::vector<int32_t> positions(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        positions[i] = std::clamp(Rounded(static_cast<float>(first) + static_cast<float>(i) * step), 0, last);
    return positions;
}

uint32_t* PictureRow(RasterImage& picture, int32_t row)
{
    return reinterpret_cast<uint32_t*>(picture.Row(row));
}

bool IsInk(const uint8_t* row, int32_t column)
{
    // Bits are read most significant first, so column 10 is byte 1 under mask 0x20.
    return (row[column >> 3] & (0x80u >> (column & 7))) != 0;
}

// Any set bit in columns c0..c1 of a 1-bit row, a byte at a time.
bool AnyInk(const uint8_t* row, int32_t c0, int32_t c1)
{
    // For c0 = 5 and c1 = 18 the bytes are 0 to 2. firstMask 0x07 keeps columns 5 to 7, lastMask
    // 0xE0 keeps columns 16 to 18, and byte 1 is tested whole.
    const int32_t b0 = c0 >> 3, b1 = c1 >> 3;
    const uint8_t firstMask = static_cast<uint8_t>(0xFFu >> (c0 & 7));
    const uint8_t lastMask = static_cast<uint8_t>(0xFFu << (7 - (c1 & 7)));
    // When both ends fall in one byte, only the bits in both masks count.
    if (b0 == b1)
        return (row[b0] & firstMask & lastMask) != 0;
    if (row[b0] & firstMask)
        return true;
    for (int32_t b = b0 + 1; b < b1; ++b)
        if (row[b])
            return true;
    return (row[b1] & lastMask) != 0;
}

// Makes the picture n x m at 32 bits per pixel unless it already is.
bool PreparePicture(RasterImage& picture, int32_t columns, int32_t rows)
{
    // A picture of the right shape is kept as it is, old pixels included, until the sampling
    // overwrites them.
    if (!picture.IsEmpty() && picture.Width() == columns && picture.Height() == rows && picture.BitsPerPixel() == 32)
        return true;
    return picture.Create(columns, rows, 32);
}

// Copies the picture unscaled with its top-left corner at (left, top) of the y-up target: picture row
// k lands on target row top - 1 - k (rows counted from the bottom), as the painter's mapping puts
// the pixel just below a logical y. Clipped to the target.
void CopyPicture(const RasterImage& picture, OffscreenDC& surface, int32_t left, int32_t top)
{
    const int32_t columns = picture.Width();
    // Columns are clipped once here, and rows are clipped one by one below; with top 50, picture
    // row 0 lands on target row 49.
    const int32_t x0 = std::max(left, 0);
    const int32_t x1 = std::min(left + columns, surface.Width());
    if (x0 >= x1)
        return;
    for (int32_t k = 0; k < picture.Height(); ++k) {
        const int32_t row = top - 1 - k;
        // The target row only falls as k grows, so once one is below row 0 every later one is too.
        if (row < 0)
            break;
        if (row >= surface.Height())
            continue;
        const uint32_t* in = reinterpret_cast<const uint32_t*>(picture.Row(k)) + (x0 - left);
        uint32_t* out = surface.Row(row) + x0;
        for (int32_t x = x0; x < x1; ++x)
            *out++ = *in++ | 0xFF000000u;
    }
}

// The source rectangle widened to whole image pixels and the target rectangle those pixels cover,
// so that a magnified raster stays registered with the drawing while the view pans across a pixel.
struct Stretch {
    int32_t srcLeft, srcBottom, srcRight, srcTop;
    int32_t dstLeft, dstBottom, dstRight, dstTop;
};

}  // namespace

const std::array<uint32_t, 256>& RasterItem::GreyTable()
{
    // Built once on first use; C++11 makes this function-local static initialisation thread-safe,
    // and both drawing threads read the table. Entry 128 is 0x808080.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> grey{};
        for (uint32_t i = 0; i < 256; ++i)
            grey[i] = i | (i << 8) | (i << 16);
        return grey;
    }();
    return table;
}

void RasterItem::Place(const RasterImage* source, double x, double y, double width, double height, double fade)
{
    source_ = source;
    x_ = static_cast<float>(x);
    y_ = static_cast<float>(y);
    width_ = static_cast<float>(width);
    height_ = static_cast<float>(height);
    // The fade is truncated toward zero and held in int16_t range, so 37.9 stores 37.
    fade_ = static_cast<int16_t>(std::clamp(std::trunc(fade), -32768.0, 32767.0));
    // Views, flags and both pictures are reset, so the next draw on either path samples afresh for
    // the new source or placement.
    quickView_ = FloatTransform{};
    exactView_ = FloatTransform{};
    quickValid_ = false;
    exactValid_ = false;
    quickPicture_.Free();
    exactPicture_.Free();
}

bool RasterItem::HasPicture() const
{
    return source_ && !source_->IsEmpty();
}

void RasterItem::GetBounds(FloatPoint& minimum, FloatPoint& maximum) const
{
    if (!HasPicture())
        return;
    minimum = FloatPoint{x_, y_};
    maximum = FloatPoint{x_ + width_, y_ + height_};
}

bool RasterItem::IsMagnified(const FloatTransform& view) const
{
    // Target pixels per image pixel along x only. A raster 100 units wide at scale 2 over 150
    // columns gives 200 / 150, about 1.33, which counts as magnified.
    return HasPicture() && width_ * view.scale / static_cast<float>(source_->Width()) > 1.0f;
}

bool RasterItem::ComputeGeometry(const FloatTransform& t, Geometry& g) const
{
    const float x = x_, y = y_, w = width_, h = height_;
    // Rejects a placement outside the view's world rectangle and a zero, negative or NaN size; the
    // negated comparisons make NaN fail as well.
    if (!(x < t.xMax && y < t.yMax && x + w > t.xMin && y + h > t.yMin) || !(w > 0.0f) || !(h > 0.0f))
        return false;
    const float x0 = std::max(x, t.xMin), y0 = std::max(y, t.yMin);
    const float x1 = std::min(x + w, t.xMax), y1 = std::min(y + h, t.yMax);
    // Both axes use the single factor t.a, with offset c for x and f for y.
    g.dx0 = Rounded(t.a * x0 + t.c);
    g.dy0 = Rounded(t.a * y0 + t.f);
    g.dx1 = Rounded(t.a * x1 + t.c);
    g.dy1 = Rounded(t.a * y1 + t.f);
    // Image pixels per world unit. A raster 1000 pixels wide placed 50 units wide gives sx 20, so
    // a visible left edge 10 units in gives px0 200.
    const float sx = static_cast<float>(source_->Width()) / w;
    const float sy = static_cast<float>(source_->Height()) / h;
    g.px0 = Truncated((x0 - x) * sx);
    g.py0 = Truncated((y0 - y) * sy);
    g.px1 = Truncated(sx * (x1 - x));
    g.py1 = Truncated(sy * (y1 - y));
    return true;
}

bool RasterItem::PlanSampling(const Geometry& g, Sampling& s) const
{
    const int32_t lastColumn = source_->Width() - 1;
    const int32_t lastRow = source_->Height() - 1;
    int32_t n = g.dx1 - g.dx0;
    // The two target rows may come out in either order, hence abs.
    int32_t m = std::abs(g.dy1 - g.dy0);
    if (n <= 0 || m <= 0)
        return false;
    // Image pixels per target pixel: px0 200 to px1 1000 over n 400 gives stepX 2.
    s.stepX = static_cast<float>(g.px1 - g.px0) / static_cast<float>(n);
    s.stepY = static_cast<float>(g.py1 - g.py0) / static_cast<float>(m);
    s.left = g.px0;
    // Sampling rows count from the image's top while py0 and py1 count from its bottom, so the top
    // sample row is the height minus py1.
    s.top = source_->Height() - g.py1;
    // Trims trailing samples whose rounded position would pass the last column or row. With left
    // 990, step 2.5 and last 999, sample 4 would sit at 1000, so n drops to 4.
    while (n > 0 && s.left + Rounded(static_cast<float>(n - 1) * s.stepX) > lastColumn)
        --n;
    while (m > 0 && s.top + Rounded(static_cast<float>(m - 1) * s.stepY) > lastRow)
        --m;
    s.columns = n;
    s.rows = m;
    return n > 0 && m > 0;
}

bool RasterItem::IsPictureFor(const RasterImage& picture, bool valid, const FloatTransform& pictureView,
                              const FloatTransform& view, const Sampling& s)
{
    // Reuse needs a finished sampling, a view within tolerance and the planned size at 32 bits; a
    // pan that changes the visible size therefore forces a resample.
    return valid && pictureView.NearlyEquals(view) && !picture.IsEmpty() && picture.Width() == s.columns
        && picture.Height() == s.rows && picture.BitsPerPixel() == 32;
}

bool RasterItem::IsExactReady(const RenderContext& context) const
{
    // Plans exactly as DrawExact does but samples nothing, so a caller learns whether an exact
    // draw would only copy.
    if (!HasPicture())
        return false;
    Geometry g;
    Sampling s;
    if (!ComputeGeometry(context.drawing, g) || !PlanSampling(g, s))
        return false;
    return IsPictureFor(exactPicture_, exactValid_, exactView_, context.drawing, s);
}

bool RasterItem::DrawQuick(RenderContext& context)
{
    Geometry g;
    if (!HasPicture() || !context.surface || !ComputeGeometry(context.drawing, g))
        return false;
    if (IsMagnified(context.drawing))
        return DrawMagnified(context, g);
    return DrawMinifiedQuick(context, g);
}

bool RasterItem::DrawExact(RenderContext& context, const RedrawThread* abortSource)
{
    Geometry g;
    if (!HasPicture() || !context.surface || !ComputeGeometry(context.drawing, g))
        return false;
    if (IsMagnified(context.drawing))
        return DrawMagnified(context, g);
    // Tested before planning, so a stop request skips the exact work and leaves the target
    // untouched.
    if (abortSource && abortSource->IsStopByteSet())
        return false;
    return DrawMinifiedExact(context, g, abortSource);
}

namespace {

// Widens the clipped source rectangle to whole image pixels and maps their edges onto the target.
Stretch AlignedStretch(const RasterItem::Geometry& g, const FloatTransform& t, float x, float y, float w, float h,
                       int32_t columns, int32_t rows, float x1, float y1)
{
    const float sx = static_cast<float>(columns) / w;
    const float sy = static_cast<float>(rows) / h;
    Stretch s{};
    s.srcLeft = std::clamp(g.px0, 0, columns);
    s.srcBottom = std::clamp(g.py0, 0, rows);
    // The right and top edges use ceil so a partly visible image pixel is taken whole; each edge
    // stays inside the image and not below the opposite edge.
    s.srcRight = std::clamp(Truncated(std::ceil(sx * (x1 - x))), s.srcLeft, columns);
    s.srcTop = std::clamp(Truncated(std::ceil(sy * (y1 - y))), s.srcBottom, rows);
    const float pixelW = w / static_cast<float>(columns), pixelH = h / static_cast<float>(rows);
    // Target edges come from whole-pixel edges: with pixelW 2.5 and srcLeft 4, the left edge maps
    // from world x + 10, which may lie left of the visible part.
    s.dstLeft = Rounded(t.a * (x + static_cast<float>(s.srcLeft) * pixelW) + t.c);
    s.dstRight = Rounded(t.a * (x + static_cast<float>(s.srcRight) * pixelW) + t.c);
    s.dstBottom = Rounded(t.a * (y + static_cast<float>(s.srcBottom) * pixelH) + t.f);
    s.dstTop = Rounded(t.a * (y + static_cast<float>(s.srcTop) * pixelH) + t.f);
    return s;
}

}  // namespace

bool RasterItem::DrawMagnified(RenderContext& context, const Geometry& g)
{
    const FloatTransform& t = context.drawing;
    const Stretch s = AlignedStretch(g, t, x_, y_, width_, height_, source_->Width(), source_->Height(),
                                     std::min(x_ + width_, t.xMax), std::min(y_ + height_, t.yMax));
    context.surface->StretchBits(s.srcLeft, s.srcBottom, s.srcRight, s.srcTop, s.dstLeft, s.dstBottom, s.dstRight,
                                 s.dstTop, ViewOf(*source_));
    // Fade and shadow cover only the visible rectangle from g, not the widened stretch.
    DrawFadeAndShadow(*context.surface, g.dx0, g.dy1, g.dx1, g.dy0);
    return true;
}

void RasterItem::Plot(PrintDevice& printer, const RenderContext& context)
{
    Geometry g;
    if (!HasPicture() || !ComputeGeometry(context.drawing, g))
        return;
    const FloatTransform& t = context.drawing;
    const Stretch s = AlignedStretch(g, t, x_, y_, width_, height_, source_->Width(), source_->Height(),
                                     std::min(x_ + width_, t.xMax), std::min(y_ + height_, t.yMax));
    printer.StretchDIBits(s.srcLeft, s.srcBottom, s.srcRight, s.srcTop, s.dstLeft, s.dstTop, s.dstRight,
                          s.dstBottom, ViewOf(*source_));
}

bool RasterItem::DrawMinifiedQuick(RenderContext& context, const Geometry& g)
{
    Sampling s;
    if (!PlanSampling(g, s))
        return false;
    if (!IsPictureFor(quickPicture_, quickValid_, quickView_, context.drawing, s)) {
        // The flag drops before reallocating, so a failed allocation leaves no picture counted as
        // valid.
        quickValid_ = false;
        if (!PreparePicture(quickPicture_, s.columns, s.rows))
            return false;
        SampleQuick(s);
        quickView_ = context.drawing;
        quickValid_ = true;
    }
    // The picture's top row goes just below dy1, the edge mapped from the larger world y.
    CopyPicture(quickPicture_, *context.surface, g.dx0, g.dy1);
    DrawFadeAndShadow(*context.surface, g.dx0, g.dy1, g.dx1, g.dy0);
    return true;
}

bool RasterItem::DrawMinifiedExact(RenderContext& context, const Geometry& g, const RedrawThread* abortSource)
{
    Sampling s;
    if (!PlanSampling(g, s))
        return false;
    if (!IsPictureFor(exactPicture_, exactValid_, exactView_, context.drawing, s)) {
        // A stop request here returns before anything is touched, so the old picture and its flag
        // stay as they were.
        if (abortSource && abortSource->IsStopByteSet())
            return false;
        exactValid_ = false;  // from here on the picture holds a part of a sampling at most
        if (!PreparePicture(exactPicture_, s.columns, s.rows))
            return false;
        // On a stop exactValid_ stays false, so the part-filled picture is resampled on the next
        // draw.
        if (!SampleExact(s, abortSource))
            return false;
        exactView_ = context.drawing;
        exactValid_ = true;
    }
    // Checked again after a possibly long sampling, so a stopped redraw writes nothing into the
    // target.
    if (abortSource && abortSource->IsStopByteSet())
        return false;
    CopyPicture(exactPicture_, *context.surface, g.dx0, g.dy1);
    DrawFadeAndShadow(*context.surface, g.dx0, g.dy1, g.dx1, g.dy0);
    return true;
}

void RasterItem::SampleQuick(const Sampling& s)
{
    // Counted even for depths that are not sampled.
    ++quickSamplings_;
    const RasterImage& raster = *source_;
    const std::vector<int32_t> columns = SamplePositions(s.columns, s.left, s.stepX, raster.Width() - 1);
    const std::vector<int32_t> rows = SamplePositions(s.rows, s.top, s.stepY, raster.Height() - 1);
    const auto& grey = GreyTable();
    const int32_t n = s.columns;
    switch (raster.BitsPerPixel()) {
    case 1:
        for (int32_t k = 0; k < s.rows; ++k) {
            const uint8_t* in = raster.Row(rows[k]);
            uint32_t* out = PictureRow(quickPicture_, k);
            for (int32_t j = 0; j < n; ++j)
                out[j] = IsInk(in, columns[j]) ? grey[0] : kWhiteSample;
        }
        break;
    case 8:
        for (int32_t k = 0; k < s.rows; ++k) {
            const uint8_t* in = raster.Row(rows[k]);
            uint32_t* out = PictureRow(quickPicture_, k);
            for (int32_t j = 0; j < n; ++j)
                out[j] = grey[in[columns[j]]];
        }
        break;
    case 24:
        for (int32_t k = 0; k < s.rows; ++k) {
            const uint8_t* in = raster.Row(rows[k]);
            uint32_t* out = PictureRow(quickPicture_, k);
            for (int32_t j = 0; j < n; ++j) {
                const uint8_t* p = in + 3 * static_cast<size_t>(columns[j]);
                // The three bytes go unchanged into bits 0-7, 8-15 and 16-23.
                out[j] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
            }
        }
        break;
    default:
        break;  // other depths are not shown minified: the picture stays as created
    }
}

bool RasterItem::SampleExact(const Sampling& s, const RedrawThread* abortSource)
{
    ++exactSamplings_;
    // Stop is polled once per row and before each footprint scan, so a stop request waits at most
    // for one scan.
    const auto stopAsked = [abortSource] { return abortSource && abortSource->IsStopByteSet(); };
    const RasterImage& raster = *source_;
    const int32_t lastColumn = raster.Width() - 1, lastRow = raster.Height() - 1;
    const std::vector<int32_t> columns = SamplePositions(s.columns, s.left, s.stepX, lastColumn);
    const std::vector<int32_t> rows = SamplePositions(s.rows, s.top, s.stepY, lastRow);
    const auto& grey = GreyTable();
    const int32_t n = s.columns;

    // The footprint of a sample at (cs, rs): columns cs - P .. cs + R and rows rs - Q .. rs + S.
    const int32_t P = Rounded(s.stepX * 0.5f), Q = Rounded(s.stepY * 0.5f);
    const int32_t R = P == 0 ? 1 : P, S = Q == 0 ? 1 : Q;
    // Column windows depend only on j, so they are worked out once for all rows.
    std::vector<int32_t> firstColumn(n), endColumn(n);
    for (int32_t j = 0; j < n; ++j) {
        firstColumn[j] = std::max(0, columns[j] - P);
        endColumn[j] = std::min(columns[j] + R, lastColumn);
    }

    switch (raster.BitsPerPixel()) {
    case 1:
        for (int32_t k = 0; k < s.rows; ++k) {
            if (stopAsked())
                return false;
            const int32_t rs = rows[k];
            const int32_t r0 = std::max(0, rs - Q), r1 = std::min(rs + S, lastRow);
            const uint8_t* in = raster.Row(rs);
            uint32_t* out = PictureRow(exactPicture_, k);
            for (int32_t j = 0; j < n; ++j) {
                // Ink under the sample stays black without scanning the footprint.
                if (IsInk(in, columns[j])) {
                    out[j] = grey[0];
                    continue;
                }
                if (stopAsked())
                    return false;
                out[j] = kWhiteSample;
                for (int32_t r = r0; r <= r1; ++r) {
                    // Ink anywhere in the footprint turns a white sample kNearInkGrey; the scan
                    // stops at the first row with ink.
                    if (AnyInk(raster.Row(r), firstColumn[j], endColumn[j])) {
                        out[j] = grey[kNearInkGrey];
                        break;
                    }
                }
            }
        }
        break;
    case 8: {
        // The mean over the window as far as it lies inside the image: dividing a clipped window's sum
        // by the full window's area would darken every sample along the image's edges into a grey
        // frame that looks like a drawn line.
        for (int32_t k = 0; k < s.rows; ++k) {
            if (stopAsked())
                return false;
            const int32_t rs = rows[k];
            const int32_t r0 = std::max(0, rs - Q), r1 = std::min(rs + S, lastRow);
            const int32_t windowRows = r1 - r0 + 1;
            const uint8_t* in = raster.Row(rs);
            uint32_t* out = PictureRow(exactPicture_, k);
            for (int32_t j = 0; j < n; ++j) {
                const uint8_t v = in[columns[j]];
                // Samples already dark keep their value so dark lines stay sharp; only brighter
                // samples are averaged.
                if (v < kDarkSample) {
                    out[j] = grey[v];
                    continue;
                }
                if (stopAsked())
                    return false;
                uint32_t sum = 0;
                for (int32_t r = r0; r <= r1; ++r) {
                    const uint8_t* window = raster.Row(r);
                    for (int32_t c = firstColumn[j]; c <= endColumn[j]; ++c)
                        sum += window[c];
                }
                // At the image's top row with Q = S = 1 the window is only rows 0 and 1, so a
                // 3-column window divides by 6, not 9.
                const float weight = 1.0f / static_cast<float>(windowRows * (endColumn[j] - firstColumn[j] + 1));
                out[j] = grey[std::clamp(Rounded(static_cast<float>(sum) * weight), 0, 255)];
            }
        }
        break;
    }
    case 24:
        // Colour rasters are sampled nearest-pixel here, as on the quick path.
        for (int32_t k = 0; k < s.rows; ++k) {
            if (stopAsked())
                return false;
            const uint8_t* in = raster.Row(rows[k]);
            uint32_t* out = PictureRow(exactPicture_, k);
            for (int32_t j = 0; j < n; ++j) {
                const uint8_t* p = in + 3 * static_cast<size_t>(columns[j]);
                out[j] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
            }
        }
        break;
    default:
        break;
    }
    return true;
}

void RasterItem::DrawFadeAndShadow(OffscreenDC& surface, int32_t left, int32_t top, int32_t right,
                                   int32_t bottom) const
{
    // The picture covers columns left .. right - 1 and rows bottom .. top - 1 (from the bottom).
    surface.RestoreMapping();
    // BlendRect runs under the restored mapping with 100 minus the fade, so a fade of 100 passes 0
    // and a fade of 30 passes 70; the shadow below is drawn after the y-up mapping is set again.
    surface.BlendRect(left, bottom, right - 1, top - 1, kFadeColor, 100 - fade_, false, 0);
    surface.SetYUpMapping();
    QPainter* painter = surface.Painter();
    if (!painter)
        return;
    // A band along the right and the lower edge, darkest next to the picture.
    for (int32_t i = 0; i < kShadowLines; ++i) {
        const uint32_t g = static_cast<uint32_t>(kShadowDarkest + kShadowStep * i);
        surface.SetColor(g | (g << 8) | (g << 16));
        // Each band runs from the top of the right edge, down past the lower-right corner, then
        // left to one pixel before the picture's left edge.
        const QPoint band[3] = {QPoint(right + i, top), QPoint(right + i, bottom - i), QPoint(left - 1, bottom - i)};
        painter->drawPolyline(band, 3);
    }
}
