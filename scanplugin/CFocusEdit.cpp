/*
 * Swaps the edit's background between the two shared focus colours as the focus comes and goes,
 * and after each change posts a focus notice to the parent.
 */
#include "scanplugin/CFocusEdit.h"

#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "scanplugin/CDib.h"

namespace kesptools {

const FocusBrushes& GetFocusBrushes()
{
    // Built once, on the first call, and shared by every edit.
    static const FocusBrushes brushes;
    return brushes;
}

CFocusEdit::CFocusEdit(QWidget* parent, int controlId) : QLineEdit(parent), controlId_(controlId)
{
    // The object name is the control id in decimal, for instance "4171".
    setObjectName(QString::number(controlId));
    current_ = GetFocusBrushes().normal;
    UseBackground(current_);
}

void CFocusEdit::UseBackground(uint32_t colour)
{
    current_ = colour;
    // current_ is recorded even for a read-only edit, but that edit's palette is left alone.
    if (isReadOnly())
        return;
    QPalette p = palette();
    p.setColor(QPalette::Base, ColorFromRef(colour));
    setPalette(p);
}

void CFocusEdit::TellParent(bool gained)
{
    // Posted, so it arrives after the focus change is complete.
    if (auto* target = dynamic_cast<MessageTarget*>(parentWidget()))
        target->Post(WM_SCAN_STATUS, gained ? 1 : 0, controlId_);
}

void CFocusEdit::focusInEvent(QFocusEvent* event)
{
    // The colour changes before the base handler runs, and the parent is told only after it.
    UseBackground(GetFocusBrushes().focus);
    QLineEdit::focusInEvent(event);
    TellParent(true);
}

void CFocusEdit::focusOutEvent(QFocusEvent* event)
{
    UseBackground(GetFocusBrushes().normal);
    QLineEdit::focusOutEvent(event);
    TellParent(false);
}

}  // namespace kesptools
