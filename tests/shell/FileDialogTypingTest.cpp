// A file name typed right after "save" or "open", before the file dialog has shown, answers that
// dialog whole: the keys that come while the command starts, while the dialog is being built and
// while it gets the keyboard focus reach its name box in the order they were typed, and an Enter
// typed ahead accepts the whole name.
#include "shell/CMainFrm.h"

#include "commands/DrawingCommands.h"
#include "commands/FileChooserDialog.h"
#include "commands/FileCommands.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "shell/CMainView.h"
#include "shell/InstanceTable.h"
#include "shell/MainFrameHooks.h"
#include "shell/ShellFileServices.h"

#include "common/ScratchDir.h"
#include "common/Waiting.h"
#include "shell/FrameTyping.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// Types as a person at a keyboard does: from a thread of its own, so keys keep coming while the GUI
// thread is busy (building a dialog). The keys are queued as the window system queues them, and each
// goes to the window that has the keyboard focus when the GUI thread takes it. The first `slowKeys`
// keys come `delay` apart, the rest at once.
class Typist {
public:
    Typist(std::string text, milliseconds delay, size_t slowKeys)
        : thread_([this, text = std::move(text), delay, slowKeys] {
              for (size_t i = 0; i < text.size(); ++i) {
                  const char c = text[i];
                  const Qt::Key key = c == '\r' ? Qt::Key_Return : KeyOf(c);
                  const QString typed(QChar::fromLatin1(c));
                  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                          nullptr, type, key, Qt::NoModifier, typed);
                  if (i < slowKeys)
                      std::this_thread::sleep_for(delay);
              }
              finished_.store(true);
          })
    {
    }
    ~Typist() { thread_.join(); }
    bool Finished() const { return finished_.load(); }
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

private:
    std::atomic<bool> finished_{false};
    std::thread thread_;  // last: it starts once the rest is made
};

// Closes a dialog still open when the time is up (a name that never arrived), so that the test fails
// instead of waiting in the dialog's event loop for ever.
class DialogDeadline {
public:
    DialogDeadline()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                expired_ = true;
                if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                    nameBox_ = name->text().toStdString();
                dialog->reject();
            }
        });
        timer_.start(kWaitLimitMs);
    }
    bool Expired() const { return expired_; }
    const std::string& NameBox() const { return nameBox_; }

private:
    QTimer timer_;
    bool expired_ = false;
    std::string nameBox_;  // what the dialog's name box held then
};

// Types into file dialogs without the completion of their name box. The offscreen platform gives a
// completer's popup the keyboard focus and never gives it back when the popup closes (a desktop's
// window system keeps it on the dialog), so keys typed into the shown dialog would be lost after one.
class NoNameCompletion : public QObject {
public:
    NoNameCompletion() { qApp->installEventFilter(this); }
    ~NoNameCompletion() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                    name->setCompleter(nullptr);
        return false;
    }
};

struct TypingCase {
    const char* name;
    bool throughWindowSystem;  // false: sent straight to the drawing view, no event handled between keys
    milliseconds delay;
    size_t slowKeys;  // counted from the blank after the command's name
};

const TypingCase kTypingCases[] = {
    {"straight into the view at full speed", false, milliseconds(0), 0},
    {"queued by the window system at full speed", true, milliseconds(0), 0},
    {"queued by the window system, 40 ms a key while the dialog opens", true, milliseconds(40), 12},
};

class FileDialogTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousTable_ = InstanceTableName();
        table_ = "/kesp-typing-test-" + std::to_string(getpid());
        SetInstanceTableName(table_);
        previousHooks_ = GetMainFrameHooks();
        InstallShellFileServices();  // the real file dialogs
        CMainFrm::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterFileCommands};
        frame_ = std::make_unique<CMainFrm>(options);
        frame_->SetMessageBoxHandler([this](const std::string& text, uint32_t) {
            messages_.push_back(text);
            return IDNO;
        });
        frame_->resize(900, 700);
        frame_->show();
        frame_->activateWindow();
        frame_->View().setFocus();
        ASSERT_TRUE(WaitUntil([this] { return QApplication::focusWidget() == &frame_->View(); }));
        ASSERT_TRUE(SettleFrame(Engine()));
    }
    void TearDown() override
    {
        frame_.reset();
        InstallFileChooser(nullptr);
        GetMainFrameHooks() = previousHooks_;
        shm_unlink(table_.c_str());
        SetInstanceTableName(previousTable_);
    }

    CommandEngine& Engine() { return frame_->Engine(); }
    bool CommandDone() { return !Engine().IsCommandRunning() && !frame_->View().HasTypedAhead(); }

    // Types the line and Enter into the drawing view and waits until its command has ended.
    void TypeLine(const std::string& line)
    {
        KeyClicks(&frame_->View(), line);
        KeyClick(&frame_->View(), Qt::Key_Return, "\r");
        ASSERT_TRUE(WaitUntil([this] { return CommandDone(); }));
    }

    // Types the command, a blank, the argument and Enter as the case says, and waits until the
    // command has ended with what `done` looks for.
    void TypeCommand(const TypingCase& typing, const std::string& command, const std::string& argument,
                     const std::function<bool()>& done)
    {
        DialogDeadline deadline;
        const std::string line = command + " " + argument;
        std::unique_ptr<Typist> typist;
        std::unique_ptr<NoNameCompletion> noCompletion;
        if (typing.slowKeys > 0)
            noCompletion = std::make_unique<NoNameCompletion>();  // keys go on once the dialog shows
        if (typing.throughWindowSystem) {
            typist = std::make_unique<Typist>(line + "\r", typing.delay, command.size() + 1 + typing.slowKeys);
        } else {
            KeyClicks(&frame_->View(), line);
            KeyClick(&frame_->View(), Qt::Key_Return, "\r");
        }
        EXPECT_TRUE(WaitUntil([&] { return (!typist || typist->Finished()) && CommandDone() && done(); }))
            << command << " " << argument << " did not end as expected";
        EXPECT_FALSE(deadline.Expired()) << "the dialog was still open, its name box holding " << deadline.NameBox();
    }

    // The lines of the drawing, as start and end points.
    std::vector<std::array<double, 4>> Lines()
    {
        std::vector<std::array<double, 4>> lines;
        for (GxEntity* entity : Engine().Database().CurrentBlock()->Entities()) {
            if (auto* line = dynamic_cast<GxLine*>(entity))
                lines.push_back({line->Start().x, line->Start().y, line->End().x, line->End().y});
        }
        return lines;
    }

    std::unique_ptr<CMainFrm> frame_;
    std::vector<std::string> messages_;
    MainFrameHooks previousHooks_;
    std::string table_;
    std::string previousTable_;
};

}  // namespace

TEST_F(FileDialogTyping, ANameTypedAheadOfTheDialogSavesAndOpensThatFile)
{
    ScratchDir scratch;
    int round = 0;
    for (const TypingCase& typing : kTypingCases) {
        SCOPED_TRACE(typing.name);
        const std::string path = scratch.File("Bracket" + std::to_string(++round) + ".ksp");
        const std::array<double, 4> drawn{3, 1, 37.0 + round, 11};
        TypeLine("new");
        TypeLine("line 3,1 " + std::to_string(37 + round) + ",11 ");
        ASSERT_EQ(Lines(), std::vector{drawn});

        TypeCommand(typing, "save", path, [&] { return Engine().Database().Path() == path; });
        EXPECT_TRUE(std::filesystem::exists(path));

        TypeLine("new");
        ASSERT_TRUE(Lines().empty());

        TypeCommand(typing, "open", path, [&] { return !Lines().empty(); });
        EXPECT_EQ(Engine().Database().Path(), path);
        EXPECT_EQ(Lines(), std::vector{drawn});
        EXPECT_EQ(messages_, std::vector<std::string>{});
        messages_.clear();
    }
}

// The first half of a name typed ahead of the dialog, the rest once it shows with the focus in its
// name box: the box holds the whole name in order.
TEST_F(FileDialogTyping, KeysTypedAheadComeBeforeThoseTypedIntoTheShownDialog)
{
    ScratchDir scratch;
    const std::string path = scratch.File("typed-in-two-parts.ksp");
    const std::string ahead = path.substr(0, path.size() / 2);
    QString nameBox;
    bool focusInNameBox = false;
    QTimer typeWhenShown;
    typeWhenShown.setInterval(5);
    QObject::connect(&typeWhenShown, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!name || QApplication::focusWidget() != name || name->text().isEmpty())
            return;
        typeWhenShown.stop();
        focusInNameBox = true;
        for (const char c : path.substr(ahead.size()))
            QTest::keyClick(static_cast<QWidget*>(nullptr), c);
        nameBox = name->text();
        dialog->reject();
    });
    typeWhenShown.start();
    DialogDeadline deadline;
    KeyClicks(&frame_->View(), "open " + ahead);
    ASSERT_TRUE(WaitUntil([this] { return CommandDone(); }));
    EXPECT_TRUE(focusInNameBox);
    EXPECT_EQ(nameBox.toStdString(), path);
    EXPECT_TRUE(Lines().empty());
}
