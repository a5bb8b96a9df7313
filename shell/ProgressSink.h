// The one progress interface of the program.
//
// Long operations (raster processing, tracing, loading and saving) take an optional ProgressSink
// and report a step caption, a position and the end of the step through it; they poll IsCancelled
// between units of work. The command engine implements it with the status bar's progress bar, the
// tracing progress dialog with its own window. Callers make every call only with a non-null sink.
//
// Calling order: BeginStep, then any number of StepTo, SetPos, StepIt and IsCancelled, then EndStep;
// a further step may follow. SendMsg and PostMsg may be called at any time.
#pragma once

#include <cstdint>

class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // True when the user asked the running operation to stop.
    virtual bool IsCancelled() = 0;
    // Reserved hooks: no implementation acts on them and no caller uses them.
    virtual void ReservedPair(int32_t a, int32_t b) = 0;
    virtual void ReservedSingle(int32_t a) = 0;
    // A message to the window that owns the sink; dropped while the owner has no window.
    virtual void SendMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void PostMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // Starts a step: shows the caption, resets the position to 0. range = number of StepIt calls
    // that complete the step (callers reporting percentages pass 100).
    virtual void BeginStep(const char* text, int32_t range) = 0;
    // Moves to a position; the text names the new phase (may be null).
    virtual void StepTo(const char* text, int32_t position) = 0;
    virtual void SetPos(int32_t position) = 0;
    // Advances by one unit of the range; the argument is ignored.
    virtual void StepIt(int32_t ignored) = 0;
    // Ends the step; callers pass null.
    virtual void EndStep(const char* ignored) = 0;
};
