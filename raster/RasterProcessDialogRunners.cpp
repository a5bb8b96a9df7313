/*
 * Builds the parameter page of a template id and shows it in the raster processing window.
 * Registration puts a runner under the factory name of the plain dialog. The runner pairs the
 * command's parameters with the page class of the id. An unknown id, or parameters of another
 * class, gives no page, and the runner then answers as the plain dialog does.
 */
#include "raster/RasterProcessDialogRunners.h"

#include "raster/CBrightContrastPage.h"
#include "raster/CColorReplacePage.h"
#include "raster/CFillHolesPage.h"
#include "raster/CFilterTemplatePage.h"
#include "raster/CMedianFilterPage.h"
#include "raster/CRasterProcessDlg.h"
#include "raster/CRasterSmartThresholdPage.h"
#include "raster/CRasterThreshPage.h"
#include "raster/RasterProcessDialogs.h"

#include <memory>

namespace {

template <class Page, class Parameters>
CCommonRasterPage* Make(RasterProcess* process)
{
    // dynamic_cast gives null when the parameters are not of the page's class, and also for a null
    // process, so a mismatched id and process yields no page.
    auto* parameters = dynamic_cast<Parameters*>(process);
    return parameters ? new Page(parameters) : nullptr;
}

class RasterProcessDialogRunner : public RasterProcessDialog {
public:
    int32_t DoModal() override
    {
        // The page is declared before the dialog, so the dialog, which only borrows the page
        // pointer, is destroyed first.
        std::unique_ptr<CCommonRasterPage> page(MakeRasterPage(templateId, process));
        // 2 is what the plain RasterProcessDialog::DoModal returns, so a missing page reads to the
        // command as Cancel.
        if (!page)
            return 2;
        CRasterProcessDlg dialog(raster);
        dialog.SetPage(QString::fromStdString(caption), templateId, page.get(), false);
        return dialog.DoModal();
    }
};

} // namespace

CCommonRasterPage* MakeRasterPage(uint32_t templateId, RasterProcess* process)
{
    switch (templateId) {
    case kThresholdPageId:
        return Make<CRasterThreshPage, ThresholdProcess>(process);
    case kDynamicThresholdPageId:
        return Make<CRasterSmartThresholdPage, DynamicThresholdProcess>(process);
    case kBrightContrastPageId:
        return Make<CBrightContrastPage, BrightContrastProcess>(process);
    case kColorReplacePageId:
        return Make<CColorReplacePage, ColorReplaceProcess>(process);
    case kFillHolesPageId:
        return Make<CFillHolesPage, FillHolesProcess>(process);
    case kMedianFilterPageId:
        return Make<CMedianFilterPage, MedianFilterProcess>(process);
    case kFilterTemplatePageId:
        return Make<CFilterTemplatePage, TemplateProcess>(process);
    default:
        return nullptr;
    }
}

void RegisterRasterProcessDialogs()
{
    // Each request gets a fresh runner, and the command fills in its raster, caption, id and
    // process before DoModal.
    RegisterCommandDialog(kRasterProcessDialog,
                          [] { return std::unique_ptr<CommandDialog>(new RasterProcessDialogRunner); });
}
