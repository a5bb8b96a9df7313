/*
 * Draws a 256-value histogram curve, axes, a grey ramp and a threshold marker into an off-screen
 * buffer, and copies that buffer to the screen on paint. Redraw rebuilds the buffer and runs on
 * focus changes and on every threshold change, so paintEvent only copies. Presses and drags turn
 * the mouse x into a threshold, and the wheel steps it by 5. SetThreshold is the one path that
 * stores the threshold, redraws and calls the owner's callback.
 */
#include "controls/CHistogramCtrl.h"

#include "raster/RasterImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

namespace {
// Where the picture lies: value v at x = kLeft + v, bar height h ends at y = kBase - h.
constexpr int kLeft = 5;
constexpr int kBase = 88;
constexpr int kWheelStep = 5;
}  // namespace

int HistogramXOfValue(int value)
{
    // Example: value 255 lies at x = 260.
    return kLeft + value;
}

int HistogramThresholdAtX(int x)
{
    // Example: x = 3 gives 0, x = 133 gives 128, and x = 300 gives 255.
    return std::clamp(x - kLeft, 0, 255);
}

int HistogramWheelThreshold(int threshold, int delta)
{
    // Only the sign of delta counts, so one event moves the threshold by 5 whatever its size; a
    // delta of 0 moves it down.
    if (delta > 0)
        return std::min(threshold + kWheelStep, 255);
    return std::max(threshold - kWheelStep, 0);
}

CHistogramCtrl::CHistogramCtrl(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the buffer covers the control; no erase
}

CHistogramCtrl::~CHistogramCtrl() = default;

void CHistogramCtrl::Attach(const RasterImage* image)
{
    buffer_.CreateBlank(width() - 4, height() - 4, 16);
    image_ = image;
}

void CHistogramCtrl::SetHistogram(const uint8_t* heights)
{
    std::memcpy(heights_, heights, sizeof heights_);
}

void CHistogramCtrl::DrawPicture(QPainter& dc)
{
    // The buffer starts at the contents rectangle, so the picture is drawn from origin (0,0).
    const QRect client(QPoint(0, 0), contentsRect().size());
    dc.fillRect(client, isEnabled() ? QColor(250, 250, 250) : QColor(220, 220, 220));
    if (image_) {
        // A 1-bit image gets no curve but still gets the axes, the ramp and the marker.
        if (image_->BitsPerPixel() > 1) {
            QPoint curve[256];
            for (int i = 0; i < 256; ++i)
                curve[i] = QPoint(HistogramXOfValue(i), kBase - heights_[i]);
            dc.setPen(QPen(Qt::black, 1));
            dc.drawPolyline(curve, 256);
        }
        dc.setPen(QPen(QColor(150, 150, 150), 1));
        const QPoint axes[] = {{HistogramXOfValue(0), 8}, {HistogramXOfValue(0), 89}, {HistogramXOfValue(255), 89}};
        dc.drawPolyline(axes, 3);
        // A ramp of 256 one-pixel columns, each in its own grey, between y = 96 and y = 99.
        for (int grey = 0; grey <= 255; ++grey) {
            const int x = HistogramXOfValue(grey);
            dc.setPen(QPen(QColor(grey, grey, grey), 1));
            dc.drawLine(x, 99, x, 96);
        }
        // A vertical line with a small triangle at each end.
        const int x = HistogramXOfValue(threshold);
        // One polyline traces the bottom triangle (apex up at y = 90), the line up to y = 8, and
        // the top triangle (apex down at y = 8, base at y = 3).
        const QPoint marker[] = {{x, 90}, {x + 4, 94}, {x - 4, 94}, {x, 90}, {x, 8}, {x + 4, 3}, {x - 4, 3}, {x, 8}};
        dc.setPen(QPen(QColor(200, 50, 50), 1));
        dc.drawPolyline(marker, 8);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = client.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &dc, this);
    }
}

void CHistogramCtrl::Redraw()
{
    // When BeginDraw gives no painter, the buffer keeps its old picture, but the control is still
    // invalidated.
    if (QPainter* dc = buffer_.BeginDraw()) {
        DrawPicture(*dc);
        buffer_.EndDraw();
    }
    update();
}

void CHistogramCtrl::SetThreshold(int value)
{
    if (value == threshold)
        return;
    // Values outside 0 to 255 wrap (300 becomes 44); the handlers here pass only clamped values.
    threshold = uint8_t(value);
    Redraw();
    // Painting at once lets the marker follow a drag without waiting for the event loop.
    repaint();
    // The callback runs after the redraw, so the owner sees the new threshold already drawn.
    if (changeCallback)
        changeCallback(changeContext, this);
}

void CHistogramCtrl::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter dc(this);
    // Clipping keeps the copied buffer off the frame that QFrame has just drawn.
    dc.setClipRect(contentsRect());
    buffer_.Draw(dc, contentsRect().left(), contentsRect().top());
}

void CHistogramCtrl::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    Redraw();
}

void CHistogramCtrl::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    Redraw();
}

int CHistogramCtrl::ClientX(const QMouseEvent* event) const
{
    // Turns widget coordinates into the buffer's client coordinates, which HistogramThresholdAtX
    // expects.
    return event->position().toPoint().x() - contentsRect().left();
}

void CHistogramCtrl::mousePressEvent(QMouseEvent* event)
{
    if (!image_ || event->button() != Qt::LeftButton)
        return;
    // Taking the focus triggers a Redraw through focusInEvent, which adds the focus rectangle.
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    SetThreshold(HistogramThresholdAtX(ClientX(event)));
}

void CHistogramCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (image_ && dragging_)
        SetThreshold(HistogramThresholdAtX(ClientX(event)));
}

void CHistogramCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release ends the drag.
    if (image_ && event->button() == Qt::LeftButton)
        dragging_ = false;
}

void CHistogramCtrl::wheelEvent(QWheelEvent* event)
{
    // Unlike the mouse handlers, the wheel moves the threshold even when no image is attached.
    SetThreshold(HistogramWheelThreshold(threshold, event->angleDelta().y()));
    QFrame::wheelEvent(event);
}
