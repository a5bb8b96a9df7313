/*
 * Shows a tree-chosen text as a property grid value: the value is drawn as plain text, and a
 * dropdown opens a new CCustomTreeCtrl told this item as its owner, so a choice comes back through
 * SetValueText.
 */
#include "controls/TreeGridItem.h"

#include "controls/CCustomTreeCtrl.h"
#include "controls/CPropertyGrid.h"
#include "controls/PointGridItem.h"

int TreeGridItem::GetEditKind()
{
    return EDIT_DROPDOWN;
}

void TreeGridItem::DrawValue(QPainter& dc, const QRect& rect, bool)
{
    DrawGridItemText(dc, rect, *this, QString::fromStdString(value_));
}

void TreeGridItem::ShowDropDown(const QRect& rect)
{
    QWidget* parent = owner ? owner->parentWidget() : nullptr;
    auto* tree = new CCustomTreeCtrl(parent ? parent : owner);
    tree->SetOwnerItem(this);
    // QRect's bottom is inclusive, so bottom + 1 puts the tree's top edge on the first pixel under
    // the row.
    const QPoint topLeft = owner ? owner->mapToGlobal(QPoint(rect.left(), rect.bottom() + 1)) : rect.bottomLeft();
    tree->setGeometry(QRect(topLeft, QSize(rect.width(), 100)));
    auto* first = new QTreeWidgetItem(tree, {QStringLiteral("Folder 1")});
    new QTreeWidgetItem(first, {QStringLiteral("Item 1")});
    new QTreeWidgetItem(first, {QStringLiteral("Item 2")});
    auto* second = new QTreeWidgetItem(tree, {QStringLiteral("Folder 2")});
    new QTreeWidgetItem(second, {QStringLiteral("Item 3")});
    first->setExpanded(true);
    second->setExpanded(true);
    tree->show();
    tree->update();
}

void TreeGridItem::SetValueText(const std::string& text)
{
    value_ = text;
    if (owner)
        owner->update();
}
