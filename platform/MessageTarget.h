// Something that takes messages on one thread: a window on the GUI thread, an engine thread.
//
// Send runs the handler on the target's thread and returns its result; when the caller already is
// that thread it is a direct call, so a handler can send to its own target without deadlock.
// (A handler must not Send to a thread that is itself blocked in a Send to this target.)
// Post queues the message and returns at once; posts and sends from one thread arrive in order.
#pragma once

#include <cstdint>
#include <functional>

using MessageHandler = std::function<intptr_t(uint32_t msg, uintptr_t wParam, intptr_t lParam)>;

class MessageTarget {
public:
    virtual ~MessageTarget() = default;

    // 0 when the target no longer takes messages.
    intptr_t Send(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) { return DoSend(msg, wParam, lParam); }
    // False when the target no longer takes messages.
    bool Post(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) { return DoPost(msg, wParam, lParam); }
    // True when the caller runs on the target's thread.
    virtual bool IsTargetThread() const = 0;

protected:
    virtual intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    virtual bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
};
