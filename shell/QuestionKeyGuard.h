// A question asked while the user is typing (the drawing has changed: save it? the file exists:
// replace it?) takes no key of that typing: it waits for a key or a click made once the user could
// read it, and no file is written, replaced or dropped but by the user's own answer.
//
// A quick typist is ahead of the program: "open /home/me/yes.ksp" typed on a changed drawing starts
// the command at the blank and the question shows while the path is still being typed; its letters
// would answer it ("y" for Yes saves the drawing under the letters typed next, "n" for No drops it).
//
// The guard lives as long as the main frame and watches the input of every window (GUI thread). A
// question is a message box with two or more buttons. While one is shown, a key pressed on it is
// kept with the keys typed ahead instead of answering it when:
// - it goes on with the typing of the moment: it follows the question's appearance or the previous
//   key press or click by less than the platform's keyboard input interval (the time within which
//   key presses count as one word, 400 ms unless the desktop says otherwise);
// - it is a character that answers nothing there (the "/" or "t" of a path, not the question's
//   Y or N, Enter, Esc, blank, Tab or an arrow): it starts a line of typing, and every key up to the
//   line's Enter is kept too; so does a line typed ahead of the question.
// A click on the question counts only after such a pause as well. Esc drops what was kept. When the
// question closes, the keys kept and those typed ahead of it are dropped and the command history
// names them: they were typed without knowing the question, and no request is to have them.
#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>

class CMainView;
class CommandEngine;
class QKeyEvent;
class QMessageBox;
class QWindow;

class QuestionKeyGuard : public QObject {
public:
    QuestionKeyGuard(CMainView& view, CommandEngine& engine);
    ~QuestionKeyGuard() override;
    QuestionKeyGuard(const QuestionKeyGuard&) = delete;
    QuestionKeyGuard& operator=(const QuestionKeyGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;

    void Begin(QMessageBox& question);
    void End();
    // A key press or click, seen once, where the window system delivers it; true when it is kept.
    bool OnPress(const QWindow& window, QEvent& event);
    // A key press on the question; true when it is kept.
    bool OnQuestionKey(const QKeyEvent& key, bool paused);
    // A printable character that none of the question's keys is.
    bool StartsALine(const QKeyEvent& key) const;
    void DropKeptKeys();

    CMainView& view_;
    CommandEngine& engine_;
    QPointer<QMessageBox> question_;
    Clock::time_point shownAt_;
    bool hasPressed_ = false;
    ulong lastPressAt_ = 0;  // the window system's time of the last key press or click (ms)
    bool lineOpen_ = false;  // the keys kept end in a line of typing without its Enter
};
