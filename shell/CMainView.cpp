/*
 * Routes the drawing view's Qt input into the command engine as window messages and paints the
 * drawing through the engine's view context. Mouse and key events become WM_ messages that
 * WindowProc hands to the engine's input filter. Keys and left clicks that arrive while a command
 * works between two requests are queued in typedAhead_. The frame's calls later replay them, in
 * the order typed, into the engine, the dynamic-input box or a dialog. Painting composes the
 * drawing into kept_; during a pan it shifts that picture instead, and a single-shot timer forces
 * a full composition once panning stops.
 */
#include "shell/CMainView.h"

#include "controls/CDynamicInputEdit.h"
#include "display/DisplayDevice.h"
#include "display/ViewContext.h"
#include "engine/CommandEngine.h"
#include "engine/RedrawThread.h"
#include "platform/Messages.h"
#include "platform/QtMessageTarget.h"
#include "platform/VirtualKeys.h"
#include "shell/CMainFrm.h"
#include "shell/VirtualKeyMap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>

CMainView::CMainView(CMainFrm& frame) : QWidget(&frame), frame_(frame)
{
    setObjectName("MainView");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);  // the cursor, snap markers and hover follow the mouse without a button
    setAttribute(Qt::WA_NoSystemBackground);
    dynamicInput_ = new CDynamicInputEdit(this);  // hidden, id 2002, at 10,10-90,45
    dynamicInput_->setObjectName("DynamicInput");
    dynamicInput_->installEventFilter(this);
    // Messages sent or posted to the view's target come back into WindowProc through this
    // callback; DoSend, DoPost and IsTargetThread all delegate to the same target.
    target_ = std::make_unique<QtMessageTarget>(
        [this](uint32_t msg, uintptr_t wParam, intptr_t lParam) { return WindowProc(msg, wParam, lParam); });
    composeTimer_ = new QTimer(this);
    composeTimer_->setSingleShot(true);
    // A pan only restarts this timer; when it fires, composeNow_ makes the next paint skip the
    // shift and compose the whole drawing.
    connect(composeTimer_, &QTimer::timeout, this, [this] {
        composeNow_ = true;
        update();
    });
    UpdateCursor();
}

CMainView::~CMainView() = default;

bool CMainView::IsTargetThread() const
{
    return target_->IsTargetThread();
}

intptr_t CMainView::DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    return target_->Send(msg, wParam, lParam);
}

bool CMainView::DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    return target_->Post(msg, wParam, lParam);
}

intptr_t CMainView::WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    intptr_t result = 0;
    // While forwarding is on, the engine's filter sees each message first; a message it takes
    // returns the filter's result and skips the view's own handling. The frame runs its
    // after-command work only for a command-done message the filter took.
    if (forwarding_ && frame_.Engine().Input().FilterMessage(target_.get(), msg, wParam, lParam, result)) {
        if (msg == WM_CAD_COMMAND_DONE)
            frame_.AfterCommandDone();
        return result;
    }
    // A WM_PAINT the filter did not take schedules a Qt repaint. With the redraw thread's
    // background-ready flag, it first marks the view's background complete, here on the GUI
    // thread.
    if (msg == WM_PAINT) {
        if (wParam == RedrawThread::kBackgroundReady)
            frame_.Engine().Database().View().SetBackgroundComplete(true);
        update();
    }
    return 0;
}

void CMainView::SetActive(bool active)
{
    active_ = active;
    if (active && dynamicInput_->isVisible())
        dynamicInput_->setFocus();
    UpdateCursor();
}

void CMainView::SetCursorHidden(bool hidden)
{
    cursorHidden_ = hidden;
    UpdateCursor();
}

void CMainView::UpdateCursor()
{
    // The blank cursor needs both flags: an inactive view always shows the arrow, whatever the
    // engine's crosshair flag.
    setCursor(active_ && cursorHidden_ ? Qt::BlankCursor : Qt::ArrowCursor);
}

void CMainView::paintEvent(QPaintEvent*)
{
    ++paintCount_;
    QPainter painter(this);
    // Without a display device nothing can be composed, so the window is filled black and no kept
    // picture is made.
    if (!frame_.Engine().Database().View().Device()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The dynamic-input edit is never painted over.
    if (dynamicInput_->isVisible())
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(dynamicInput_->geometry())));
    // A pan paint shows the shifted picture and returns. composeNow_, set by the timer, forces the
    // full composition and is cleared first so the next pan can shift again.
    if (!composeNow_ && PaintShifted(painter))
        return;
    composeNow_ = false;
    PaintComposed(painter);
}

void CMainView::PaintComposed(QPainter& window)
{
    composeTimer_->stop();
    ++composedPaintCount_;
    ViewContext& view = frame_.Engine().Database().View();
    DisplayDevice* device = view.Device();
    if (kept_.size() != size())
        kept_ = QImage(size(), QImage::Format_RGB32);
    {
        QPainter picture(&kept_);
        device->SetWindowDC(&picture);
        view.Paint();
        device->SetWindowDC(nullptr);
    }
    window.drawImage(0, 0, kept_);
    keptMatrix_ = view.Transform().WorldToScreenMatrix();
    // A picture composed while the view is busy may be incomplete, so it is not kept for shifting
    // and the next paint composes again.
    hasKept_ = !view.IsBusy();
}

bool CMainView::PaintShifted(QPainter& window)
{
    ViewContext& view = frame_.Engine().Database().View();
    const AffineMatrix& now = view.Transform().WorldToScreenMatrix();
    // Only a pure translation qualifies: the terms a, b, d and e must equal the kept ones, and c
    // or f must differ. Any other change, a new widget size or a busy view falls back to a full
    // composition.
    const bool sameScale = now.a == keptMatrix_.a && now.b == keptMatrix_.b && now.d == keptMatrix_.d &&
                           now.e == keptMatrix_.e;
    const bool moved = now.c != keptMatrix_.c || now.f != keptMatrix_.f;
    if (!hasKept_ || view.IsBusy() || kept_.size() != size() || !sameScale || !moved)
        return false;
    // The transform counts rows from the bottom: a move up on it is a move down the window.
    const int dx = static_cast<int>(std::lround(now.c - keptMatrix_.c));
    // Example: c going from 100.4 to 130.6 gives dx = 30, and f going from 50 to 40 gives dy = 10,
    // so the picture is drawn 30 pixels right and 10 down.
    const int dy = -static_cast<int>(std::lround(now.f - keptMatrix_.f));
    // The strip the shifted picture leaves uncovered gets the drawing's background colour instead
    // of stale pixels.
    window.fillRect(rect(), BackgroundOfKeptPicture());
    window.drawImage(dx, dy, kept_);
    // Each pan paint restarts the single-shot timer, so composition waits until no pan has been
    // painted for kComposeAfterPanMs.
    composeTimer_->start(kComposeAfterPanMs);
    return true;
}

// The colour most of the kept picture's corners and centre have: the drawing's background.
QColor CMainView::BackgroundOfKeptPicture() const
{
    const int right = kept_.width() - 1, bottom = kept_.height() - 1;
    const QRgb samples[] = {kept_.pixel(0, 0), kept_.pixel(right, 0), kept_.pixel(0, bottom),
                            kept_.pixel(right, bottom), kept_.pixel(right / 2, bottom / 2)};
    QRgb best = samples[0];
    int bestCount = 0;
    for (const QRgb candidate : samples) {
        const int count = static_cast<int>(std::count(std::begin(samples), std::end(samples), candidate));
        // A sample wins only with a strictly higher count. With five different colours, the
        // top-left corner wins. With three black corners, one white corner and a red centre, black
        // wins with a count of three.
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return QColor(best);
}

void CMainView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ViewContext& view = frame_.Engine().Database().View();
    {
        // The redraw thread renders through this transform and device.
        RedrawHalt halt(&frame_.Engine().GetRedrawThread());
        view.Transform().SetViewport(0, width(), height(), 0);
        if (DisplayDevice* device = view.Device())
            device->Resize(width(), height());
    }
    view.Redraw();
    if (fontPending_)
        GiveDynamicInputItsFont();
    // The box gets its font only on the first resize, but it is attached to the engine's dynamic
    // input and shown on every resize.
    view.Dynamic().AttachEdit(dynamicInput_);
    view.ShowDynamicInput(true);
    update();
}

void CMainView::GiveDynamicInputItsFont()
{
    QFont font = this->font();
    font.setFamily("Tahoma");
    font.setPixelSize(18);
    font.setWeight(QFont::Normal);
    dynamicInput_->setFont(font);
    // The box's height follows the font: the bounding height of "Aj" plus 4 pixels. Its position
    // and width are kept.
    const int height = QFontMetrics(font).boundingRect("Aj").height();
    dynamicInput_->setGeometry(dynamicInput_->x(), dynamicInput_->y(), dynamicInput_->width(), height + 4);
    fontPending_ = false;
}

bool CMainView::EngineTakesKeys()
{
    CommandEngine& engine = frame_.Engine();
    const CommandInput& input = engine.Input();
    // The engine takes keys when no command runs, or when the running command has a request
    // waiting that is not yet answered; between two requests it takes none.
    return !engine.IsCommandRunning() || (input.IsRequestActive() && !input.IsRequestAnswered());
}

void CMainView::DeliverKey(const TypedKey& key)
{
    if (key.mouseMessage) {
        // A held click is replayed through WindowProc, so it passes the engine's filter just as a
        // live click would.
        WindowProc(key.mouseMessage, key.mouseKeys, key.mousePosition);
        return;
    }
    // A key sends WM_KEYDOWN for its virtual key, if it has one, and then one WM_CHAR per byte.
    // The cast to uint8_t keeps bytes of 0x80 and above from sign-extending into wParam.
    if (key.virtualKey)
        target_->Send(WM_KEYDOWN, static_cast<uintptr_t>(key.virtualKey), 0);
    for (const char c : key.characters)
        target_->Send(WM_CHAR, static_cast<uint8_t>(c), 0);
}

namespace {

bool IsCancelKey(int32_t virtualKey)
{
    return virtualKey == VK_ESCAPE || virtualKey == VK_PAUSE;
}

bool IsPrintable(const std::string& characters)
{
    // Only the first byte decides: control characters below 0x20, such as those of Enter or Tab,
    // do not count as typed text.
    return !characters.empty() && static_cast<uint8_t>(characters[0]) >= 0x20;
}

}  // namespace

bool CMainView::WaitsForNextRequest(const QKeyEvent& event)
{
    // While a held key is replayed into the box, its events come back through eventFilter and must
    // pass, or they would be queued again.
    if (!forwarding_ || replaying_)
        return false;
    const bool working = !EngineTakesKeys();
    // Once keys wait, every later key waits too, even if the engine takes keys again, so no key
    // overtakes an earlier one.
    if (typedAhead_.empty() && !working)
        return false;
    TypedKey key = TypedKeyOf(event);
    // An Esc or Pause typed while the command works is delivered now as well as queued. Its
    // stoppedWork mark lets the replay drop it if the command has ended by then.
    if (IsCancelKey(key.virtualKey) && working) {
        // The command stops its work at once; the key itself still cancels the request that comes
        // next, as it would have, typed a moment later.
        DeliverKey(key);
        key.stoppedWork = true;
    }
    typedAhead_.push_back(std::move(key));
    return true;
}

// Keys typed while a command works between two of its requests wait here: the engine takes typed
// text only while a request waits or no command runs, and a quick typist is ahead of it.
void CMainView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    frame_.NoteKey(VirtualKeyOf(*event), true);
    if (!WaitsForNextRequest(*event))
        DeliverKey(TypedKeyOf(*event));
}

bool CMainView::eventFilter(QObject* watched, QEvent* event)
{
    // A key press is swallowed here when it waits, so the box never sees it before the keys queued
    // ahead of it.
    if (watched == dynamicInput_ && event->type() == QEvent::KeyPress && WaitsForNextRequest(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void CMainView::HoldKey(const QKeyEvent& event)
{
    typedAhead_.push_back(TypedKeyOf(event));
}

// A click right after Enter (a quick hand moving to the next object) comes before the command has
// asked for it: it waits with the keys typed ahead instead of being lost.
bool CMainView::HoldClick(uint32_t msg, uintptr_t keys, intptr_t position)
{
    // A click follows the same rule as a key: it waits while the engine takes none, or while keys
    // wait before it.
    if (!forwarding_ || (typedAhead_.empty() && EngineTakesKeys()))
        return false;
    typedAhead_.push_back(TypedKey{0, {}, msg, keys, position});
    return true;
}

bool CMainView::BoxTakesKeys() const
{
    return dynamicInput_->isVisible() && window()->focusWidget() == dynamicInput_;
}

void CMainView::TypeIntoBox(const TypedKey& key)
{
    // replaying_ is true only while the two events are sent; the rollback restores it on return.
    const QScopedValueRollback<bool> replaying(replaying_, true);
    const auto type = static_cast<Qt::Key>(key.qtKey);
    QKeyEvent press(QEvent::KeyPress, type, key.modifiers, key.text);
    QApplication::sendEvent(dynamicInput_, &press);
    QKeyEvent release(QEvent::KeyRelease, type, key.modifiers, key.text);
    QApplication::sendEvent(dynamicInput_, &release);
}

void CMainView::ReplayTypedAhead()
{
    // The loop stops as soon as the engine takes no keys, for example when a replayed Enter
    // answers the request and the command works again. The rest stays queued for the frame's next
    // call.
    while (!typedAhead_.empty() && forwarding_ && EngineTakesKeys()) {
        const TypedKey key = std::move(typedAhead_.front());
        typedAhead_.pop_front();
        if (key.stoppedWork && !frame_.Engine().IsCommandRunning())
            continue;  // the command it stopped has ended: nothing is left for it to cancel
        // Keys go into the box as Qt events when the box is shown and focused. Otherwise, and for
        // held clicks, they go to the engine as messages.
        if (!key.mouseMessage && BoxTakesKeys())
            TypeIntoBox(key);
        else
            DeliverKey(key);
    }
}

bool CMainView::HasOpenTypedLine() const
{
    // Scans from the newest key back: an Enter or Esc met first closes the line, while a printable
    // key met first leaves it open. Clicks and other keys are passed over. Example: a, b, Enter, c
    // gives true; a, b, Enter gives false.
    for (auto key = typedAhead_.rbegin(); key != typedAhead_.rend(); ++key) {
        if (key->virtualKey == VK_RETURN || key->virtualKey == VK_ESCAPE)
            return false;
        if (!key->mouseMessage && IsPrintable(key->characters))
            return true;
    }
    return false;
}

std::string CMainView::DropTypedAhead()
{
    std::string typed;
    // Example: L, I, N, E and Enter give "LINE<Enter>". Clicks, and keys with neither a listed
    // name nor printable text, leave no trace.
    for (const TypedKey& key : typedAhead_) {
        if (key.virtualKey == VK_RETURN)
            typed += "<Enter>";
        else if (key.virtualKey == VK_ESCAPE)
            typed += "<Esc>";
        else if (key.virtualKey == VK_TAB)
            typed += "<Tab>";
        else if (!key.mouseMessage && IsPrintable(key.characters))
            typed += key.characters;
    }
    typedAhead_.clear();
    return typed;
}

CMainView::TypedKey CMainView::TypedKeyOf(const QKeyEvent& event)
{
    // Each entry holds both forms of the key: the virtual key and characters for the engine's
    // messages, and Qt's key, modifiers and text for a box or dialog.
    TypedKey key{VirtualKeyOf(event), CharactersOf(event)};
    key.qtKey = event.key();
    key.modifiers = event.modifiers();
    key.text = event.text();
    return key;
}

namespace {

// The dialog's focus widget takes the keys, as typed into it. A completer's popup open on it is passed
// by: an Enter then acts on the whole name instead of only closing the popup.
QWidget* KeyReceiverIn(QWidget& dialog)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == &dialog)
        return focus;
    return dialog.focusWidget() ? dialog.focusWidget() : &dialog;
}

}  // namespace

void CMainView::ReplayTypedAheadInto(QWidget& dialog)
{
    // The QPointer becomes null if a replayed key deletes the dialog, so the loop never touches a
    // destroyed widget.
    QPointer<QWidget> shown(&dialog);
    // The loop stops at a queued click; the click and every key after it stay queued for the
    // engine.
    while (!typedAhead_.empty() && !typedAhead_.front().mouseMessage && shown && shown->isVisible()) {
        const TypedKey key = std::move(typedAhead_.front());
        typedAhead_.pop_front();
        const auto type = static_cast<Qt::Key>(key.qtKey);
        QKeyEvent press(QEvent::KeyPress, type, key.modifiers, key.text);
        // The receiver is looked up for each event, since a replayed Tab can move the focus to
        // another field.
        QApplication::sendEvent(KeyReceiverIn(*shown), &press);
        // An Enter can close the dialog on its press; the release is then not sent, and the
        // remaining keys stay queued.
        if (!shown || !shown->isVisible())
            break;
        QKeyEvent release(QEvent::KeyRelease, type, key.modifiers, key.text);
        QApplication::sendEvent(KeyReceiverIn(*shown), &release);
    }
}

namespace {

// The MK_ key state of a mouse event.
uintptr_t MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uintptr_t keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

intptr_t MousePosition(const QPointF& position)
{
    // Fractional positions are truncated toward zero before being packed into one message
    // parameter.
    return MakeMousePosition(static_cast<int32_t>(position.x()), static_cast<int32_t>(position.y()));
}

}  // namespace

void CMainView::mousePressEvent(QMouseEvent* event)
{
    const uintptr_t keys = MouseKeys(event->buttons(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton:
        // Only the left button can wait with the keys typed ahead; right and middle presses reach
        // WindowProc at once.
        if (!HoldClick(WM_LBUTTONDOWN, keys, MousePosition(event->position())))
            WindowProc(WM_LBUTTONDOWN, keys, MousePosition(event->position()));
        break;
    case Qt::RightButton:
        WindowProc(WM_RBUTTONDOWN, keys, MousePosition(event->position()));
        break;
    case Qt::MiddleButton:
        WindowProc(WM_MBUTTONDOWN, keys, MousePosition(event->position()));
        break;
    default:
        break;
    }
}

void CMainView::mouseReleaseEvent(QMouseEvent* event)
{
    const uintptr_t keys = MouseKeys(event->buttons(), event->modifiers());
    // Right-button releases are not passed on; only left and middle releases become messages.
    if (event->button() == Qt::LeftButton) {
        if (!HoldClick(WM_LBUTTONUP, keys, MousePosition(event->position())))
            WindowProc(WM_LBUTTONUP, keys, MousePosition(event->position()));
    } else if (event->button() == Qt::MiddleButton) {
        WindowProc(WM_MBUTTONUP, keys, MousePosition(event->position()));
    }
}

void CMainView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const uintptr_t keys = MouseKeys(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        WindowProc(WM_LBUTTONDBLCLK, keys, MousePosition(event->position()));
    else if (event->button() == Qt::MiddleButton)
        WindowProc(WM_MBUTTONDBLCLK, keys, MousePosition(event->position()));
}

void CMainView::mouseMoveEvent(QMouseEvent* event)
{
    WindowProc(WM_MOUSEMOVE, MouseKeys(event->buttons(), event->modifiers()), MousePosition(event->position()));
}

void CMainView::wheelEvent(QWheelEvent* event)
{
    const uintptr_t keys = MouseKeys(event->buttons(), event->modifiers());
    // The wheel message takes its position from globalPosition, while the button and move messages
    // take widget positions. The delta and key flags share one parameter.
    WindowProc(WM_MOUSEWHEEL, MakeWheelParam(event->angleDelta().y(), keys), MousePosition(event->globalPosition()));
    event->accept();
}

void CMainView::keyReleaseEvent(QKeyEvent* event)
{
    const int32_t virtualKey = VirtualKeyOf(*event);
    // Key releases are never queued: WM_KEYUP goes at once, and only for keys that have a virtual
    // key.
    frame_.NoteKey(virtualKey, false);
    if (virtualKey)
        target_->Send(WM_KEYUP, static_cast<uintptr_t>(virtualKey), 0);
    event->accept();
}

// Tab is a key of the command line here, not a move of the focus.
bool CMainView::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab and Backtab are taken here, before QWidget::event can use them to move the focus,
        // and go through keyPressEvent like any other key.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}
