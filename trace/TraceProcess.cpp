/*
 * Sends the step messages to the owner window synchronously; each one is skipped once the work is
 * cancelled or while no window is set.
 */
#include "trace/TraceProcess.h"

#include "platform/MessageTarget.h"
#include "platform/Messages.h"

void TraceProcess::SendProgress(int32_t position)
{
    if (!cancelled_ && window_)
        window_->Send(WM_CAD_STEP_PROGRESS, static_cast<uintptr_t>(position), 0);
}

void TraceProcess::SendStepTitle(const char* text)
{
    if (!cancelled_ && window_)
        window_->Send(WM_CAD_STEP_TITLE, 0, reinterpret_cast<intptr_t>(text));
}

void TraceProcess::SendStepDone()
{
    if (!cancelled_ && window_)
        window_->Send(WM_CAD_STEP_DONE, 0, 0);
}
