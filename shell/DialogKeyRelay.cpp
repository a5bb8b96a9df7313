#include "shell/DialogKeyRelay.h"

#include "shell/CMainView.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {

// The window system gives a shown window the focus within milliseconds; a desktop that withholds it
// delays the first keys this long, once.
constexpr int kFocusWaitLimitMs = 500;

bool HasKeyboardFocus(const QWidget& window)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == &window;
}

// Ends the wait when the window closes before it had the focus.
class EndOnHide : public QObject {
public:
    explicit EndOnHide(QEventLoop& wait) : wait_(wait) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            wait_.quit();
        return false;
    }

private:
    QEventLoop& wait_;
};

}  // namespace

void WaitForKeyboardFocus(QWidget& window)
{
    if (HasKeyboardFocus(window) || !window.isVisible())
        return;
    QEventLoop wait;
    QTimer::singleShot(kFocusWaitLimitMs, &wait, &QEventLoop::quit);
    const QMetaObject::Connection focused = QObject::connect(qApp, &QApplication::focusChanged, &wait,
                                                             [&window, &wait] {
                                                                 if (HasKeyboardFocus(window))
                                                                     wait.quit();
                                                             });
    EndOnHide endOnHide(wait);
    window.installEventFilter(&endOnHide);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    window.removeEventFilter(&endOnHide);
    QObject::disconnect(focused);
}

DialogKeyRelay::DialogKeyRelay(CMainView& view) : view_(view)
{
    qApp->installEventFilter(this);
}

DialogKeyRelay::~DialogKeyRelay()
{
    qApp->removeEventFilter(this);
}

bool DialogKeyRelay::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::ShowToParent && !dialog_ && widget->isWindow() && widget->isModal()) {
        // The window is shown and its event loop about to run: the hand-over is the first thing that
        // loop does, before any key queued meanwhile (Qt delivers posted calls before window-system
        // input).
        dialog_ = widget;
        loopLevelBeforeDialog_ = QThread::currentThread()->loopLevel();
        QMetaObject::invokeMethod(this, &DialogKeyRelay::HandOver, Qt::QueuedConnection);
    }
    return false;
}

void DialogKeyRelay::HandOver()
{
    if (!dialog_ || !dialog_->isVisible())
        return;
    // Called before the dialog's loop runs (someone handled events while it was being shown): an
    // Enter handed over now would close it before that loop, which would then never end.
    if (QThread::currentThread()->loopLevel() <= loopLevelBeforeDialog_) {
        QMetaObject::invokeMethod(this, &DialogKeyRelay::HandOver, Qt::QueuedConnection);
        return;
    }
    WaitForKeyboardFocus(*dialog_);
    if (dialog_ && dialog_->isVisible() && view_.HasTypedAhead())
        view_.ReplayTypedAheadInto(*dialog_);
}
