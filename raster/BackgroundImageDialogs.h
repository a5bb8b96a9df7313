// The dialogs that the background-image commands run through CmdDoModal, as plain settings.
//
// The commands make no window: they ask the dialog factory by name, fill the settings and run the
// dialog on the UI thread, where the raster dialogs' library shows the window over the raster and
// copies the user's choice back (RegisterBackgroundImageDialogs). Without that library the plain
// dialog answers Cancel.
#pragma once

#include "engine/CommandDialog.h"

#include <cstdint>

class RasterImage;

// The factory names under which the raster dialogs' library registers the windows.
inline constexpr const char* kRasterInfoDialog = "CRasterInfoDlg";
inline constexpr const char* kResampleDialog = "CResampleDlg";

// The raster information dialog: OK has stored the chosen resolution in the raster.
class RasterInfoDialog : public CommandDialog {
public:
    int32_t DoModal() override { return 2; }

    RasterImage* raster = nullptr;
};

// The resample dialog over the raster: the new pixel size, resolution and filter the user chose.
class ResampleDialog : public CommandDialog {
public:
    int32_t DoModal() override { return 2; }

    RasterImage* raster = nullptr;
    bool changed = false;  // a new pixel width or height was chosen
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    double pixelsPerInch = 0.0;
    int32_t filterIndex = 0;  // MakeResampleFilter's index
};
