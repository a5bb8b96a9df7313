// The simulator's main window: the "PlugIn Control" menu the plug-in adds its entries to, the
// machine's position read-outs and "moving" LED, a line for typing G-code, the log of every line the
// machine received, and the host settings a plug-in depends on (unit, rotation, feed rate).
//
// Like a machine's pendant, the jog and the stop work while a plug-in dialog holds the window modal:
// Ctrl+Shift+arrow keys jog X and Y by the jog step and the Pause key stops the machine, whichever
// window has the keyboard (an application-wide event filter). The window's own JOG and STOP buttons
// do the same while no dialog is open.
#pragma once

#include <QMainWindow>
#include <QTimer>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class PluginLoader;
class SimHost;

class HostMainWindow : public QMainWindow {
    Q_OBJECT
public:
    HostMainWindow(SimHost& host, PluginLoader& plugin);

    QMenu* PluginMenu() const { return pluginMenu_; }
    // Shows a line in the log (plug-in load results, refused lines).
    void Log(const QString& text);
    // The pendant: a jog of one step in a direction (-1, 0 or 1 on each axis), and the stop.
    void JogStep(int xDirection, int yDirection);
    void StopMachine();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    QWidget* BuildMachinePanel();
    QWidget* BuildPendant();
    void RefreshReadouts();
    void SendTypedLine();

    SimHost& host_;
    PluginLoader& plugin_;
    QMenu* pluginMenu_ = nullptr;
    QLabel* machinePos_ = nullptr;
    QLabel* workPos_ = nullptr;
    QLabel* modeLabel_ = nullptr;
    QLabel* movingLed_ = nullptr;
    QLineEdit* mdi_ = nullptr;
    QListWidget* log_ = nullptr;
    QCheckBox* inch_ = nullptr;
    QDoubleSpinBox* rotation_ = nullptr;
    QDoubleSpinBox* feed_ = nullptr;
    QDoubleSpinBox* jogStep_ = nullptr;
    QTimer refresh_;
    size_t linesShown_ = 0;
    size_t errorsShown_ = 0;
};
