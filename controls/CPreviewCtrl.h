// A static picture that shows its back buffer stretched over the client area and hands every mouse
// action, and optionally its painting, to its owner through plain function callbacks.
//
// Owners (the raster, colour-pick and option dialogs) set the callback pairs, the active-frame flag
// and the drag cursor directly, usually in their dialog's initialisation; a null callback means the
// action is not handed on. The control has no zoom, pan or selection of its own: owners implement
// those in their callbacks and redraw the buffer between BeginDraw and EndDraw(AndRefresh).
// The control has the sunken 2-pixel edge that dialogs give it, so its client area (where the
// buffer shows and mouse positions count from) is the window less 2 pixels a side. GUI thread only.
#pragma once

#include "controls/CDib.h"
#include "drawing/ColorRef.h"

#include <QFrame>

class QCursor;

// Buttons as the callbacks number them.
namespace PreviewButton {
constexpr int kLeft = 0;
constexpr int kMiddle = 1;
constexpr int kRight = 2;
}

// The program-wide drag cursor, shown over a preview while a button is held. The program never loads
// one, so by default the mouse pointer is hidden while a button is held.
extern QCursor* g_previewDragCursor;

class CPreviewCtrl : public QFrame {
    Q_OBJECT
public:
    using PaintCallback = void (*)(void* context, CPreviewCtrl* control, QPainter* dc);
    using ButtonCallback = void (*)(void* context, CPreviewCtrl* control, int button, int x, int y);
    using MoveCallback = void (*)(void* context, CPreviewCtrl* control, int x, int y);
    // x and y are screen coordinates; delta is 120 per notch upward, -120 downward.
    using WheelCallback = void (*)(void* context, CPreviewCtrl* control, int delta, int x, int y);

    explicit CPreviewCtrl(QWidget* parent = nullptr);
    ~CPreviewCtrl() override;

    // The buffer as a blank bitmap; non-zero on success, 0 leaves it empty or as it was.
    int CreateBuffer(int width, int height, int bitsPerPixel);
    // The same at the window's size, each side reduced by 4 pixels: the client size.
    int CreateBufferForWindow(int bitsPerPixel);
    int LoadBufferResource(const QString& resourceName, const QString& resourceType = QStringLiteral("BITMAP"));
    QRect GetBufferRect() const;
    QRect GetClientSize() const;

    // A painter on the buffer, owned by the buffer until one of the end operations.
    QPainter* BeginDraw();
    int EndDraw();
    int EndDrawAndRefresh();
    // Fills (0, 0, client width, client height) of the buffer and repaints at once.
    void FillBuffer(COLORREF color);
    // The same with a hatch of the Windows hatch style (0 horizontal, 1 vertical, 2 "\", 3 "/", 4 cross,
    // 5 diagonal cross) over the buffer's white background.
    void FillBufferHatched(int hatchStyle, COLORREF color);

    const CDib& Buffer() const { return buffer_; }
    bool IsButtonHeld() const { return buttonHeld_; }
    // The control of the active-frame group that shows the red frame; null when none.
    static CPreviewCtrl* ActiveControl();

    bool activeFrameMode = false;
    QCursor** dragCursor = &g_previewDragCursor;
    void* paintContext = nullptr;
    PaintCallback paintCallback = nullptr;
    void* buttonDownContext = nullptr;
    ButtonCallback buttonDownCallback = nullptr;
    void* buttonUpContext = nullptr;
    ButtonCallback buttonUpCallback = nullptr;
    void* moveContext = nullptr;
    MoveCallback moveCallback = nullptr;
    void* wheelContext = nullptr;
    WheelCallback wheelCallback = nullptr;
    void* doubleClickContext = nullptr;
    ButtonCallback doubleClickCallback = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UpdateCursor();
    void FillBufferWith(const QBrush& brush, bool whiteBehind);

    bool buttonHeld_ = false;
    CDib buffer_;
    bool reserved_ = false;
};
