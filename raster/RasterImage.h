// RasterImage: the one raster type of the program.
//
// It wraps a FreeImage bitmap (a packed device-independent bitmap: header, palette, rows stored
// bottom-up, each padded to 4 bytes) and adds a table of row pointers in top-down order, the
// thinned and colour flags and a cached grey histogram. The background image, the raster pages,
// the raster commands, the scanner, the display and the tracer all pass rasters as RasterImage.
//
// Conventions every caller relies on:
// - Row(y) is row y of the picture counted from the top; Bits() is the first stored row, which is
//   the bottom row of the picture.
// - A 1-bit image has palette entry 0 white and entry 1 black from the moment it is attached; a set
//   bit is ink. 1-bit operations and the tracer read the bits without looking at the palette.
// - Grey is blue * 0.114 + (green * 0.587 + red * 0.299) in double precision, truncated, in the
//   thresholds and the grey conversion; the histogram rounds instead.
// - Operations return false and leave the image unchanged on failure unless stated otherwise. A
//   null ProgressSink means no progress and no cancelling; a cancelled operation returns false and
//   leaves the image as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// FreeImage's types, declared here so that includers do not get FreeImage.h and its macros.
struct FIBITMAP;
struct tagBITMAPINFOHEADER;
struct tagRGBQUAD;

class ProgressSink;
class ResampleFilter;

// Bytes of one stored row, padded to a multiple of 4.
int32_t DibPitch(int bitsPerPixel, int32_t width);
// Bytes taken by n pixels without padding (whole bytes only at 1 and 4 bits); 0 for other depths.
int32_t PixelBytes(int32_t n, int bitsPerPixel);
// 3 * dr^2 + 4 * dg^2 + 2 * db^2 of two blue, green, red colours.
int32_t WeightedColorDistance(const uint8_t* a, const uint8_t* b);

class RasterImage {
public:
    RasterImage();
    virtual ~RasterImage();
    RasterImage(const RasterImage&) = delete;
    RasterImage& operator=(const RasterImage&) = delete;

    // ---- Life cycle ----
    // A new bitmap with zeroed pixels and palette (so a new 1-bit image is all ink).
    bool Create(int32_t width, int32_t height, int bitsPerPixel);
    // A new bitmap whose pixel bytes are left as the memory held them, for a caller that writes
    // every row: a large picture then costs no clearing pass. The palette is zeroed as in Create,
    // except that a 1-bit image gets entry 0 white and entry 1 black.
    bool CreateUninitialised(int32_t width, int32_t height, int bitsPerPixel);
    // BMP, JPEG, PCX, TARGA or TIFF chosen by the extension. On false, LastLoadError() says why.
    bool LoadFile(const std::string& path, int flags = 0);
    // Takes ownership of the bitmap; on false the caller keeps it.
    bool Attach(FIBITMAP* bitmap);
    // Gives a 1-bit image palette entry 0 white and entry 1 black, inverting the pixels when entry 0
    // was not white. Attach does it; a reader that fills the palette of a created image calls it.
    void NormaliseBilevelPalette();
    // Hands the bitmap to the caller, who releases it with FreeImage_Unload, and leaves this image
    // empty. A picture in a pixel block of its own (CreateUninitialised) goes as a copy that holds
    // its pixels. Null for an empty image, or when that copy cannot be made (the image then stays).
    FIBITMAP* Detach();
    void Free();
    bool CopyFrom(const RasterImage* source);
    bool MoveTo(RasterImage* target);
    // Replaces the image by a copy of a packed DIB (header, palette, rows) of `size` bytes, as a
    // scanner delivers it. Reports its failure to the user.
    bool LoadFromHDIB(const uint8_t* dib, size_t size);
    bool ConvertToGray();

    // A new bitmap read with the loader chosen by the extension, or null (reason in LastLoadError).
    static FIBITMAP* LoadBitmapByExtension(const std::string& path, int flags = 0);
    // Why the last LoadFile or LoadBitmapByExtension of this thread failed; empty after success.
    static const std::string& LastLoadError();
    // A new bitmap copied from a packed DIB of `size` bytes; null when the DIB is malformed, does
    // not fit in `size` or cannot be allocated (`malformed` then tells which).
    static FIBITMAP* BitmapFromPackedDib(const uint8_t* dib, size_t size, bool* malformed = nullptr);
    // The packed DIB of the image (header, palette, rows; GetDIBSize() bytes). FreeImage keeps the
    // rows apart from the header, so the bytes are copied. False when empty.
    bool GetPackedDib(std::vector<uint8_t>& out) const;

    // ---- Pixels: x from the left, y from the top; no bounds check except in the Try forms ----
    uint8_t GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, uint32_t value);
    void GetPixelRGB(int32_t x, int32_t y, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    bool TryGetPixelRGB(int32_t x, int32_t y, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    void GetPixelBGR(int32_t x, int32_t y, uint8_t* bgr) const;
    bool TryGetPixelBGR(int32_t x, int32_t y, uint8_t* bgr) const;
    void SetPixelRGB(int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue);
    bool TrySetPixelBGR(int32_t x, int32_t y, const uint8_t* bgr);

    // ---- Palette and sizes ----
    uint32_t GetColorsUsed() const;
    bool SetPaletteEntry(int index, const uint8_t* bgr);
    uint8_t SetPaletteGray(int index, uint8_t value);
    int32_t FindNearestPaletteIndex(const uint8_t* bgr) const;
    bool HasGrayRampPalette() const;
    bool SetGrayRampPalette();
    uint32_t GetDIBSize() const;
    // Writes the byte into every pixel byte of every row (0 clears, 255 sets a whole 1-bit image).
    void Fill(uint8_t value);

    // ---- Resolution in pixels per metre ----
    // A stored value of 1 dot per inch or less reads as 7874 (200 dots per inch).
    bool GetResolution(int32_t& pixelsPerMetre) const;
    bool SetResolution(int32_t pixelsPerMetre);
    int32_t GetXPelsPerMeter() const;

    // ---- Binarisation and geometric transforms ----
    // To 1 bit: grey <= low byte of threshold is ink. A 1-bit image stays as it is.
    bool Threshold(uint32_t threshold, ProgressSink* sink);
    // The same, handing the replaced bitmap to `previous` instead of releasing it; `previous` stays
    // empty when the image was 1-bit already.
    bool Threshold(uint32_t threshold, ProgressSink* sink, RasterImage* previous);
    bool ThresholdRect(RasterImage* target, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t threshold) const;
    bool ThresholdRectScaled(RasterImage* target, int32_t x, int32_t y, int32_t width, int32_t height,
                             double scale, uint32_t threshold) const;
    // To 1 bit with one threshold per box: grey < box mean * ratio is ink.
    bool DynamicThreshold(int32_t boxSize, float contrastRatio, ProgressSink* sink);
    // This image becomes the 1-bit source at twice its width and height.
    bool Enlarge2x(const RasterImage* source);
    bool CopyRect(RasterImage* target, int32_t x, int32_t y, int32_t width, int32_t height) const;
    void FlipVertical();
    void Mirror();
    void Invert();
    // Clockwise on screen by the angle in degrees, into a bitmap that holds the whole picture.
    bool Rotate(double angleDegrees, ProgressSink* sink);
    // Keeps columns left .. right - 1 and rows top .. bottom - 1.
    bool Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, ProgressSink* sink);

    // ---- Histogram, automatic threshold, 1-bit helpers ----
    // 256 bins scaled so that the largest is 80 (a 1-bit picture fills the bins of its two greys).
    void GetHistogram(uint8_t* histogram, ProgressSink* sink);
    // From the histogram; for a 1-bit picture halfway between its two greys.
    uint8_t GetAutoThreshold();
    // One byte 0 or 1 per pixel of a 1-bit row.
    bool UnpackRow(int32_t row, uint8_t* pixels) const;
    // Ink along a digital line with single gaps bridged; -1 when the walk leaves the image.
    int32_t CountInkAlongLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Closing of a 1-bit image: `passes` steps of growing, then as many of shrinking.
    bool FillHoles(int32_t passes, ProgressSink* sink);

    // ---- Resampling ----
    bool Resample(int32_t newWidth, int32_t newHeight, int32_t pixelsPerMetre, const ResampleFilter* filter,
                  ProgressSink* sink);

    // ---- Fields, read directly by the display, the tracer and the pages ----
    bool IsEmpty() const { return bitmap_ == nullptr; }
    FIBITMAP* Bitmap() const { return bitmap_; }
    // The BITMAPINFOHEADER, directly followed by the palette.
    tagBITMAPINFOHEADER* Info() const { return info_; }
    uint8_t* Bits() const { return bits_; }
    tagRGBQUAD* Palette() const { return palette_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Pitch() const { return DibPitch(bitsPerPixel_, width_); }
    uint8_t* Row(int32_t y) const { return rows_[y]; }
    uint8_t* const* Rows() const { return rows_.get(); }
    bool IsColor() const { return isColor_; }
    bool IsThinned() const { return thinned_; }
    void SetThinned(bool thinned) { thinned_ = thinned; }
    const uint8_t* CachedHistogram() const { return histogram_; }
    bool IsHistogramValid() const { return histogramValid_; }
    // Code that changes pixels through Row() or Bits() calls this; the pixel and palette writers
    // above do it themselves, so the automatic threshold never works on a stale histogram.
    void InvalidateHistogram() { histogramValid_ = false; }

private:
    void InvertBilevelPixels();
    void ForgetBitmap();
    void ComputeHistogram(ProgressSink* sink, const char* text);
    uint8_t TwoLevelThreshold() const;
    bool MakeGrayCopy(RasterImage& gray) const;
    // This image as a copy of the source's pixels, palette and resolution made without a clearing
    // pass; false (and empty) for a depth it does not take.
    bool CopyPixelsFrom(const RasterImage& source);
    bool RotateQuarterTurns(int quarterTurns, ProgressSink* sink);
    // Takes the finished result of an operation in place of the current bitmap, keeping this image's
    // resolution; frees the result when it is refused.
    bool AttachResult(FIBITMAP* result);

    FIBITMAP* bitmap_ = nullptr;
    // The pixel block of a bitmap made by CreateUninitialised: FreeImage only wraps it, so it is
    // released here after the bitmap (std::free); null for bitmaps that hold their own pixels.
    void* ownedPixels_ = nullptr;
    tagBITMAPINFOHEADER* info_ = nullptr;
    uint8_t* bits_ = nullptr;
    tagRGBQUAD* palette_ = nullptr;
    uint8_t bitsPerPixel_ = 1;
    std::unique_ptr<uint8_t*[]> rows_;
    bool thinned_ = false;
    bool isColor_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint8_t histogram_[256] = {};
    bool histogramValid_ = false;
};
