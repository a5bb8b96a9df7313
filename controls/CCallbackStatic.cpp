/*
 * Routes a widget's paint and mouse events to the owner's callbacks, each called with its own
 * context. A button press that has a callback captures the mouse before the callback runs and is
 * not passed on to QWidget. The release gives the capture back, and HasCapture reports the state
 * in between.
 */
#include "controls/CCallbackStatic.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// Any other button maps to -1, which no callback receives.
int ButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 0;
    case Qt::MiddleButton: return 1;
    case Qt::RightButton: return 2;
    default: return -1;
    }
}

}  // namespace

CCallbackStatic::CCallbackStatic(QWidget* parent) : QWidget(parent), cursor_(Qt::ArrowCursor)
{
    setCursor(cursor_);
}

CCallbackStatic::~CCallbackStatic() = default;

void CCallbackStatic::SetCursor(const QCursor& cursor)
{
    // Bitmap cursors all share one shape value, so they are always set again.
    if (cursor.shape() == cursor_.shape() && cursor.shape() != Qt::BitmapCursor)
        return;
    cursor_ = cursor;
    setCursor(cursor_);
}

void CCallbackStatic::Capture()
{
    captured_ = true;
    // captured_ is set even while the widget is hidden, but the mouse is grabbed only while it is
    // visible, as Qt requires for a grab.
    if (isVisible())
        grabMouse();
}

void CCallbackStatic::ReleaseCapture()
{
    if (captured_ && isVisible())
        releaseMouse();
    captured_ = false;
}

void CCallbackStatic::paintEvent(QPaintEvent*)
{
    // Nothing but the owner paints here, not even a background.
    if (!paint.function)
        return;
    QPainter dc(this);
    paint.function(paint.context, this, &dc);
}

void CCallbackStatic::mousePressEvent(QMouseEvent* event)
{
    const int button = ButtonNumber(event->button());
    if (button >= 0 && buttonDown.function) {
        Capture();
        const QPoint at = event->position().toPoint();
        buttonDown.function(buttonDown.context, this, button, at.x(), at.y());
        return;
    }
    if (button == 2)
        Capture();  // the right button takes the mouse even without a callback
    QWidget::mousePressEvent(event);
}

void CCallbackStatic::mouseReleaseEvent(QMouseEvent* event)
{
    const int button = ButtonNumber(event->button());
    const QPoint at = event->position().toPoint();
    // The left button gives up the capture before buttonUp runs and the other buttons after it, so
    // HasCapture reads false inside the callback only for the left button.
    if (button == 0)
        ReleaseCapture();
    if (button >= 0 && buttonUp.function)
        buttonUp.function(buttonUp.context, this, button, at.x(), at.y());
    if (button != 0)
        ReleaseCapture();
    if (!buttonUp.function)
        QWidget::mouseReleaseEvent(event);
}

void CCallbackStatic::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && doubleClick.function) {
        Capture();
        const QPoint at = event->position().toPoint();
        doubleClick.function(doubleClick.context, this, 0, at.x(), at.y());
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CCallbackStatic::mouseMoveEvent(QMouseEvent* event)
{
    if (!mouseMove.function) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    mouseMove.function(mouseMove.context, this, at.x(), at.y());
}

void CCallbackStatic::wheelEvent(QWheelEvent* event)
{
    if (!wheel.function) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint at = event->globalPosition().toPoint();
    // The vertical angle delta is narrowed to int16_t, and the event is accepted so that it does
    // not go on to the parent.
    wheel.function(wheel.context, this, int16_t(event->angleDelta().y()), at.x(), at.y());
    event->accept();
}
