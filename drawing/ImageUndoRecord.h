// The undo record of a background-image change (an image loaded, or its pixels or placement changed):
// a copy of the image's state and, when the pixels change, the old raster parked compressed in a
// temporary file of the program's temporary folder (or, when no file can be written, in memory).
// A change that makes a new bitmap (binarisation) may hand the old one over instead, which is then
// held as it is, and one that changes only the palette keeps only the palette: neither copies the
// pixels, and undo and redo swap the same way.
//
// A change whose undo state cannot be kept must not go ahead: Capture reports false then. Undo swaps
// the record's image with the drawing's; the parked raster is given up only after it is back in the
// drawing, so a failed undo changes nothing and loses nothing.
#pragma once

#include "drawing/GxImage.h"
#include "drawing/MemBuffer.h"
#include "drawing/UndoRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FIBITMAP;

class ImageUndoRecord : public UndoRecord {
public:
    enum ChangeKind : int32_t { kImageLoaded = 1, kImageChanged = 2 };

    ImageUndoRecord() = default;
    // Deletes the temporary file.
    ~ImageUndoRecord() override;

    // Copies the image's state; with `withRaster` and a raster present, parks the raster as well.
    // False when the raster could not be kept (the change must then not go ahead).
    bool Capture(const GxImage& image, int32_t changeKind, bool withRaster);
    // Copies the image's state and takes over `previous`, the raster the image had before the
    // change (left empty). False, with nothing taken, when `previous` is empty.
    bool CaptureHeld(const GxImage& image, int32_t changeKind, RasterImage& previous);
    // Copies the image's state and the palette of its raster, for a change of the palette alone.
    // False when the raster has no palette.
    bool CapturePalette(const GxImage& image, int32_t changeKind);
    // Swaps the record's image with the drawing's background image inside a modify bracket. False,
    // with nothing changed, when the parked raster cannot be read back or the current one cannot be
    // kept in its place.
    bool Undo(DrawingDatabase& database) override;

    // The raster is parked (in the temporary file, or in memory when no file could be written).
    bool HasFile() const { return parked_.parked; }
    const std::string& FilePath() const { return parked_.path; }
    bool IsParkedInMemory() const { return parked_.parked && parked_.path.empty(); }
    // The raster is held as it was handed over, or only its palette is kept.
    bool IsHeld() const { return parked_.held != nullptr; }
    bool KeepsPaletteOnly() const { return !parked_.palette.empty(); }
    bool HadRaster() const { return hadRaster_ != 0; }
    int32_t ChangeKind() const { return changeKind_; }
    const GxImage& Image() const { return image_; }

private:
    // A raster kept compressed, in a temporary file or, when that cannot be written, in memory.
    struct Parked {
        bool parked = false;
        std::string path;
        // The file written, so that only it is deleted: once gone, its name may be another record's.
        uint64_t device = 0;
        uint64_t inode = 0;
        MemBuffer memory;
        // Instead of the above: the raster itself, or the palette of a raster whose pixels stay.
        std::unique_ptr<RasterImage> held;
        std::vector<uint8_t> palette;
    };
    static bool Park(const RasterImage& raster, Parked& out);
    // The parked raster as a new bitmap, or null when it cannot be read back.
    static FIBITMAP* Unpark(const Parked& parked);
    static void Discard(Parked& parked);
    // Moves a parked raster from one holder to another (which must hold none).
    static void MoveParked(Parked& from, Parked& to);
    // Replaces what the record kept by `kept` and the image's state.
    void Keep(Parked& kept, const GxImage& image, int32_t changeKind);
    // Undo of a held raster or a kept palette: swaps it with the background's.
    bool SwapKept(GxImage& background);

    Parked parked_;
    GxImage image_;
    uint8_t hadRaster_ = 0;
    int32_t changeKind_ = 0;
};
