// The pendant during a scan: the host simulator loads the plug-in, its scan wizard runs as the operator
// runs it, and the pendant's buttons are clicked through the window system (where a window that a modal
// dialog blocks gets no click) while the Scanning dialog and then SCAN COMPLETE are open.
#include "common/ScratchDir.h"
#include "common/Waiting.h"
#include "hostsim/HostMainWindow.h"
#include "hostsim/HostOptions.h"
#include "hostsim/PendantWindow.h"
#include "hostsim/PluginLoader.h"
#include "hostsim/SimHost.h"
#include "hostsim/SimMachine.h"
#include "scanplugin/ScanSetup.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// The plug-in's controls, by the dialog control ids it names them with.
QAbstractButton* Button(QWidget& dialog, int id)
{
    return dialog.findChild<QAbstractButton*>(QString::number(id));
}

QLineEdit* Field(QWidget& dialog, int id)
{
    return dialog.findChild<QLineEdit*>(QString::number(id));
}

bool ShowsText(QWidget& dialog, const QString& text)
{
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().contains(text))
            return true;
    return false;
}

// A click after the current event: a click that runs a modal step does not block the driver.
void ClickLater(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// A click on one of the pendant's buttons, delivered to the pendant's window as the window system
// delivers it.
void ClickOnPendant(PendantWindow& pendant, QAbstractButton& button)
{
    QTest::mouseClick(pendant.windowHandle(), Qt::LeftButton, {}, button.mapTo(&pendant, button.rect().center()));
}

QAbstractButton* PendantButton(PendantWindow& pendant, const QString& text)
{
    for (QPushButton* button : pendant.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

}  // namespace

TEST(PendantWindow, StopAndJogWorkWhileTheScanAndItsCompletionAreOpen)
{
    ScratchDir dir;
    const HostOptions options;  // hostsim's drawn test table and camera
    setenv("KESP_CAMERA", ("synthetic:" + options.CameraRig()).toUtf8().constData(), 1);
    // The camera's scale, as an earlier run of the wizard stored it: USE PREVIOUS SCALE takes it.
    ScanSetup stored;
    stored.SetInch(false);
    stored.SetScale(options.cameraScale);
    ASSERT_TRUE(stored.Save());

    SimMachine machine;
    machine.SetFeedRate(20.0);  // slow enough that each of the scan's steps takes over a second
    machine.SetSoftLimits(0.0, kDrawnTableWidth, 0.0, kDrawnTableHeight);
    machine.Teleport({20.0, 20.0, 0.0});
    SimHost host(machine);
    PluginLoader plugin;
    // Loaded before the host's window is made, the plug-in leaves its menu entries for a later test's
    // window (it inserts them once per process): the wizard is started as its entry would start it.
    std::string error;
    ASSERT_TRUE(plugin.Load(KESP_PLUGIN_PATH, host, "pendant", error)) << error;
    HostMainWindow window(host, plugin);
    window.show();
    PendantWindow& pendant = window.Pendant();
    QAbstractButton* stop = PendantButton(pendant, "STOP");
    QAbstractButton* jogRight = PendantButton(pendant, "X+");
    ASSERT_TRUE(stop && jogRight);

    const std::string scanPath = dir.File("table.ksi");
    enum Stage { kPlanning, kStarted, kStoppedInScan, kRestarted, kStoppedInCompletion } stage = kPlanning;
    bool stopEndedTheMove = false, jogMoved = false, stopEndedTheJog = false, quitClicked = false, gaveUp = false;
    double jogTravel = -1.0;
    std::vector<std::string> boxes;
    const auto act = [&](QWidget& step) {
        const std::string name = step.metaObject()->className();
        if (auto* box = qobject_cast<QMessageBox*>(&step)) {
            boxes.push_back(box->text().toStdString());
            box->done(gaveUp ? QMessageBox::Yes : QMessageBox::Ok);  // Yes: quit the scan
        } else if (gaveUp && name != "CScanCompleteDlg") {
            step.close();
        } else if (name == "CScannerDlg" && stage == kPlanning) {
            Field(step, 4171)->setText(QString::fromStdString(scanPath));  // name of this scan file
            Field(step, 4176)->setText("60");                               // width, mm
            Field(step, 4175)->setText("50");                               // depth, mm
            ClickLater(Button(step, 4212));                                 // NEXT
        } else if (name == "CSetStartPointDlg" && stage == kPlanning) {
            QTest::mouseClick(Button(step, 4217), Qt::LeftButton);  // SET START POINT
            ClickLater(Button(step, 1));                            // NEXT
        } else if (name == "CStep2Dlg" && stage == kPlanning) {
            ClickLater(Button(step, 3));  // USE PREVIOUS SCALE: the Scanning dialog opens over this step
        } else if (name == "CDoScanDlg" && stage == kPlanning) {
            if (ShowsText(step, "Please click 'Start'")) {
                stage = kStarted;
                ClickLater(Button(step, 4206));  // START
            }
        } else if (name == "CDoScanDlg" && stage == kStarted) {
            // On the way to the second picture (the first is taken): STOP on the pendant.
            if (machine.MovesDone() >= 3 && machine.IsMoving()) {
                ClickOnPendant(pendant, *stop);
                stopEndedTheMove = !machine.IsMoving();
                stage = kStoppedInScan;
            }
        } else if (name == "CDoScanDlg" && stage == kStoppedInScan && !boxes.empty()) {
            stage = kRestarted;
            machine.SetFeedRate(200.0);  // the rest of the scan at a brisk pace
            ClickLater(Button(step, 4206));  // START again, and the scan runs to its end
        } else if (name == "CScanCompleteDlg" && stage == kRestarted) {
            // A jog of 20 units at 20 units a second, and STOP at once.
            machine.SetFeedRate(20.0);
            pendant.findChild<QDoubleSpinBox*>()->setValue(20.0);
            const double before = machine.MachinePosition().x;
            ClickOnPendant(pendant, *jogRight);
            jogMoved = machine.IsMoving();
            ClickOnPendant(pendant, *stop);
            stopEndedTheJog = !machine.IsMoving();
            jogTravel = machine.MachinePosition().x - before;
            stage = kStoppedInCompletion;
        } else if (name == "CScanCompleteDlg" && !quitClicked) {
            quitClicked = true;
            ClickLater(Button(step, 2));  // QUIT: the wizard ends (also after a scan STOP did not end)
        }
    };
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            act(*modal);
    });
    driver.start(20);
    QTimer::singleShot(60000, &window, [&gaveUp] {
        ADD_FAILURE() << "the scan wizard hangs";
        gaveUp = true;  // the driver closes whatever is open
    });
    ASSERT_TRUE(plugin.Notify(SimHost::kFirstMenuId + 1));  // Tablescan: the wizard runs modally until QUIT

    EXPECT_EQ(stage, kStoppedInCompletion);
    // STOP in the Scanning dialog ended the move, and with it the scan, keeping the picture taken.
    EXPECT_TRUE(stopEndedTheMove);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(dir.File("table-partial.ksi")), std::string::npos) << boxes[0];
    // In SCAN COMPLETE the jog started and STOP ended it at once.
    EXPECT_TRUE(jogMoved);
    EXPECT_TRUE(stopEndedTheJog);
    EXPECT_GE(jogTravel, 0.0);
    EXPECT_LT(jogTravel, 1.0);
}
