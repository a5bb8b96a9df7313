/*
 * A popup tree in which Commit hands a leaf's text to the owner item and closes the popup. Keys,
 * mouse presses and focus loss all lead to Commit or to close.
 */
#include "controls/CCustomTreeCtrl.h"

#include "controls/TreeGridItem.h"

#include <QKeyEvent>
#include <QMouseEvent>

CCustomTreeCtrl::CCustomTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    // As a Popup window it is top-level, and WA_DeleteOnClose makes every close delete it.
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_DeleteOnClose);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setFrameShape(QFrame::Box);
}

CCustomTreeCtrl::~CCustomTreeCtrl() = default;

void CCustomTreeCtrl::Commit()
{
    QTreeWidgetItem* caret = currentItem();
    // Folders, meaning items with children, and the absence of a current item leave the popup
    // open.
    if (!caret || caret->childCount() > 0)
        return;
    // With no owner the popup still closes, and no text is handed on.
    if (owner_)
        owner_->SetValueText(caret->text(0).toStdString());
    close();
}

void CCustomTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Execute:
        Commit();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QTreeWidget::keyPressEvent(event);
    }
}

void CCustomTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // A selection made with the mouse chooses at once; a click on the current item changes nothing.
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::mousePressEvent(event);
    // Only a press that moved the current item commits.
    if (currentItem() != before)
        Commit();
}

void CCustomTreeCtrl::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    // Losing focus closes without handing text to the owner.
    close();
}
