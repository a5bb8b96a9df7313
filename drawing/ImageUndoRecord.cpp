/*
 * Keeps an undo state for the drawing's background image: a copy of its properties plus one of
 * three things. That can be a parked raster (a compressed packed DIB written to a temporary file,
 * or kept in memory when no file can be written), a whole raster moved out and held, or the raw
 * palette bytes. Undo exchanges the record's state with the database's current image, so a second
 * Undo restores the first. A parked file is tied to its device and inode, so Discard deletes only
 * the file this record wrote.
 */
#include "drawing/ImageUndoRecord.h"

#include "drawing/DrawingDatabase.h"
#include "shell/TempFolder.h"

#include <FreeImage.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace {
constexpr const char* kParkedRasterExtension = "rst";

void RemoveFile(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
}

// lstat does not follow a link. The identity recorded at Park is compared again in Discard, so a
// path that now names another file is left alone.
bool FileIdentity(const std::string& path, uint64_t& device, uint64_t& inode)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    device = static_cast<uint64_t>(info.st_dev);
    inode = static_cast<uint64_t>(info.st_ino);
    return true;
}
}

ImageUndoRecord::~ImageUndoRecord()
{
    Discard(parked_);
}

// The DIB length must fit in int32 because MemBuffer takes an int32 length. The method returns
// false only when the DIB cannot be had or compression fails. A file that cannot be written falls
// back to memory.
bool ImageUndoRecord::Park(const RasterImage& raster, Parked& out)
{
    std::vector<uint8_t> dib;
    if (!raster.GetPackedDib(dib) || dib.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    MemBuffer buffer;
    buffer.SetView(dib.data(), static_cast<int32_t>(dib.size()));
    if (!buffer.Compress(true))
        return false;
    std::string path;
    const TempFolder& folder = GetTempFolder();
    if (!folder.InstanceFolder().empty() && folder.GetFreeFileName(kParkedRasterExtension, path)) {
        if (buffer.SaveFile(path) && FileIdentity(path, out.device, out.inode)) {
            out.parked = true;
            out.path = path;
            return true;
        }
        RemoveFile(path);  // a partly written file holds nothing usable
    }
    // No file could be written: the compressed raster stays in memory.
    out.parked = true;
    out.path.clear();
    out.memory.TakeOver(buffer);
    return true;
}

// Returns null when nothing is parked, the file cannot be read or decompression fails. The caller
// owns the returned bitmap; Undo unloads it if Attach fails.
FIBITMAP* ImageUndoRecord::Unpark(const Parked& parked)
{
    if (!parked.parked)
        return nullptr;
    MemBuffer buffer;
    if (parked.path.empty())
        buffer.SetView(parked.memory.Data(), parked.memory.Length());
    else if (!buffer.LoadFile(parked.path))
        return nullptr;
    if (!buffer.Decompress(true))
        return nullptr;
    return RasterImage::BitmapFromPackedDib(buffer.Data(), static_cast<size_t>(buffer.Length()));
}

// Every field is reset except device and inode. These stay harmless once parked is false.
void ImageUndoRecord::Discard(Parked& parked)
{
    uint64_t device = 0;
    uint64_t inode = 0;
    if (parked.parked && !parked.path.empty() && FileIdentity(parked.path, device, inode)
        && device == parked.device && inode == parked.inode)
        RemoveFile(parked.path);
    parked.memory.Free();
    parked.path.clear();
    parked.parked = false;
    parked.held.reset();
    parked.palette.clear();
}

// Deletes nothing: ownership of the file, memory, held raster and palette passes to `to`. Callers
// give an emptied `to`, as Keep does through Discard and Undo does with a fresh Parked.
void ImageUndoRecord::MoveParked(Parked& from, Parked& to)
{
    to.parked = from.parked;
    to.path = std::move(from.path);
    to.device = from.device;
    to.inode = from.inode;
    to.memory.TakeOver(from.memory);
    to.held = std::move(from.held);
    to.palette = std::move(from.palette);
    from.parked = false;
    from.path.clear();
    from.palette.clear();
}

bool ImageUndoRecord::Capture(const GxImage& image, int32_t changeKind, bool withRaster)
{
    Parked parked;
    // Without withRaster, or when the image has no raster, only the properties are kept. If
    // parking fails, the record is left as it was.
    if (withRaster && image.HasRaster() && !Park(image.Raster(), parked))
        return false;
    Keep(parked, image, changeKind);
    return true;
}

void ImageUndoRecord::Keep(Parked& kept, const GxImage& image, int32_t changeKind)
{
    Discard(parked_);
    MoveParked(kept, parked_);
    image_.CopyFrom(image);
    changeKind_ = changeKind;
    // Records whether a raster existed, whether or not it was parked.
    hadRaster_ = image.HasRaster() ? 1 : 0;
}

bool ImageUndoRecord::CaptureHeld(const GxImage& image, int32_t changeKind, RasterImage& previous)
{
    Parked kept;
    kept.held = std::make_unique<RasterImage>();
    // On failure the record is unchanged and `previous` keeps its raster.
    if (!previous.MoveTo(kept.held.get()))
        return false;
    Keep(kept, image, changeKind);
    return true;
}

namespace {

std::vector<uint8_t> PaletteBytes(const RasterImage& raster)
{
    const auto* palette = reinterpret_cast<const uint8_t*>(raster.Palette());
    if (!palette)
        return {};
    // One 4-byte RGBQUAD per colour used, so 256 colours give 1024 bytes. The result is empty when
    // the raster has no palette.
    return std::vector<uint8_t>(palette, palette + raster.GetColorsUsed() * sizeof(RGBQUAD));
}

} // namespace

bool ImageUndoRecord::CapturePalette(const GxImage& image, int32_t changeKind)
{
    Parked kept;
    if (image.HasRaster())
        kept.palette = PaletteBytes(image.Raster());
    if (kept.palette.empty())
        return false;
    Keep(kept, image, changeKind);
    return true;
}

// A held raster is swapped for the current one, which is then held for the next swap. A palette
// swap needs equal sizes and keeps the displaced bytes. The properties are exchanged last, through
// a temporary image.
bool ImageUndoRecord::SwapKept(GxImage& background)
{
    RasterImage& raster = background.Raster();
    if (parked_.held) {
        auto current = std::make_unique<RasterImage>();
        // If either move fails, the current raster is moved back when it left and nothing replaced
        // it.
        if (!raster.MoveTo(current.get()) || !parked_.held->MoveTo(&raster)) {
            // Nothing is lost: whatever moved goes back.
            if (!current->IsEmpty() && raster.IsEmpty())
                current->MoveTo(&raster);
            return false;
        }
        parked_.held = std::move(current);
    } else {
        std::vector<uint8_t> current = PaletteBytes(raster);
        // A size mismatch returns false before anything changes.
        if (current.size() != parked_.palette.size())
            return false;
        // Through the setter first, so that what was worked out from the old palette is forgotten;
        // then byte for byte.
        raster.SetPaletteEntry(0, parked_.palette.data());
        std::memcpy(raster.Palette(), parked_.palette.data(), current.size());
        parked_.palette = std::move(current);
    }
    GxImage saved;
    saved.CopyFrom(image_);
    image_.CopyFrom(background);
    background.CopyFrom(saved);
    return true;
}

bool ImageUndoRecord::Undo(DrawingDatabase& database)
{
    GxImage* background = database.BeginModify();
    bool result = false;
    if (background && (parked_.held || !parked_.palette.empty())) {
        result = SwapKept(*background);
    } else if (background) {
        GxImage saved;
        saved.CopyFrom(image_);
        const bool recordHadRaster = hadRaster_ != 0;
        RasterImage restored;
        const bool needRestored = parked_.parked;
        if (needRestored) {
            FIBITMAP* bitmap = Unpark(parked_);
            if (bitmap && !restored.Attach(bitmap))
                FreeImage_Unload(bitmap);
        }
        // With a parked raster the current one is kept in its place; without, it is kept only when
        // the swap takes it away (the record's image had none).
        const bool keepCurrent = needRestored || !recordHadRaster;
        Parked current;
        // Proceeds only if a needed restore produced a raster and a raster that must be kept was
        // parked. Otherwise nothing changes and the result stays false.
        if ((!needRestored || !restored.IsEmpty())
            && (!keepCurrent || !background->HasRaster() || Park(background->Raster(), current))) {
            Parked old;
            // The old parked copy is set aside, not discarded, until the restored raster is in
            // place. The current raster's parked copy becomes the record's, ready for the next
            // Undo.
            MoveParked(parked_, old);
            MoveParked(current, parked_);
            image_.CopyFrom(*background);
            hadRaster_ = background->HasRaster() ? 1 : 0;
            background->CopyFrom(saved);
            if (needRestored)
                restored.MoveTo(&background->Raster());
            else if (!recordHadRaster)
                background->Raster().Free();
            // The old raster is back in the drawing: only now may its parked copy go.
            Discard(old);
            result = true;
        }
    }
    // Called even when there was no background or the swap failed.
    database.EndModify(true);
    return result;
}
