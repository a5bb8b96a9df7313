/*
 * Recolours the engine's raster_ three ways: colours near a source colour are replaced, brightness
 * and contrast go through a 256-entry lookup table, and a 3x3 or 5x5 template is convolved over
 * the picture. Above 8 bits a pixel, the first two change every pixel row by row, reporting
 * progress and checking for cancellation after each row. At 8 bits and below they change only the
 * palette entries. All three refuse 1-bit rasters.
 */
#include "raster/RasterEngine.h"

#include "drawing/LanguageTable.h"
#include "raster/ProgressSteps.h"
#include "raster/RasterImage.h"

#include <cmath>
#include <vector>

namespace {

// Colours carry red in the low byte, then green, then blue. The result is in blue, green, red
// order, as palette entries are, so 0x00FF8000 becomes blue 255, green 128, red 0.
void SplitColor(uint32_t color, uint8_t* bgr)
{
    bgr[2] = static_cast<uint8_t>(color & 0xFF);
    bgr[1] = static_cast<uint8_t>((color >> 8) & 0xFF);
    bgr[0] = static_cast<uint8_t>((color >> 16) & 0xFF);
}

bool HasPalette(const RasterImage& raster)
{
    return raster.Palette() != nullptr && raster.GetColorsUsed() > 0;
}

} // namespace

bool TemplateWindow::IsValid() const
{
    // Only square 3x3 or 5x5 windows with coefficients and a centre inside them are accepted.
    const bool sizeOk = (width == 3 || width == 5) && height == width;
    return sizeOk && coefficients && centreX >= 0 && centreX < width && centreY >= 0 && centreY < height;
}

uint8_t MapBrightnessContrast(uint8_t value, int32_t brightness, int32_t contrast)
{
    // Contrast scales the distance from 128 by (contrast + 100) / 100, and brightness then shifts
    // the result by |brightness| percent of 255, both clamped to 0..255. For example, value 100
    // with contrast 100 and brightness 50 gives t = 72, delta 127, and a result of 199.
    const float factor = static_cast<float>(contrast + 100) / 100.0f;
    const auto delta = static_cast<uint8_t>(std::abs(brightness) * 255 * 0.01);
    int32_t t = static_cast<int32_t>((static_cast<float>(value) - 128.0f) * factor + 128.0f);
    t = t < 0 ? 0 : (t > 255 ? 255 : t);
    if (brightness > 0)
        return static_cast<uint8_t>(255 - t > delta ? t + delta : 255);
    if (brightness < 0)
        return static_cast<uint8_t>(t > delta ? t - delta : 0);
    return static_cast<uint8_t>(t);
}

bool RasterEngine::ReplaceColor(uint32_t sourceColor, uint32_t newColor, int32_t bound)
{
    if (!raster_ || raster_->IsEmpty() || raster_->BitsPerPixel() == 1)
        return false;
    uint8_t from[3], to[3];
    SplitColor(sourceColor, from);
    SplitColor(newColor, to);
    const bool deep = raster_->BitsPerPixel() > 8;
    if (!deep && !HasPalette(*raster_))
        return false;
    ProgressSteps steps(progress_);
    steps.Begin(GetLangString("RasterReplaceColor", "Replace color", false));
    bool cancelled = false;
    if (deep) {
        const int32_t height = raster_->Height();
        for (int32_t y = 0; y < height && !cancelled; ++y) {
            for (int32_t x = 0; x < raster_->Width(); ++x) {
                uint8_t pixel[3];
                raster_->GetPixelBGR(x, y, pixel);
                // Pixels whose weighted distance from the source colour is within bound take the
                // new colour. SetPixelRGB takes red first, hence the reversed indices.
                if (WeightedColorDistance(from, pixel) <= bound)
                    raster_->SetPixelRGB(x, y, to[2], to[1], to[0]);
            }
            steps.SetPos(ProgressSteps::Percent(y, height));
            cancelled = steps.Cancelled();
        }
    } else {
        const auto colours = static_cast<int32_t>(raster_->GetColorsUsed());
        const uint8_t* palette = reinterpret_cast<const uint8_t*>(raster_->Palette());
        // Palette entries are four bytes: blue, green, red and an unused byte. This loop never
        // checks for cancellation, so this branch always returns true.
        for (int32_t i = 0; i < colours; ++i) {
            if (WeightedColorDistance(from, palette + 4 * i) <= bound)
                raster_->SetPaletteEntry(i, to);
            steps.SetPos(ProgressSteps::Percent(i, colours));
        }
    }
    steps.End();
    return !cancelled;
}

bool RasterEngine::AdjustBrightnessContrast(int32_t brightness, int32_t contrast)
{
    if (!raster_ || raster_->IsEmpty() || raster_->BitsPerPixel() == 1)
        return false;
    // A brightness outside -100..100, or a request that changes nothing, leaves the raster
    // untouched but still counts as success.
    if (brightness < -100 || brightness > 100 || (brightness == 0 && contrast == 0))
        return true;
    uint8_t table[256];
    // Every possible channel value is mapped once, so each pixel or palette entry then costs three
    // table lookups.
    for (int v = 0; v < 256; ++v)
        table[v] = MapBrightnessContrast(static_cast<uint8_t>(v), brightness, contrast);
    const bool deep = raster_->BitsPerPixel() > 8;
    if (!deep && !HasPalette(*raster_))
        return false;
    ProgressSteps steps(progress_);
    steps.Begin(GetLangString("RasterAdjustBrightContrast", "Adjust bright & contrast", false));
    bool cancelled = false;
    if (deep) {
        const int32_t height = raster_->Height();
        for (int32_t y = 0; y < height && !cancelled; ++y) {
            for (int32_t x = 0; x < raster_->Width(); ++x) {
                uint8_t r, g, b;
                raster_->GetPixelRGB(x, y, r, g, b);
                raster_->SetPixelRGB(x, y, table[r], table[g], table[b]);
            }
            steps.SetPos(ProgressSteps::Percent(y, height));
            cancelled = steps.Cancelled();
        }
    } else {
        const auto colours = static_cast<int32_t>(raster_->GetColorsUsed());
        const uint8_t* palette = reinterpret_cast<const uint8_t*>(raster_->Palette());
        for (int32_t i = 0; i < colours; ++i) {
            const uint8_t* entry = palette + 4 * i;
            const uint8_t mapped[3] = {table[entry[0]], table[entry[1]], table[entry[2]]};
            raster_->SetPaletteEntry(i, mapped);
            steps.SetPos(ProgressSteps::Percent(i, colours));
        }
    }
    steps.End();
    return !cancelled;
}

namespace {

// Taking the absolute value turns negative template responses positive before rounding, so a sum
// of -300 with factor 0.5 gives 150. Anything above 255 is clipped.
uint8_t Saturate(double sum, double factor)
{
    const double v = std::fabs(sum * factor);
    return v > 255.0 ? 255 : static_cast<uint8_t>(v + 0.5);
}

} // namespace

bool RasterEngine::ApplyTemplate(const TemplateWindow& window)
{
    if (!raster_ || raster_->IsEmpty() || raster_->BitsPerPixel() == 1 || !window.IsValid())
        return false;
    const bool grey = raster_->BitsPerPixel() <= 8;
    // Rasters of 8 bits or fewer are turned into grey first, and that conversion stays even if a
    // later step fails or is cancelled.
    if (grey && !raster_->ConvertToGray())
        return false;
    // Reads come from the unchanged copy and writes go to raster_, so each result uses only
    // original neighbour values.
    RasterImage copy;
    if (!copy.CopyFrom(raster_))
        return false;
    ProgressSteps steps(progress_);
    steps.Begin(GetLangString("RasterGenTemplate", "Raster template", false));
    const int32_t w = raster_->Width();
    const int32_t h = raster_->Height();
    const double* k = window.coefficients;
    // The loops cover only centres whose window lies wholly inside the picture. A 5x5 window
    // centred at (2, 2) on 100 rows visits rows 2 to 97, and pixels outside that band keep their
    // values.
    const int32_t lastRow = h - window.height + window.centreY;
    const int32_t lastColumn = w - window.width + window.centreX;
    bool cancelled = false;
    for (int32_t y = window.centreY; y <= lastRow && !cancelled; ++y) {
        for (int32_t x = window.centreX; x <= lastColumn; ++x) {
            double sum[3] = {0.0, 0.0, 0.0};
            for (int32_t i = 0; i < window.height; ++i) {
                const int32_t sy = y - window.centreY + i;
                for (int32_t j = 0; j < window.width; ++j) {
                    const int32_t sx = x - window.centreX + j;
                    const double c = k[window.width * i + j];
                    if (grey) {
                        sum[0] += copy.GetPixel(sx, sy) * c;
                    } else {
                        uint8_t r, g, b;
                        copy.GetPixelRGB(sx, sy, r, g, b);
                        sum[0] += r * c;
                        sum[1] += g * c;
                        sum[2] += b * c;
                    }
                }
            }
            if (grey)
                raster_->SetPixel(x, y, Saturate(sum[0], window.factor));
            else
                raster_->SetPixelRGB(x, y, Saturate(sum[0], window.factor), Saturate(sum[1], window.factor),
                                     Saturate(sum[2], window.factor));
        }
        // Progress counts the rows processed against the h - height + 1 rows the loop visits.
        steps.SetPos(ProgressSteps::Percent(y - window.centreY, h - window.height + 1));
        cancelled = steps.Cancelled();
    }
    steps.End();
    return !cancelled;
}
