// Mouse input for widget tests without Qt Test: presses, releases, moves and the wheel sent straight
// to a widget, as the window system would deliver them.
#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

inline void SendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPointF local(at);
    QMouseEvent event(type, local, w.mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

inline void Press(QWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseButtonPress, at, button, button);
}

inline void Release(QWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

inline void Click(QWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    Press(w, at, button);
    Release(w, at, button);
}

inline void Click(QWidget& w)
{
    Click(w, w.rect().center());
}

// Clicks after the current event, so that a click that runs a modal step does not block the caller.
inline void ClickLater(QWidget* button)
{
    if (button)
        QTimer::singleShot(0, button, [button] { Click(*button); });
}

inline void MoveMouse(QWidget& w, QPoint at, Qt::MouseButtons held = Qt::NoButton)
{
    SendMouse(w, QEvent::MouseMove, at, Qt::NoButton, held);
}

inline void Wheel(QWidget& w, QPoint at, int delta)
{
    const QPointF local(at);
    QWheelEvent event(local, w.mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &event);
}

inline void Hover(QWidget& w, bool in)
{
    if (in) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&w, &leave);
    }
}

inline void Key(QWidget& w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&w, &release);
}
