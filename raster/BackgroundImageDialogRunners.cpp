/*
 * Gives the plain raster dialogs real windows. Each runner hands its raster to the window and runs
 * it modally. The resample runner also copies the chosen size, resolution and filter back into the
 * plain fields that the command reads. Registration makes the factory build a fresh runner for
 * each request.
 */
#include "raster/BackgroundImageDialogRunners.h"

#include "raster/BackgroundImageDialogs.h"
#include "raster/CRasterInfoDlg.h"
#include "raster/CResampleDlg.h"

namespace {

class RasterInfoDialogRunner : public RasterInfoDialog {
public:
    int32_t DoModal() override
    {
        CRasterInfoDlg dialog;
        dialog.SetRaster(raster);
        return dialog.DoModal();
    }
};

class ResampleDialogRunner : public ResampleDialog {
public:
    int32_t DoModal() override
    {
        CResampleDlg dialog;
        dialog.SetImage(raster);
        const int32_t answer = dialog.DoModal();
        // These are copied whatever the answer, so the caller must check the answer before using
        // them.
        changed = dialog.IsChanged();
        newWidth = dialog.NewPixelWidth();
        newHeight = dialog.NewPixelHeight();
        pixelsPerInch = dialog.ResolutionPixelsPerInch();
        filterIndex = dialog.FilterIndex();
        return answer;
    }
};

} // namespace

void RegisterBackgroundImageDialogs()
{
    RegisterCommandDialog(kRasterInfoDialog, [] { return std::unique_ptr<CommandDialog>(new RasterInfoDialogRunner); });
    RegisterCommandDialog(kResampleDialog, [] { return std::unique_ptr<CommandDialog>(new ResampleDialogRunner); });
}
