/*
 * Keeps one installable dialog factory behind a mutex. MakeTraceProgressDialog uses that factory,
 * or falls back to a headless dialog when there is none or it yields nothing. The headless
 * dialog's sink records step titles, positions and the result code in the dialog's public fields.
 */
#include "trace/TraceProgressDialog.h"

#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "shell/ProgressSink.h"
#include "trace/TraceOptions.h"

#include <mutex>
#include <utility>

namespace {

std::mutex factoryMutex;
TraceProgressDialogFactory installedFactory;

} // namespace

TraceProgressDialogFactory SetTraceProgressDialogFactory(TraceProgressDialogFactory factory)
{
    std::lock_guard lock(factoryMutex);
    std::swap(installedFactory, factory);
    // After the swap, `factory` holds the previous factory, which is returned.
    return factory;
}

std::unique_ptr<TraceProgressDialog> MakeTraceProgressDialog()
{
    TraceProgressDialogFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        // The factory is copied under the lock and called outside it, so a factory may call
        // SetTraceProgressDialogFactory without deadlocking on the non-recursive mutex.
        factory = installedFactory;
    }
    if (factory) {
        // A factory that returns null also leads to the headless dialog.
        if (auto dialog = factory())
            return dialog;
    }
    return std::make_unique<HeadlessTraceProgress>();
}

// The headless dialog's sink and window: step messages and sink calls land in its records.
class HeadlessTraceProgress::Sink : public ProgressSink, public MessageTarget {
public:
    explicit Sink(HeadlessTraceProgress& dialog) : dialog_(dialog) {}

    // Without a stopQuery the run is never cancelled.
    bool IsCancelled() override { return dialog_.stopQuery && dialog_.stopQuery(); }
    void ReservedPair(int32_t, int32_t) override {}
    void ReservedSingle(int32_t) override {}
    void SendMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) override { Handle(message, wParam, lParam); }
    void PostMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) override { Handle(message, wParam, lParam); }
    // A null step text is recorded as an empty string.
    void BeginStep(const char* text, int32_t) override { dialog_.steps.emplace_back(text ? text : ""); }
    void StepTo(const char*, int32_t position) override { dialog_.positions.push_back(position); }
    void SetPos(int32_t position) override { dialog_.positions.push_back(position); }
    void StepIt(int32_t) override {}
    void EndStep(const char*) override {}
    bool IsTargetThread() const override { return true; }

protected:
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override { return Handle(msg, wParam, lParam); }
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override
    {
        Handle(msg, wParam, lParam);
        return true;
    }

private:
    intptr_t Handle(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        switch (message) {
        // Titles go through BeginStep, so sent titles and sink steps share one list.
        case WM_CAD_STEP_TITLE: BeginStep(reinterpret_cast<const char*>(lParam), 100); break;
        case WM_CAD_STEP_PROGRESS: dialog_.positions.push_back(static_cast<int32_t>(wParam)); break;
        case WM_CAD_PROCESS_RESULT: dialog_.resultCode = static_cast<int32_t>(wParam); break;
        default: break;
        }
        return 0;
    }

    HeadlessTraceProgress& dialog_;
};

// The sink keeps a reference to the dialog that owns it, so it never outlives it.
HeadlessTraceProgress::HeadlessTraceProgress() : sink_(std::make_unique<Sink>(*this)) {}

HeadlessTraceProgress::~HeadlessTraceProgress() = default;

int32_t HeadlessTraceProgress::DoModal()
{
    // Without a document the trace is not run at all.
    if (!document)
        return kCancel;
    TraceRunProcess process;
    // The one sink serves as both the message window and the progress sink, and the live settings
    // choose what is traced.
    process.Setup(sink_.get(), document, entityRecord, sourceRaster, sink_.get(), TraceSettings.i_AutoTraceWhat);
    process.Run();
    outcome = process.LastOutcome();
    // kOk is returned whatever the trace did; `outcome` carries the real result.
    return kOk;
}
