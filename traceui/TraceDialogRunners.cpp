/*
 * Turns the trace commands' dialog settings into windows: each runner fills a new window from its
 * settings, runs it modally, copies back any answer and returns the window's result.
 * RegisterTraceDialogs gives each dialog kind a factory for its runner.
 */
#include "traceui/TraceDialogRunners.h"

#include "traceui/CParameterDlg.h"
#include "traceui/CSelectLayerBasisDlg.h"
#include "traceui/CSetParameterDlg.h"

#include <memory>

int32_t SetParameterDialogRunner::DoModal()
{
    CSetParameterDlg dialog;
    dialog.sourceImage = sourceImage;
    dialog.rasterMode = static_cast<int16_t>(rasterMode);
    dialog.runMode = static_cast<int16_t>(runMode);
    return dialog.DoModal();
}

int32_t SelectLayerBasisDialogRunner::DoModal()
{
    CSelectLayerBasisDlg dialog;
    const int32_t answer = dialog.DoModal();
    // The name is copied back even when the window was cancelled.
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
    RegisterCommandDialog(kSetParameterDialog, [] { return std::unique_ptr<CommandDialog>(new SetParameterDialogRunner); });
    RegisterCommandDialog(kTracePreferencesDialog, [] { return std::unique_ptr<CommandDialog>(new TracePreferencesDialogRunner); });
    RegisterCommandDialog(kSelectLayerBasisDialog, [] { return std::unique_ptr<CommandDialog>(new SelectLayerBasisDialogRunner); });
}
