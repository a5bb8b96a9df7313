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
    if (!watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // A modal window opens or closes: the pendant follows the newest one that is open.
    const bool shown = event->type() == QEvent::Show;
    if ((shown || event->type() == QEvent::Hide) && widget != this && widget->isWindow() && widget->isModal())
        FollowModalWindow(shown ? widget : nullptr, shown ? nullptr : widget);
    if (event->type() == QEvent::KeyPress && TakePendantKey(event))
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

// The transient parent decides: a modal window never blocks its own transient children. A window
// that opens is not yet in the application's list of modal windows, one that closes no longer is (or
// is still, while it hides); without a modal window the pendant belongs to the host's window again.
void PendantWindow::FollowModalWindow(QWidget* opening, QWidget* closing)
{
    QWidget* modal = opening ? opening : QApplication::activeModalWidget();
    if (modal == closing)
        modal = nullptr;
    QWidget* parent = modal ? modal : owner_;
    if (!windowHandle() || !parent || !parent->windowHandle())
        return;
    windowHandle()->setTransientParent(parent->windowHandle());
}
