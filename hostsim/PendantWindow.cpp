#include "hostsim/PendantWindow.h"

#include "hostsim/SimHost.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

PendantWindow::PendantWindow(SimHost& host, QWidget* owner) : QWidget(nullptr, Qt::Tool), host_(host), owner_(owner)
{
    setWindowTitle("Pendant");
    setToolTip("Ctrl+Shift+arrow keys jog and the Pause key stops, also while a plug-in dialog is open.");
    auto* row = new QHBoxLayout(this);
    jogStep_ = new QDoubleSpinBox;
    jogStep_->setRange(0.001, 100.0);
    jogStep_->setDecimals(3);
    jogStep_->setValue(1.0);
    jogStep_->setSuffix(" units");
    jogStep_->setMinimumWidth(100);  // the step stays readable in a narrow window
    row->addWidget(new QLabel("Jog step:"));
    row->addWidget(jogStep_);
    const struct {
        const char* text;
        int x, y;
    } jogs[] = {{"X-", -1, 0}, {"X+", 1, 0}, {"Y-", 0, -1}, {"Y+", 0, 1}};
    for (const auto& jog : jogs) {
        auto* button = new QPushButton(jog.text);
        connect(button, &QPushButton::clicked, this, [this, x = jog.x, y = jog.y] { JogStep(x, y); });
        row->addWidget(button);
    }
    stop_ = new QPushButton("STOP");
    stop_->setStyleSheet("QPushButton { color: white; background: #c0392b; font-weight: bold; }");
    connect(stop_, &QPushButton::clicked, this, &PendantWindow::StopMachine);
    row->addWidget(stop_);
    qApp->installEventFilter(this);
}

PendantWindow::~PendantWindow()
{
    qApp->removeEventFilter(this);
}

void PendantWindow::JogStep(int xDirection, int yDirection)
{
    const double step = jogStep_->value();
    host_.Machine().Jog(xDirection * step, yDirection * step);  // a refusal shows in the log
    host_.Refresh();
}

void PendantWindow::StopMachine()
{
    host_.Machine().Stop();
    host_.Refresh();
    if (log_)
        log_("Stopped.");
}

bool PendantWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A modal window that opens blocks the pendant, and Qt says so: the pendant follows it at once,
    // which lifts the block before anything of the pendant sees it. A modal window that closes while
    // older ones stay open leaves the pendant blocked without a word: it follows the newest one open.
    if (event->type() == QEvent::WindowBlocked && watched == windowHandle() && FollowNewestModalWindow())
        return true;
    if (event->type() == QEvent::Hide && watched->isWindowType() && static_cast<QWindow*>(watched)->isModal())
        FollowNewestModalWindow();
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && TakePendantKey(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Taken keys go no further, so each press jogs once, whichever window has the keyboard.
bool PendantWindow::TakePendantKey(QEvent* event)
{
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Pause) {
        StopMachine();
        return true;
    }
    if ((key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Left: JogStep(-1, 0); return true;
    case Qt::Key_Right: JogStep(1, 0); return true;
    case Qt::Key_Up: JogStep(0, 1); return true;
    case Qt::Key_Down: JogStep(0, -1); return true;
    default: return false;
    }
}

// A modal window never blocks its own transient children (Qt's list of modal windows, newest first,
// is up to date when a window is blocked or hidden); without a modal window the pendant belongs to
// the host's window again. True when it now follows a modal window.
bool PendantWindow::FollowNewestModalWindow()
{
    QWindow* modal = QGuiApplication::modalWindow();
    QWindow* parent = modal ? modal : (owner_ ? owner_->windowHandle() : nullptr);
    if (!windowHandle() || !parent)
        return false;
    if (windowHandle()->transientParent() != parent)
        windowHandle()->setTransientParent(parent);
    return modal != nullptr;
}
