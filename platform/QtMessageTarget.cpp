/*
 * Adapts MessageTarget to a Qt receiver object moved to the application's thread: Send and Post
 * become calls that GuiThreadCall runs in that receiver's context, so the handler runs there.
 */
#include "platform/QtMessageTarget.h"

#include "platform/GuiThreadCall.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

QtMessageTarget::QtMessageTarget(MessageHandler handler)
    : handler_(std::move(handler)), receiver_(MakeCallReceiver())
{
    Q_ASSERT(QCoreApplication::instance());
    receiver_->moveToThread(QCoreApplication::instance()->thread());
}

// Deleting the receiver drops the calls still queued for it and releases blocked senders (their Send returns 0).
QtMessageTarget::~QtMessageTarget() = default;

bool QtMessageTarget::IsTargetThread() const
{
    return QThread::currentThread() == receiver_->thread();
}

intptr_t QtMessageTarget::DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    if (IsTargetThread())
        return handler_(msg, wParam, lParam);
    intptr_t result = 0;
    // The reference capture relies on CallOnThreadOf waiting; if the call is dropped, result stays
    // 0, the value Send gives for a target that no longer takes messages.
    CallOnThreadOf(receiver_.get(), [&] { result = handler_(msg, wParam, lParam); });
    return result;
}

bool QtMessageTarget::DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    return PostToThreadOf(receiver_.get(), [this, msg, wParam, lParam] { handler_(msg, wParam, lParam); });
}
