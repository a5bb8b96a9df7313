// Runs work on the thread of a Qt object (the GUI thread for the application object) and waits for it.
//
// The one way our code hands a call to another Qt thread. Qt's queued calls wait on Qt's own
// semaphores, which ThreadSanitizer cannot see (Qt is not built for it), so these functions mark the
// hand-over and the return: what the caller did before the call is seen by the work, and what the
// work did is seen by the caller after it. Without these marks every such call shows as a race.
#pragma once

#include <functional>

class QObject;

// Runs `work` on `context`'s thread: a direct call when already there, otherwise queued, waiting
// until it ran. False when there is no such thread (no application, no context) or the call was
// dropped (the context went away first); the work has not run then.
bool CallOnThreadOf(QObject* context, const std::function<void()>& work);
// As above, on the application object's (GUI) thread.
bool CallOnGuiThread(const std::function<void()>& work);
// Queues `work` for `context`'s thread and returns at once.
bool PostToThreadOf(QObject* context, std::function<void()> work);

// Marks for ThreadSanitizer around a hand-over it cannot see; no code in other builds.
void MarkHandOver(const void* token);
void MarkTakeOver(const void* token);
