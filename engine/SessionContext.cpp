/*
 * Keeps the session context in two places: a thread-local slot for a thread's own context and an
 * atomic process-wide default. Lookups prefer the slot, so the command thread sees itself while
 * every other thread falls back to the default.
 */
#include "engine/SessionContext.h"

#include "engine/CommandThread.h"

#include <atomic>

namespace {
thread_local SessionContext* t_threadContext = nullptr;
// Set on the UI thread, read on any thread.
std::atomic<SessionContext*> g_defaultContext{nullptr};
}

void AllocSessionContextSlot()
{
    t_threadContext = nullptr;
}

void FreeSessionContextSlot()
{
    t_threadContext = nullptr;
    g_defaultContext.store(nullptr, std::memory_order_release);
}

SessionContext* CurrentSessionContext()
{
    if (t_threadContext)
        return t_threadContext;
    return g_defaultContext.load(std::memory_order_acquire);
}

SessionContext* SetThreadSessionContext(SessionContext* context)
{
    SessionContext* previous = t_threadContext;
    t_threadContext = context;
    return previous;
}

SessionContext* SetDefaultSessionContext(SessionContext* context)
{
    return g_defaultContext.exchange(context, std::memory_order_acq_rel);
}

void ForgetSessionContext(SessionContext* context)
{
    if (t_threadContext == context)
        t_threadContext = nullptr;
    SessionContext* expected = context;
    // Clears the default only while it still holds this context, so a different default set in the
    // meantime is kept.
    g_defaultContext.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

CommandEngine* GetCommandEngine()
{
    SessionContext* context = CurrentSessionContext();
    return context ? context->Engine() : nullptr;
}
