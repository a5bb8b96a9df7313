/*
 * Implements the background-image commands (load, scanner requests, info, resample, crop, rotate,
 * scale, mirror, flip, invert, fade, visibility toggle and a camera-array demo) and registers them
 * by name. Each editing command opens an ImageEdit bracket. The bracket halts the drawing's
 * rebuild with BeginModify, resumes it while the user picks points, and halts it again before the
 * picture is changed. The change itself is one of the *OnUI functions. It runs on the UI thread
 * through CmdCallOnUIThread and RunCaught with an ImageOperationArgs block, after an
 * ImageUndoRecord has captured the old picture, and its step is pushed only when it reports
 * kImageChanged. The bracket then ends with EndModify, telling the view whether the picture
 * changed, before the view is zoomed or refreshed.
 */
#include "raster/BackgroundImageCommands.h"

#include "commands/CommandSteps.h"
#include "commands/FileChooserDialog.h"
#include "display/DisplayDevice.h"
#include "display/ViewContext.h"
#include "display/ViewTransform.h"
#include "drawing/CCameraArraySim.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxImage.h"
#include "drawing/ImageUndoRecord.h"
#include "drawing/LanguageTable.h"
#include "drawing/PathHelpers.h"
#include "engine/CommandApi.h"
#include "engine/CommandCatalog.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"
#include "raster/BackgroundImageDialogs.h"
#include "raster/RasterMessage.h"
#include "raster/ResampleFilter.h"
#include "shell/InputDialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <strings.h>
#include <thread>

namespace {

using ImageOperation = intptr_t (*)(uintptr_t);

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kCropCornerPrompt = "Specify the first corner of the crop area:";
constexpr double kDemoFovPercent = 0.8;

// Every prompt and message in this file goes through here with the third argument true; the format
// filter texts call GetLangString with false.
std::string Capitalised(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, true);
}

// The language text with its first "%.2f" replaced by the value: a language text is outside input and
// never becomes a format string.
std::string SubstituteLength(const std::string& text, double value)
{
    // snprintf truncates rather than overflowing the 64 bytes; e.g. 3.5 becomes "3.50" in place of
    // the first marker only, and a text without the marker comes back unchanged.
    char number[64];
    std::snprintf(number, sizeof(number), "%.2f", value);
    std::string result = text;
    const size_t at = result.find("%.2f");
    if (at != std::string::npos)
        result.replace(at, 4, number);
    return result;
}

GxImage* ImageOf(uintptr_t args)
{
    // Null arguments give a null image, which every operation here treats as no change.
    auto* operation = reinterpret_cast<ImageOperationArgs*>(args);
    return operation ? operation->image : nullptr;
}

// World size of one pixel (0 without raster).
void PixelSize(const GxImage& image, double& x, double& y)
{
    // Example: a picture 200 world units wide over 400 raster columns gives x = 0.5.
    x = image.HasRaster() ? image.width / image.Raster().Width() : 0.0;
    y = image.HasRaster() ? image.height / image.Raster().Height() : 0.0;
}

// Sizes the picture after its pixel count changed, keeping each pixel's world size.
void KeepPixelSize(GxImage& image, double x, double y)
{
    if (image.HasRaster())
        image.SetPixelSize(x, y);
}

// A raster change that keeps the pixel size: crop and rotate.
template <class Change>
intptr_t ChangeKeepingPixelSize(uintptr_t args, Change change)
{
    // The pixel size is read before the change because the change alters the raster's pixel count,
    // and it is applied again afterwards, so the picture's world extent follows the new count.
    GxImage* image = ImageOf(args);
    if (!image || !image->HasRaster())
        return kImageUnchanged;
    double x = 0.0, y = 0.0;
    PixelSize(*image, x, y);
    // A change that returns false leaves before KeepPixelSize, so the picture's size is left as it
    // was.
    if (!change(*image, *reinterpret_cast<ImageOperationArgs*>(args)))
        return kImageUnchanged;
    KeepPixelSize(*image, x, y);
    return kImageChanged;
}

// A raster change that cannot fail: mirror, flip and invert.
intptr_t ChangeInPlace(uintptr_t args, void (RasterImage::*change)())
{
    // change is a pointer to a RasterImage member such as Mirror; it returns nothing, so once a
    // raster exists the result is always kImageChanged.
    GxImage* image = ImageOf(args);
    if (!image || !image->HasRaster())
        return kImageUnchanged;
    (image->Raster().*change)();
    return kImageChanged;
}

ProgressSink* EngineProgress()
{
    // The command engine is passed as the progress sink of the long raster operations; it is null
    // when no engine exists.
    return GetCommandEngine();
}

void PrintNoBackground()
{
    CmdBeepPrint((Capitalised("NO_BACKGROUND", "没有发现背景图象") + " !").c_str());
}

// An image operation with its arguments, run on the UI thread by RunCaught.
struct CaughtOperation {
    ImageOperation operation;
    ImageOperationArgs* args;
};

// Runs the operation, catching there what it throws: a rotation or a resample makes a new bitmap
// and its rows on every thread it runs on, and one that fails ends with a message, the picture
// unchanged (the operations replace it only once the new one is made).
intptr_t RunCaught(uintptr_t argument)
{
    // argument points at a CaughtOperation on the caller's stack; CmdCallOnUIThread hands this
    // function's result back to the caller, so that frame is still alive while this runs.
    const auto& caught = *reinterpret_cast<const CaughtOperation*>(argument);
    try {
        return caught.operation(reinterpret_cast<uintptr_t>(caught.args));
    } catch (const std::bad_alloc&) {
        ShowNoMemoryMessage();
    } catch (const std::exception&) {
        ShowRasterFailureMessage();
    }
    return kImageUnchanged;
}

// One run of an editing command: the rebuild halted from the start, ended exactly once.
class ImageEdit {
public:
    // Halts the rebuild; prints the command's name when it has one.
    explicit ImageEdit(const char* printedName)
    {
        // Without a current database the bracket never opens: halted_ stays false and Picture()
        // reports that there is no background.
        database_ = GetCurrentDatabase();
        if (database_) {
            image_ = database_->BeginModify();
            halted_ = true;
        }
        if (printedName)
            CmdPrint(printedName);
    }
    // Every early return of a command ends here, so EndModify runs once whichever path was taken;
    // after an explicit End this does nothing.
    ~ImageEdit() { End(); }
    ImageEdit(const ImageEdit&) = delete;
    ImageEdit& operator=(const ImageEdit&) = delete;

    // The picture when a raster is loaded; otherwise says so and ends the bracket.
    GxImage* Picture()
    {
        if (image_ && image_->HasRaster())
            return image_;
        // Ending the bracket here makes the destructor's End a no-op for the commands that stop at
        // this point.
        PrintNoBackground();
        End();
        return nullptr;
    }
    DrawingDatabase& Database() { return *database_; }

    // The display keeps working while the user points in the drawing.
    void Resume()
    {
        // false tells EndModify that nothing has changed yet, so the display simply runs again.
        if (halted_)
            database_->EndModify(false);
        halted_ = false;
    }
    void Halt()
    {
        if (!halted_ && database_) {
            // The picture is fetched anew rather than kept, as it is only held between BeginModify
            // and EndModify; callers then call Picture() again to recheck the raster.
            image_ = database_->BeginModify();
            halted_ = true;
        }
    }

    // Captures the picture, runs the operation on the UI thread and pushes the step when it changed
    // the picture; false (no step) when the old state cannot be kept or the operation fails.
    bool Apply(ImageOperation operation, ImageOperationArgs& args, const char* label, bool withRaster)
    {
        // With no picture or no raster, nothing is captured and no step is pushed.
        if (!image_ || !image_->HasRaster())
            return false;
        // withRaster makes the undo record hold the pixels as well; fade passes false because it
        // changes no pixels.
        if (withRaster)
            CmdPrint(Capitalised("SaveUndo", "保存Undo数据..."));
        auto record = std::make_unique<ImageUndoRecord>();
        // When the old state cannot be captured, the operation never runs, so the picture is never
        // changed without a way back.
        if (!record->Capture(*image_, ImageUndoRecord::kImageChanged, withRaster)) {
            CmdBeep();
            return false;
        }
        args.image = image_;
        CaughtOperation caught{operation, &args};
        // changed_ is kept for End and Finish, which pass it to EndModify and use it to decide on
        // a zoom or a refresh.
        changed_ = CmdCallOnUIThread(&RunCaught, reinterpret_cast<uintptr_t>(&caught)) == kImageChanged;
        if (changed_) {
            record->label = label ? label : "";
            // release passes the record to PushUndo; when nothing changed, the unique_ptr frees it
            // on leaving.
            database_->PushUndo(record.release());
        }
        return changed_;
    }

    // Apply, then the end of every editing command: the bracket ended, then the view zoomed to the
    // changed picture (its size changed) or refreshed.
    enum class After { kZoom, kRefresh };
    void Finish(ImageOperation operation, ImageOperationArgs& args, const char* label, bool withRaster, After after)
    {
        // Apply's result is not checked here because changed_ carries it.
        Apply(operation, args, label, withRaster);
        // The bracket ends before the view work so that EndModify has handed over the changed
        // picture before ZoomToExtents or the refresh shows it.
        End();
        if (!changed_)
            return;
        if (after == After::kZoom)
            ZoomToExtents();
        else if (CommandEngine* engine = GetCommandEngine())
            engine->RefreshView(true);
    }

    // Ends the bracket, handing the changed picture to the view.
    void End()
    {
        // halted_ guards against a second EndModify; changed_ tells it whether the picture was
        // altered.
        if (halted_)
            database_->EndModify(changed_);
        halted_ = false;
    }
    bool Changed() const { return changed_; }
    // For changes made outside Apply, such as BkInfoCommand's resolution, so that End reports
    // them.
    void MarkChanged() { changed_ = true; }

private:
    DrawingDatabase* database_ = nullptr;
    GxImage* image_ = nullptr;
    bool halted_ = false;
    bool changed_ = false;
};

// Repaints where the dialog or rubber band was before a long operation starts.
void RepaintBeforeLongWork()
{
    // The operation that follows runs on the UI thread and keeps it busy, so the view is refreshed
    // before it starts.
    if (CommandEngine* engine = GetCommandEngine())
        engine->RefreshView(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void RefreshAfter(const ImageEdit& edit)
{
    // Only a changed picture is redrawn; a cancelled dialog leaves the view alone.
    if (!edit.Changed())
        return;
    if (CommandEngine* engine = GetCommandEngine())
        engine->RefreshView(true);
}

// The steps of bkinv, bkmir and bkflp.
CommandResult RunSimpleChange(const char* name, ImageOperation operation)
{
    // name is both printed and used as the undo label.
    ImageEdit edit(name);
    if (!edit.Picture())
        return CMD_OK;
    ImageOperationArgs args;
    // These change pixels without changing their count, so a refresh is enough instead of a zoom.
    edit.Finish(operation, args, name, true, ImageEdit::After::kRefresh);
    return CMD_OK;
}

// The load itself: the undo step of the current picture, then the file.
bool LoadWithUndo(DrawingDatabase& database, const std::string& path)
{
    // The picture is captured inside its own short bracket, and that bracket is ended before the
    // file is read.
    GxImage* image = database.BeginModify();
    CmdPrint(Capitalised("SaveUndo", "保存Undo数据") + "...");
    // With no current picture there is nothing to undo, and the load goes ahead without a step.
    if (image) {
        auto record = std::make_unique<ImageUndoRecord>();
        // The file replaces the picture: without its undo state the load does not go ahead.
        if (!record->Capture(*image, ImageUndoRecord::kImageLoaded, true)) {
            database.EndModify(false);
            return false;
        }
        database.PushUndo(record.release());
    }
    database.EndModify(false);
    CmdPrint(SubstituteName(Capitalised("Ratser_Load", "载入光栅文件%s"), path) + "...");
    // The load runs outside any bracket; its result is the only sign of success.
    return database.LoadBackgroundImage(path);
}

// The failure with its cause (the loader's reason: a format it does not read, a damaged file, ...).
void PrintOpenFailure(DrawingDatabase& database)
{
    std::string text = Capitalised("OpenFileFail", "打开文件失败") + "!";
    // LastError is read from the database's background image after the load; an empty reason adds
    // nothing.
    if (const GxImage* image = database.BackgroundImage(); image && !image->LastError().empty())
        text += " " + image->LastError();
    CmdPrint(text);
}

// key and defaultText give a format's language text; patterns holds its ';'-separated wildcards.
struct FormatEntry {
    const char* key;
    const char* defaultText;
    const char* patterns;
};

// The formats a background image is read from: the scan file first, then the raster formats.
const FormatEntry kImageFormats[] = {
    {"KsiFormatName", "KSI格式(*.ksi)", "*.ksi"},
    {"BmpFormatName", "Windows 位图格式(*.bmp)", "*.bmp"},
    {"JpgFormatName", "Jpeg 格式(*.jpg,*.jpeg)", "*.jpg;*.jpeg"},
    {"TiffFormatName", "TIFF 格式(*.tif,*.tiff)", "*.tif;*.tiff"},
    {"TgaformatName", "TGA 格式(*.tga)", "*.tga"},
    {"PcxFormatName", "PCX 格式(*.pcx)", "*.pcx"},
};

intptr_t InsertChosenFileOnUI(uintptr_t pathArgument)
{
    // The path points at InsertImageCommand's local string, which outlives this call because the
    // caller waits for the result.
    const std::string& path = *reinterpret_cast<const std::string*>(pathArgument);
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_NONE;
    if (!LoadWithUndo(*database, path)) {
        PrintOpenFailure(*database);
        return CMD_NONE;
    }
    // Unlike OpenBackgroundImageFile, this also notifies the observers after the zoom.
    ZoomToExtents();
    if (CommandEngine* engine = GetCommandEngine())
        engine->NotifyObservers();
    return CMD_OK;
}

// Points of a reference line: false when either is missing.
bool AskLine(const char* firstKey, const char* firstDefault, const char* secondKey, const char* secondDefault,
             Point2d& first, Point2d& second)
{
    std::string text;
    // The second point is asked for with the first as its base point.
    if (CmdGetPoint(nullptr, Capitalised(firstKey, firstDefault).c_str(), first, text) != CMD_OK)
        return false;
    return CmdGetPoint(&first, Capitalised(secondKey, secondDefault).c_str(), second, text) == CMD_OK;
}

// The true length of a measured line: false unless a length above 0 was given.
bool AskTrueLength(const char* key, const char* defaultText, double measured, double& length)
{
    std::string text;
    // Zero and negative entries are refused at input; the length > 0 test below also covers any
    // other return.
    CmdSetInputOptions(kInputRefuseZero | kInputRefuseNegative, nullptr);
    // Example: a measured 123.456 shows as 123.46 in place of the text's %.2f.
    const std::string prompt = SubstituteLength(Capitalised(key, defaultText), measured);
    return CmdGetDistance(nullptr, prompt.c_str(), length, text) == CMD_OK && length > 0.0;
}

bool TooClose(double worldSize, double distance)
{
    // A distance under a fiftieth of the picture's world size is refused, so for a 500-unit width
    // anything below 10 beeps. Because of the negated comparison, a NaN distance does not count as
    // too close.
    if (!(worldSize / 50.0 > distance))
        return false;
    CmdBeepPrint(Capitalised("TOO_CLOSE", "输入的两点距离太近 !").c_str());
    return true;
}

} // namespace

// ---- UI-thread operations ----

intptr_t CropImageOnUI(uintptr_t args)
{
    // The crop box arrives in pixels from BkCropCommand, already clamped and ordered.
    return ChangeKeepingPixelSize(args, [](GxImage& image, const ImageOperationArgs& values) {
        return image.Raster().Crop(values.left, values.top, values.right, values.bottom, EngineProgress());
    });
}

intptr_t RotateImageOnUI(uintptr_t args)
{
    return ChangeKeepingPixelSize(args, [](GxImage& image, const ImageOperationArgs& values) {
        // angle is in degrees: BkAngCommand and BkAng2Command both fill it in degrees.
        return image.Raster().Rotate(values.angle, EngineProgress());
    });
}

intptr_t ResampleImageOnUI(uintptr_t args)
{
    GxImage* image = ImageOf(args);
    if (!image || !image->HasRaster())
        return kImageUnchanged;
    const auto& values = *reinterpret_cast<ImageOperationArgs*>(args);
    if (!image->Raster().Resample(values.newWidth, values.newHeight, values.pixelsPerMetre, values.filter,
                                  EngineProgress()))
        return kImageUnchanged;
    // After a resample each pixel is one world unit, which is why BkSizeCommand asks first when
    // the pixel size differs from 1.
    KeepPixelSize(*image, 1.0, 1.0);
    return kImageChanged;
}

intptr_t ScaleImageOnUI(uintptr_t args)
{
    GxImage* image = ImageOf(args);
    if (!image)
        return kImageUnchanged;
    const auto& values = *reinterpret_cast<ImageOperationArgs*>(args);
    // scaleX and scaleY are the new world size of one pixel as worked out by BkScaleCommand, not
    // factors.
    KeepPixelSize(*image, values.scaleX, values.scaleY);
    return kImageChanged;
}

intptr_t SetImageFadeOnUI(uintptr_t args)
{
    GxImage* image = ImageOf(args);
    if (!image)
        return kImageUnchanged;
    // fade was range-checked by BkFadeCommand; setting it needs no raster.
    image->fade = reinterpret_cast<ImageOperationArgs*>(args)->fade;
    return kImageChanged;
}

intptr_t MirrorImageOnUI(uintptr_t args)
{
    return ChangeInPlace(args, &RasterImage::Mirror);
}

intptr_t FlipImageOnUI(uintptr_t args)
{
    return ChangeInPlace(args, &RasterImage::FlipVertical);
}

intptr_t InvertImageOnUI(uintptr_t args)
{
    return ChangeInPlace(args, &RasterImage::Invert);
}

// ---- Shared operations ----

void ZoomToExtents()
{
    // Without a current database nothing happens; otherwise the extents and the zoom are done on
    // the view's thread and the view is then refreshed.
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return;
    OnViewThread(*database, [](ViewContext& view) {
        Point2d minimum, maximum;
        view.GetExtents(minimum, maximum);
        view.Transform().ZoomWindow(minimum, maximum);
    });
    RefreshView(*database, true);
}

bool IsBackgroundShown()
{
    DrawingDatabase* database = GetCurrentDatabase();
    // shown is read after OnViewThread returns, so the lambda must have run by then; with no
    // database or no device the answer is false.
    bool shown = false;
    if (database)
        OnViewThread(*database, [&shown](ViewContext& view) {
            shown = view.Device() && view.Device()->IsRasterShown();
        });
    return shown;
}

CommandResult OpenBackgroundImageFile(const std::string& path)
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_NONE;
    if (!LoadWithUndo(*database, path)) {
        PrintOpenFailure(*database);
        return CMD_NONE;
    }
    ZoomToExtents();
    return CMD_OK;
}

std::string InsertImageFilter()
{
    // The filter is a run of text|patterns| pairs with the all-formats entry first, closed by one
    // more '|': e.g. "...|*.pcx|" followed by a final "|".
    std::string filter = GetLangString("AllFormatName", "所有支持的光栅格式(*.ksi;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff;*.tga;*.pcx)",
                                       false)
        + "|*.ksi;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff;*.tga;*.pcx|";
    for (const FormatEntry& entry : kImageFormats)
        filter += GetLangString(entry.key, entry.defaultText, false) + "|" + entry.patterns + "|";
    return filter + "|";
}

bool HasBackgroundImageExtension(const std::string& path)
{
    // GetFileExt's result is prefixed with '*' to compare with the patterns; a size under 2 means
    // the path has no extension.
    const std::string extension = "*" + GetFileExt(path);
    if (extension.size() < 2)
        return false;
    for (const FormatEntry& entry : kImageFormats) {
        // Appending ';' terminates the last pattern too: "*.jpg;*.jpeg;" splits into "*.jpg" and
        // "*.jpeg".
        const std::string patterns = std::string(entry.patterns) + ";";
        for (size_t start = 0, end; (end = patterns.find(';', start)) != std::string::npos; start = end + 1) {
            // Compared without case: an extension ".JPG" becomes "*.JPG", which matches "*.jpg".
            if (strcasecmp(patterns.substr(start, end - start).c_str(), extension.c_str()) == 0)
                return true;
        }
    }
    return false;
}

// ---- Commands ----

CommandResult InsertImageCommand()
{
    FileChooserDialog dialog;
    dialog.kind = FileChooserDialog::Kind::kOpen;
    dialog.defaultExtension = ".ksi";
    dialog.filter = InsertImageFilter();
    // Cancel and an empty file name both end the command quietly with CMD_OK.
    if (CmdDoModal(dialog) != IDOK || dialog.fileName.empty())
        return CMD_OK;
    const std::string path = dialog.fileName;
    // The load runs on the UI thread with the path passed by address; "OK" is printed only when
    // the load succeeded.
    if (CmdCallOnUIThread(&InsertChosenFileOnUI, reinterpret_cast<uintptr_t>(&path)) == CMD_OK)
        CmdPrint("OK");
    return CMD_OK;
}

namespace {

CommandResult SendScannerRequest(uintptr_t request)
{
    // The request goes to the frame window as WM_CAD_SCANNER with request as its first parameter.
    // With no engine or no frame nothing is sent, yet the view is still zoomed to extents.
    if (CommandEngine* engine = GetCommandEngine())
        if (MessageTarget* frame = engine->FrameWindow())
            frame->Send(WM_CAD_SCANNER, request, 0);
    ZoomToExtents();
    return CMD_OK;
}

} // namespace

CommandResult SelScannerCommand()
{
    return SendScannerRequest(0);
}

CommandResult AcquireCommand()
{
    return SendScannerRequest(1);
}

CommandResult BkInfoCommand()
{
    // nullptr: this command prints no name.
    ImageEdit edit(nullptr);
    GxImage* image = edit.Picture();
    if (!image)
        return CMD_OK;
    auto dialog = MakeCommandDialogAs<RasterInfoDialog>(kRasterInfoDialog);
    // The dialog works on the live raster; when it closes with OK the picture is resized to the
    // raster's resolution.
    dialog->raster = &image->Raster();
    if (CmdDoModal(*dialog) == IDOK) {
        image->ScaleToResolution();  // the new resolution has no undo step
        // MarkChanged makes End pass true to EndModify and lets RefreshAfter redraw.
        edit.MarkChanged();
    }
    // End comes before the refresh and the notification so that the view already holds the resized
    // picture.
    edit.End();
    RefreshAfter(edit);
    // Without an undo step nothing else tells the Property tab that the picture's size changed.
    if (CommandEngine* engine = GetCommandEngine(); engine && edit.Changed())
        engine->NotifyObservers();
    return CMD_OK;
}

CommandResult BkCropCommand()
{
    ImageEdit edit(nullptr);
    if (!edit.Picture())
        return CMD_OK;
    // The display runs while the two corners are picked; cancelling either point ends the command
    // with no change.
    edit.Resume();
    Point2d first, second;
    std::string text;
    if (CmdGetPoint(nullptr, kCropCornerPrompt, first, text) != CMD_OK)
        return CMD_OK;
    if (CmdGetCorner(first, Capitalised("SP_OPP_CORNER", "Specify opposite corner").c_str(), second, text) != CMD_OK)
        return CMD_OK;
    // The rebuild is halted again and the picture rechecked, because it was released while the
    // corners were picked.
    edit.Halt();
    GxImage* image = edit.Picture();
    if (!image)
        return CMD_OK;
    ImageOperationArgs args;
    int32_t column1 = 0, row1 = 0, column2 = 0, row2 = 0;
    // A corner that cannot be mapped to a pixel ends the command with nothing cropped.
    if (!image->WorldToPixel(first, column1, row1) || !image->WorldToPixel(second, column2, row2))
        return CMD_OK;
    // The lower edge maps to one row past the last (and a corner may lie off the picture): clamp
    // into the picture before ordering.
    const int32_t width = image->Raster().Width();
    const int32_t height = image->Raster().Height();
    // Example: a width of 400 with corner columns 450 and 100 gives left 100 and right 400; rows
    // are clamped against the height in the same way.
    args.left = std::clamp(std::min(column1, column2), 0, width);
    args.right = std::clamp(std::max(column1, column2), 0, width);
    args.top = std::clamp(std::min(row1, row2), 0, height);
    args.bottom = std::clamp(std::max(row1, row2), 0, height);
    // Both corners may clamp to the same edge; Crop's result then decides whether anything
    // changed.
    edit.Finish(&CropImageOnUI, args, "", true, ImageEdit::After::kZoom);
    return CMD_OK;
}

CommandResult BkSizeCommand()
{
    ImageEdit edit(nullptr);
    GxImage* image = edit.Picture();
    if (!image)
        return CMD_OK;
    double x = 0.0, y = 0.0;
    PixelSize(*image, x, y);
    // A pixel size further than 1e-7 from 1 in either direction means it was set away from 1 (as
    // BkScaleCommand does); the resample resets it to 1, so the user is asked first.
    if (std::fabs(x - 1.0) > 1e-7 || std::fabs(y - 1.0) > 1e-7) {
        const std::string question = Capitalised("BKSIZE_ASK1", "已经校正过底图比例，该操作将改变当前校正的结果，要继续吗？");
        if (CmdMessageBox(question.c_str(), MB_OKCANCEL, 0) != IDOK)
            return CMD_OK;
    }
    auto dialog = MakeCommandDialogAs<ResampleDialog>(kResampleDialog);
    dialog->raster = &image->Raster();
    // A dialog closed with OK but with no change is treated like a cancel.
    if (CmdDoModal(*dialog) != IDOK || !dialog->changed)
        return CMD_OK;
    // filter stays owned here, and args.filter is a raw pointer to it, so it must live until
    // Finish returns below.
    std::unique_ptr<ResampleFilter> filter = MakeResampleFilter(dialog->filterIndex);
    ImageOperationArgs args;
    args.newWidth = dialog->newWidth;
    args.newHeight = dialog->newHeight;
    // Inches to metres: 300 ppi gives 300 * 100 / 2.54 = 11811.02, truncated to 11811 pixels per
    // metre.
    args.pixelsPerMetre = static_cast<int32_t>(std::trunc(dialog->pixelsPerInch * 100.0 / 2.54));
    args.filter = filter.get();
    RepaintBeforeLongWork();
    edit.Finish(&ResampleImageOnUI, args, "", true, ImageEdit::After::kZoom);
    return CMD_OK;
}

CommandResult BkScaleCommand()
{
    ImageEdit edit("BKSCALE");
    GxImage* image = edit.Picture();
    if (!image)
        return CMD_OK;
    // The pixel size and the world size are read while the rebuild is halted, before Resume lets
    // the display run during the picking.
    double x = 0.0, y = 0.0;
    PixelSize(*image, x, y);
    const double worldWidth = image->width;
    const double worldHeight = image->height;
    edit.Resume();
    CmdPrint(Capitalised("BKSIZE_ASK2", "校正底图尺寸"));

    Point2d first, second;
    if (!AskLine("SP_1P_HOR", "确定 [ 水平参考线 ] 第一点:", "SP_2P_HOR1", "输入水平第二点", first, second))
        return CMD_OK;
    // The drawn line's length in world units; TooClose refuses one shorter than a fiftieth of the
    // world width.
    const double horizontal = std::hypot(second.x - first.x, second.y - first.y);
    if (TooClose(worldWidth, horizontal))
        return CMD_OK;
    double length = 0.0;
    if (!AskTrueLength("BKSCALE_ASK_HOR", "输入该水平线的实际尺寸 [原尺寸 : %.2f] >", horizontal, length))
        return CMD_OK;
    // The new pixel width is the old one times true over measured length: a 200-unit line that
    // should be 100 with x = 0.5 gives 0.25.
    const double newX = length / horizontal * x;

    double newY = 0.0;
    std::string text;
    // Typed text is accepted at the next point prompt; any result other than CMD_OK leads to the
    // same-scale question.
    CmdSetInputOptions(kInputAcceptText, nullptr);
    if (CmdGetPoint(nullptr, Capitalised("SP_1P_VER", "确定 [ 垂直参考线 ] 第一点:").c_str(), first, text) != CMD_OK) {
        const std::string question = Capitalised("BKSCALE_ASK3", "没有指定垂直方向的比例，要默认和水平方向同比例吗？");
        if (CmdMessageBox(question.c_str(), MB_OKCANCEL, 0) != IDOK)
            return CMD_OK;
        // The vertical pixel size then equals the new horizontal one.
        newY = newX;
    } else {
        if (CmdGetPoint(&first, Capitalised("SP_2P_VER", "输入垂直第二点").c_str(), second, text) != CMD_OK)
            return CMD_OK;
        const double vertical = std::hypot(second.x - first.x, second.y - first.y);
        if (TooClose(worldHeight, vertical))
            return CMD_OK;
        if (!AskTrueLength("BKSCALE_ASK_VER", "输入该垂直线的实际尺寸 [原尺寸 : %.2f] >", vertical, length))
            return CMD_OK;
        // length is reused from the horizontal question and now holds the vertical answer.
        newY = length / vertical * y;
    }

    // The rebuild is halted again and the picture rechecked before the change, as in the crop.
    edit.Halt();
    if (!edit.Picture())
        return CMD_OK;
    ImageOperationArgs args;
    args.scaleX = newX;
    args.scaleY = newY;
    // withRaster is true, so the undo record captures the pixels even though only the pixel size
    // changes.
    edit.Finish(&ScaleImageOnUI, args, "BKSCALE", true, ImageEdit::After::kZoom);
    return CMD_OK;
}

CommandResult BkAngCommand()
{
    ImageEdit edit("BKANG");
    if (!edit.Picture())
        return CMD_OK;
    double degrees = 0.0;
    // Cancel, or anything other than an entered number, ends the command with no change.
    if (InputDoubleDialog(Capitalised("SP_ANGLE", "输入要旋转的角度"), Capitalised("ANGLE", "角度值"), degrees) !=
        kNumberEntered)
        return CMD_OK;
    // A whole number of turns changes nothing; the rest turns the picture at most half a turn.
    double turn = -std::remainder(degrees, 360.0);
    // Example: 370 leaves a remainder of 10 and a turn of -10, and 190 gives -170 and a turn of
    // 170. 360 gives +0, negated to -0, which equals 0 and is replaced by +0.
    if (turn == 0.0)
        turn = 0.0;  // no negative zero
    ImageOperationArgs args;
    args.angle = turn;
    RepaintBeforeLongWork();
    edit.Finish(&RotateImageOnUI, args, "BKANG", true, ImageEdit::After::kZoom);
    return CMD_OK;
}

CommandResult BkAng2Command()
{
    ImageEdit edit("BKANG2");
    if (!edit.Picture())
        return CMD_OK;
    // The display runs while the reference line is picked.
    edit.Resume();
    Point2d first;
    std::string text;
    if (CmdGetPoint(nullptr, Capitalised("SP_1P_HOR", "选择图象中水平线第一点").c_str(), first, text) != CMD_OK)
        return CMD_OK;
    double radians = 0.0;
    // The angle from the first point arrives in radians, either from a second point or typed.
    if (CmdGetAngle(&first, Capitalised("SP_2P_HOR", "选择水平线第二点或直接输入角度").c_str(), radians, text) != CMD_OK)
        return CMD_OK;
    // Angles above a quarter turn lose half a turn: 135 degrees (3π/4) becomes -45 degrees; angles
    // at or below π/2 are left unchanged.
    while (radians > kPi / 2.0)
        radians -= kPi;
    RepaintBeforeLongWork();
    edit.Halt();
    if (!edit.Picture())
        return CMD_OK;
    ImageOperationArgs args;
    // Unlike in BkAngCommand, the angle reaches Rotate with its sign kept, converted to degrees.
    args.angle = radians * 180.0 / kPi;
    edit.Finish(&RotateImageOnUI, args, "BKANG2", true, ImageEdit::After::kZoom);
    return CMD_OK;
}

CommandResult BkInvCommand()
{
    return RunSimpleChange("BKINV", &InvertImageOnUI);
}

CommandResult BkMirCommand()
{
    return RunSimpleChange("BKMIR", &MirrorImageOnUI);
}

CommandResult BkFlpCommand()
{
    return RunSimpleChange("BKFLP", &FlipImageOnUI);
}

CommandResult BkFadeCommand()
{
    ImageEdit edit("BKFADE");
    GxImage* image = edit.Picture();
    if (!image)
        return CMD_OK;
    // The question starts from the current fade and repeats until the value lies within GxImage's
    // fade limits; a cancel ends the command.
    int32_t fade = image->fade;
    do {
        if (InputIntDialog(Capitalised("SetFade", "指定背景图象颜色浓度 (10 - 100)"), Capitalised("Fade", "浓度值"), fade) !=
            kNumberEntered)
            return CMD_OK;
    } while (fade < GxImage::kMinimumFade || fade > GxImage::kMaximumFade);
    ImageOperationArgs args;
    args.fade = static_cast<int16_t>(fade);
    // Fade changes no pixels, so the undo record is captured without the raster and the view is
    // only refreshed.
    edit.Finish(&SetImageFadeOnUI, args, "BKFADE", false, ImageEdit::After::kRefresh);
    return CMD_OK;
}

CommandResult ImageToggleCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    // The device toggles on the view thread; the message then reads the state back rather than
    // assuming that it flipped.
    OnViewThread(*database, [](ViewContext& view) {
        if (DisplayDevice* device = view.Device())
            device->ToggleRaster();
    });
    CmdPrint(IsBackgroundShown() ? "Shows the background image." : "Hides the background image.");
    RefreshView(*database, true);
    return CMD_OK;
}

CommandResult CarrCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    // The demo opens its own bracket instead of using ImageEdit, so each return path below ends it
    // with EndModify(false).
    GxImage* image = database->BeginModify();
    if (!image || !image->HasRaster()) {
        CmdPrint("Please open a picture first! then do this demo.");
        database->EndModify(false);
        return CMD_OK;
    }
    auto camera = std::make_unique<CCameraArraySim>();
    camera->areaWidth = image->width;
    camera->areaHeight = image->height;
    camera->resolution = static_cast<uint32_t>(image->Def().GetDpi());  // never below 1: a raster without resolution counts as 200 dpi
    camera->fovPercent = kDemoFovPercent;
    camera->angle = 0.0;
    // A picture that would need more than kMaxPositions camera positions is refused before
    // anything is added.
    if (!camera->IsWithinBounds()) {
        CmdPrint("The picture is too large for the camera array: it needs more than "
                 + std::to_string(CCameraArraySim::kMaxPositions) + " camera positions.");
        database->EndModify(false);
        return CMD_OK;
    }
    auto undo = std::make_unique<EntityUndoRecord>();
    // AddNewEntity takes the camera and records what it added in undo; an empty node list means
    // that nothing was added.
    AddNewEntity(*database, *undo, std::move(camera), "0");
    const bool added = !undo->Nodes().empty();
    // The undo step is pushed in either case; only an actual addition leads to the redraw and the
    // hint.
    PushUndoStep(*database, std::move(undo), "Camera Array");
    if (added) {
        RefreshView(*database, true);
        CmdPrint("You can adjust the angle of Camera by moveing the blue grip point.");
    }
    database->EndModify(false);
    return CMD_OK;
}

CommandResult PlineCommand()
{
    return CMD_OK;
}

void RegisterBackgroundImageCommands(CommandCatalog& catalog)
{
    // Each name maps to one command function; "_imagetoggle" and "imagetoggle" both run
    // ImageToggleCommand.
    catalog.Add("insertimage", &InsertImageCommand);
    catalog.Add("selscanner", &SelScannerCommand);
    catalog.Add("acquire", &AcquireCommand);
    catalog.Add("bkinfo", &BkInfoCommand);
    catalog.Add("bksize", &BkSizeCommand);
    catalog.Add("bkmir", &BkMirCommand);
    catalog.Add("bkflp", &BkFlpCommand);
    catalog.Add("bkinv", &BkInvCommand);
    catalog.Add("bkcrop", &BkCropCommand);
    catalog.Add("bkang", &BkAngCommand);
    catalog.Add("bkang2", &BkAng2Command);
    catalog.Add("bkscale", &BkScaleCommand);
    catalog.Add("bkfade", &BkFadeCommand);
    catalog.Add("_imagetoggle", &ImageToggleCommand);
    catalog.Add("imagetoggle", &ImageToggleCommand);
    catalog.Add("carr", &CarrCommand);
    catalog.Add("pline", &PlineCommand);
}
