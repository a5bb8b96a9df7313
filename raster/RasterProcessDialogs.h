// The raster processing dialog as the raster processing commands see it: plain settings.
//
// The command owns the page's parameters (a RasterProcess) and hands them to the dialog, which the
// raster dialogs' library shows on the UI thread with the page of the given template id over the
// raster (RegisterRasterProcessDialogs). The page's window edits the parameters; after OK the command
// reads them and processes the whole raster. Without that library the plain dialog answers Cancel.
#pragma once

#include "engine/CommandDialog.h"

#include <cstdint>
#include <string>

class RasterImage;
class RasterProcess;

// The factory name under which the raster dialogs' library registers the window.
inline constexpr const char* kRasterProcessDialog = "CRasterProcessDlg";

// The page template ids that name the parameter pages.
inline constexpr uint32_t kThresholdPageId = 227;
inline constexpr uint32_t kDynamicThresholdPageId = 299;
inline constexpr uint32_t kBrightContrastPageId = 2142;
inline constexpr uint32_t kColorReplacePageId = 260;
inline constexpr uint32_t kFillHolesPageId = 248;
inline constexpr uint32_t kMedianFilterPageId = 253;
inline constexpr uint32_t kFilterTemplatePageId = 254;

class RasterProcessDialog : public CommandDialog {
public:
    int32_t DoModal() override { return 2; }

    RasterImage* raster = nullptr;  // the background raster; the previews read it
    std::string caption;
    uint32_t templateId = 0;            // which page
    RasterProcess* process = nullptr;   // the page's parameters, of the page's class
};
