// The simulator's main window: the "PlugIn Control" menu the plug-in adds its entries to, the
// machine's position read-outs and "moving" LED, a line for typing G-code, the log of every line the
// machine received, and the host settings a plug-in depends on (unit, rotation, feed rate).
//
// Beside it stands the pendant (PendantWindow), which jogs and stops the machine also while a
// plug-in dialog holds the window modal.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class PendantWindow;
class PluginLoader;
class SimHost;

class HostMainWindow : public QMainWindow {
    Q_OBJECT
public:
    HostMainWindow(SimHost& host, PluginLoader& plugin);
    ~HostMainWindow() override;

    QMenu* PluginMenu() const { return pluginMenu_; }
    // Shows a line in the log (plug-in load results, refused lines).
    void Log(const QString& text);
    PendantWindow& Pendant() { return *pendant_; }

protected:
    // The pendant opens and closes with the window and stands at its right.
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void PlacePendant();
    QWidget* BuildMachinePanel();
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
    std::unique_ptr<PendantWindow> pendant_;
    QTimer refresh_;
    size_t linesShown_ = 0;
    size_t errorsShown_ = 0;
};
