/*
 * A framed preview surface. Its owners either supply a paint callback or draw into the offscreen
 * buffer between BeginDraw and EndDraw, after which paintEvent stretches the buffer over the
 * client area. Mouse, double-click, move and wheel events go to owner callbacks when they are set.
 * Controls in active-frame mode share one file-level pointer to the last one left-clicked, and
 * only that control draws the frame. Each new control clears the pointer, and so does the active
 * control when it is destroyed.
 */
#include "controls/CPreviewCtrl.h"

#include "display/OffscreenDC.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

QCursor* g_previewDragCursor = nullptr;

namespace {
// The control of the active-frame group that shows the red frame.
CPreviewCtrl* s_activeControl = nullptr;

// A mouse position in client coordinates, inside the edge.
QPoint ClientPosition(const QFrame* control, const QMouseEvent* event)
{
    return event->position().toPoint() - control->contentsRect().topLeft();
}

int ButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::MiddleButton:
        return PreviewButton::kMiddle;
    case Qt::RightButton:
        return PreviewButton::kRight;
    default:
        return PreviewButton::kLeft;
    }
}

Qt::BrushStyle HatchPattern(int hatchStyle)
{
    switch (hatchStyle) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}
}  // namespace

CPreviewCtrl::CPreviewCtrl(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    // Owners follow the mouse without a button held too (the colour pick shows the colour under it).
    setMouseTracking(true);
    s_activeControl = nullptr;
}

CPreviewCtrl::~CPreviewCtrl()
{
    // A destroyed control cannot stay the active one: the group is left without a frame.
    if (s_activeControl == this)
        s_activeControl = nullptr;
}

CPreviewCtrl* CPreviewCtrl::ActiveControl()
{
    return s_activeControl;
}

int CPreviewCtrl::CreateBuffer(int width, int height, int bitsPerPixel)
{
    return buffer_.CreateBlank(width, height, bitsPerPixel);
}

int CPreviewCtrl::CreateBufferForWindow(int bitsPerPixel)
{
    // The window less 4 pixels, for the 2-pixel sunken edge on each side, so the buffer matches
    // the client area.
    return CreateBuffer(width() - 4, height() - 4, bitsPerPixel);
}

int CPreviewCtrl::LoadBufferResource(const QString& resourceName, const QString& resourceType)
{
    return buffer_.LoadResourceBitmap(resourceName, resourceType);
}

QRect CPreviewCtrl::GetBufferRect() const
{
    return QRect(0, 0, buffer_.GetWidth(), buffer_.GetHeight());
}

QRect CPreviewCtrl::GetClientSize() const
{
    return QRect(QPoint(0, 0), contentsRect().size());
}

QPainter* CPreviewCtrl::BeginDraw()
{
    return buffer_.BeginDraw();
}

int CPreviewCtrl::EndDraw()
{
    return buffer_.EndDraw();
}

int CPreviewCtrl::EndDrawAndRefresh()
{
    const int result = buffer_.EndDraw();
    repaint();
    return result;
}

void CPreviewCtrl::FillBufferWith(const QBrush& brush, bool whiteBehind)
{
    QPainter* dc = BeginDraw();
    if (!dc)
        return;
    const QRect client = GetClientSize();
    // White goes first so that the gaps between the hatch lines come out white rather than showing
    // older buffer content.
    if (whiteBehind)
        dc->fillRect(client, Qt::white);
    dc->fillRect(client, brush);
    EndDrawAndRefresh();
}

void CPreviewCtrl::FillBuffer(COLORREF color)
{
    FillBufferWith(QBrush(ToQColor(color)), false);
}

void CPreviewCtrl::FillBufferHatched(int hatchStyle, COLORREF color)
{
    FillBufferWith(QBrush(ToQColor(color), HatchPattern(hatchStyle)), true);
}

void CPreviewCtrl::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter dc(this);
    // After the translation, 0,0 is the top left of the client area, the same origin as the mouse
    // positions given to the callbacks.
    dc.translate(contentsRect().topLeft());
    dc.setClipRect(GetClientSize());
    // A paint callback replaces all the drawing below, both the buffer and the active frame.
    if (paintCallback) {
        paintCallback(paintContext, this, &dc);
        return;
    }
    const QRect client = GetClientSize();
    // The whole buffer is scaled to the client size, so a buffer made at another size is stretched
    // or shrunk.
    buffer_.StretchDraw(dc, 0, 0, client.width(), client.height(), 0, 0, buffer_.GetWidth(), buffer_.GetHeight());
    if (activeFrameMode && s_activeControl == this) {
        dc.setPen(QPen(QColor(200, 50, 50), 1));
        // Three nested one-pixel outlines, inset 1 to 3 pixels from the client edges.
        for (int inset = 1; inset <= 3; ++inset) {
            const int right = client.width() - inset;
            const int bottom = client.height() - inset;
            const QPoint corners[] = {{inset, inset}, {right, inset}, {right, bottom}, {inset, bottom}, {inset, inset}};
            dc.drawPolyline(corners, 5);
        }
    }
}

void CPreviewCtrl::UpdateCursor()
{
    // The drag cursor applies only while a button is held after a press reached the down callback;
    // a null cursor behind dragCursor hides the pointer.
    if (buttonHeld_ && dragCursor)
        setCursor(*dragCursor ? **dragCursor : QCursor(Qt::BlankCursor));
    else
        unsetCursor();
}

void CPreviewCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = ClientPosition(this, event);
    // With a down callback the press goes only to it, and both the active-frame selection and
    // QFrame's handling are skipped.
    if (buttonDownCallback) {
        buttonHeld_ = true;
        setFocus(Qt::MouseFocusReason);
        buttonDownCallback(buttonDownContext, this, ButtonNumber(event->button()), at.x(), at.y());
        UpdateCursor();
        return;
    }
    if (event->button() == Qt::LeftButton && activeFrameMode) {
        CPreviewCtrl* previous = s_activeControl;
        s_activeControl = this;
        // The control that lost the frame repaints too, so the frame moves instead of appearing
        // twice.
        if (previous && previous != this)
            previous->update();
        update();
    }
    QFrame::mousePressEvent(event);
}

void CPreviewCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt releases the mouse grab of the press by itself.
    const QPoint at = ClientPosition(this, event);
    if (buttonUpCallback) {
        buttonHeld_ = false;
        buttonUpCallback(buttonUpContext, this, ButtonNumber(event->button()), at.x(), at.y());
        UpdateCursor();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void CPreviewCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = ClientPosition(this, event);
    if (doubleClickCallback) {
        setFocus(Qt::MouseFocusReason);
        doubleClickCallback(doubleClickContext, this, ButtonNumber(event->button()), at.x(), at.y());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Without a double-click callback, a left double click is sent to the parent as a message
        // when the parent can receive one.
        if (auto* target = dynamic_cast<MessageTarget*>(parentWidget()))
            target->Send(WM_CAD_PREVIEW_DBLCLK, 0, 0);
    }
    QFrame::mouseDoubleClickEvent(event);
}

void CPreviewCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (moveCallback) {
        const QPoint at = ClientPosition(this, event);
        moveCallback(moveContext, this, at.x(), at.y());
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void CPreviewCtrl::wheelEvent(QWheelEvent* event)
{
    if (wheelCallback) {
        const QPoint at = event->globalPosition().toPoint();
        // The wheel delta is cut to 16 bits, and the position is given in screen coordinates,
        // unlike the client positions of the other callbacks.
        wheelCallback(wheelContext, this, int16_t(event->angleDelta().y()), at.x(), at.y());
        event->accept();
        return;
    }
    QFrame::wheelEvent(event);
}

void CPreviewCtrl::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    // Focus changes repaint only controls with a down callback, the ones that take the focus on a
    // press.
    if (buttonDownCallback)
        update();
}

void CPreviewCtrl::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    if (buttonDownCallback)
        update();
}
