// The drawing view: the main frame's client pane, where the drawing is shown and picked.
//
// It draws nothing itself: a paint hands the window's painter to the display device and lets the
// drawing's view context paint the composed bitmaps, previews and overlays. Every key and message of
// the view goes to the command engine's filter first (until the frame starts closing). The redraw
// thread's finished background pass arrives as WM_PAINT with the "background ready" flag; only here,
// on the GUI thread, is the view's repaint mark then set. Painting, resizing and zooming never wait
// for the redraw thread.
//
// A pan (the view moved by whole pixels at the same scale) is shown at once by shifting the last
// composed picture; the full composition follows once the view has held still for a moment, so a
// pan drag stays fluid however large the drawing is.
//
// The view owns the dynamic-input box (CDynamicInputEdit) that the engine shows next to the cursor;
// every resize hands it to the engine's dynamic input. The box passes its field commands to the view.
//
// Keys typed while a command works between two requests (a quick typist is ahead of it) wait in the
// view, whether they came to the view or to the box, and go in the order typed to the request that
// comes next, where that request takes keys: the box, or the command line after a click into it. So
// the same keys make the same drawing however fast they come.
#pragma once

#include "drawing/AffineMatrix.h"
#include "platform/MessageTarget.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class CDynamicInputEdit;
class CMainFrm;
class QKeyEvent;
class QTimer;

// The view is a MessageTarget too (its own window's): what its children post (the dynamic-input box's
// keys) reaches WindowProc as the view's messages.
class CMainView : public QWidget, public MessageTarget {
public:
    explicit CMainView(CMainFrm& frame);
    ~CMainView() override;

    // Messages of the view window (GUI thread): the engine's filter first while forwarding is on.
    intptr_t WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    MessageTarget& Target() { return *target_; }

    // The frame is the active window; with the dynamic-input edit shown, the focus goes into it.
    void SetActive(bool active);
    bool IsActive() const { return active_; }
    // The engine's crosshair flag: while the view is active and the flag is set, no system cursor.
    void SetCursorHidden(bool hidden);
    bool IsCursorHidden() const { return cursorHidden_; }
    // Off once the frame starts closing: no message reaches the engine any more.
    void SetForwarding(bool on) { forwarding_ = on; }
    bool IsForwarding() const { return forwarding_; }
    // The edit that the engine shows next to the cursor for dynamic input.
    CDynamicInputEdit& DynamicInputEdit() { return *dynamicInput_; }
    bool IsTargetThread() const override;
    // Paints since start, and those that composed the drawing (tests and diagnostics).
    int PaintCount() const { return paintCount_; }
    int ComposedPaintCount() const { return composedPaintCount_; }
    // How long the view must hold still after a pan before the drawing is composed again.
    static constexpr int kComposeAfterPanMs = 60;
    // Hands the keys typed ahead, in order, to where the request takes keys (the dynamic-input box
    // when it has the focus, else the command line), as far as the engine takes keys now (a request
    // waits or no command runs). The frame calls it when a request begins and when a command has ended.
    void ReplayTypedAhead();
    bool HasTypedAhead() const { return !typedAhead_.empty(); }
    // Keeps a key for later, behind those typed ahead (a key typed while a question waits).
    void HoldKey(const QKeyEvent& event);
    // The keys typed ahead end in typed characters without an Enter after them.
    bool HasOpenTypedLine() const;
    // Drops the keys typed ahead; what they typed, for the history ("" when nothing was held): the
    // characters, with <Enter>, <Esc> and <Tab> for those keys.
    std::string DropTypedAhead();
    // Hands the keys typed ahead, in order, to the focus widget of the dialog a command opened. Stops
    // at a click typed ahead (it belongs to the drawing) and once the dialog has closed (an Enter
    // typed ahead answered it); what is left waits for the engine as before.
    void ReplayTypedAheadInto(QWidget& dialog);

protected:
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The mouse goes to the engine's filter as the view's button, move and wheel messages.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    // The dynamic-input box's keys wait with the view's while the engine takes none.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key pressed (or a left button pressed or released) while a command works between two
    // requests: the engine would drop it.
    struct TypedKey {
        int32_t virtualKey = 0;
        std::string characters;
        uint32_t mouseMessage = 0;  // WM_LBUTTONDOWN or WM_LBUTTONUP; 0 for a key
        uintptr_t mouseKeys = 0;
        intptr_t mousePosition = 0;
        int qtKey = 0;  // the key as Qt gave it, for a box or dialog that takes it instead of the engine
        Qt::KeyboardModifiers modifiers = {};
        QString text = {};
        bool stoppedWork = false;  // an Esc that has set the cancel flag of the command working then
    };
    static TypedKey TypedKeyOf(const QKeyEvent& event);
    bool EngineTakesKeys();
    // True when the key waits for the next request: the engine takes none now, or keys typed before
    // it still wait. An Esc that waits also stops the command working now.
    bool WaitsForNextRequest(const QKeyEvent& event);
    // The request takes keys in the dynamic-input box: it is shown and has the focus (a click into
    // the command line gives the focus to the view, and the keys to the command line).
    bool BoxTakesKeys() const;
    void TypeIntoBox(const TypedKey& key);
    void DeliverKey(const TypedKey& key);
    // Keeps a left-button message for the next request when the engine cannot take it now; false
    // when it goes to the engine at once.
    bool HoldClick(uint32_t msg, uintptr_t keys, intptr_t position);
    void UpdateCursor();
    void GiveDynamicInputItsFont();
    // The view context paints into the kept picture, which then goes to the window.
    void PaintComposed(QPainter& window);
    // The kept picture moved by the pan since it was composed; false when the view changed otherwise.
    bool PaintShifted(QPainter& window);
    QColor BackgroundOfKeptPicture() const;

    CMainFrm& frame_;
    bool active_ = false;
    bool fontPending_ = true;
    bool cursorHidden_ = true;
    bool forwarding_ = true;
    int paintCount_ = 0;
    int composedPaintCount_ = 0;
    QImage kept_;                 // the last composed picture
    AffineMatrix keptMatrix_;     // the world-to-screen matrix it was composed with
    bool hasKept_ = false;
    bool composeNow_ = false;
    QTimer* composeTimer_ = nullptr;
    CDynamicInputEdit* dynamicInput_ = nullptr;
    std::deque<TypedKey> typedAhead_;
    bool replaying_ = false;  // a held key is being typed into the box
    std::unique_ptr<MessageTarget> target_;
};
