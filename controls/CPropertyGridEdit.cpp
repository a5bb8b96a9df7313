#include "controls/CPropertyGridEdit.h"

#include "controls/CPropertyGrid.h"
#include "controls/ControlPainting.h"
#include "controls/DialogControls.h"

#include <QKeyEvent>
#include <QPalette>

namespace {

// Set while an edit hands its text over, so that a focus change inside the hand-over does not hand
// it over a second time.
bool handingOver = false;

}  // namespace

CPropertyGridEdit::CPropertyGridEdit(CPropertyGrid* grid, const QRect& rect, const QString& text)
    : QLineEdit(grid), startingText_(text), rect_(rect), grid_(grid)
{
    SetDlgCtrlID(this, CPropertyGrid::kEditId);
    setFrame(false);
    setGeometry(rect);
    setText(text);
    setFocus(Qt::OtherFocusReason);
    end(false);
}

void CPropertyGridEdit::SetColors(COLORREF background, COLORREF text)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColorOf(background));
    colours.setColor(QPalette::Text, QColorOf(text));
    setPalette(colours);
}

bool CPropertyGridEdit::event(QEvent* event)
{
    // Tab must reach the edit rather than move the focus along the chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CPropertyGridEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::AltModifier)
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QString current = text();
        if (grid_)
            grid_->Send(WM_CAD_PROPGRID_EDITAPPLY, 0, reinterpret_cast<intptr_t>(&current));
        return;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        LeaveToGrid();
        return;
    case Qt::Key_Escape:
        setText(startingText_);
        LeaveToGrid();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (arrowsLeave || (event->modifiers() & Qt::ControlModifier)) {
            LeaveToGrid();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void CPropertyGridEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    HandOver();
}

void CPropertyGridEdit::LeaveToGrid()
{
    if (grid_)
        grid_->setFocus(Qt::OtherFocusReason);
    // Without an active window the focus does not move: the edit still commits and closes.
    HandOver();
}

void CPropertyGridEdit::HandOver()
{
    if (handingOver || handedOver_)
        return;
    handingOver = true;
    handedOver_ = true;
    const QString current = text();
    if (grid_)
        grid_->Send(WM_CAD_PROPGRID_EDITDONE, 0, reinterpret_cast<intptr_t>(&current));
    handingOver = false;
    hide();
}
