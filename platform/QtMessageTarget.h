// A message target on the Qt GUI thread (the thread of the QCoreApplication): windows use it.
//
// From the GUI thread Send calls the handler directly; from another thread it queues the call on
// the GUI thread's event loop and blocks until the handler ran. Posts are queued in the same
// event queue, so a thread's posts and sends keep their order. Create and destroy it on the GUI
// thread, after the application object exists; queued calls not yet run when it is destroyed are dropped.
#pragma once

#include "platform/MessageTarget.h"

#include <memory>

class QObject;

class QtMessageTarget : public MessageTarget {
public:
    explicit QtMessageTarget(MessageHandler handler);
    ~QtMessageTarget() override;

    bool IsTargetThread() const override;

protected:
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    MessageHandler handler_;
    std::unique_ptr<QObject> receiver_;  // lives on the GUI thread; queued calls run in its context
};
