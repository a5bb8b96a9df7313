// Runs work on the thread of a Qt object (the GUI thread for the application object) and waits for it.
//
// The one way our code hands a call to another Qt thread. Qt's event queue synchronises through
// futexes that ThreadSanitizer cannot see (Qt is not built for it), so each call is an event of ours,
// built whole before Qt takes it and marked at the hand-over; a waiting caller waits on our own lock.
// What the caller did before the call is seen by the work, and what the work did is seen by the
// caller after it.
#pragma once

#include <functional>

class QObject;

// Runs `work` on `context`'s thread: a direct call when already there, otherwise queued, waiting
// until it ran. False when there is no such thread (no application, no context) or the call was
// dropped (the context went away first); the work has not run then.
bool CallOnThreadOf(QObject* context, const std::function<void()>& work);
// As above, on the application object's (GUI) thread.
bool CallOnGuiThread(const std::function<void()>& work);
// Queues `work` for `context`'s thread and returns at once. Calls for a context that is gone by the
// time they come up are dropped.
bool PostToThreadOf(QObject* context, std::function<void()> work);
// Runs the calls queued for the current thread now (for a thread that waits on one that calls it).
void DeliverQueuedCalls();
// A receiver for an owner's own calls (a message target's): created on the caller's thread (move it
// where it is to live), and deleting it drops the calls still queued for it, releasing their waiters.
QObject* MakeCallReceiver();

// Marks for ThreadSanitizer around a hand-over it cannot see; no code in other builds.
void MarkHandOver(const void* token);
void MarkTakeOver(const void* token);
