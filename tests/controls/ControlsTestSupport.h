// Shared helpers of the control tests: mouse and wheel events sent straight to a widget, a parent
// window that records the messages its controls send, and pixel reads of a rendered widget.
#pragma once

#include "platform/MessageTarget.h"
#include "platform/UiServices.h"

#include "common/Waiting.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <cstdint>
#include <vector>

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(widget, QEvent::MouseButtonPress, at, button, button);
}

inline void Release(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

inline void MoveHeld(QWidget* widget, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
{
    SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, held);
}

inline void SendWheel(QWidget* widget, QPoint at, int delta)
{
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// A key press and release sent straight to a widget; `text` is what the key types.
inline void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Types each character of the text as one key.
inline void TypeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        const int key = c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
        KeyClick(widget, key, Qt::NoModifier, QString(c));
    }
}

// Counts the beeps that the controls ask for.
class BeepCounter : public UiServices {
public:
    BeepCounter() { previous_ = InstallUiServices(this); }
    ~BeepCounter() override { InstallUiServices(previous_); }
    void Beep() override { ++beeps; }
    int beeps = 0;

private:
    UiServices* previous_;
};

// Shows a window and makes it the active one, so that its widgets can take the focus.
inline void ShowActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
}

// A click into an edit of an active window, then Ctrl+A and the text typed key by key, as a user
// replaces a field's text. False when the click did not give the edit the focus.
inline bool ClickAndType(QLineEdit* edit, const QString& text)
{
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    if (!WaitUntil([&] { return edit->hasFocus(); }, 5000))
        return false;
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    return true;
}

// The widget as it paints itself, one image pixel per widget pixel.
inline QImage Rendered(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);  // what the widget leaves unpainted
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A point given in a framed control's client coordinates, as the widget receives it.
inline QPoint AtClient(const QFrame* control, int x, int y)
{
    return control->contentsRect().topLeft() + QPoint(x, y);
}

// The client area of a framed control as it paints itself.
inline QImage RenderedClient(QFrame* control)
{
    return Rendered(control).copy(control->contentsRect());
}

struct ReceivedMessage {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};

// A dialog-like parent that takes the messages its controls send.
class RecordingParent : public QWidget, public MessageTarget {
public:
    std::vector<ReceivedMessage> received;
    bool IsTargetThread() const override { return true; }

protected:
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override
    {
        received.push_back({msg, wParam, lParam});
        return 0;
    }
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override
    {
        received.push_back({msg, wParam, lParam});
        return true;
    }
};
