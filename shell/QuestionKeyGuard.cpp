#include "shell/QuestionKeyGuard.h"

#include "drawing/LanguageTable.h"
#include "engine/CommandEngine.h"
#include "shell/CMainView.h"
#include "shell/DialogKeyRelay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>

namespace {

bool IsQuestion(const QMessageBox& box)
{
    return box.buttons().size() >= 2;
}

bool IsEnter(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

QuestionKeyGuard::QuestionKeyGuard(CMainView& view, CommandEngine& engine) : view_(view), engine_(engine)
{
    qApp->installEventFilter(this);
}

QuestionKeyGuard::~QuestionKeyGuard()
{
    qApp->removeEventFilter(this);
}

bool QuestionKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && IsQuestion(*box))
            Begin(*box);
        return false;
    case QEvent::Hide:
        if (question_ && watched == question_)
            End();
        return false;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A widget sees a press again as it passes to its parents; its window sees it once.
        return watched->isWindowType() && OnPress(*static_cast<QWindow*>(watched), *event);
    default:
        return false;
    }
}

void QuestionKeyGuard::Begin(QMessageBox& question)
{
    question_ = &question;
    shownAt_ = Clock::now();
    lineOpen_ = view_.HasOpenTypedLine();
    // Keys typed while the window system moves the focus to the question would be dropped by Qt
    // (they come for the window it blocks); once it has the focus they reach it and are kept here.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (question_)
                WaitForKeyboardFocus(*question_);
        },
        Qt::QueuedConnection);
}

void QuestionKeyGuard::End()
{
    question_ = nullptr;
    lineOpen_ = false;
    DropKeptKeys();
}

void QuestionKeyGuard::DropKeptKeys()
{
    const std::string dropped = view_.DropTypedAhead();
    if (!dropped.empty())
        engine_.PrintMessage(GetLangString("TypedAheadDropped", "在回答提问之前键入, 未使用", true) + ": " + dropped);
}

// The gap since the previous press is read in the window system's time of the presses: keys that
// waited while the program was busy still show the rhythm they were typed in.
bool QuestionKeyGuard::OnPress(const QWindow& window, QEvent& event)
{
    const int interval = QGuiApplication::styleHints()->keyboardInputInterval();
    const ulong pressedAt = static_cast<const QInputEvent&>(event).timestamp();
    const bool typedOn = hasPressed_ && pressedAt - std::min(pressedAt, lastPressAt_) < ulong(interval);
    hasPressed_ = true;
    lastPressAt_ = pressedAt;
    const bool paused = !typedOn && Clock::now() - shownAt_ >= std::chrono::milliseconds(interval);
    if (!question_ || question_->windowHandle() != &window)
        return false;
    if (event.type() != QEvent::KeyPress)
        return !paused;  // a click on the question: a hand still busy with the drawing or the keys
    return OnQuestionKey(static_cast<const QKeyEvent&>(event), paused);
}

bool QuestionKeyGuard::OnQuestionKey(const QKeyEvent& key, bool paused)
{
    if (key.key() == Qt::Key_Escape) {
        DropKeptKeys();
        lineOpen_ = false;
        return !paused;
    }
    const bool startsALine = StartsALine(key);
    if (paused && !lineOpen_ && !startsALine)
        return false;  // the question takes it
    view_.HoldKey(key);
    if (startsALine)
        lineOpen_ = true;
    else if (IsEnter(key))
        lineOpen_ = false;
    return true;
}

bool QuestionKeyGuard::StartsALine(const QKeyEvent& key) const
{
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    // A button's mnemonic answers the question (QMessageBox takes the letter without Alt).
    for (const QAbstractButton* button : question_->buttons()) {
        const QKeySequence shortcut = button->shortcut();
        if (!shortcut.isEmpty() && shortcut[0].key() == key.key())
            return false;
    }
    return true;
}
