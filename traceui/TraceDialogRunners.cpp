#include "traceui/TraceDialogRunners.h"

#include "traceui/CParameterDlg.h"
#include "traceui/CSelectLayerBasisDlg.h"

#include <memory>

int32_t SelectLayerBasisDialogRunner::DoModal()
{
    CSelectLayerBasisDlg dialog;
    const int32_t answer = dialog.DoModal();
    name = dialog.name;
    return answer;
}

int32_t TracePreferencesDialogRunner::DoModal()
{
    CParameterDlg sheet(caption, nullptr, firstPage, type);
    return sheet.DoModal();
}

void RegisterTraceDialogs()
{
    RegisterCommandDialog(kTracePreferencesDialog, [] { return std::unique_ptr<CommandDialog>(new TracePreferencesDialogRunner); });
    RegisterCommandDialog(kSelectLayerBasisDialog, [] { return std::unique_ptr<CommandDialog>(new SelectLayerBasisDialogRunner); });
}
