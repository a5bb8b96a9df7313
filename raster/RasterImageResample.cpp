// RasterImage: resampling in two separable passes, first along the rows, then down the columns.
//
// Images of 8 bits or less are resampled as 8-bit grey; 16-, 24- and 32-bit images keep their
// depth. Every output sample is a single-precision sum of weight * source value over its
// contribution list, in list order, clamped to 0..255 and rounded; the passes below keep that
// order per sample while walking memory row by row.
#include "raster/RasterImage.h"

#include "raster/ContributionList.h"
#include "raster/ProgressSteps.h"
#include "drawing/LanguageTable.h"
#include "raster/ResampleFilter.h"

#include <algorithm>
#include <vector>

namespace {

// Clamped to 0..255, then floor(sum + 0.5): truncation is the floor of the clamped, positive value,
// and clamping first gives 255 and 0 for the sums beyond the ends, so the loops need no branch.
inline uint8_t ToByte(float sum)
{
    const float clamped = std::min(std::max(sum, 0.0f), 255.0f);
    return static_cast<uint8_t>(static_cast<int>(static_cast<double>(clamped) + 0.5));
}

void ToBytes(const float* __restrict sums, size_t count, uint8_t* __restrict out)
{
    for (size_t k = 0; k < count; ++k)
        out[k] = ToByte(sums[k]);
}

// How the samples of one depth lie in a row: `channels` samples per pixel, `stride` bytes apart.
struct Layout {
    int channels;
    int stride;
};

Layout LayoutOf(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 24: return {3, 3};
    case 32: return {3, 4};
    case 16: return {3, 3}; // passes run on rows widened to blue, green, red bytes
    default: return {1, 1};
    }
}

// 5-5-5 words to blue, green, red bytes, read as the pixel readers read them.
void WidenRow(const uint8_t* in, int32_t width, uint8_t* out)
{
    for (int32_t x = 0; x < width; ++x, out += 3) {
        const uint16_t v = uint16_t(in[2 * x] | in[2 * x + 1] << 8);
        out[0] = uint8_t(v * 8);
        out[1] = uint8_t((v & 0x3E0) >> 2);
        out[2] = uint8_t((v & 0x7C00) >> 7);
    }
}

void NarrowRow(const uint8_t* in, int32_t width, uint8_t* out)
{
    for (int32_t x = 0; x < width; ++x, in += 3) {
        const uint16_t v = uint16_t((in[2] / 8) << 10 | (in[1] / 8) << 5 | (in[0] >> 3));
        out[2 * x] = uint8_t(v);
        out[2 * x + 1] = uint8_t(v >> 8);
    }
}

// Writes sample c of pixel x; a 32-bit pixel's fourth byte is cleared as the colour writer does.
inline void StoreSample(uint8_t* row, const Layout& layout, int32_t x, int c, uint8_t value)
{
    row[x * layout.stride + c] = value;
    if (layout.stride == 4 && c == 0)
        row[x * 4 + 3] = 0;
}

// One row of the horizontal pass.
void ResampleRow(const uint8_t* in, int32_t inWidth, const Layout& layout, const std::vector<ContributionList>& columns,
                 std::vector<float>& samples, uint8_t* out)
{
    const int channels = layout.channels;
    samples.resize(static_cast<size_t>(inWidth) * channels);
    for (int32_t x = 0; x < inWidth; ++x)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(x) * channels + c] = in[x * layout.stride + c];
    const int32_t outWidth = static_cast<int32_t>(columns.size());
    if (channels == 1) {
        for (int32_t i = 0; i < outWidth; ++i) {
            float sum = 0.0f;
            for (const Contribution& contribution : columns[i].contributions)
                sum += contribution.weight * samples[contribution.pixel];
            out[i] = ToByte(sum);
        }
        return;
    }
    for (int32_t i = 0; i < outWidth; ++i) {
        float blue = 0.0f, green = 0.0f, red = 0.0f;
        for (const Contribution& contribution : columns[i].contributions) {
            const float* s = &samples[static_cast<size_t>(contribution.pixel) * 3];
            blue += contribution.weight * s[0];
            green += contribution.weight * s[1];
            red += contribution.weight * s[2];
        }
        StoreSample(out, layout, i, 0, ToByte(blue));
        StoreSample(out, layout, i, 1, ToByte(green));
        StoreSample(out, layout, i, 2, ToByte(red));
    }
}

// The horizontal pass over up to kBlockRows grey rows at once: the rows are interleaved into
// `block` so that each contribution is applied to all of them with one vector operation. Each
// sample still sums its contributions in list order.
constexpr int kBlockRows = 8;

void ResampleGreyRows(const uint8_t* const* in, int rows, int32_t inWidth, const std::vector<ContributionList>& columns,
                      std::vector<float>& block, uint8_t* const* out)
{
    block.resize(static_cast<size_t>(inWidth) * kBlockRows);
    float* interleaved = block.data();
    for (int32_t x = 0; x < inWidth; ++x)
        for (int r = 0; r < kBlockRows; ++r)
            interleaved[static_cast<size_t>(x) * kBlockRows + r] = r < rows ? in[r][x] : 0.0f;
    const int32_t outWidth = static_cast<int32_t>(columns.size());
    for (int32_t i = 0; i < outWidth; ++i) {
        float sums[kBlockRows] = {};
        for (const Contribution& contribution : columns[i].contributions) {
            const float* samples = interleaved + static_cast<size_t>(contribution.pixel) * kBlockRows;
            for (int r = 0; r < kBlockRows; ++r)
                sums[r] += contribution.weight * samples[r];
        }
        for (int r = 0; r < rows; ++r)
            out[r][i] = ToByte(sums[r]);
    }
}

void AddWeighted(const uint8_t* __restrict in, float weight, size_t count, float* __restrict sums)
{
    for (size_t k = 0; k < count; ++k)
        sums[k] += weight * static_cast<float>(in[k]);
}

// One output row of the vertical pass: the weighted rows are added in list order.
void ResampleColumnsOfRow(const std::vector<const uint8_t*>& sourceRows, int32_t width, const Layout& layout,
                          const ContributionList& list, std::vector<float>& sums, uint8_t* out)
{
    const size_t count = static_cast<size_t>(width) * layout.channels;
    sums.assign(count, 0.0f);
    float* acc = sums.data();
    for (const Contribution& contribution : list.contributions) {
        const uint8_t* in = sourceRows[static_cast<size_t>(contribution.pixel)];
        const float weight = contribution.weight;
        if (layout.stride == layout.channels) {
            AddWeighted(in, weight, count, acc);
        } else {
            for (int32_t x = 0; x < width; ++x)
                for (int c = 0; c < layout.channels; ++c)
                    acc[static_cast<size_t>(x) * layout.channels + c] +=
                        weight * static_cast<float>(in[x * layout.stride + c]);
        }
    }
    if (layout.stride == layout.channels) {
        ToBytes(acc, count, out);
    } else {
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < layout.channels; ++c)
                StoreSample(out, layout, x, c, ToByte(acc[static_cast<size_t>(x) * layout.channels + c]));
    }
}

} // namespace

bool RasterImage::Resample(int32_t newWidth, int32_t newHeight, int32_t pixelsPerMetre, const ResampleFilter* filter,
                           ProgressSink* sink)
{
    if (IsEmpty() || !filter || newWidth < 1 || newHeight < 1)
        return false;
    ProgressSteps progress(sink);
    const std::string step1 = GetLangString("RasterResample1", "Resample step 1:", false);
    progress.Begin(step1);
    progress.SetPos(10);

    // Palette images are resampled as grey; the conversion works on a copy so that a failed or
    // cancelled resample leaves the image as it was.
    const bool asGrey = bitsPerPixel_ <= 8;
    RasterImage grey;
    if (asGrey && !MakeGrayCopy(grey)) {
        progress.End();
        return false;
    }
    const RasterImage& source = asGrey ? grey : *this;
    progress.StepTo(step1, 50);

    const int depth = source.BitsPerPixel();
    const Layout layout = LayoutOf(depth);
    const int32_t w = source.Width();
    const int32_t h = source.Height();
    // The horizontal pass result: 16-bit rows are kept widened to bytes.
    RasterImage between;
    if (!between.Create(newWidth, h, depth == 16 ? 24 : depth)) {
        progress.End();
        return false;
    }
    if (asGrey)
        between.SetGrayRampPalette();
    progress.StepTo(step1, 80);

    progress.StepTo(step1, 90);
    std::vector<ContributionList> columns = BuildContributions(newWidth, w, *filter);
    progress.StepTo(step1, 100);
    const std::string step2 = GetLangString("RasterResample2", "Resample step 2:", false);
    progress.StepTo(step2, 0);
    progress.StepTo(step2, 100);

    const std::string step3 = GetLangString("RasterResample3", "Resample step 3:", false);
    progress.StepTo(step3, 0);
    std::vector<float> samples;
    std::vector<uint8_t> widened(depth == 16 ? static_cast<size_t>(w) * 3 : 0);
    for (int32_t k = 0; depth == 8 && k < h; k += kBlockRows) {
        const int rows = static_cast<int>(std::min<int32_t>(kBlockRows, h - k));
        const uint8_t* in[kBlockRows];
        uint8_t* out[kBlockRows];
        for (int r = 0; r < rows; ++r) {
            in[r] = source.Row(k + r);
            out[r] = between.Row(k + r);
        }
        ResampleGreyRows(in, rows, w, columns, samples, out);
        progress.SetPos(static_cast<int32_t>(k * (100.0 / h)));
        if (progress.Cancelled()) {
            progress.End();
            return false;
        }
    }
    for (int32_t k = 0; depth != 8 && k < h; ++k) {
        const uint8_t* in = source.Row(k);
        if (depth == 16) {
            WidenRow(in, w, widened.data());
            in = widened.data();
        }
        ResampleRow(in, w, layout, columns, samples, between.Row(k));
        if (depth == 16) {
            // Between the passes the samples are stored at the image's depth, 5 bits a channel.
            uint8_t* row = between.Row(k);
            std::vector<uint8_t> words(static_cast<size_t>(newWidth) * 2);
            NarrowRow(row, newWidth, words.data());
            WidenRow(words.data(), newWidth, row);
        }
        progress.SetPos(static_cast<int32_t>(k * (100.0 / h)));
        if (progress.Cancelled()) {
            progress.End();
            return false;
        }
    }
    columns.clear();
    columns.shrink_to_fit();

    progress.SetPos(100);
    const std::string step4 = GetLangString("RasterResample4", "Resample step 4:", false);
    progress.StepTo(step4, 0);
    const std::vector<ContributionList> rowLists = BuildContributions(newHeight, h, *filter);

    RasterImage result;
    if (!result.Create(newWidth, newHeight, depth)) {
        progress.End();
        return false;
    }
    if (asGrey)
        result.SetGrayRampPalette();
    progress.SetPos(100);
    const std::string step5 = GetLangString("RasterResample5", "Resample step 5:", false);
    progress.StepTo(step5, 0);

    std::vector<const uint8_t*> betweenRows(static_cast<size_t>(h));
    for (int32_t k = 0; k < h; ++k)
        betweenRows[static_cast<size_t>(k)] = between.Row(k);
    std::vector<float> sums;
    std::vector<uint8_t> wideOut(depth == 16 ? static_cast<size_t>(newWidth) * 3 : 0);
    for (int32_t l = 0; l < newHeight; ++l) {
        if (depth == 16) {
            ResampleColumnsOfRow(betweenRows, newWidth, layout, rowLists[static_cast<size_t>(l)], sums, wideOut.data());
            NarrowRow(wideOut.data(), newWidth, result.Row(l));
        } else {
            ResampleColumnsOfRow(betweenRows, newWidth, layout, rowLists[static_cast<size_t>(l)], sums, result.Row(l));
        }
        progress.SetPos(static_cast<int32_t>(l * (100.0 / newHeight)));
        if (progress.Cancelled()) {
            progress.End();
            return false;
        }
    }

    result.SetResolution(pixelsPerMetre);
    progress.End();
    return result.MoveTo(this);
}
