/*
 * Runs a worker thread that owns a MessageQueue and feeds each message to the handler. A Send from
 * another thread puts the message in a SendCall on the sender's stack, posts its address as
 * WM_PLATFORM_SEND and waits on its event until Dispatch stores the result, while Post just
 * queues. Once the loop ends, Run sets stopped_ under stateMutex_, so later Sends and Posts fail,
 * and it releases the queued Sends left behind with their result still 0.
 */
#include "platform/HeadlessMessageTarget.h"

#include "platform/Event.h"
#include "platform/Messages.h"

struct HeadlessMessageTarget::SendCall {
    Message message;
    intptr_t result = 0;
    Event done{Event::ManualReset};
};

HeadlessMessageTarget::HeadlessMessageTarget(MessageHandler handler) : handler_(std::move(handler))
{
    Event started(Event::ManualReset);
    // The constructor must wait for started: the worker writes queue_, threadId_ and workerId_,
    // which Send and Post read, and started lives on the constructor's stack.
    worker_ = std::thread([this, &started] {
        queue_ = MessageQueue::SharedForCurrentThread();
        threadId_ = MessageQueue::CurrentThreadId();
        workerId_ = std::this_thread::get_id();
        started.Set();
        Run();
    });
    started.Wait();
}

HeadlessMessageTarget::~HeadlessMessageTarget()
{
    DoPost(WM_QUIT, 0, 0);
    worker_.join();
}

bool HeadlessMessageTarget::IsTargetThread() const
{
    return std::this_thread::get_id() == workerId_;
}

intptr_t HeadlessMessageTarget::DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    if (IsTargetThread())
        return handler_(msg, wParam, lParam);
    SendCall call{Message{msg, wParam, lParam}};
    {
        std::lock_guard lock(stateMutex_);
        if (stopped_)
            return 0;
        // Posting under the same lock that Run takes to set stopped_ means this message is either
        // dispatched or found by the final drain, so the Wait below cannot be left hanging.
        queue_->Post(WM_PLATFORM_SEND, 0, reinterpret_cast<intptr_t>(&call));
    }
    call.done.Wait();
    return call.result;
}

bool HeadlessMessageTarget::DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard lock(stateMutex_);
    if (stopped_)
        return false;
    queue_->Post(msg, wParam, lParam);
    return true;
}

void HeadlessMessageTarget::Run()
{
    Message message;
    while (queue_->Get(message))
        Dispatch(message);
    {
        std::lock_guard lock(stateMutex_);
        stopped_ = true;
    }
    // Nothing will handle what is left; release the senders still waiting.
    while (queue_->Peek(message)) {
        if (message.msg == WM_PLATFORM_SEND)
            reinterpret_cast<SendCall*>(message.lParam)->done.Set();
    }
}

void HeadlessMessageTarget::Dispatch(const Message& message)
{
    if (message.msg != WM_PLATFORM_SEND) {
        handler_(message.msg, message.wParam, message.lParam);
        return;
    }
    auto* call = reinterpret_cast<SendCall*>(message.lParam);
    call->result = handler_(call->message.msg, call->message.wParam, call->message.lParam);
    call->done.Set();
}
