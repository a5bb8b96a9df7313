// A piece of work that reports its steps to a window: the step title, the position and the end of
// a step go to the owner window as messages sent synchronously (handled before the call returns).
// Once cancelled, no further step message is sent.
//
// The work runs on the thread of its owner window (the progress dialog runs it inside one of its
// own message handlers); no worker thread is made for it.
#pragma once

#include <cstdint>

class MessageTarget;

class TraceProcess {
public:
    TraceProcess() = default;
    virtual ~TraceProcess() = default;
    TraceProcess(const TraceProcess&) = delete;
    TraceProcess& operator=(const TraceProcess&) = delete;

    virtual int Run() = 0;

    void SetWindow(MessageTarget* window) { window_ = window; }
    MessageTarget* Window() const { return window_; }
    // WM_CAD_STEP_PROGRESS with the position (0..100).
    void SendProgress(int32_t position);
    // WM_CAD_STEP_TITLE with the step text.
    void SendStepTitle(const char* text);
    // WM_CAD_STEP_DONE.
    void SendStepDone();

    // Asks the running work to stop at its next check.
    void Cancel() { cancelled_ = true; }
    bool IsProcessCancelled() const { return cancelled_; }

protected:
    void ClearCancel() { cancelled_ = false; }

private:
    MessageTarget* window_ = nullptr;
    bool cancelled_ = false;
};
