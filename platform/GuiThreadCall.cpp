#include "platform/GuiThreadCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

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

bool CallOnThreadOf(QObject* context, const std::function<void()>& work)
{
    if (!context || !context->thread())
        return false;
    if (QThread::currentThread() == context->thread()) {
        work();
        return true;
    }
    bool ran = false;
    MarkHandOver(&ran);
    const bool queued = QMetaObject::invokeMethod(
        context,
        [&] {
            MarkTakeOver(&ran);
            work();
            ran = true;
            MarkHandOver(&ran);
        },
        Qt::BlockingQueuedConnection);
    MarkTakeOver(&ran);
    return queued && ran;
}

bool CallOnGuiThread(const std::function<void()>& work)
{
    return CallOnThreadOf(QCoreApplication::instance(), work);
}

bool PostToThreadOf(QObject* context, std::function<void()> work)
{
    if (!context)
        return false;
    // One token per post: the queued call takes over what the poster did before posting.
    auto token = std::make_shared<char>();
    MarkHandOver(token.get());
    return QMetaObject::invokeMethod(
        context,
        [token, work = std::move(work)] {
            MarkTakeOver(token.get());
            work();
        },
        Qt::QueuedConnection);
}
