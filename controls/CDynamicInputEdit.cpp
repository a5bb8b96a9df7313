/*
 * A one-line edit box that floats over a parent view, starts hidden and takes input for the view's
 * fields. Each key press is offered first to OnKeyDown as a key and then to OnChar as a character.
 * Keys that act as field commands are sent synchronously to the view through MessageTarget, and
 * the rest are typed into the box. The numeric_ flag decides whether Tab, comma and '<' act as
 * commands. After typing, the box widens to fit its text within the view.
 */
#include "controls/CDynamicInputEdit.h"

#include "controls/DialogControls.h"
#include "controls/KeyCharacter.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>

namespace {

// The virtual key of the keys the box passes on to the view; 0 for the others.
int32_t PassedOnKey(const QKeyEvent& event)
{
    const int key = event.key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return VK_TAB;
    if (key == Qt::Key_Shift)
        return VK_SHIFT;
    if (key == Qt::Key_Control)
        return VK_CONTROL;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    return 0;
}

}  // namespace

CDynamicInputEdit::CDynamicInputEdit(QWidget* view) : CFontEdit(view)
{
    // The id lets the view recognise the box among its children; the box stays hidden until the
    // view shows and moves it.
    SetDlgCtrlID(this, kControlId);
    setGeometry(10, 10, 80, 35);
    hide();
}

std::string CDynamicInputEdit::Text() const
{
    return text().toStdString();
}

int CDynamicInputEdit::FittedWidth(const QString& shown) const
{
    const QWidget* view = parentWidget();
    const QFontMetrics metrics(view ? view->font() : font());
    // The width is the text width plus 5 px, at least kMinWidth. If the view is narrower than
    // that, the box takes 80% of the view's width, and it never exceeds kMaxWidth. A 100 px view
    // with 150 px of text gives 80.
    int width = std::max(metrics.horizontalAdvance(shown) + 5, kMinWidth);
    if (view && view->width() < width)
        width = int(view->width() * 0.8);
    return std::min(width, kMaxWidth);
}

void CDynamicInputEdit::FitToText()
{
    resize(FittedWidth(text()), height());
    update();
}

void CDynamicInputEdit::SetTextAndFit(const std::string& shown)
{
    setText(QString::fromStdString(shown));
    FitToText();
}

void CDynamicInputEdit::SelectAllText()
{
    selectAll();
}

void CDynamicInputEdit::RestoreLook()
{
    SetBackColor(0xFFFFFF);
    ApplyFont();
}

void CDynamicInputEdit::GetRect(int32_t& left, int32_t& top, int32_t& width, int32_t& height) const
{
    left = x();
    top = y();
    width = this->width();
    height = this->height();
}

void CDynamicInputEdit::SetSize(int32_t width, int32_t height)
{
    resize(width, height);
}

void CDynamicInputEdit::MoveTo(int32_t left, int32_t top)
{
    move(left, top);
}

void CDynamicInputEdit::SetVisible(bool visible)
{
    setVisible(visible);
}

void CDynamicInputEdit::Focus()
{
    setFocus(Qt::OtherFocusReason);
}

void CDynamicInputEdit::FocusView()
{
    if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

void CDynamicInputEdit::ShowError(const std::string& message)
{
    QMessageBox::warning(parentWidget(), QString(), QString::fromStdString(message));
    setFocus(Qt::OtherFocusReason);
}

// Handled before the next key: posted, a comma or an Enter would reach the view only after keys typed
// straight after it, which the window system may deliver in the same batch (a comma's digits would
// land in the first field).
void CDynamicInputEdit::TellView(uint32_t msg, uintptr_t wParam)
{
    // Nothing is sent when the parent is not a MessageTarget.
    if (auto* view = dynamic_cast<MessageTarget*>(parentWidget()))
        view->Send(msg, wParam, 0);
}

bool CDynamicInputEdit::event(QEvent* event)
{
    // Tab is a field command of the view, not a focus move.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Routing Tab here keeps QWidget::event from moving focus, so OnKeyDown sees it.
            keyPressEvent(key);
            return true;
        }
    }
    return CFontEdit::event(event);
}

bool CDynamicInputEdit::OnKeyDown(QKeyEvent* event)
{
    const int32_t passed = PassedOnKey(*event);
    if (passed == VK_TAB) {
        // Tab is always swallowed, but it reaches the view only in numeric mode.
        if (numeric_)
            TellView(WM_KEYDOWN, VK_TAB);
        return true;
    }
    if (passed != 0) {
        TellView(WM_KEYDOWN, uintptr_t(passed));
        // Shift and Control are reported but not consumed, so the edit still handles them;
        // function keys are consumed.
        return passed != VK_SHIFT && passed != VK_CONTROL;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        TellView(WM_CHAR, 13);
        return true;
    case Qt::Key_Down:
        TellView(WM_CAD_KEYWORD_MENU, 0);
        return true;
    case Qt::Key_Delete:
        // Delete marks the text as typed and still lets the edit delete.
        typedText_ = true;
        return false;
    default:
        return false;
    }
}

bool CDynamicInputEdit::OnChar(int32_t c)
{
    switch (c) {
    // Tab and Enter were already handled as keys in OnKeyDown; their characters are dropped.
    case 9:
    case 13:
        return true;
    case 27:
        TellView(WM_CHAR, 27);
        return true;
    case ' ':
        // A space ends the input like Enter, unless the box is in text mode and blankLiteral_
        // allows spaces to be typed.
        if (numeric_ || !blankLiteral_) {
            TellView(WM_CHAR, 13);
            return true;
        }
        break;
    case ',':
        if (numeric_) {
            TellView(WM_CAD_DYNINPUT_NEXT, 0);
            return true;
        }
        break;
    case '<':
        if (numeric_) {
            TellView(WM_CAD_DYNINPUT_ANGLE, 0);
            return true;
        }
        break;
    default:
        break;
    }
    typedText_ = true;
    return false;
}

void CDynamicInputEdit::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown(event)) {
        event->accept();
        return;
    }
    const int32_t c = KeyCharacter(*event);
    // A negative value from KeyCharacter skips OnChar; the box resizes after any consumed
    // character.
    if (c >= 0 && OnChar(c)) {
        event->accept();
        FitToText();
        return;
    }
    CFontEdit::keyPressEvent(event);
    if (c >= 0)
        FitToText();
}

void CDynamicInputEdit::keyReleaseEvent(QKeyEvent* event)
{
    // Only Control's release is forwarded, to pair with the key down sent earlier; Shift's release
    // is not.
    if (event->key() == Qt::Key_Control)
        TellView(WM_KEYUP, VK_CONTROL);
    CFontEdit::keyReleaseEvent(event);
}
