// The engine's worker thread that renders the display's exact background picture.
//
// This is the part of the redraw thread that the display needs; the engine's own start-up, timer and
// repaint handling build on it.
//
// On WM_CAD_REGEN it drops every further queued WM_CAD_REGEN and WM_CAD_REGEN_QUIET (requests made
// before the pass starts are served by it; one made during the pass gets exactly one more), clears
// the stop byte and runs the background pass; a complete pass asks the notify target to repaint
// (WM_PAINT with wParam kBackgroundReady: the view, on the UI thread, then sets its repaint mark, so
// the mark is never written by two threads). WM_CAD_REGEN_QUIET does the same without the repaint and
// drops only further quiet requests. The idle event is set while the thread waits for messages.
//
// Halting. Halt() returns only when no background pass runs, and none starts until the matching
// Release(); halts nest and may come from any thread but this one (on this thread they do nothing,
// as no pass can run beside the caller). The pause is cooperative: Halt sets the stop byte, so a
// pass in progress ends after its current item, and waits until the thread is parked at one of its
// checkpoints, which lie only between passes. Every change of the display list runs inside a halt.
#pragma once

#include "engine/WorkerThread.h"
#include "platform/Event.h"

#include <atomic>
#include <cstdint>
#include <functional>

class RedrawThread : public WorkerThread {
public:
    // The wParam of the WM_PAINT that a complete background pass posts to the notify target.
    static constexpr uintptr_t kBackgroundReady = 1;

    // The background pass: true when it ran to its end.
    using BackgroundPass = std::function<bool(RedrawThread& thread)>;

    RedrawThread();
    ~RedrawThread() override;

    // Set before Start().
    void SetBackgroundPass(BackgroundPass pass) { pass_ = std::move(pass); }

    // The stop byte: asks a running pass to end after its current item.
    void SetStopByte() { stopByte_.store(1); }
    void ClearStopByte() { stopByte_.store(0); }
    bool IsStopByteSet() const { return stopByte_.load() != 0; }
    Event& IdleEvent() { return idle_; }

    void Halt();
    void Release();
    // True on the redraw thread itself.
    bool IsCurrentThread() const;

    // Ends the thread: the quit flag and the stop byte are set, WM_QUIT is posted, and the call waits
    // until the thread has ended.
    void Quit();

    // Passes started and passes that ran to their end (for tests and diagnostics).
    uint32_t PassesStarted() const { return passesStarted_.load(); }
    uint32_t PassesCompleted() const { return passesCompleted_.load(); }

protected:
    int Run() override;

private:
    // Clears the stop byte, then waits while a halt is on; again when a halt came in meanwhile.
    void WaitForFreeStart();

    BackgroundPass pass_;
    std::atomic<uint8_t> stopByte_{0};
    Event idle_{Event::ManualReset, false};
    std::atomic<uint32_t> passesStarted_{0};
    std::atomic<uint32_t> passesCompleted_{0};
};

// Halts a redraw thread for the lifetime of the guard; a null thread is no halt.
class RedrawHalt {
public:
    explicit RedrawHalt(RedrawThread* thread) : thread_(thread)
    {
        if (thread_)
            thread_->Halt();
    }
    ~RedrawHalt()
    {
        if (thread_)
            thread_->Release();
    }
    RedrawHalt(const RedrawHalt&) = delete;
    RedrawHalt& operator=(const RedrawHalt&) = delete;

private:
    RedrawThread* thread_;
};
