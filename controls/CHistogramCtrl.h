// The grey-level histogram of a raster image as a curve over a grey ramp, with a red marker at a
// threshold that the user moves with the left mouse button or the wheel.
//
// Owners (the threshold page, the Set Parameter dialog) attach the image, copy its histogram scaled
// to a peak of 80 into the control, write the threshold directly, call Redraw, and hear of every
// change made through the control by the change callback. The drawing has fixed coordinates: values
// 0 to 255 at x = 5 to 260, the picture at y = 3 to 99, in client coordinates; with its sunken
// 2-pixel edge the control is at least 270 x 104 pixels. GUI thread only.
#pragma once

#include "controls/CDib.h"

#include <QFrame>

#include <cstdint>

class RasterImage;

// The x of a grey value (0 to 255) in the picture: 5 + value.
int HistogramXOfValue(int value);
// The threshold of a press or drag at client x: x - 5 clamped to 0..255.
int HistogramThresholdAtX(int x);
// The threshold after one wheel turn: up by 5 to at most 255 for a positive delta, down by 5 to at
// least 0 otherwise.
int HistogramWheelThreshold(int threshold, int delta);

class CHistogramCtrl : public QFrame {
    Q_OBJECT
public:
    using ChangeCallback = void (*)(void* context, CHistogramCtrl* control);

    explicit CHistogramCtrl(QWidget* parent = nullptr);
    ~CHistogramCtrl() override;

    // Recreates the buffer at the client size (the window less 4 pixels) and stores the image (may be
    // null: no curve, axes, ramp or marker, and presses are ignored). Does not redraw.
    void Attach(const RasterImage* image);
    // Copies 256 bar heights (0 to 80). Does not redraw.
    void SetHistogram(const uint8_t* heights);
    // Draws the whole picture into the buffer and invalidates the control.
    void Redraw();
    // Stores a different value, redraws, repaints at once and calls the change callback; an equal
    // value changes nothing.
    void SetThreshold(int value);

    const CDib& Buffer() const { return buffer_; }
    bool IsDragging() const { return dragging_; }

    uint8_t threshold = 0;
    void* changeContext = nullptr;
    ChangeCallback changeCallback = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void DrawPicture(QPainter& dc);
    int ClientX(const QMouseEvent* event) const;

    bool dragging_ = false;
    uint8_t heights_[256] = {};
    const RasterImage* image_ = nullptr;
    CDib buffer_;
};
