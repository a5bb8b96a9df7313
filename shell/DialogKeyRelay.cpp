#include "shell/DialogKeyRelay.h"

#include "shell/CMainView.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {

// The window system gives a shown dialog the focus within milliseconds; a desktop that withholds it
// delays the first keys this long, once.
constexpr int kFocusWaitLimitMs = 500;

}  // namespace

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
    if (event->type() == QEvent::Hide && widget == dialog_ && focusWait_) {
        focusWait_->quit();  // closed before it had the focus: nothing to hand over
    } else if (event->type() == QEvent::ShowToParent && !dialog_ && widget->isWindow() && widget->isModal()) {
        // The window is shown and its event loop about to run: the hand-over is the first thing that
        // loop does, before any key queued meanwhile (Qt delivers posted calls before window-system
        // input).
        dialog_ = widget;
        loopLevelBeforeDialog_ = QThread::currentThread()->loopLevel();
        QMetaObject::invokeMethod(this, &DialogKeyRelay::HandOver, Qt::QueuedConnection);
    }
    return false;
}

bool DialogKeyRelay::DialogHasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return dialog_ && focus && focus->window() == dialog_;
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
    WaitForDialogFocus();
    if (dialog_ && dialog_->isVisible() && view_.HasTypedAhead())
        view_.ReplayTypedAheadInto(*dialog_);
}

// The keys stay queued meanwhile: given to the main window, which the dialog blocks, Qt would drop them.
void DialogKeyRelay::WaitForDialogFocus()
{
    if (DialogHasFocus())
        return;
    QEventLoop wait;
    focusWait_ = &wait;
    QTimer::singleShot(kFocusWaitLimitMs, &wait, &QEventLoop::quit);
    const QMetaObject::Connection focused = connect(qApp, &QApplication::focusChanged, &wait, [this, &wait] {
        if (DialogHasFocus())
            wait.quit();
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(focused);
    focusWait_ = nullptr;
}
