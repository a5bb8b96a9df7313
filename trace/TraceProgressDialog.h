// The dialog in which a trace run (RunTrace) runs the whole trace and shows its progress.
//
// The trace core shows no window itself: RunTrace asks the installed factory for a dialog, fills its
// plain settings and runs it through CmdDoModal, which calls DoModal on the UI thread; DoModal runs
// the trace (TraceRunProcess) and copies the outcome back. The tracing dialogs' library installs
// the window (CTraceProgressDlg); without it a headless dialog runs the trace and records the steps.
#pragma once

#include "engine/CommandDialog.h"
#include "trace/TraceRunProcess.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DrawingDatabase;
class HandleArray;
class RasterImage;

class TraceProgressDialog : public CommandDialog {
public:
    static constexpr int32_t kOk = 1;
    static constexpr int32_t kCancel = 2;
    // The result code before any WM_CAD_PROCESS_RESULT was handled.
    static constexpr int32_t kNoResult = 4;

    void ResetStepCount() { stepTotal = 0; }
    void AddStep() { ++stepTotal; }

    // Set by the caller before the run.
    DrawingDatabase* document = nullptr;
    RasterImage* sourceRaster = nullptr;
    HandleArray* entityRecord = nullptr;
    int16_t stepTotal = 0;
    // Set by the run.
    int32_t resultCode = kNoResult;
    TraceRunProcess::Outcome outcome = TraceRunProcess::Outcome::kNotRun;
};

using TraceProgressDialogFactory = std::function<std::unique_ptr<TraceProgressDialog>()>;
// Installs the factory and answers the one it replaces (empty: the headless dialog).
TraceProgressDialogFactory SetTraceProgressDialogFactory(TraceProgressDialogFactory factory);
std::unique_ptr<TraceProgressDialog> MakeTraceProgressDialog();

// The dialog without a window: runs the trace on DoModal and records what a window would show.
class HeadlessTraceProgress : public TraceProgressDialog {
public:
    HeadlessTraceProgress();
    ~HeadlessTraceProgress() override;
    int32_t DoModal() override;

    // The step texts begun, in order, and the positions reported.
    std::vector<std::string> steps;
    std::vector<int32_t> positions;
    // Asked at every cancel check of the run; true stops it (as the Stop button would).
    std::function<bool()> stopQuery;

private:
    class Sink;
    std::unique_ptr<Sink> sink_;
};
