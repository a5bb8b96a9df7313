// A static control that hands its painting and mouse input to functions its owner registers, as
// (context, function) pairs with the context first; used as a preview area. Without callbacks it paints
// nothing and leaves the mouse to the default handling. GUI thread only; the callbacks run inside the
// control's event handling.
#pragma once

#include <QCursor>
#include <QWidget>

#include <cstdint>

class CCallbackStatic;
class QPainter;

using StaticPaintProc = void (*)(void* context, CCallbackStatic* control, QPainter* dc);
// button: 0 left, 1 middle, 2 right; x and y in client coordinates.
using StaticMouseProc = void (*)(void* context, CCallbackStatic* control, int button, int x, int y);
using StaticMoveProc = void (*)(void* context, CCallbackStatic* control, int x, int y);
// x and y in screen coordinates, as the wheel reports them.
using StaticWheelProc = void (*)(void* context, CCallbackStatic* control, int16_t delta, int x, int y);

template <typename Proc>
struct StaticCallback {
    void* context = nullptr;
    Proc function = nullptr;
};

class CCallbackStatic : public QWidget {
    Q_OBJECT
public:
    explicit CCallbackStatic(QWidget* parent = nullptr);
    ~CCallbackStatic() override;

    // Shown at once when it differs from the present one.
    void SetCursor(const QCursor& cursor);
    // Whether a press has taken the mouse and no release has given it back.
    bool HasCapture() const { return captured_; }

    // Filled by the owner before the control gets input.
    StaticCallback<StaticPaintProc> paint;
    StaticCallback<StaticMouseProc> buttonDown;
    StaticCallback<StaticMouseProc> buttonUp;
    StaticCallback<StaticMoveProc> mouseMove;
    StaticCallback<StaticMouseProc> doubleClick;
    StaticCallback<StaticWheelProc> wheel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Capture();
    void ReleaseCapture();

    QCursor cursor_;
    bool captured_ = false;
};
