/*
 * A one-line editor placed over a list cell. Start fills it with the cell's text and gives it the
 * focus. Enter, Return, Escape or loss of focus call Finish, which sends the text to the list's
 * OnEndLabelEdit, or null after Escape, and then deletes the editor later. Moving the focus back
 * to the list itself causes a focus-out, so finished_ makes sure the result is reported only once.
 */
#include "controls/CTreeListEdit.h"

#include "controls/CTreeListCtrl.h"
#include "controls/DialogControls.h"

#include <QFontMetrics>
#include <QKeyEvent>

CTreeListEdit::CTreeListEdit(CTreeListCtrl* list, int row, int column, const QString& text, int id)
    : QLineEdit(list->viewport()), list_(list), row_(row), column_(column), initialText_(text)
{
    SetDlgCtrlID(this, id);
    setAttribute(Qt::WA_DeleteOnClose);
}

void CTreeListEdit::Start()
{
    setFont(list_->font());
    setText(initialText_);
    show();
    setFocus(Qt::OtherFocusReason);
    deselect();
    setCursorPosition(0);
}

void CTreeListEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelled_ = true;
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        list_->setFocus(Qt::OtherFocusReason);
        if (!finished_)
            Finish();  // the list may hand the focus on before this edit hears of it
        return;
    default:
        QLineEdit::keyPressEvent(event);
        WidenToText();
        return;
    }
}

void CTreeListEdit::WidenToText()
{
    // The editor only grows, to the text width plus 5 pixels, and its right edge stops at the
    // viewport's right edge.
    const int needed = QFontMetrics(list_->font()).horizontalAdvance(text()) + 5;
    if (width() >= needed)
        return;
    const int clientRight = list_->viewport()->width();
    const int right = std::min(x() + needed, clientRight);
    resize(std::max(width(), right - x()), height());
}

void CTreeListEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!finished_)
        Finish();
}

void CTreeListEdit::Finish()
{
    finished_ = true;
    const QString result = text();
    hide();
    list_->OnEndLabelEdit(row_, column_, cancelled_ ? nullptr : &result);
    deleteLater();
}
