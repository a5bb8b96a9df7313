/*
 * An in-place drop-down editor that a tree-list cell opens over itself and that reports one result
 * back to that list. Start fills it with the options, takes the focus and opens the popup. Closing
 * the popup, Enter, Esc and loss of focus all end in Finish, and the finished_ flag lets Finish
 * run only once. Finish hands the list's OnEndLabelEdit the chosen text, or null after Esc, and
 * then schedules the combo's own deletion.
 */
#include "controls/CTreeListCombo.h"

#include "controls/CTreeListCtrl.h"
#include "controls/DialogControls.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>

CTreeListCombo::CTreeListCombo(CTreeListCtrl* list, int row, int column, const std::vector<std::string>& options,
                               int id)
    : QComboBox(list->viewport()), list_(list), row_(row), column_(column), options_(options)
{
    SetDlgCtrlID(this, id);
    setEditable(false);
    setMaxVisibleItems(30);
}

void CTreeListCombo::Start(const QString& cellText)
{
    setFont(list_->font());
    int widest = 0;
    const QFontMetrics metrics(font());
    for (const std::string& option : options_) {
        const QString text = QString::fromStdString(option);
        addItem(text);
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    // Only the popup is widened, to the widest option plus a few pixels, so long entries are
    // readable even when the cell is narrow.
    view()->setMinimumWidth(widest + 6);
    show();
    setFocus(Qt::OtherFocusReason);
    // findText answers -1 when no option starts with the cell text, which leaves no entry
    // selected, and Finish then reports nothing.
    setCurrentIndex(findText(cellText, Qt::MatchStartsWith));
    // Picking an entry hands the focus back to the list, so the resulting focusOutEvent commits
    // the pick.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { list_->setFocus(); });
    showPopup();
}

void CTreeListCombo::Pick(int index)
{
    setCurrentIndex(index);
    hidePopup();
}

void CTreeListCombo::hidePopup()
{
    QComboBox::hidePopup();
    // Closing the drop-down list commits.
    if (!finished_)
        list_->setFocus(Qt::OtherFocusReason);
    // If moving the focus already ran Finish through focusOutEvent, finished_ is set and nothing
    // more happens here; otherwise the combo commits directly.
    if (!finished_ && !hasFocus())
        Finish();
}

void CTreeListCombo::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc follows the Enter path with the cancelled flag set, so Finish passes null instead of
        // the text.
        cancelled_ = true;
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        list_->setFocus(Qt::OtherFocusReason);
        if (!finished_)
            Finish();
        return;
    default:
        QComboBox::keyPressEvent(event);
    }
}

void CTreeListCombo::focusOutEvent(QFocusEvent* event)
{
    // A focus move into the dropped-down list is no loss of focus.
    if (view()->isVisible()) {
        QComboBox::focusOutEvent(event);
        return;
    }
    QComboBox::focusOutEvent(event);
    if (!finished_)
        Finish();
}

void CTreeListCombo::Finish()
{
    finished_ = true;
    // Both values are read before hide(), which may move the focus and re-enter the focus
    // handlers.
    const int selected = currentIndex();
    const QString text = currentText();
    hide();
    if (selected >= 0)
        list_->OnEndLabelEdit(row_, column_, cancelled_ ? nullptr : &text);
    // The object is inside its own event handler here, so it is deleted later instead of at once.
    deleteLater();
}
