/*
 * Shows a still picture through a zoom viewport and keeps a mark, in picture pixels, that the user
 * places. Every paint draws the mark onto a fresh copy of the picture, so the picture itself is
 * never drawn on. SetPicture must run after the picture is filled, to centre the mark and show the
 * whole picture. Each move of the mark repaints and sends WM_CAM_MARK_MOVED to a parent that is a
 * MessageTarget. Without a picture, a placeholder image is centred on white.
 */
#include "scanplugin/CPictureCtrl.h"

#include "platform/MessageTarget.h"
#include "scanplugin/CIPicture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

CPictureCtrl::CPictureCtrl(QWidget* parent)
    : QWidget(parent), placeholder_(PluginResourcePath(4054, QStringLiteral("BITMAP")))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void CPictureCtrl::SetPicture()
{
    if (!HasPicture())
        return;
    // Integer halves: a 640 x 480 picture puts the mark at (320, 240).
    mark_ = QPoint(picture_.GetWidth() / 2, picture_.GetHeight() / 2);
    viewport_.Init(picture_.GetWidth(), picture_.GetHeight(), picture_.GetWidth(), picture_.GetHeight());
    setCursor(Qt::CrossCursor);
    update();
}

void CPictureCtrl::DrawMarked()
{
    // The buffer is rebuilt from the untouched picture on every call, so the previous mark never
    // lingers and a larger picture still fits.
    drawBuffer_.Create(picture_.GetWidth(), picture_.GetHeight(), 3);
    drawBuffer_.CopyFrom(picture_, 0, 0);
    QPainter painter;
    // If painting cannot begin, the buffer keeps the plain copy without the mark.
    if (!drawBuffer_.BeginPaint(painter))
        return;
    painter.setPen(QPen(QColor(255, 0, 0), 0));
    painter.setBrush(Qt::NoBrush);
    // The circle of radius 10 and the cross arms of 15 are in picture pixels, so they grow with
    // the zoom when the buffer is stretched.
    painter.drawEllipse(mark_, 10, 10);
    painter.drawLine(mark_.x() - 15, mark_.y(), mark_.x() + 15, mark_.y());
    painter.drawLine(mark_.x(), mark_.y() - 15, mark_.x(), mark_.y() + 15);
}

bool CPictureCtrl::SaveMarkedPicture(const std::string& path)
{
    if (!HasPicture())
        return false;
    DrawMarked();
    return drawBuffer_.SaveBmp(path);
}

void CPictureCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!HasPicture()) {
        painter.fillRect(rect(), Qt::white);
        painter.drawImage((width() - placeholder_.width()) / 2, (height() - placeholder_.height()) / 2, placeholder_);
        return;
    }
    DrawMarked();
    // Only the viewport's visible part of the marked buffer is drawn, stretched over a rectangle
    // the size of the whole picture at the widget's corner.
    drawBuffer_.DrawTo(painter, QRectF(0, 0, picture_.GetWidth(), picture_.GetHeight()),
                       QRectF(viewport_.GetVisibleRect()), false);
}

void CPictureCtrl::MarkMoved()
{
    update();
    if (auto* target = dynamic_cast<MessageTarget*>(parentWidget()))
        target->Send(WM_CAM_MARK_MOVED, 0, 0);
}

void CPictureCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (HasPicture()) {
            QPoint point = event->position().toPoint();
            // The click is converted in place from window to picture coordinates through the
            // current zoom and pan.
            viewport_.WindowToImage(point);
            mark_ = point;
        }
        // The parent is told even without a picture, when the mark has not changed.
        MarkMoved();
    } else if (event->button() == Qt::MiddleButton && HasPicture()) {
        dragging_ = true;
        panAnchor_ = event->position().toPoint();
        // Grabbing the mouse keeps move and release events coming while the drag leaves the
        // widget.
        grabMouse();
        setCursor(Qt::ClosedHandCursor);
    }
}

void CPictureCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && HasPicture() && dragging_) {
        dragging_ = false;
        setCursor(Qt::CrossCursor);
        releaseMouse();
    }
}

void CPictureCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // Hovering takes the keyboard focus, so the arrow keys move the mark without a click first.
    if (!hasFocus())
        setFocus();
    if ((event->buttons() & Qt::MiddleButton) && dragging_) {
        const QPoint point = event->position().toPoint();
        if (viewport_.Pan(point.x() - panAnchor_.x(), point.y() - panAnchor_.y())) {
            // The anchor advances only when Pan moved the view; otherwise later offsets keep
            // growing from the old anchor.
            panAnchor_ = point;
            update();
        }
    }
}

void CPictureCtrl::wheelEvent(QWheelEvent* event)
{
    if (!HasPicture())
        return;
    const QPoint point = event->position().toPoint();
    viewport_.ZoomAt(point.x(), point.y(), event->angleDelta().y());
    update();
}

void CPictureCtrl::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys keep the mark inside the picture: at x = 0 Left keeps 0, and in a 640-wide
    // picture Right stops at 639. Other keys go to QWidget.
    const int w = picture_.GetWidth(), h = picture_.GetHeight();
    switch (event->key()) {
    case Qt::Key_Left: mark_.setX(std::max(0, mark_.x() - 1)); break;
    case Qt::Key_Right: mark_.setX(std::min(w - 1, mark_.x() + 1)); break;
    case Qt::Key_Up: mark_.setY(std::max(0, mark_.y() - 1)); break;
    case Qt::Key_Down: mark_.setY(std::min(h - 1, mark_.y() + 1)); break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    MarkMoved();
}
