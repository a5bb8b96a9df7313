// Fill-pattern lines over the ink areas: one line per ink run of every sampled row or column. They
// are neither primitives nor drawing entities: the trace shows them over the picture.
#include "trace/Tracer.h"

#include "raster/RasterImage.h"
#include "shell/ProgressSink.h"
#include "trace/PixelNeighbourhood.h"

#include <cmath>

namespace {

// Grey level given to palette entry 1 once a hatch pass has finished without being cancelled.
constexpr uint8_t kHatchFadeGrey = 220;

// Calls draw(start, end) for every run of ink along a line of n pixels.
template <typename IsInk, typename Draw>
void ForEachRun(int32_t n, IsInk isInk, Draw draw)
{
    // No run is open while start is negative; with n = 6 and ink at 1 to 3, draw gets (1, 3).
    int32_t start = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (isInk(i)) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            draw(start, i - 1);
            start = -1;
        }
    }
    // A run that reaches the end of the line has no closing white pixel and ends at n - 1.
    if (start >= 0)
        draw(start, n - 1);
}

} // namespace

// Type 2 appends the column lines after the row lines and runs the columns only if the rows
// succeed.
bool Tracer::Hatch(int32_t type, double spacing, std::vector<PatternLine>& lines, ProgressSink* progress)
{
    switch (type) {
    case 0: return HatchRows(spacing, lines, progress);
    case 1: return HatchColumns(spacing, lines, progress);
    case 2: return HatchRows(spacing, lines, progress) && HatchColumns(spacing, lines, progress);
    default: return false;
    }
}

bool Tracer::HatchRows(double spacing, std::vector<PatternLine>& lines, ProgressSink* progress)
{
    // Zero spacing would never advance p; the negated test also turns away negative and NaN
    // spacing.
    if (!(spacing > 0.0) || !source)
        return false;
    const int32_t width = source->Width();
    const int32_t height = source->Height();
    // Fractional spacing is floored to rows: spacing 2.5 over height 10 samples rows 0, 2, 5 and
    // 7.
    for (double p = 0.0; p < height; p += spacing) {
        const auto row = static_cast<int32_t>(std::floor(p));
        // Rows count down from the top: with height 10, row 0 lies at y = 9.
        const double y = height - row - 1.0;
        ForEachRun(
            width, [&](int32_t x) { return IsInkPixel(*source, x, row); },
            [&](int32_t s, int32_t e) { lines.push_back({Point2d(s - 0.5, y), Point2d(e + 0.5, y)}); });
        // Cancelling keeps the lines already appended and leaves the palette as it was.
        if (progress && progress->IsCancelled())
            return false;
    }
    source->SetPaletteGray(1, kHatchFadeGrey);
    return true;
}

bool Tracer::HatchColumns(double spacing, std::vector<PatternLine>& lines, ProgressSink* progress)
{
    if (!(spacing > 0.0) || !source)
        return false;
    const int32_t width = source->Width();
    const int32_t height = source->Height();
    for (double p = 0.0; p < width; p += spacing) {
        const auto column = static_cast<int32_t>(std::floor(p));
        const double x = column;
        ForEachRun(
            height, [&](int32_t i) { return IsInkPixel(*source, column, i); },
            [&](int32_t s, int32_t e) {
                // Pixel i spans y from height - i - 1.5 to height - i - 0.5, so with height 10 a
                // run over pixels 0 to 2 goes from 9.5 down to 6.5.
                lines.push_back({Point2d(x, height - s - 0.5), Point2d(x, height - e - 1.5)});
            });
        if (progress && progress->IsCancelled())
            return false;
    }
    source->SetPaletteGray(1, kHatchFadeGrey);
    return true;
}
