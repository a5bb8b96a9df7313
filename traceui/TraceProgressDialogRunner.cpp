/*
 * Runs the tracing progress window for the trace run and registers it as the run's progress-dialog
 * factory.
 */
#include "traceui/TraceProgressDialogRunner.h"

#include "traceui/CTraceProgressDlg.h"

#include <memory>

int32_t TraceProgressDialogRunner::DoModal()
{
    CTraceProgressDlg dialog;
    // Steps are reset, then one is added for each of stepTotal; zero or less adds none.
    dialog.ResetStepCount();
    for (int i = 0; i < stepTotal; ++i)
        dialog.AddStep();
    dialog.document = document;
    dialog.sourceRaster = sourceRaster;
    dialog.entityRecord = entityRecord;
    const int32_t answer = dialog.DoModal();
    resultCode = dialog.ResultCode();
    outcome = dialog.LastOutcome();
    return answer;
}

void RegisterTraceProgressDialog()
{
    SetTraceProgressDialogFactory([] { return std::make_unique<TraceProgressDialogRunner>(); });
}
