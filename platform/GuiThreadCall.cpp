#include "platform/GuiThreadCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

void MarkHandOver(const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}

void MarkTakeOver(const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

namespace {

// What a waiting caller learns: the call ended, and whether its work ran.
struct CallDone {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    bool ran = false;

    void End(bool workRan)
    {
        std::lock_guard lock(mutex);
        ended = true;
        ran = workRan;
        changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return ended; });
        return ran;
    }
};

const QEvent::Type kQueuedCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// One queued call. We build it whole before Qt sees it, so the mark made just before posting covers
// everything the receiving thread reads; Qt frees it there after delivery, or wherever the queue is
// dropped, and either way a waiting caller is told.
class QueuedCall : public QEvent {
public:
    QueuedCall(QObject* context, std::function<void()> work, std::shared_ptr<CallDone> done)
        : QEvent(kQueuedCallEvent), context_(context), work_(std::move(work)), done_(std::move(done))
    {
    }
    ~QueuedCall() override
    {
        MarkTakeOver(this);  // dropped undelivered: the poster's writes come before our teardown
        if (done_)
            done_->End(ran_);
    }
    // On the context's thread; a context that went away meanwhile drops the call.
    void Run()
    {
        if (!context_)
            return;
        work_();
        ran_ = true;
    }

private:
    QPointer<QObject> context_;
    std::function<void()> work_;
    std::shared_ptr<CallDone> done_;
    bool ran_ = false;
};

// Receives the queued calls of one thread. A receiver that is itself the context (a message
// target's own) takes its calls directly, so destroying it drops what is still queued at once.
class CallReceiver : public QObject {
public:
    bool event(QEvent* event) override
    {
        MarkTakeOver(event);
        if (event->type() != kQueuedCallEvent)
            return QObject::event(event);
        static_cast<QueuedCall*>(event)->Run();
        return true;
    }
};

// The shared receiver of a thread, made on first use and gone with the thread.
QObject* ReceiverForThread(QThread* thread)
{
    static std::mutex mutex;
    static std::map<QThread*, CallReceiver*> receivers;
    std::lock_guard lock(mutex);
    CallReceiver*& receiver = receivers[thread];
    if (!receiver) {
        receiver = new CallReceiver;
        receiver->moveToThread(thread);
        QObject::connect(
            thread, &QThread::finished, receiver,
            [thread] {
                std::lock_guard lock(mutex);
                auto found = receivers.find(thread);
                if (found != receivers.end()) {
                    found->second->deleteLater();
                    receivers.erase(found);
                }
            },
            Qt::DirectConnection);
    }
    return receiver;
}

QObject* ReceiverFor(QObject* context)
{
    if (dynamic_cast<CallReceiver*>(context))
        return context;
    return ReceiverForThread(context->thread());
}

bool Queue(QObject* context, std::function<void()> work, std::shared_ptr<CallDone> done)
{
    QObject* receiver = ReceiverFor(context);
    auto* call = new QueuedCall(context, std::move(work), std::move(done));
    MarkHandOver(call);
    QCoreApplication::postEvent(receiver, call);
    return true;
}

}  // namespace

QObject* MakeCallReceiver()
{
    return new CallReceiver;
}

bool CallOnThreadOf(QObject* context, const std::function<void()>& work)
{
    if (!context || !context->thread())
        return false;
    if (QThread::currentThread() == context->thread()) {
        work();
        return true;
    }
    auto done = std::make_shared<CallDone>();
    Queue(context, work, done);
    return done->Wait();
}

void DeliverQueuedCalls()
{
    QCoreApplication::sendPostedEvents(nullptr, kQueuedCallEvent);
}

bool CallOnGuiThread(const std::function<void()>& work)
{
    return CallOnThreadOf(QCoreApplication::instance(), work);
}

bool PostToThreadOf(QObject* context, std::function<void()> work)
{
    if (!context || !context->thread())
        return false;
    return Queue(context, std::move(work), nullptr);
}
