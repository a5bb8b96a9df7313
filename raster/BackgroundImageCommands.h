// The background-image commands: insertimage, selscanner, acquire, bkinfo, bkcrop, bksize, bkscale,
// bkang, bkang2, bkinv, bkmir, bkflp, bkfade, _imagetoggle, the camera-array demonstration carr and
// pline; and the loader that the open command and the frame's start-up use for every file that is not a
// project.
//
// Threads: the handlers run on the command thread and reach the user only through the command API.
// Every change of the picture runs on the UI thread (CmdCallOnUIThread) between BeginModify and
// EndModify, so the redraw thread never sees a half-changed raster; each change is captured into an
// ImageUndoRecord first, and a change whose old state cannot be kept does not go ahead.
#pragma once

#include "engine/CommandResult.h"

#include <cstdint>
#include <string>

class CommandCatalog;
class GxImage;
class ResampleFilter;

CommandResult InsertImageCommand();
CommandResult SelScannerCommand();
CommandResult AcquireCommand();
CommandResult BkInfoCommand();
CommandResult BkCropCommand();
CommandResult BkSizeCommand();
CommandResult BkScaleCommand();
CommandResult BkAngCommand();
CommandResult BkAng2Command();
CommandResult BkInvCommand();
CommandResult BkMirCommand();
CommandResult BkFlpCommand();
CommandResult BkFadeCommand();
CommandResult ImageToggleCommand();
// Puts a camera-array simulation over the picture (its size and resolution) as one undo step.
CommandResult CarrCommand();
CommandResult PlineCommand();

// The values a command hands to its UI-thread operation; only those of the one operation are read.
struct ImageOperationArgs {
    GxImage* image = nullptr;
    double angle = 0.0;  // degrees, clockwise on screen
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // pixels, rows from the top
    int32_t newWidth = 0, newHeight = 0;
    int32_t pixelsPerMetre = 0;
    const ResampleFilter* filter = nullptr;
    double scaleX = 0.0, scaleY = 0.0;  // world size per pixel
    int16_t fade = 0;
};

// UI thread, each with an ImageOperationArgs*: kImageChanged on success, kImageUnchanged when the
// record or its image is missing or the raster operation fails (the picture then stays as it was).
inline constexpr intptr_t kImageChanged = 5100;
inline constexpr intptr_t kImageUnchanged = 5000;
intptr_t CropImageOnUI(uintptr_t args);
intptr_t RotateImageOnUI(uintptr_t args);
intptr_t ResampleImageOnUI(uintptr_t args);
intptr_t ScaleImageOnUI(uintptr_t args);
intptr_t SetImageFadeOnUI(uintptr_t args);
intptr_t MirrorImageOnUI(uintptr_t args);
intptr_t FlipImageOnUI(uintptr_t args);
intptr_t InvertImageOnUI(uintptr_t args);

// UI thread. Records an undo step of the current picture, then loads the .ksi scan or raster file as
// the background (a scan sets the drawing unit and its true size) and zooms to it. 5100 when loaded,
// 5000 otherwise (the undo step stays, so undo brings back the picture before).
CommandResult OpenBackgroundImageFile(const std::string& path);
// The file dialog's filter of the files a background image is read from: all of them, then each
// format (the scan file first).
std::string InsertImageFilter();
// Whether the path's extension is one of those formats (in any case).
bool HasBackgroundImageExtension(const std::string& path);
// Shows everything the view displays, the background raster included, and refreshes it.
void ZoomToExtents();
// Whether the current view's device draws the background raster; false without a device.
bool IsBackgroundShown();

// Offers the handlers; the program and the test frames call it.
void RegisterBackgroundImageCommands(CommandCatalog& catalog);
