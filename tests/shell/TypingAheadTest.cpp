// Keys typed ahead of the program, as a quick typist or a paste does: each is read, in the order typed,
// by the request it was typed for, whatever the speed. A file name typed right after "save" or "open",
// before the file dialog has shown, answers that dialog whole (an Enter typed ahead accepts it); the
// points and keywords typed after a command's name make the same drawing at any speed; and a question
// that comes up while keys are still coming (save the changed drawing? replace the file?) is answered
// by none of them: it waits for the user, and the keys it kept are named in the history.
#include "shell/CMainFrm.h"

#include "commands/DrawingCommands.h"
#include "commands/FileChooserDialog.h"
#include "commands/FileCommands.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyline.h"
#include "shell/CCommandBar.h"
#include "shell/CHistoryEdit.h"
#include "shell/CMainView.h"
#include "shell/InstanceTable.h"
#include "shell/MainFrameHooks.h"
#include "shell/MenuBarBuilder.h"
#include "shell/ShellFileServices.h"

#include "common/ScratchDir.h"
#include "common/Waiting.h"
#include "shell/WindowSystemTypist.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QStyleHints>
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
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// Closes the dialogs still open when the time is up (a name that never arrived, a question answered
// wrongly that led to another dialog), so that the test fails instead of waiting in a dialog's event
// loop for ever.
class DialogDeadline {
public:
    DialogDeadline()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            timer_.setInterval(50);  // then each dialog that follows
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (!expired_)
                    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                        nameBox_ = name->text().toStdString();
                expired_ = true;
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

class TypingAhead : public ::testing::Test {
protected:
    void SetUp() override { OpenFrame(); }
    void OpenFrame()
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
    void TearDown() override { CloseFrame(); }
    void CloseFrame()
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

    // Every entity of the drawing in the order drawn, as text: "line 20,0 50,0", "circle 0,0 5",
    // "polyline 40,0 90,0 90,5 40,5 closed".
    std::vector<std::string> Entities()
    {
        std::vector<std::string> out;
        const auto point = [](const Point2d& p) {
            std::ostringstream text;
            text << ' ' << p.x << ',' << p.y;
            return text.str();
        };
        for (GxEntity* entity : Engine().Database().CurrentBlock()->Entities()) {
            if (auto* line = dynamic_cast<GxLine*>(entity)) {
                out.push_back("line" + point(line->Start()) + point(line->End()));
            } else if (auto* circle = dynamic_cast<GxCircle*>(entity)) {
                out.push_back("circle" + point(circle->Centre()) + ' ' + std::to_string(int(circle->Radius())));
            } else if (auto* polyline = dynamic_cast<GxPolyline*>(entity)) {
                std::string text = "polyline";
                for (int32_t i = 0; i < polyline->Vertices().Count(); ++i)
                    text += point(polyline->Vertices()[i]);
                out.push_back(text + (polyline->IsClosed() ? " closed" : ""));
            } else {
                out.push_back("other");
            }
        }
        return out;
    }

    std::vector<std::string> History() const
    {
        std::vector<std::string> out;
        for (const QString& line : frame_->CommandBar().History().toPlainText().split('\n'))
            out.push_back(line.toStdString());
        return out;
    }

    // Types through the window system and waits until every key has been taken by the program and
    // `done` holds.
    bool TypeAtSpeed(const std::string& keys, milliseconds delay, const std::function<bool()>& done)
    {
        Typist typist(keys, delay);
        return WaitUntil([&] {
            return typist.Finished() && QWindowSystemInterface::windowSystemEventsQueued() == 0 && done();
        });
    }

    // The question shown, if any.
    static QMessageBox* Question() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

    // Types through the window system until a question comes up; once every key has been taken,
    // `answer` runs from the question's own event loop (the test's code waits outside it). True when
    // it ran and the command has ended after it; file dialogs shown after the question are closed.
    bool TypeThenAnswer(const std::string& keys, milliseconds delay, const std::function<void(QMessageBox&)>& answer)
    {
        DialogDeadline deadline;
        Typist typist(keys, delay);
        bool answered = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (answered && dialog) {
                if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                    dialogNameBox_ = name->text().toStdString();
                dialog->reject();
            }
            QMessageBox* question = Question();
            if (answered || !question || !typist.Finished() || QWindowSystemInterface::windowSystemEventsQueued() != 0)
                return;
            answered = true;
            answer(*question);
        });
        poll.start();
        return WaitUntil([&] { return answered && !Question() && CommandDone(); }) && !deadline.Expired();
    }

    // Waits as a person reading the question does before answering it.
    static void Read() { Wait(QGuiApplication::styleHints()->keyboardInputInterval() + 100); }

    // Clicks the button through the window system.
    static void Click(QMessageBox& question, QMessageBox::StandardButton which)
    {
        QAbstractButton* button = question.button(which);
        ASSERT_NE(button, nullptr);
        const QPoint local = button->mapTo(&question, button->rect().center());
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons state = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
                question.windowHandle(), local, question.mapToGlobal(local), state, Qt::LeftButton, type);
        }
    }

    std::unique_ptr<CMainFrm> frame_;
    std::vector<std::string> messages_;
    std::string dialogNameBox_ = "not shown";  // the name box of the last file dialog closed
    MainFrameHooks previousHooks_;
    std::string table_;
    std::string previousTable_;
};

using FileDialogTyping = TypingAhead;
using TypedKeys = TypingAhead;
using TypedQuestion = TypingAhead;

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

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
        TypeLine("line 3,1 " + std::to_string(34 + round) + ",10 ");  // the second point from the first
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

// Points, a keyword, Esc and the next command typed in one go: while a command works between two
// requests its keys wait and then go, in order, where the next request takes them (the dynamic-input
// box, which reads a point after the first from the last one). The drawing is the same at any speed.
TEST_F(TypedKeys, TheSameKeysMakeTheSameDrawingAtAnySpeed)
{
    const std::string keys = "line 20,0 30,0 30,10 c\r"
                             "circle 0,0 5\r"
                             "line 60,0 10,0 \x1b"
                             "rect 40,0 50,5\r";
    const std::vector<std::string> drawing = {
        "line 20,0 50,0", "line 50,0 80,10", "line 80,10 20,0", "circle 0,0 5", "line 60,0 70,0",
        "line 40,5 90,5", "line 40,5 40,0", "line 40,0 90,0", "line 90,0 90,5"};  // rect: four lines
    for (const int delay : {0, 0, 0, 20, 20, 20, 100}) {
        SCOPED_TRACE(std::to_string(delay) + " ms a key");
        CloseFrame();
        OpenFrame();
        EXPECT_TRUE(TypeAtSpeed(keys, milliseconds(delay), [&] { return CommandDone() && Entities().size() >= drawing.size(); }));
        EXPECT_EQ(Entities(), drawing);
    }
}

// "open <path>" typed on a changed drawing: the question to save it comes up while the path is still
// being typed. Neither the "y" nor the "n" in the path, nor its Enter, answers it, nor the keys typed
// after "quit"'s Enter: the question waits, nothing is written, replaced or dropped. Cancel, clicked
// once the question could be read, leaves the drawing as it was and names the keys kept.
TEST_F(TypedQuestion, KeysTypedOnAfterACommandAnswerNoQuestion)
{
    ASSERT_TRUE(LoadMenuFile(Engine()));  // its language package: the history in English
    ScratchDir scratch;
    const std::string existing = scratch.File("n_first.ksp");
    WriteFile(existing, "another drawing");
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Path());  // a relative name lands in the scratch folder
    struct Case {
        std::string keys;
        std::string kept;
    };
    const Case cases[] = {
        {"open yes_first.ksp\r", "yes_first.ksp<Enter>"},
        {"open " + existing + "\r", existing + "<Enter>"},
        {"quit\ryes\r", "yes<Enter>"},
    };
    for (const Case& typed : cases) {
        for (const int delay : {0, 20, 100}) {
            SCOPED_TRACE(typed.keys + " at " + std::to_string(delay) + " ms a key");
            CloseFrame();
            OpenFrame();
            frame_->SetMessageBoxHandler({});  // the questions are asked for real
            TypeLine("line 3,1 4,1 ");
            const std::vector<std::string> drawing = Entities();
            ASSERT_EQ(drawing.size(), 1u);

            EXPECT_TRUE(TypeThenAnswer(typed.keys, milliseconds(delay), [&](QMessageBox& question) {
                EXPECT_EQ(FilesIn(scratch.Path()), std::set<std::string>{"n_first.ksp"});
                EXPECT_EQ(Contents(existing), "another drawing");
                EXPECT_EQ(Entities(), drawing);
                EXPECT_TRUE(frame_->isVisible());
                Read();
                Click(question, QMessageBox::Cancel);
            }));
            EXPECT_EQ(FilesIn(scratch.Path()), std::set<std::string>{"n_first.ksp"});
            EXPECT_EQ(Entities(), drawing);
            EXPECT_TRUE(Engine().Database().IsModified());
            EXPECT_TRUE(frame_->isVisible());
            EXPECT_EQ(History().back(), "Typed before the question was answered, not used: " + typed.kept);
        }
    }
    std::filesystem::current_path(home);
}

// A key pressed once the question could be read answers it: "n", after the path typed ahead was kept,
// says No, and the open goes on with an empty Open dialog (the path typed before the answer is not
// taken for it).
TEST_F(TypedQuestion, AKeyPressedOnceTheQuestionCouldBeReadAnswersIt)
{
    ASSERT_TRUE(LoadMenuFile(Engine()));
    ScratchDir scratch;
    const std::string existing = scratch.File("n_first.ksp");
    WriteFile(existing, "another drawing");
    frame_->SetMessageBoxHandler({});
    TypeLine("line 3,1 4,1 ");
    const std::vector<std::string> drawing = Entities();
    EXPECT_TRUE(TypeThenAnswer("open " + existing + "\r", milliseconds(0), [](QMessageBox&) {
        Read();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
                nullptr, type, Qt::Key_N, Qt::NoModifier, "n");
    }));
    EXPECT_EQ(dialogNameBox_, "");
    EXPECT_EQ(Entities(), drawing);
    EXPECT_EQ(Contents(existing), "another drawing");
    const std::vector<std::string> history = History();
    EXPECT_NE(std::find(history.begin(), history.end(),
                        "Typed before the question was answered, not used: " + existing + "<Enter>"),
              history.end());
}

// "save <existing file>" typed on, the next keys coming while the file dialog asks whether to replace
// the file: they do not answer it, and the file stays as it was.
TEST_F(TypedQuestion, KeysTypedOnDoNotAnswerTheReplaceQuestion)
{
    ASSERT_TRUE(LoadMenuFile(Engine()));
    ScratchDir scratch;
    const std::string existing = scratch.File("p.ksp");
    WriteFile(existing, "the drawing kept in p.ksp");
    for (const int delay : {0, 100}) {
        SCOPED_TRACE(std::to_string(delay) + " ms a key");
        TypeLine("line 3,1 4,1 ");
        EXPECT_TRUE(TypeThenAnswer("save " + existing + "\ryes\r", milliseconds(delay), [&](QMessageBox& question) {
            EXPECT_EQ(Contents(existing), "the drawing kept in p.ksp");
            Read();
            Click(question, QMessageBox::No);  // back in the file dialog, which is then closed
        }));
        EXPECT_EQ(Contents(existing), "the drawing kept in p.ksp");
        EXPECT_EQ(FilesIn(scratch.Path()), std::set<std::string>{"p.ksp"});
        EXPECT_EQ(History().back(), "Typed before the question was answered, not used: yes<Enter>");
    }
}
