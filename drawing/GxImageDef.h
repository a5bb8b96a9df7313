// The raster holder of the background image: the pixels and, when they were assembled from a scan
// image file (.ksi), the values of that scan.
//
// Ordinary raster files load through RasterImage (rasters of 2 to 23 bits per pixel become 8-bit
// grey). A .ksi scan is assembled at its true size into one 24-bit picture: each picture of the grid
// fills its own cell of trunc(step / scale) pixels, sampled through the inverse of the scan's matrix
// (nearest pixel, truncated, clamped to the picture), picture row 0 at the bottom. The scan's unit
// becomes the drawing's and its scale the raster's resolution.
//
// A .ksi comes from outside, so the assembly trusts nothing: the header is checked by KsiFile, the
// image size is computed in 64 bits and refused when the program could not hold it, and every
// picture must decompress to exactly its header's size. A refused or damaged file leaves the holder,
// its raster and the drawing's unit as they were, and LastError() says why.
//
// Project-file record (after the object part): i32 length of the stored bitmap (0: no raster, nothing
// more follows), u8 packed flag, the bytes (a MemBuffer compression of the packed DIB when the flag is
// 1, the packed DIB itself when 0), u8 isScan and, with it, the scan values. The .ksi version is not
// stored. A stored bitmap that cannot be read leaves the raster empty and the record loads on; the
// archive is told, so the load reports the picture lost.
#pragma once

#include "drawing/GxObject.h"
#include "raster/RasterImage.h"

#include <cstdint>
#include <string>

class DrawingDatabase;
class KsiFile;
class ProgressSink;

class GxImageDef : public GxObject {
    GX_DECLARE_OBJECT_CLASS(GxImageDef)
public:
    // The largest picture a scan may assemble into: the packed bitmap must stay below 2 GB so that it
    // can be compressed into a project file.
    static constexpr uint64_t kMaxAssembledBytes = 0x7FFFFF00u;

    GxImageDef() = default;

    // Clone (the common one) gives a new holder under a fresh handle: the raster and the scan values
    // are not copied.
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    // A .ksi file (by its extension, in any case) is assembled; any other file is loaded as a raster.
    bool LoadFile(const std::string& path, ProgressSink* progress = nullptr);
    bool LoadKsi(const std::string& path, ProgressSink* progress = nullptr);
    // Dots per inch of the raster (a stored resolution of 1 dpi or less counts as 200); 72 without.
    int32_t GetDpi() const;
    // Why the last load failed; empty after a success.
    const std::string& LastError() const { return lastError_; }

    RasterImage& Raster() { return raster_; }
    const RasterImage& Raster() const { return raster_; }
    bool HasRaster() const { return !raster_.IsEmpty(); }

    // The scan values of another holder; the raster stays as it is.
    void CopyScanValues(const GxImageDef& other);

    // The scan the raster was assembled from; meaningful only while isScan is set.
    bool isScan = false;
    int32_t ksiVersion = 0;
    double stepX = 0.0, stepY = 0.0, scale = 0.0;
    int32_t pictureWidth = 0, pictureHeight = 0;
    int32_t countX = 0, countY = 0;
    double fovPercent = 0.0;
    int32_t cameraWidth = 0, cameraHeight = 0;
    double desiredResolution = 0.0, pixelsPerResolution = 0.0;
    bool inch = true;

private:
    bool Fail(std::string message);
    // Fills the raster cell by cell from the file's pictures; false, with a message, at the first
    // picture that cannot be read.
    bool AssemblePictures(KsiFile& file, RasterImage& image, ProgressSink* progress);
    void TakeScanValues(const KsiFile& file);

    RasterImage raster_;
    std::string lastError_;
};
