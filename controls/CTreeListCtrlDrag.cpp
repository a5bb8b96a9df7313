// Row dragging of the tree list: a row moves with its subtree under the row it is dropped on; the
// list scrolls near its top and bottom edges and collapsed rows open when the pointer rests on them.
#include "controls/CTreeListCtrl.h"

#include "platform/UiServices.h"

#include <QMouseEvent>
#include <QScrollBar>

// The source row is stored before the picture is made; when CreateDragImage returns a null pixmap,
// dragging_ stays 0 and no drag begins.
void CTreeListCtrl::BeginDrag(int row, QPoint at)
{
    if (row < 0 || row >= GetItemCount())
        return;
    dragSourceRow_ = row;
    const QPixmap image = CreateDragImage(row);
    if (image.isNull())
        return;
    dragImage_ = image;
    dragPoint_ = at;
    captured_ = true;
    dragging_ = 1;
    viewport()->update();
}

void CTreeListCtrl::SetDropHilite(int row)
{
    // Any row outside the list, including the -1 of a hit test that found no row, clears the
    // highlight.
    dropHilitedRow_ = row >= 0 && row < GetItemCount() ? row : -1;
    viewport()->update();
}

void CTreeListCtrl::EndDrag()
{
    SetDropHilite(-1);
    dragging_ = 0;
    dragImage_ = QPixmap();
    captured_ = false;
    viewport()->update();
}

void CTreeListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) {
        dragTimer_.stop();
        const Qt::MouseButtons held = event->buttons();
        // The test compares the whole button set, so only a right or middle button held on its own
        // ends the drag; left plus right together, for example, keeps it going.
        if (!captured_ || held == Qt::RightButton || held == Qt::MiddleButton) {
            EndDrag();
        } else {
            const QPoint at = event->position().toPoint();
            dragPoint_ = at;
            const TreeListHitInfo hit = SubItemHitTest(at);
            dropTargetRow_ = hit.item;
            SetDropHilite(dropTargetRow_);
            const int clientHeight = viewport()->height();
            const TreeListNode* over = GetRowNode(dropTargetRow_);
            // The edge bands are iconHeight_ pixels high: with a 200-pixel viewport and 16-pixel
            // pictures, y from 0 to 16 or from 184 to 200. The timer is stopped at every move and
            // started again only here, so OnDragTimer runs once the pointer has stayed still for
            // the timer's interval.
            const bool nearTop = at.y() >= 0 && at.y() <= iconHeight_;
            const bool nearBottom = at.y() >= clientHeight - iconHeight_ && at.y() <= clientHeight;
            if (nearTop || nearBottom || (over && over->Collapsed() && over->HasChildren()))
                dragTimer_.start();
        }
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CTreeListCtrl::OnDragTimer()
{
    if (!captured_) {
        dragTimer_.stop();
        EndDrag();
        return;
    }
    const QPoint at = dragPoint_;
    const int clientHeight = viewport()->height();
    const int topBefore = TopRow();
    // One scroll step per tick; while the top row keeps changing, the timer is left running. At
    // the end of the list nothing moves, and control goes on to the expand check.
    if (at.y() >= 0 && at.y() <= iconHeight_)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (at.y() >= clientHeight - iconHeight_ && at.y() <= clientHeight)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (TopRow() != topBefore) {
        viewport()->update();
        return;  // the timer keeps scrolling
    }
    dragTimer_.stop();
    const TreeListHitInfo hit = SubItemHitTest(at);
    dropTargetRow_ = hit.item;
    TreeListNode* target = GetRowNode(dropTargetRow_);
    TreeListNode* source = GetRowNode(dragSourceRow_);
    // Only a collapsed node with children under the pointer is opened, and only if CanExpand
    // allows it.
    if (target && target->Collapsed() && target->HasChildren() && source) {
        int last = 0;
        if (CanExpand(target, dropTargetRow_)) {
            last = Expand(target, dropTargetRow_);
            OnExpanded(target, dropTargetRow_);
        }
        // The rows below the opened one have moved: the source keeps being tracked by its node.
        dragSourceRow_ = GetNodeRow(source);
        EnsureVisible(last);
        viewport()->update();
    }
    dragTimer_.stop();
}

void CTreeListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ != 1) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    dragTimer_.stop();
    EndDrag();
    // The drop is ignored when it did not land on a row, or landed on the source row itself.
    if (dropTargetRow_ < 0 || dragSourceRow_ < 0 || dropTargetRow_ == dragSourceRow_)
        return;
    TreeListNode* source = GetRowNode(dragSourceRow_);
    TreeListNode* target = GetRowNode(dropTargetRow_);
    // The drop is refused for a top-level source, for its current parent as target, and for a
    // target inside the source's own subtree, which would copy the subtree into itself.
    if (!source || !target || IsTopLevelNode(source) || target == source->Parent() || IsNodeOrDescendant(source, target))
        return;
    WaitCursorGuard wait;
    SetRedraw(false);
    // The copy goes in first, which can shift rows, so the source row is looked up again
    // afterwards. Its row is deleted, then its visible descendants' rows from that same index,
    // then the node leaves the tree. Last, RenumberRows brings the stored rows up to date.
    CopySubtree(target, source);
    SelectRow(GetNodeRow(target));
    dragSourceRow_ = -1;
    const int sourceRow = GetNodeRow(source);
    DeleteListRow(sourceRow);
    HideChildRows(source, 1, sourceRow);
    RemoveNodeFromTree(source);
    RenumberRows();
    SetRedraw(true);
    viewport()->update();
}

TreeListNode* CTreeListCtrl::CopySubtree(TreeListNode* target, TreeListNode* node)
{
    if (!target)
        return nullptr;
    // The copy gets a row only when the target is expanded. Its descendants are inserted without
    // rows and appear when the copy is expanded.
    TreeListNode* copy = InsertChildItem(target, CloneRowData(node->RowData()), !target->Collapsed());
    if (node->HasChildren())
        CopyChildren(copy, node);
    return copy;
}

void CTreeListCtrl::CopyChildren(TreeListNode* copy, TreeListNode* node)
{
    // Copies depth first in child order, giving each copy its own row data through CloneRowData.
    for (TreeListNode* child : node->Children()) {
        TreeListNode* childCopy = InsertChildItem(copy, CloneRowData(child->RowData()), false);
        CopyChildren(childCopy, child);
    }
}
