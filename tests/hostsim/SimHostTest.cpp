#include "hostsim/HostMainWindow.h"
#include "hostsim/PendantWindow.h"
#include "hostsim/PluginLoader.h"
#include "hostsim/SimHost.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

class SimHostTest : public ::testing::Test {
protected:
    SimHostTest() : machine([this] { return now.load(); }), host(machine) { machine.SetFeedRate(10.0); }

    std::atomic<int64_t> now{0};
    SimMachine machine;
    SimHost host;
};

// A QApplication for a window test, unless the test program has one already.
std::unique_ptr<QApplication> ApplicationUnlessThereIsOne()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    return QApplication::instance() ? nullptr : std::make_unique<QApplication>(argc, argv);
}

// The plug-in of this build: the test executable depends on it, so it is always built first.
std::string BuiltPlugin()
{
    return KESP_PLUGIN_PATH;
}

}  // namespace

TEST_F(SimHostTest, CallbacksDriveTheMachineAndAnswerTheLeds)
{
    EXPECT_FALSE(SimHost::GetLedProc(LED_UNITS_INCH));
    machine.SetInch(true);
    EXPECT_TRUE(SimHost::GetLedProc(LED_UNITS_INCH));
    EXPECT_FALSE(SimHost::GetLedProc(LED_MACHINE_MOVING));
    SimHost::CodeProc("G91 G00 X5 Y0");
    EXPECT_TRUE(SimHost::GetLedProc(LED_MACHINE_MOVING));
    EXPECT_FALSE(SimHost::GetLedProc(12));  // other LEDs are dark

    // The structures show the busy planner and the incremental mode at once.
    EXPECT_EQ(host.Setup().IncrementalMode.load(), 1);
    EXPECT_EQ(host.Planner().PlannerBusy.load(), 1);
    EXPECT_NE(host.Planner().queueHead.load(), host.Planner().queueTail.load());
    now = 250;
    host.Refresh();
    EXPECT_NEAR(host.Planner().MachineX.load(), 2.5, 1e-12);
    now = 1000;
    host.Refresh();
    EXPECT_EQ(host.Planner().PlannerBusy.load(), 0);
    EXPECT_EQ(host.Planner().queueHead.load(), host.Planner().queueTail.load());
    EXPECT_EQ(host.Engine().queueHead.load(), host.Engine().queueTail.load());
    EXPECT_NEAR(host.Planner().MachineX.load(), 5.0, 1e-12);
    EXPECT_FALSE(SimHost::GetLedProc(LED_MACHINE_MOVING));
}

TEST_F(SimHostTest, ReadOutsShowTheWorkPositionAndTheStopButtonEndsTheMove)
{
    EXPECT_EQ(SimHost::GetDroProc(DRO_RAPID_RATE), 600.0);  // 10 units a second, shown a minute
    SimHost::CodeProc("G92 X1 Y2");  // machine 0, 0 is work 1, 2
    SimHost::CodeProc("G91 G00 X5 Y0");
    now = 200;
    EXPECT_NEAR(SimHost::GetDroProc(DRO_WORK_X), 3.0, 1e-12);
    EXPECT_NEAR(SimHost::GetDroProc(DRO_WORK_Y), 2.0, 1e-12);
    EXPECT_EQ(SimHost::GetDroProc(DRO_WORK_Z), 0.0);
    EXPECT_EQ(SimHost::GetDroProc(5), 0.0);  // no such read-out
    SimHost::DoButtonProc(BUTTON_STOP + 1);  // other buttons do nothing
    EXPECT_TRUE(machine.IsMoving());
    EXPECT_EQ(SimHost::GetDroProc(DRO_STOP_COUNT), 0.0);
    SimHost::DoButtonProc(BUTTON_STOP);
    EXPECT_FALSE(machine.IsMoving());
    EXPECT_EQ(host.Planner().PlannerBusy.load(), 0);
    now = 5000;
    EXPECT_NEAR(SimHost::GetDroProc(DRO_WORK_X), 3.0, 1e-12);  // it stays where it stopped
    // Each stop shows, also one while nothing moves.
    EXPECT_EQ(SimHost::GetDroProc(DRO_STOP_COUNT), 1.0);
    SimHost::DoButtonProc(BUTTON_STOP);
    EXPECT_EQ(SimHost::GetDroProc(DRO_STOP_COUNT), 2.0);
}

TEST_F(SimHostTest, ReservesConsecutiveMenuIds)
{
    EXPECT_EQ(SimHost::GetMenuRangeProc(2), SimHost::kFirstMenuId);
    EXPECT_EQ(SimHost::GetMenuRangeProc(3), SimHost::kFirstMenuId + 2);
    EXPECT_EQ(SimHost::GetMenuRangeProc(1), SimHost::kFirstMenuId + 5);
}

TEST_F(SimHostTest, RotationReachesTheSetupStructure)
{
    EXPECT_EQ(host.Setup().Rotation.load(), 0.0);
    host.SetRotation(0.5);
    EXPECT_EQ(host.Setup().Rotation.load(), 0.5);
}

TEST_F(SimHostTest, LoadsThePluginAndCallsItsEntryPoints)
{
    const std::string path = BuiltPlugin();
    PluginLoader loader;
    std::string error;
    ASSERT_TRUE(loader.Load(path, host, "test-profile", error)) << error;
    EXPECT_TRUE(loader.IsLoaded());
    EXPECT_NE(loader.Entry("SetCode"), nullptr);
    EXPECT_NE(loader.Entry("InitControl"), nullptr);
    // InitControl reserved the plug-in's two menu ids through the host's callback.
    EXPECT_EQ(host.ReserveMenuIds(1), SimHost::kFirstMenuId + 2);
    EXPECT_FALSE(loader.Load(path, host, "again", error));
}

TEST_F(SimHostTest, RefusesLibrariesThatAreNoPlugins)
{
    PluginLoader missing;
    std::string error;
    EXPECT_FALSE(missing.Load("/no/such/libplugin.so", host, "p", error));
    EXPECT_NE(error.find("/no/such/libplugin.so"), std::string::npos);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(missing.Notify(1));

    PluginLoader zlib;
    EXPECT_FALSE(zlib.Load("libz.so.1", host, "p", error));
    EXPECT_NE(error.find("InitControl"), std::string::npos);
}

TEST_F(SimHostTest, TheHostsMenuShowsThePluginsTwoEntriesOnce)
{
    const std::unique_ptr<QApplication> app = ApplicationUnlessThereIsOne();
    PluginLoader loader;
    HostMainWindow window(host, loader);
    std::string error;
    ASSERT_TRUE(loader.Load(BuiltPlugin(), host, "Mill", error)) << error;
    QStringList entries;
    for (QAction* action : window.PluginMenu()->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Velmora Tablescope", "Velmora Tablescan"}));
    EXPECT_EQ(window.PluginMenu()->actions()[0]->data().toInt(), SimHost::kFirstMenuId);
    // The host's profile file, with the root the plug-in gave it.
    QFile profile(QString::fromStdString(loader.GetProfilePath()));
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(profile.readAll().contains("<profile/>"));
    // The library's name without the "lib" of its file name.
    EXPECT_EQ(loader.DisplayName(), "kesptools Tablescope and Scan - ver 1.11");
}

TEST_F(SimHostTest, ThePendantJogsAndStopsWhileAPluginDialogIsModal)
{
    const std::unique_ptr<QApplication> app = ApplicationUnlessThereIsOne();
    PluginLoader loader;
    HostMainWindow window(host, loader);
    window.show();
    const auto press = [](QWidget& target, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&target, &event);
    };
    // A plug-in dialog, modal over the host window, with the keyboard in one of its fields.
    QDialog dialog(&window);
    auto* field = new QLineEdit(&dialog);
    bool ranModal = false;
    QTimer::singleShot(0, &dialog, [&] {
        ranModal = QApplication::activeModalWidget() == &dialog;
        const Qt::KeyboardModifiers jogKeys = Qt::ControlModifier | Qt::ShiftModifier;
        press(*field, Qt::Key_Right, jogKeys);
        press(*field, Qt::Key_Up, jogKeys);
        press(*field, Qt::Key_Up, jogKeys);
        now += 100;  // 1 unit of the 3 at 10 units a second
        press(*field, Qt::Key_Pause, Qt::NoModifier);
        press(*field, Qt::Key_Right, Qt::NoModifier);  // a plain arrow stays the dialog's
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(ranModal);
    EXPECT_FALSE(machine.IsMoving());
    now += 1000;
    const SimPoint p = machine.MachinePosition();
    EXPECT_NEAR(p.x, 1.0, 1e-9);  // the first step of 1 unit, then stopped before the steps up
    EXPECT_NEAR(p.y, 0.0, 1e-9);
    EXPECT_TRUE(machine.ReceivedLines().empty());  // jogs send no G-code
    // A plug-in learns of the stop from the host's read-out; of one while nothing moves as well.
    EXPECT_EQ(SimHost::GetDroProc(DRO_STOP_COUNT), 1.0);
    press(window, Qt::Key_Pause, Qt::NoModifier);
    EXPECT_EQ(SimHost::GetDroProc(DRO_STOP_COUNT), 2.0);
}

// The pendant's STOP, clicked as the user clicks it (through the window system, where a window that a
// modal dialog blocks gets no click), stops a move while a plug-in dialog is modal, also while that
// dialog shows a modal box of its own and after the box has closed; and as the scan wizard opens its
// windows: a second dialog of the host window over the first, which stays open, and over that a
// dialog without a parent.
TEST_F(SimHostTest, ThePendantsStopButtonWorksWhilePluginDialogsAreModal)
{
    const std::unique_ptr<QApplication> app = ApplicationUnlessThereIsOne();
    PluginLoader loader;
    HostMainWindow window(host, loader);
    window.show();
    PendantWindow& pendant = window.Pendant();
    ASSERT_TRUE(pendant.isVisible());
    const auto clickStop = [&pendant] {
        QPushButton* stop = pendant.StopButton();
        QTest::mouseClick(pendant.windowHandle(), Qt::LeftButton, {}, stop->mapTo(&pendant, stop->rect().center()));
    };
    // A move of 100 units at 10 units a second, stopped after 1 s: the machine stands at X 10.
    const auto moveAndStop = [&](double& stoppedAt) {
        SimHost::CodeProc("G90 G00 X100 Y0");
        now += 1000;
        const double before = machine.MachinePosition().x;
        clickStop();
        EXPECT_FALSE(machine.IsMoving());
        now += 5000;
        stoppedAt = machine.MachinePosition().x - before;
        machine.Teleport({});
    };
    // Runs `dialog` modally with `inside` called once it is open.
    const auto runModal = [](QDialog& dialog, const std::function<void()>& inside) {
        QTimer::singleShot(0, &dialog, [&dialog, inside] {
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
            inside();
            dialog.accept();
        });
        dialog.exec();
    };
    double inDialog = -1.0, inBox = -1.0, afterBox = -1.0, inSecond = -1.0, inOrphan = -1.0, afterOrphan = -1.0,
           afterSecond = -1.0, withoutDialog = -1.0;
    QDialog dialog(&window);
    runModal(dialog, [&] {
        moveAndStop(inDialog);
        QDialog box(&dialog);
        runModal(box, [&] { moveAndStop(inBox); });
        moveAndStop(afterBox);
        QDialog second(&window);
        runModal(second, [&] {
            moveAndStop(inSecond);
            QDialog orphan;
            runModal(orphan, [&] { moveAndStop(inOrphan); });
            moveAndStop(afterOrphan);
        });
        moveAndStop(afterSecond);
    });
    moveAndStop(withoutDialog);
    EXPECT_EQ(inDialog, 0.0);
    EXPECT_EQ(inBox, 0.0);
    EXPECT_EQ(afterBox, 0.0);
    EXPECT_EQ(inSecond, 0.0);
    EXPECT_EQ(inOrphan, 0.0);
    EXPECT_EQ(afterOrphan, 0.0);
    EXPECT_EQ(afterSecond, 0.0);
    EXPECT_EQ(withoutDialog, 0.0);
}
