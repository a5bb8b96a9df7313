/*
 * Runs the redraw worker's message loop together with the halt protocol that keeps background
 * passes apart from display-list changes. Halt and Release come from other threads and drive the
 * base class's suspension. Run, on the thread itself, parks in WaitForFreeStart before each pass
 * so that a halt taken meanwhile is honoured. Quit sets the quit flag and the stop byte before
 * posting WM_QUIT, so a running pass ends early and the loop then leaves.
 */
#include "engine/RedrawThread.h"

#include "platform/MessageQueue.h"
#include "platform/Messages.h"

RedrawThread::RedrawThread() = default;

RedrawThread::~RedrawThread()
{
    Quit();
}

bool RedrawThread::IsCurrentThread() const
{
    // An id of 0 means the thread has not started, and then no caller counts as the redraw thread.
    return GetThreadId() != 0 && MessageQueue::CurrentThreadId() == GetThreadId();
}

void RedrawThread::Halt()
{
    if (IsCurrentThread())
        return;
    // Suspend before setting the stop byte: a pass that starts after the thread saw no suspension
    // then sees the stop byte and ends after its first item (see WaitForFreeStart).
    Suspend();
    SetStopByte();
    WaitUntilPaused();
}

void RedrawThread::Release()
{
    if (IsCurrentThread())
        return;
    Resume();
}

void RedrawThread::WaitForFreeStart()
{
    do {
        ClearStopByte();
        WaitWhileSuspended();
    } while (IsStopByteSet() && !IsQuitSet() && !IsStopRequested());
}

int RedrawThread::Run()
{
    idle_.Set();
    Message message;
    while (GetThreadMessage(message)) {
        idle_.Reset();
        if (message.msg == WM_CAD_REGEN || message.msg == WM_CAD_REGEN_QUIET) {
            const bool quiet = message.msg == WM_CAD_REGEN_QUIET;
            if (!quiet)
                ThreadQueue()->RemoveAll(WM_CAD_REGEN);
            ThreadQueue()->RemoveAll(WM_CAD_REGEN_QUIET);
            WaitForFreeStart();
            if (!IsQuitSet() && !IsStopRequested()) {
                ++passesStarted_;
                // Without a pass, the request counts as incomplete, so no repaint is posted.
                const bool complete = pass_ ? pass_(*this) : false;
                if (complete) {
                    ++passesCompleted_;
                    if (!quiet)
                        PostToWindow(WM_PAINT, kBackgroundReady);
                }
            }
        }
        idle_.Set();
        if (IsQuitSet())
            break;
    }
    idle_.Set();
    return 0;
}

void RedrawThread::Quit()
{
    SetQuit(true);
    SetStopByte();
    PostThreadMessage(WM_QUIT);
    Join();
}
