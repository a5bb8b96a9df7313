/*
 * Places a raster, held by the embedded GxImageDef, on a world rectangle given by its lower-left
 * insertion point, width and height. The view shows it either as a display-list image or as the
 * background picture. Loading a file fills the holder and then sizes the rectangle from the
 * raster's resolution and the drawing's unit size; WorldToPixel and PixelToWorld convert through
 * that same rectangle. The record is the entity part, then rectangle, fade, source path and the
 * holder's record, read back in that order. The property panel lists source, pixels, scale,
 * resolution, scan values and fade, and only the fade can be edited.
 */
#include "drawing/GxImage.h"

#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/LanguageTable.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "drawing/PropertyList.h"
#include "drawing/StringHelpers.h"

#include <algorithm>
#include <cmath>

GX_IMPLEMENT_OBJECT_CLASS(GxImage, GxEntity)

namespace {

constexpr double kMillimetresPerInch = 25.4;
// The pixel size of a raster without a usable resolution: 200 dots per inch, in millimetres.
constexpr double kDefaultPixelMillimetres = 0.127;

// "first<separator>second", in brackets when asked.
std::string Pair(int32_t first, int32_t second, const char* separator, bool bracketed = false)
{
    // Pair(3, 4, ",") gives "3,4"; with " , " and brackets it gives "[3 , 4]".
    std::string text = bracketed ? "[" : "";
    text += std::to_string(first);
    text += separator;
    text += std::to_string(second);
    if (bracketed)
        text += "]";
    return text;
}

bool AddText(PropertyList& list, const char* name, int16_t code, const std::string& text, int32_t kind)
{
    PropertyValue value;
    value.SetText(code, text);
    return list.AddItem(name, value, false, kind);
}

bool AddReal(PropertyList& list, const char* name, int16_t code, double number)
{
    PropertyValue value;
    value.SetReal(code, number);
    return list.AddItem(name, value, false, PropertyKind::kRealG);
}

bool AddInteger(PropertyList& list, const char* name, int16_t code, int32_t number)
{
    PropertyValue value;
    value.SetInt32(code, number);
    return list.AddItem(name, value, false, PropertyKind::kInt32);
}

// The drawing's unit name; no row without a current drawing. The row carries the name as read-only
// text (code 0): group code 1001 holds no text in a property value.
bool AddUnit(PropertyList& list)
{
    const DrawingDatabase* database = GetCurrentDatabase();
    // A missing database counts as success, so the caller's chain of rows goes on without the unit
    // row.
    return !database || AddText(list, "Unit", PropertyCode::kReadOnlyText, database->UnitName(), PropertyKind::kText);
}

}  // namespace

// The holder is built before this body runs. Its handle is given back only when it is the last one
// the drawing issued, so no handle handed out since can be issued twice.
GxImage::GxImage()
{
    // The holder took the handle after this image's: give it back to the drawing.
    if (DrawingDatabase* database = Database();
        database && !def_.Handle().IsNull() && def_.Handle().Value() + 1 == database->NextHandle().Value())
        database->SetNextHandle(def_.Handle());
    // The holder then takes the image's handle instead of keeping one of its own.
    def_.SetHandle(Handle());
}

void GxImage::CopyFrom(const GxObject& source)
{
    GxEntity::CopyFrom(source);
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& image = static_cast<const GxImage&>(source);
    insertion = image.insertion;
    width = image.width;
    height = image.height;
    fade = image.fade;
    // Where the picture came from goes with it, so an undo step gives back its source and scan values.
    sourcePath_ = image.sourcePath_;
    def_.CopyScanValues(image.def_);
}

void GxImage::ForgetSource()
{
    sourcePath_.clear();
    // Copying from a default-constructed holder resets the scan values.
    def_.CopyScanValues(GxImageDef());
}

bool GxImage::Save(ProjectArchive& archive) const
{
    return GxEntity::Save(archive) && archive.WriteF64(insertion.x) && archive.WriteF64(insertion.y)
        && archive.WriteF64(width) && archive.WriteF64(height) && archive.WriteI16(fade)
        && archive.WriteString(sourcePath_) && def_.Save(archive);
}

bool GxImage::Load(ProjectArchive& archive)
{
    // Fields are read in the order Save writes them, and a failure at any step stops the rest.
    return GxEntity::Load(archive) && archive.ReadF64(insertion.x) && archive.ReadF64(insertion.y)
        && archive.ReadF64(width) && archive.ReadF64(height) && archive.ReadI16(fade)
        && archive.ReadString(sourcePath_) && def_.Load(archive);
}

bool GxImage::Draw(ViewContext& view)
{
    GxEntity::Draw(view);
    // Without a raster a null image is passed, so the view still gets the rectangle and the fade.
    view.DrawImage(insertion, width, height, 0.0, 0.0, 0.0, fade, 0, 0, HasRaster() ? &Raster() : nullptr);
    return true;
}

void GxImage::GetExtents(Point2d& minimum, Point2d& maximum) const
{
    // An image without a raster leaves the box as given.
    if (!HasRaster())
        return;
    const Point2d corner(insertion.x + width, insertion.y + height);
    // Taking the minimum and maximum over both corners keeps the box correct even for a negative
    // width or height.
    for (const Point2d& p : {insertion, corner}) {
        minimum.x = std::min(minimum.x, p.x);
        minimum.y = std::min(minimum.y, p.y);
        maximum.x = std::max(maximum.x, p.x);
        maximum.y = std::max(maximum.y, p.y);
    }
}

void GxImage::Transform(const AffineMatrix& matrix)
{
    // The base is not called, so the line width stays, and the matrix's scale or rotation changes
    // neither width nor height.
    insertion.Transform(matrix);
}

void GxImage::GetGripPoints(PointArray& points) const
{
    points.Add(insertion);
    points.Add(Point2d(insertion.x, insertion.y + height));
    points.Add(Point2d(insertion.x + width, insertion.y + height));
    points.Add(Point2d(insertion.x + width, insertion.y));
}

void GxImage::MoveGripPoints(const DynArray<int32_t>&, const Point2d&) {}

void GxImage::GetStretchPoints(PointArray& points) const
{
    points.Add(insertion);
}

void GxImage::MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    // Any non-empty selection moves the insertion point once, whatever the indices are.
    if (indices.IsEmpty())
        return;
    insertion.x += offset.x;
    insertion.y += offset.y;
}

void GxImage::GetInfoText(std::string& text) const
{
    // Each label is fetched by key through GetLangString; the numbers are formatted to four
    // decimals.
    text = GetLangString("InfoImageType", "图元类型：光栅图象", false) + "\n";
    text += GetLangString("InfoHandle", "句柄:", false);
    text += Handle().ToHexString();
    text += GetLangString("InfoLineEnd", "，", false) + "\n" + GetLangString("InfoInsertion", "插入点: X=", false);
    text += FormatReal(insertion.x, 4);
    text += ", Y=";
    text += FormatReal(insertion.y, 4);
    text += "\n" + GetLangString("InfoWidth", "宽度:", false) + " ";
    text += FormatReal(width, 4);
    text += "\n" + GetLangString("InfoHeight", "高度:", false) + " ";
    text += FormatReal(height, 4);
}

bool GxImage::FillProperties(PropertyList& list) const
{
    // Earlier rows are dropped, so the list holds only this image's rows.
    list.typeName.clear();
    list.items.RemoveAll();
    list.groups.RemoveAll();
    list.typeName = "Image";
    if (!list.AddGroup("Image source"))
        return false;
    // Without a raster the source group still appears, with an empty source, pixels "0,0" and
    // resolution 0.
    if (!HasRaster()) {
        return AddText(list, "Source", kCodeSource, std::string(), PropertyKind::kPlainText)
            && AddText(list, "Pixels", kCodeSource, "0,0", PropertyKind::kText)
            && AddInteger(list, "Resolution(DPI)", kCodeResolution, 0) && AddUnit(list);
    }
    const RasterImage& raster = Raster();
    // Scale is world units per pixel: a raster 2000 pixels wide at width 254 gives 0.127.
    if (!AddText(list, "Source", kCodeSource, sourcePath_, PropertyKind::kPlainText)
        || !AddText(list, "Pixels", kCodeSource, Pair(raster.Width(), raster.Height(), ","), PropertyKind::kText)
        || !AddReal(list, "Scale", kCodeScale, width / raster.Width())
        || !AddInteger(list, "Resolution(DPI)", kCodeResolution, def_.GetDpi()) || !AddUnit(list))
        return false;
    // The scan group appears only for a scan.
    if (def_.isScan) {
        const int16_t text = PropertyCode::kReadOnlyText;
        if (!list.AddGroup("KSI information")
            || !AddText(list, "Array", text, Pair(def_.countX, def_.countY, " , ", true), PropertyKind::kText))
            return false;
        // Camera values exist only in files with a version; a reopened project does not keep it.
        if (def_.ksiVersion != 0) {
            // The field of view is cut to whole percent; for example, 87.9 becomes "87%".
            const std::string fov = std::to_string(static_cast<int64_t>(std::trunc(def_.fovPercent))) + "%";
            if (!AddText(list, "Camera", text, Pair(def_.cameraWidth, def_.cameraHeight, " , ", true),
                         PropertyKind::kText)
                || !AddText(list, "FOV Percent", text, fov, PropertyKind::kText)
                || !AddReal(list, "Scale", kCodeScanScale, def_.scale)
                || !AddReal(list, "Desire Res", kCodeDesiredResolution, def_.desiredResolution)
                || !AddReal(list, "Res Pixels", kCodeResolutionPixels, def_.pixelsPerResolution))
                return false;
        }
    }
    PropertyValue value;
    value.SetInt32(kCodeFade, fade);
    // Fade is the only editable row, bounded in the panel to kMinimumFade .. kMaximumFade.
    return list.AddGroup("Display")
        && list.AddItem("Fade", value, true, PropertyKind::kInt32, true, kMinimumFade, kMaximumFade);
}

bool GxImage::SetProperty(const PropertyItem& item)
{
    // False means the row was not taken; every row except fade is read-only.
    if (item.value.GroupCode() != kCodeFade)
        return false;
    // Out-of-range input is clamped: 150 gives 100, and 5 gives 10.
    fade = static_cast<int16_t>(std::clamp<int32_t>(item.value.Int32(), kMinimumFade, kMaximumFade));
    return true;
}

bool GxImage::LoadFile(const std::string& path, ProgressSink* progress)
{
    // On failure the size and the stored path are left as they were.
    if (!def_.LoadFile(path, progress))
        return false;
    ScaleToResolution();
    // The path is stored only after the holder has accepted the file.
    sourcePath_ = path;
    return true;
}

bool GxImage::ScaleToResolution()
{
    if (!HasRaster())
        return false;
    const DrawingDatabase* database = GetCurrentDatabase();
    // Without a drawing, or with a unit size of zero or below, 25.4 is used.
    const double unitSize = database && database->UnitSize() > 0.0 ? database->UnitSize() : kMillimetresPerInch;
    // Converts pixels per metre to dots per inch: 7874 per metre is 78.74 per centimetre, times
    // 2.54, about 200.
    const double dpi = Raster().GetXPelsPerMeter() / 100.0 * 2.54;
    // At 200 dpi and unit size 1, a pixel is 25.4 / 200 = 0.127; a resolution of 1 dpi or less
    // takes the default 0.127 instead.
    const double pixel = dpi <= 1.0 ? kDefaultPixelMillimetres / unitSize : kMillimetresPerInch / dpi / unitSize;
    // Pixels are taken as square, so both axes get the same size.
    SetPixelSize(pixel, pixel);
    return true;
}

void GxImage::SetPixelSize(double sx, double sy)
{
    if (!HasRaster())
        return;
    width = Raster().Width() * sx;
    height = Raster().Height() * sy;
}

void GxImage::ShowInView(ViewContext& view) const
{
    // Uses the same placement as Draw, but hands it to the view as its background.
    view.SetBackgroundImage(insertion, width, height, 0.0, 0.0, 0.0, fade, 0, 0, HasRaster() ? &Raster() : nullptr);
}

bool GxImage::WorldToPixel(const Point2d& point, int32_t& column, int32_t& row) const
{
    // Zero width or height is refused because both are divisors below.
    if (!HasRaster() || width == 0.0 || height == 0.0)
        return false;
    // Columns count from the left edge, and rows are flipped because world y grows upward. For
    // example, a 100 x 50 raster on a 10 x 5 rectangle at the origin puts (2.5, 1.2) at column 25,
    // row 50 - 12 = 38.
    const double x = std::trunc((point.x - insertion.x) * Raster().Width() / width);
    const double y = Raster().Height() - std::trunc((point.y - insertion.y) * Raster().Height() / height);
    if (!(std::fabs(x) < 2.0e9) || !(std::fabs(y) < 2.0e9))
        return false;  // far off the raster (or not a number)
    column = static_cast<int32_t>(x);
    row = static_cast<int32_t>(y);
    return true;
}

bool GxImage::PixelToWorld(int32_t column, int32_t row, Point2d& point) const
{
    if (!HasRaster())
        return false;
    // The inverse without truncation: column 25, row 38 on the same raster gives back (2.5, 1.2).
    point.x = column * width / Raster().Width() + insertion.x;
    point.y = double(Raster().Height() - row) * height / Raster().Height() + insertion.y;
    return true;
}
