// The plug-in's entry points: the display name, the host's profile file, the two menu entries and
// their dispatch.
#include "scanplugin/ScanTestRig.h"

#include "common/ScratchDir.h"
#include "scanplugin/CKESPCameraDlg.h"
#include "scanplugin/CPluginApp.h"
#include "scanplugin/CScannerDlg.h"
#include "scanplugin/ProfileXml.h"
#include "scanplugin/ScanMessageBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

std::string ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

void WriteAll(const std::string& path, const std::string& text)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
}

class PluginShellTest : public ::testing::Test {
protected:
    PluginShellTest()
    {
        SetScanMessageBoxHandler([this](const std::string& text, const std::string&, ScanBoxButtons) {
            boxes.push_back(text);
            return IDOK;
        });
        ResetPluginShell();
    }
    ~PluginShellTest() override
    {
        SetScanMessageBoxHandler({});
        ResetPluginShell();
    }

    ScratchDir dir;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(PluginShellTest, SetProNameAnswersTheModuleAndVersionAndKeepsTheName)
{
    const std::string path = dir.File("Mill.xml");
    const std::string name = SetProName(path.c_str());
    EXPECT_TRUE(name.ends_with(" Tablescope and Scan - ver 1.11")) << name;
    EXPECT_FALSE(name.starts_with(" "));
    EXPECT_EQ(GetProfileName(), path);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PluginShellTest, ProfileGetsItsRootButAnUnreadableOneIsLeftAlone)
{
    // Missing: created with the root element.
    const std::string missing = dir.File("new.xml");
    SetProName(missing.c_str());
    EXPECT_NE(ReadAll(missing).find("<profile/>"), std::string::npos);
    // A good profile keeps every byte.
    const std::string good = dir.File("good.xml");
    const std::string content = "<?xml version=\"1.0\"?>\n<profile><Preferences Units=\"1\"/></profile>\n";
    WriteAll(good, content);
    SetProName(good.c_str());
    EXPECT_EQ(ReadAll(good), content);
    EXPECT_TRUE(boxes.empty());
    // Not XML: left exactly as it is, and the user is told.
    const std::string broken = dir.File("broken.xml");
    const std::string garbage = "<profile><unclosed>\n";
    WriteAll(broken, garbage);
    SetProName(broken.c_str());
    EXPECT_EQ(ReadAll(broken), garbage);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("left as it is"), std::string::npos);
    // Unreadable (no read permission, unless we are root): left alone too.
    const std::string locked = dir.File("locked.xml");
    WriteAll(locked, content);
    QFile::setPermissions(QString::fromStdString(locked), QFileDevice::WriteOwner);
    {
        const ProfileXml profile(locked);
        if (!profile.GetError().empty()) {
            EXPECT_TRUE(profile.GetDocument().empty());
        }
    }
    QFile::setPermissions(QString::fromStdString(locked), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(ReadAll(locked), content);
    // No path: nothing read, nothing written.
    const ProfileXml none("");
    EXPECT_TRUE(none.GetDocument().empty());
    EXPECT_TRUE(none.GetError().empty());
}

TEST_F(PluginShellTest, MenuEntriesGoInOnceAndDispatchToTheirDialogs)
{
    ScanBench::Options options;
    ScanBench bench(options);
    QMainWindow frame;
    QMenu* plugins = frame.menuBar()->addMenu("PlugIn Control");
    frame.menuBar()->addMenu("Plugin control");  // another case: not the host's menu
    bench.Host().View().mainFrame = &frame;
    const int32_t base = GetMenuBaseId();
    PostInitControl();
    PostInitControl();
    ASSERT_EQ(plugins->actions().size(), 2);
    EXPECT_EQ(plugins->actions()[0]->text(), "Velmora Tablescope");
    EXPECT_EQ(plugins->actions()[0]->data().toInt(), base);
    EXPECT_EQ(plugins->actions()[1]->text(), "Velmora Tablescan");
    EXPECT_EQ(plugins->actions()[1]->data().toInt(), base + 1);

    // Each id opens its dialog modally, without an owner; other ids open nothing.
    std::vector<std::string> opened;
    auto* timer = new QTimer(&frame);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened.push_back(modal->metaObject()->className());
            EXPECT_EQ(modal->parentWidget(), nullptr);
            static_cast<QDialog*>(modal)->reject();
        }
    });
    timer->start();
    for (int32_t id : {base - 1, base, base + 1, base + 2})
        Notify(id);
    EXPECT_EQ(opened, (std::vector<std::string>{"CKESPCameraDlg", "CScannerDlg"}));
}

TEST_F(PluginShellTest, WithoutTheHostsMenuNothingIsInserted)
{
    ScanBench bench({});
    QMainWindow frame;
    QMenu* other = frame.menuBar()->addMenu("File");
    bench.Host().View().mainFrame = &frame;
    PostInitControl();
    EXPECT_TRUE(other->actions().isEmpty());
}
