/*
 * Runs each raster page's operation either as a preview on a copied rectangle or on the whole
 * picture. Process picks the mode and turns allocation failures and other exceptions into a
 * message and false. Each subclass supplies Preview and Whole. Most previews copy the rectangle
 * with CopyArea and run the whole-picture operation on that copy with no progress sink.
 * LeadingInteger parses the size text that FillHolesProcess keeps as a string.
 */
#include "raster/RasterProcess.h"

#include "raster/MedianFilter.h"
#include "raster/MedianFilter1Bit.h"
#include "raster/RasterEngine.h"
#include "raster/RasterImage.h"
#include "raster/RasterMessage.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <new>

int32_t LeadingInteger(const std::string& text)
{
    // strtol reports overflow only through errno, so it is cleared first; a stale ERANGE would
    // otherwise clamp a valid number.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Out-of-range text is clamped by its sign: "99999999999" gives INT32_MAX and "-99999999999"
    // gives INT32_MIN. With a 32-bit long the errno test catches it, with a 64-bit long the bounds
    // do. Text without digits gives 0.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        return value < 0 ? INT32_MIN : INT32_MAX;
    return static_cast<int32_t>(value);
}

bool RasterProcess::Process(RasterImage* source, RasterImage* target, const RasterRect* rect,
                            ProgressSink* progress)
{
    if (!source)
        return false;
    // The operations allocate as they go, on every thread they run on: one that fails so ends
    // with a message and false, as one that finds no memory for its bitmap does.
    try {
        // Preview mode needs both a target and a rectangle; if either is missing the call
        // processes the whole source.
        if (target && rect)
            return Preview(*source, *target, *rect);
        return Whole(*source, progress);
    } catch (const std::bad_alloc&) {
        ShowNoMemoryMessage();
    } catch (const std::exception&) {
        ShowRasterFailureMessage();
    }
    return false;
}

bool RasterProcess::CopyArea(const RasterImage& source, RasterImage& target, const RasterRect& rect)
{
    return source.CopyRect(&target, rect.left, rect.top, rect.Width(), rect.Height());
}

namespace {

uint8_t AsByte(int32_t value)
{
    // Only the low 8 bits are kept: 300 becomes 44 and -1 becomes 255.
    return static_cast<uint8_t>(value);
}

} // namespace

bool ThresholdProcess::Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect)
{
    return source.ThresholdRect(&target, rect.left, rect.top, rect.Width(), rect.Height(), AsByte(threshold));
}

bool ThresholdProcess::Whole(RasterImage& source, ProgressSink* progress)
{
    return source.Threshold(AsByte(threshold), progress);
}

bool DynamicThresholdProcess::Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect)
{
    if (!CopyArea(source, target, rect))
        return false;
    // The threshold's result is ignored, so the copied rectangle is still shown when the threshold
    // leaves it unchanged.
    target.DynamicThreshold(boxSize, contrastRatio, nullptr);
    return true;
}

bool DynamicThresholdProcess::Whole(RasterImage& source, ProgressSink* progress)
{
    return source.DynamicThreshold(boxSize, contrastRatio, progress);
}

bool BrightContrastProcess::Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect)
{
    if (!CopyArea(source, target, rect))
        return false;
    // Without an effect the plain copy is the preview, while Whole returns false so that the
    // command restores the picture.
    return !HasEffect() || RasterEngine(&target, nullptr).AdjustBrightnessContrast(brightness, contrast);
}

bool BrightContrastProcess::Whole(RasterImage& source, ProgressSink* progress)
{
    return HasEffect() && RasterEngine(&source, progress).AdjustBrightnessContrast(brightness, contrast);
}

bool ColorReplaceProcess::Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect)
{
    if (!CopyArea(source, target, rect))
        return false;
    return !HasEffect() || RasterEngine(&target, nullptr).ReplaceColor(sourceColor, newColor, colorBound * 4);
}

bool ColorReplaceProcess::Whole(RasterImage& source, ProgressSink* progress)
{
    return HasEffect() && RasterEngine(&source, progress).ReplaceColor(sourceColor, newColor, colorBound * 4);
}

int32_t FillHolesProcess::HoleSize()
{
    int32_t size = LeadingInteger(sizeText);
    // Only sizes above the maximum are clamped, and the text is rewritten so that the page shows
    // the value actually used.
    if (size > kMaxHoleSize) {
        sizeText = "10";
        size = kMaxHoleSize;
    }
    return size;
}

bool FillHolesProcess::HasEffect() const
{
    return LeadingInteger(sizeText) > 0;
}

bool FillHolesProcess::Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect)
{
    const int32_t size = HoleSize();
    // The copy is made before the size is checked, and a size of 0 makes the preview false.
    return CopyArea(source, target, rect) && size != 0 && target.FillHoles(size, nullptr);
}

bool FillHolesProcess::Whole(RasterImage& source, ProgressSink* progress)
{
    const int32_t size = HoleSize();
    return size > 0 && source.FillHoles(size, progress);
}

namespace {

bool Filter(RasterImage& image, int32_t size, ProgressSink* progress)
{
    // The 1-bit filter takes its size through SetSize before Apply; the other filter takes it as
    // an argument.
    if (image.BitsPerPixel() == 1) {
        MedianFilter1Bit filter;
        filter.SetSize(size);
        return filter.Apply(&image, progress);
    }
    return ApplyMedianFilter(&image, progress, size);
}

} // namespace

bool MedianFilterProcess::Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect)
{
    if (!CopyArea(source, target, rect))
        return false;
    // As with the dynamic threshold, a failed filter still leaves the copied rectangle to show.
    Filter(target, filterSize, nullptr);
    return true;
}

bool MedianFilterProcess::Whole(RasterImage& source, ProgressSink* progress)
{
    return Filter(source, filterSize, progress);
}

bool TemplateProcess::Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect)
{
    // Unlike most previews here, a failed template application makes the preview false.
    return CopyArea(source, target, rect) && RasterEngine(&target, nullptr).ApplyTemplate(working.Window());
}

bool TemplateProcess::Whole(RasterImage& source, ProgressSink* progress)
{
    return RasterEngine(&source, progress).ApplyTemplate(working.Window());
}
