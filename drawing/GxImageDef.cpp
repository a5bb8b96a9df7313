#include "drawing/GxImageDef.h"

#include "drawing/AffineMatrix.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/ImageView24.h"
#include "drawing/KsiFile.h"
#include "drawing/MemBuffer.h"
#include "drawing/ProjectArchive.h"
#include "platform/NumberText.h"
#include "shell/ProgressSink.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

GX_IMPLEMENT_OBJECT_CLASS(GxImageDef, GxObject)

namespace {

constexpr uint8_t kStoredPacked = 0;
constexpr uint8_t kStoredCompressed = 1;
constexpr double kCentimetresPerInch = 2.54;
constexpr double kMillimetresPerInch = 25.4;
// A length a hair below a whole number of pixels counts as that number: scale x n / scale must give n.
constexpr double kPixelEdgeTolerance = 1e-9;
// Pictures decompressed and placed at once while a scan is assembled.
constexpr unsigned kMaxAssemblyThreads = 8;

bool HasKsiExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".ksi";
}

// Ends the progress step however the assembly ends.
class ProgressStep {
public:
    ProgressStep(ProgressSink* sink, const char* text, int32_t range) : sink_(sink)
    {
        if (sink_)
            sink_->BeginStep(text, range);
    }
    ~ProgressStep()
    {
        if (sink_)
            sink_->EndStep(nullptr);
    }
    ProgressStep(const ProgressStep&) = delete;
    ProgressStep& operator=(const ProgressStep&) = delete;

private:
    ProgressSink* sink_;
};

// Pixels per metre of a scan whose pixel is `scale` long in its unit, held inside the field's range
// (0.05 mm gives 20000, not the 19999 that the division's last bit would make of it).
int32_t PixelsPerMetre(double scale, bool inch)
{
    const double inchesPerPixel = inch ? scale : scale / kMillimetresPerInch;
    const double perMetre = std::trunc(1.0 / inchesPerPixel * 100.0 / kCentimetresPerInch + kPixelEdgeTolerance);
    return static_cast<int32_t>(std::clamp(perMetre, 1.0, double(std::numeric_limits<int32_t>::max())));
}

// A pixel count of any size as text: the header's values may make counts beyond every integer type.
std::string CountText(double count)
{
    return count < 1e15 ? std::to_string(static_cast<uint64_t>(count)) : NumberText::General(count, 6);
}

std::string SizeText(double width, double height)
{
    return CountText(width) + " x " + CountText(height);
}

}  // namespace

bool GxImageDef::Fail(std::string message)
{
    lastError_ = std::move(message);
    return false;
}

bool GxImageDef::Save(ProjectArchive& archive) const
{
    if (!GxObject::Save(archive))
        return false;
    if (raster_.IsEmpty())
        return archive.WriteI32(0);

    std::vector<uint8_t> packed;
    if (!raster_.GetPackedDib(packed) || packed.size() > size_t(std::numeric_limits<int32_t>::max()))
        return false;
    MemBuffer buffer;
    buffer.SetView(packed.data(), static_cast<int32_t>(packed.size()));
    bool written = false;
    if (buffer.Compress(true)) {
        written = archive.WriteI32(buffer.Length()) && archive.WriteU8(kStoredCompressed)
            && archive.WriteBytes(buffer.Data(), size_t(buffer.Length()));
    } else {
        written = archive.WriteI32(static_cast<int32_t>(packed.size())) && archive.WriteU8(kStoredPacked)
            && archive.WriteBytes(packed.data(), packed.size());
    }
    if (!written || !archive.WriteU8(isScan ? 1 : 0))
        return false;
    if (!isScan)
        return true;
    return archive.WriteF64(stepX) && archive.WriteF64(stepY) && archive.WriteF64(scale)
        && archive.WriteI32(pictureWidth) && archive.WriteI32(pictureHeight) && archive.WriteI32(countX)
        && archive.WriteI32(countY) && archive.WriteF64(fovPercent) && archive.WriteI32(cameraWidth)
        && archive.WriteI32(cameraHeight) && archive.WriteF64(desiredResolution)
        && archive.WriteF64(pixelsPerResolution) && archive.WriteU8(inch ? 1 : 0);
}

bool GxImageDef::Load(ProjectArchive& archive)
{
    int32_t length = 0;
    if (!GxObject::Load(archive) || !archive.ReadI32(length))
        return false;
    if (length == 0)
        return true;
    // The length comes from the file: it must be positive and fit in what the file still holds.
    uint8_t flag = 0;
    if (length < 0 || size_t(length) >= archive.RemainingBytes() || !archive.ReadU8(flag))
        return false;
    MemBuffer buffer;
    if (!buffer.Allocate(length) || !archive.ReadBytes(buffer.MutableData(), size_t(length)))
        return false;
    // A bitmap that does not decompress or is malformed leaves the raster empty; the record goes on,
    // and the load is told that the picture was lost.
    bool attached = false;
    if (flag == kStoredPacked || buffer.Decompress(true)) {
        if (FIBITMAP* bitmap = RasterImage::BitmapFromPackedDib(buffer.Data(), size_t(buffer.Length()))) {
            attached = raster_.Attach(bitmap);
            if (!attached)
                FreeImage_Unload(bitmap);
        }
    }
    buffer.Free();
    if (!attached) {
        archive.Refuse("The stored picture cannot be read");
        archive.NoteOutcome("The background picture was lost.");
    }

    uint8_t scan = 0;
    if (!archive.ReadU8(scan))
        return false;
    isScan = scan != 0;
    ksiVersion = 0;
    if (!isScan)
        return true;
    uint8_t inchFlag = 0;
    if (!archive.ReadF64(stepX) || !archive.ReadF64(stepY) || !archive.ReadF64(scale) || !archive.ReadI32(pictureWidth)
        || !archive.ReadI32(pictureHeight) || !archive.ReadI32(countX) || !archive.ReadI32(countY)
        || !archive.ReadF64(fovPercent) || !archive.ReadI32(cameraWidth) || !archive.ReadI32(cameraHeight)
        || !archive.ReadF64(desiredResolution) || !archive.ReadF64(pixelsPerResolution) || !archive.ReadU8(inchFlag))
        return false;
    inch = inchFlag != 0;
    return true;
}

bool GxImageDef::LoadFile(const std::string& path, ProgressSink* progress)
{
    lastError_.clear();
    if (HasKsiExtension(path))
        return LoadKsi(path, progress);
    // Loaded aside, so a file that cannot be read leaves the current raster.
    RasterImage loaded;
    if (!loaded.LoadFile(path))
        return Fail(RasterImage::LastLoadError().empty() ? "Cannot open \"" + path + "\"." : RasterImage::LastLoadError());
    if (loaded.BitsPerPixel() > 1 && loaded.BitsPerPixel() < 24 && !loaded.ConvertToGray())
        return Fail("Cannot show \"" + path + "\" in grey.");
    if (!loaded.MoveTo(&raster_))
        return Fail("Cannot keep the picture of \"" + path + "\".");
    isScan = false;
    return true;
}

namespace {

// Zeroes the bytes that pad each stored row to a multiple of 4.
void ClearRowPadding(RasterImage& image)
{
    const size_t used = 3 * static_cast<size_t>(image.Width());
    const size_t padding = static_cast<size_t>(image.Pitch()) - used;
    if (padding == 0)
        return;
    for (int32_t y = 0; y < image.Height(); ++y)
        std::memset(image.Row(y) + used, 0, padding);
}

}  // namespace

bool GxImageDef::LoadKsi(const std::string& path, ProgressSink* progress)
{
    lastError_.clear();
    KsiFile file;
    if (!file.ReadHeader(path))
        return Fail(file.GetLastError());

    // Cell and image sizes in 64 bits: the header's step and scale may describe any size. A step of
    // exactly n pixels must give n even where the division lands a hair below it.
    const double cellWidth = std::trunc(file.GetStepX() / file.GetScale() + kPixelEdgeTolerance);
    const double cellHeight = std::trunc(file.GetStepY() / file.GetScale() + kPixelEdgeTolerance);
    if (!(cellWidth >= 1.0) || !(cellHeight >= 1.0))
        return Fail(path + ": the picture step is shorter than one pixel, so the pictures have no place.");
    // A camera's picture covers its cell (a turned camera's cell is smaller still): a larger cell would
    // leave gaps and can only come from a damaged header.
    if (cellWidth * cellHeight > double(file.GetPictureWidth()) * double(file.GetPictureHeight()))
        return Fail(path + ": each picture of " + SizeText(file.GetPictureWidth(), file.GetPictureHeight())
                    + " pixels would fill a cell of " + SizeText(cellWidth, cellHeight)
                    + " pixels, more than a picture can cover; the scan file is damaged.");
    // The pictures stand stepX apart on the table, which need not be a whole number of pixels: the
    // image spans the grid's true extent, so every cell keeps its place on the table.
    const double width = std::max(cellWidth * file.GetCountX(),
                                  std::trunc(file.GetStepX() / file.GetScale() * file.GetCountX() + kPixelEdgeTolerance));
    const double height = std::max(cellHeight * file.GetCountY(),
                                   std::trunc(file.GetStepY() / file.GetScale() * file.GetCountY() + kPixelEdgeTolerance));
    const bool representable = width <= std::numeric_limits<int32_t>::max()
        && height <= std::numeric_limits<int32_t>::max()
        && double(ImageView24::Stride(static_cast<int32_t>(std::min(width, 2147483647.0)))) * height
            <= double(kMaxAssembledBytes);
    if (!representable)
        return Fail(path + ": the scan would make a picture of " + SizeText(width, height)
                    + " pixels, larger than the program can hold.");

    ProgressStep step(progress, "Opening KSI file", 100);
    // The cells tile the picture, so assembling writes every pixel: only the row ends need clearing.
    RasterImage assembled;
    if (!assembled.CreateUninitialised(static_cast<int32_t>(width), static_cast<int32_t>(height), 24))
        return Fail(path + ": not enough memory for a picture of " + SizeText(width, height)
                    + " pixels.");
    ClearRowPadding(assembled);
    if (!AssemblePictures(file, assembled, progress)) {
        lastError_ = path + ": " + lastError_;
        return false;
    }
    assembled.SetResolution(PixelsPerMetre(file.GetScale(), file.IsInch()));

    // Only a complete scan replaces the raster and sets the drawing's unit.
    assembled.MoveTo(&raster_);
    if (DrawingDatabase* database = GetCurrentDatabase())
        database->SetUnit(file.IsInch() ? kMillimetresPerInch : 1.0, file.IsInch() ? "Inch" : "MM");
    TakeScanValues(file);
    return true;
}

namespace {

// Where the cell pixels find their picture pixels. A cell point (x, y), measured in the file's unit
// from the cell's lower-left corner, goes through the inverse of the scan's matrix to a picture point
// (u, v) from the picture's lower-left corner; its pixel is column trunc(u / scale) and row (from the
// top) pictureHeight - trunc(v / scale) - 1, held inside the picture.
class CellSampler {
public:
    CellSampler(const AffineMatrix& inverse, double scale, int32_t pictureWidth, int32_t pictureHeight)
        : m_(inverse), scale_(scale), width_(pictureWidth), height_(pictureHeight)
    {
    }
    // Without rotation or shear a column depends only on x and a row only on y.
    bool IsSeparable() const { return m_.b == 0.0 && m_.d == 0.0; }

    int32_t Column(double x, double y) const { return Held(PixelOf(m_.a * x + m_.b * y + m_.c), width_ - 1); }
    int32_t RowFromTop(double x, double y) const
    {
        return Held(double(height_) - PixelOf(m_.d * x + m_.e * y + m_.f) - 1.0, height_ - 1);
    }

private:
    double PixelOf(double length) const { return std::trunc(length / scale_ + kPixelEdgeTolerance); }
    static int32_t Held(double value, int32_t last)
    {
        if (!(value > 0.0))  // NaN included
            return 0;
        return value >= double(last) ? last : static_cast<int32_t>(value);
    }

    AffineMatrix m_;
    double scale_;
    int32_t width_, height_;
};

// One picture on its way into the image: its record as read, then its pixels.
struct CellJob {
    std::vector<uint8_t> packed;
    uint32_t rawLength = 0;
    std::vector<uint8_t> pixels;
    int64_t index = 0;
    bool done = false;
    std::string error;
};

// The first image pixel (along one axis, from the image's left or bottom edge) of every cell, and the
// image's size as the last entry: a pixel belongs to the cell its centre lies in on the table. With a
// step of a whole number of pixels the cells are exactly that many pixels wide.
std::vector<int32_t> CellStarts(int32_t count, double step, double scale, int32_t imageSize)
{
    std::vector<int32_t> starts(size_t(count) + 1, imageSize);
    starts[0] = 0;
    for (int32_t n = 1; n < count; ++n) {
        const double first = std::ceil(double(n) * step / scale - 0.5 - kPixelEdgeTolerance);
        starts[size_t(n)] = static_cast<int32_t>(std::clamp(first, 0.0, double(imageSize)));
    }
    return starts;
}

// What every cell shares: the image, the grid and where a cell pixel finds its picture pixel.
struct CellLayout {
    const ImageView24* image;
    int32_t countX, countY, pictureWidth, pictureHeight;
    double scale, stepX, stepY;
    const CellSampler* sampler;
    std::vector<int32_t> columnStarts;  // from the image's left edge
    std::vector<int32_t> rowStarts;     // from the image's bottom edge
};

// Copies one picture into its cell. Row i, column j of the grid (file order) is the cell whose
// lower-left corner stands i steps up and j steps right of the image's lower-left corner; each image
// pixel takes the picture pixel under its centre.
void FillCell(const CellLayout& layout, const ImageView24& picture, int64_t index)
{
    const int32_t i = static_cast<int32_t>(index / layout.countX);
    const int32_t j = static_cast<int32_t>(index % layout.countX);
    const int32_t x0 = layout.columnStarts[size_t(j)], x1 = layout.columnStarts[size_t(j) + 1];
    const int32_t y0 = layout.rowStarts[size_t(i)], y1 = layout.rowStarts[size_t(i) + 1];
    if (x1 <= x0 || y1 <= y0)
        return;
    const int32_t imageHeight = layout.image->Height();
    const CellSampler& sampler = *layout.sampler;
    // Cell coordinates of the centre of an image column or row.
    const auto cellX = [&](int32_t x) { return (double(x) + 0.5) * layout.scale - double(j) * layout.stepX; };
    const auto cellY = [&](int32_t y) { return (double(y) + 0.5) * layout.scale - double(i) * layout.stepY; };

    if (sampler.IsSeparable()) {
        // Every row of the cell samples the same picture columns: work them out once.
        std::vector<uint32_t> columnBytes(size_t(x1 - x0));
        for (int32_t x = x0; x < x1; ++x)
            columnBytes[size_t(x - x0)] = 3u * uint32_t(sampler.Column(cellX(x), 0.0));
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* in = picture.Row(sampler.RowFromTop(0.0, cellY(y)));
            uint8_t* out = layout.image->Row(imageHeight - 1 - y) + 3 * size_t(x0);
            for (uint32_t offset : columnBytes) {
                const uint8_t* p = in + offset;
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
                out += 3;
            }
        }
        return;
    }
    for (int32_t y = y0; y < y1; ++y) {
        const double cy = cellY(y);
        uint8_t* out = layout.image->Row(imageHeight - 1 - y) + 3 * size_t(x0);
        for (int32_t x = x0; x < x1; ++x, out += 3) {
            const double cx = cellX(x);
            const uint8_t* p = picture.Row(sampler.RowFromTop(cx, cy)) + 3 * size_t(sampler.Column(cx, cy));
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        }
    }
}

void UnpackAndFill(const CellLayout& layout, CellJob& job)
{
    job.done = KsiFile::UnpackPicture(job.packed, job.rawLength, job.pixels, job.index, job.error);
    if (!job.done)
        return;
    ImageView24 picture;
    job.done = picture.Set(layout.pictureWidth, layout.pictureHeight, job.pixels.data());
    if (!job.done) {
        job.error = "not enough memory to assemble the pictures.";
        return;
    }
    FillCell(layout, picture, job.index);
}

// Decompresses and places the jobs side by side: cells never overlap, so each thread writes its own
// pixels only. A thread that cannot be started leaves its job to this one.
void RunJobs(const CellLayout& layout, std::vector<CellJob>& jobs, int32_t count)
{
    std::vector<std::thread> helpers;
    std::vector<int32_t> leftOver;
    for (int32_t n = 1; n < count; ++n) {
        try {
            helpers.emplace_back(UnpackAndFill, std::cref(layout), std::ref(jobs[n]));
        } catch (const std::system_error&) {
            leftOver.push_back(n);
        }
    }
    UnpackAndFill(layout, jobs[0]);
    for (int32_t n : leftOver)
        UnpackAndFill(layout, jobs[n]);
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace

bool GxImageDef::AssemblePictures(KsiFile& file, RasterImage& image, ProgressSink* progress)
{
    const double scale = file.GetScale();
    const int64_t total = file.GetPictureCount();
    const float perPicture = 100.0f / static_cast<float>(total + 1);
    if (progress)
        progress->StepTo("Loading pictures", static_cast<int32_t>(perPicture));

    AffineMatrix inverse;
    if (!file.GetMatrix().Invert(inverse))
        inverse = AffineMatrix();
    const CellSampler sampler(inverse, scale, file.GetPictureWidth(), file.GetPictureHeight());
    ImageView24 target;
    if (!target.Set(image.Width(), image.Height(), image.Bits()))
        return Fail("not enough memory to assemble the pictures.");
    CellLayout layout{&target, file.GetCountX(), file.GetCountY(), file.GetPictureWidth(), file.GetPictureHeight(),
                      scale, file.GetStepX(), file.GetStepY(), &sampler,
                      CellStarts(file.GetCountX(), file.GetStepX(), scale, image.Width()),
                      CellStarts(file.GetCountY(), file.GetStepY(), scale, image.Height())};

    // Records are read in file order a batch at a time; the batch is decompressed and placed in
    // parallel. At most one batch of pictures is held besides the image.
    const int32_t batchSize = static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxAssemblyThreads));
    std::vector<CellJob> jobs(static_cast<size_t>(batchSize));
    int64_t next = 0;
    while (next < total) {
        int32_t count = 0;
        for (; count < batchSize && next < total; ++count, ++next) {
            CellJob& job = jobs[count];
            job.index = next;
            job.done = false;
            if (!file.ReadPackedPicture(job.packed, job.rawLength))
                return Fail(file.GetLastError());
        }
        RunJobs(layout, jobs, count);
        for (int32_t n = 0; n < count; ++n) {
            if (!jobs[n].done)
                return Fail(jobs[n].error);
            if (progress)
                progress->StepTo("Loading pictures",
                                 static_cast<int32_t>(static_cast<float>(jobs[n].index + 1) * perPicture));
        }
    }
    return true;
}

void GxImageDef::TakeScanValues(const KsiFile& file)
{
    isScan = true;
    ksiVersion = file.GetVersion();
    stepX = file.GetStepX();
    stepY = file.GetStepY();
    scale = file.GetScale();
    pictureWidth = file.GetPictureWidth();
    pictureHeight = file.GetPictureHeight();
    countX = file.GetCountX();
    countY = file.GetCountY();
    fovPercent = file.GetFovPercent();
    cameraWidth = file.GetCameraWidth();
    cameraHeight = file.GetCameraHeight();
    desiredResolution = file.GetDesiredResolution();
    pixelsPerResolution = file.GetPixelsPerResolution();
    inch = file.IsInch();
}

void GxImageDef::CopyScanValues(const GxImageDef& other)
{
    isScan = other.isScan;
    ksiVersion = other.ksiVersion;
    stepX = other.stepX;
    stepY = other.stepY;
    scale = other.scale;
    pictureWidth = other.pictureWidth;
    pictureHeight = other.pictureHeight;
    countX = other.countX;
    countY = other.countY;
    fovPercent = other.fovPercent;
    cameraWidth = other.cameraWidth;
    cameraHeight = other.cameraHeight;
    desiredResolution = other.desiredResolution;
    pixelsPerResolution = other.pixelsPerResolution;
    inch = other.inch;
}

int32_t GxImageDef::GetDpi() const
{
    int32_t pixelsPerMetre = 0;
    if (!raster_.GetResolution(pixelsPerMetre))
        return 72;
    return static_cast<int32_t>(std::floor(pixelsPerMetre / 100.0 * kCentimetresPerInch + 0.5));
}
