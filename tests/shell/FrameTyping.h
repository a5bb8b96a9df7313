// Driving the running main window as the user does: keys sent to a widget as the window system
// delivers them, and waits that let the GUI thread answer the engine until a command is done.
#pragma once

#include "engine/CommandEngine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <chrono>
#include <string>

inline void KeyClick(QWidget* widget, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

inline Qt::Key KeyOf(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
    if (c >= 'A' && c <= 'Z')
        return static_cast<Qt::Key>(Qt::Key_A + (c - 'A'));
    return static_cast<Qt::Key>(static_cast<unsigned char>(c));  // digits, blank and punctuation share ASCII
}

inline void KeyClicks(QWidget* widget, const std::string& text)
{
    for (const char c : text)
        KeyClick(widget, KeyOf(c), QString(QChar(c)));
}

// Runs the GUI thread's events for the given time.
inline void Wait(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// No command runs, or the running one waits for input that has not been given yet.
inline bool IsFrameSettled(CommandEngine& engine)
{
    CommandThread& thread = engine.GetCommandThread();
    if (thread.IsBusy())
        return engine.Input().IsRequestActive() && !engine.Input().IsRequestAnswered();
    return thread.IsIdle();
}

// Lets the GUI thread answer the engine (and run the dialogs a command opens) until the engine has
// been settled for three rounds in a row, or the time is up. False when the time ran out.
inline bool SettleFrame(CommandEngine& engine, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int settledRounds = 0;
    while (settledRounds < 3) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settledRounds = IsFrameSettled(engine) ? settledRounds + 1 : 0;
    }
    return true;
}
