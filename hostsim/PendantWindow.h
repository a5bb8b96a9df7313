// The simulator's pendant: a small window of its own, as a machine's pendant is a device of its own,
// with the jog step, the four jog buttons and STOP; and its keys, Ctrl+Shift+arrows to jog and Pause
// to stop, whichever window has the keyboard (an application-wide event filter).
//
// A pendant works whatever the host's screen shows. A plug-in dialog holds the host modal, and a modal
// window blocks every window but its own transient children: so the pendant makes itself a transient
// child of the newest modal window whenever one blocks it or one closes, and its buttons stay usable
// under dialogs opened over other dialogs, with or without a parent.
#pragma once

#include <QWidget>

#include <functional>

class QDoubleSpinBox;
class QPushButton;
class SimHost;

class PendantWindow : public QWidget {
    Q_OBJECT
public:
    PendantWindow(SimHost& host, QWidget* owner);
    ~PendantWindow() override;

    // A jog of one step in a direction (-1, 0 or 1 on each axis), and the stop.
    void JogStep(int xDirection, int yDirection);
    void StopMachine();
    QPushButton* StopButton() const { return stop_; }
    // Reports each jog and stop, as the host's log shows them.
    void SetLog(std::function<void(const QString&)> log) { log_ = std::move(log); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool TakePendantKey(QEvent* event);
    bool FollowNewestModalWindow();

    SimHost& host_;
    QWidget* owner_;
    QDoubleSpinBox* jogStep_ = nullptr;
    QPushButton* stop_ = nullptr;
    std::function<void(const QString&)> log_;
};
