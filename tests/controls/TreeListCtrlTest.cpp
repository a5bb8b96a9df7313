/*
 * Tests CTreeListCtrl, which shows a tree of TreeListNode objects as list rows: children get rows
 * only while their parent is expanded, and row numbers shift as branches open, close, move or are
 * deleted. Row builds the TreeListRowData of a node, with sub-item texts filling columns 1 onward.
 * ListParent records each message the list sends, copies the edit info that comes with it and
 * answers end-edit messages with a chosen value. In-place editors are found by child id and
 * removed by deferred deletes, so tests run those deletes before checking.
 */
#include "ControlsTestSupport.h"
#include "controls/CTreeListCombo.h"
#include "controls/CTreeListCtrl.h"
#include "controls/CTreeListEdit.h"
#include "controls/DialogControls.h"
#include "platform/Messages.h"

#include <QHeaderView>
#include <gtest/gtest.h>

namespace {

// The tree list's parent: records what the list reports and answers edits with `answer`.
class ListParent : public RecordingParent {
public:
    // ENDEDIT gets answer as its reply, and other messages get 0. A nonzero answer lets the choice
    // cell keep its new text; 0 leaves the old text.
    intptr_t answer = 1;
    std::vector<TreeListEditInfo> edits;  // copies, taken during the send

protected:
    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override
    {
        // The base records first, so received and edits stay in step index by index. Each lParam
        // is read as a TreeListEditInfo.
        RecordingParent::DoSend(msg, wParam, lParam);
        edits.push_back(*reinterpret_cast<const TreeListEditInfo*>(lParam));
        return msg == WM_CAD_TREELIST_ENDEDIT ? answer : 0;
    }
};

// subItems hold the texts of columns 1 onward, so subItemTexts[0] is column 1.
std::unique_ptr<TreeListRowData> Row(const std::string& text, std::vector<std::string> subItems = {})
{
    auto row = std::make_unique<TreeListRowData>();
    row->text = text;
    row->subItemTexts = std::move(subItems);
    return row;
}

// A list of three columns inside its parent, shown and active.
struct TreeFixture {
    TreeFixture()
    {
        parent.resize(400, 300);
        tree.setGeometry(0, 0, 400, 300);
        tree.InsertColumn(0, QStringLiteral("LayerName"), 100);
        tree.InsertColumn(1, QStringLiteral("Show"), 50);
        tree.InsertColumn(2, QStringLiteral("Locked"), 50);
        ShowActive(&parent);
    }
    QPoint CellCentre(int row, int column) const { return tree.GetSubItemRect(row, column).center(); }
    void Click(QPoint at) { Press(tree.viewport(), at); Release(tree.viewport(), at); }
    // Click first, then the double-click event and its release, in the order a real double click
    // arrives.
    void DoubleClick(QPoint at)
    {
        Click(at);
        SendMouse(tree.viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        Release(tree.viewport(), at);
    }
    std::vector<std::string> RowTexts() const
    {
        std::vector<std::string> texts;
        for (int r = 0; r < tree.GetItemCount(); ++r)
            texts.push_back(tree.GetItemText(r, 0).toStdString());
        return texts;
    }
    ListParent parent;
    CTreeListCtrl tree{&parent};
};

using Texts = std::vector<std::string>;

}  // namespace

TEST(TreeListCtrl, RowsFollowExpandingAndCollapsing)
{
    TreeFixture f;
    TreeListNode* a = f.tree.InsertRootItem(Row("a"));
    TreeListNode* b = f.tree.InsertRootItem(Row("b"));
    // A root without row data shows an empty text.
    f.tree.InsertRootItem(nullptr);
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "b", ""}));
    EXPECT_EQ(b->Row(), 1);
    // Roots are level 1, and their children level 2.
    EXPECT_EQ(b->Level(), 1);

    // With true the child gets a row at once. With false it is only added to the node, which then
    // counts as collapsed.
    TreeListNode* a1 = f.tree.InsertChildItem(a, Row("a1"), true);
    TreeListNode* a2 = f.tree.InsertChildItem(a, Row("a2"), true);
    f.tree.InsertChildItem(a1, Row("a1x"), false);  // a1 gets children but no rows for them
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "a1", "a2", "b", ""}));
    EXPECT_TRUE(a1->Collapsed());
    EXPECT_EQ(a2->Level(), 2);
    EXPECT_EQ(b->Row(), 3);

    // Expand returns the row it added last. Here a1x goes to row 2; later, a's two children go to
    // rows 1 and 2.
    EXPECT_EQ(f.tree.Expand(a1, 1), 2);
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "a1", "a1x", "a2", "b", ""}));
    EXPECT_EQ(f.tree.GetNodeRow(a2), 3);
    // Collapsing the top node marks its expanded descendants collapsed too.
    f.tree.Collapse(a);
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "b", ""}));
    EXPECT_EQ(f.tree.GetNodeRow(a1), -1);
    EXPECT_TRUE(a1->Collapsed());
    // Expanding a again shows its children only, since a1 stays collapsed.
    EXPECT_EQ(f.tree.Expand(a, 0), 2);
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "a1", "a2", "b", ""}));
    EXPECT_EQ(b->Row(), 3);

    int last = 0;
    // ExpandAll also opens a1, so last comes back as 2, the row a1x goes to.
    f.tree.ExpandAll(a, last);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "a1", "a1x", "a2", "b", ""}));
    // Six nodes: a, a1, a1x, a2, b and the empty root.
    EXPECT_EQ(f.tree.NodeCount(), 6);
    EXPECT_TRUE(CTreeListCtrl::IsNodeOrDescendant(a, a1->Children()[0]));
    // Siblings are not descendants of each other.
    EXPECT_FALSE(CTreeListCtrl::IsNodeOrDescendant(a1, a2));
}

TEST(TreeListCtrl, DeletingRowsMovesTheSelectionAsTheListDoes)
{
    struct Case { int deleted; int selectedBefore; int selectedAfter; Texts left; };
    // Deleting the selected first row leaves nothing selected. Deleting the selected last row
    // hands the selection to the row above. Deleting the selected middle row keeps row 1 selected,
    // which is now c.
    for (const Case& c : {Case{0, 0, -1, {"b", "c"}}, Case{2, 2, 1, {"a", "b"}}, Case{1, 1, 1, {"a", "c"}}}) {
        TreeFixture f;
        for (const char* t : {"a", "b", "c"})
            f.tree.InsertRootItem(Row(t));
        f.tree.SelectRow(c.selectedBefore);
        f.tree.DeleteNode(f.tree.GetRowNode(c.deleted), c.deleted);
        EXPECT_EQ(f.RowTexts(), c.left) << "deleting " << c.deleted;
        EXPECT_EQ(f.tree.GetSelectedRow(), c.selectedAfter) << "deleting " << c.deleted;
    }
    // A node goes with its visible descendants; the rows below are renumbered.
    TreeFixture f;
    TreeListNode* a = f.tree.InsertRootItem(Row("a"));
    f.tree.InsertChildItem(a, Row("a1"), true);
    TreeListNode* b = f.tree.InsertRootItem(Row("b"));
    // Deleting a removes two rows, a and a1, and b moves up to row 0.
    f.tree.DeleteNode(a, 0);
    EXPECT_EQ(f.RowTexts(), (Texts{"b"}));
    EXPECT_EQ(b->Row(), 0);
    // RemoveAllRows drops the nodes as well as the rows.
    f.tree.RemoveAllRows();
    EXPECT_EQ(f.tree.GetItemCount(), 0);
    EXPECT_TRUE(f.tree.TopLevelNodes().empty());
}

TEST(TreeListCtrl, MouseTogglesTheBoxAndIgnoresClicksBelowTheRows)
{
    TreeFixture f;
    TreeListNode* a = f.tree.InsertRootItem(Row("a"));
    f.tree.InsertChildItem(a, Row("a1"), false);
    f.tree.InsertRootItem(Row("b"));
    // The box is 11 by 11, centred 8 pixels left of the level-1 indent of 16.
    const QRect box = f.tree.ExpandBoxRect(a, 0);
    EXPECT_EQ(box.size(), QSize(11, 11));
    EXPECT_EQ(box.center().x(), f.tree.GetItemBounds(0).left() + 16 - 8);

    f.Click(box.center());
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "a1", "b"}));
    EXPECT_EQ(f.tree.GetSelectedRow(), -1);  // the box press selects nothing
    // A second click on the box collapses the node again.
    f.Click(box.center());
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "b"}));

    f.Click(f.CellCentre(1, 1));
    EXPECT_EQ(f.tree.GetSelectedRow(), 1);
    // A click below the last row keeps the selection.
    f.Click(QPoint(20, f.tree.RowHeight() * 5));
    EXPECT_EQ(f.tree.GetSelectedRow(), 1);

    // A double click on the label of a parent row toggles it once.
    f.DoubleClick(f.CellCentre(0, 0));
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "a1", "b"}));
}

TEST(TreeListCtrl, ChoiceCellTogglesThroughTheParentsAnswer)
{
    struct Case { const char* shown; intptr_t answer; const char* after; };
    // The shown text is matched to an option ignoring case, so "true" steps to False. False wraps
    // to True, and text not among the options goes to the first option. With answer 0 the cell
    // stays True.
    for (const Case c : {Case{"true", 1, "False"}, Case{"False", 1, "True"}, Case{"maybe", 1, "True"},
                         Case{"True", 0, "True"}}) {
        TreeFixture f;
        auto row = Row("layer", {c.shown, "False"});
        row->cellKinds[1] = TreeListCellKind::kChoice;
        row->SetColumnOptions(1, {"True", "False"});
        TreeListNode* node = f.tree.InsertRootItem(std::move(row));
        f.parent.answer = c.answer;
        f.DoubleClick(f.CellCentre(0, 1));
        // The double click produced exactly one message, and its info names the row, the column,
        // the node and its row data.
        ASSERT_EQ(f.parent.edits.size(), 1u) << c.shown;
        const TreeListEditInfo& info = f.parent.edits[0];
        EXPECT_EQ(f.parent.received[0].msg, WM_CAD_TREELIST_ENDEDIT);
        EXPECT_EQ(info.row, 0);
        EXPECT_EQ(info.column, 1);
        EXPECT_EQ(info.node, node);
        EXPECT_EQ(info.rowData, node->RowData());
        EXPECT_EQ(f.tree.GetItemText(0, 1).toStdString(), c.after) << c.shown;
        // The row data holds the new text only when the parent answered nonzero.
        EXPECT_EQ(node->RowData()->subItemTexts[0], c.answer ? c.after : c.shown);
    }
    // A kind-2 cell reports the double click with its text.
    TreeFixture f;
    auto row = Row("x", {"detail"});
    row->cellKinds[1] = TreeListCellKind::kDoubleClick;
    f.tree.InsertRootItem(std::move(row));
    f.DoubleClick(f.CellCentre(0, 1));
    // A double-click cell sends one DBLCLK message and no end-edit message.
    ASSERT_EQ(f.parent.received.size(), 1u);
    EXPECT_EQ(f.parent.received[0].msg, WM_CAD_TREELIST_DBLCLK);
    EXPECT_EQ(f.parent.edits[0].newText, "detail");
}

TEST(TreeListCtrl, EditBoxCommitsOnEnterAndFocusLossAndCancelsOnEsc)
{
    TreeFixture f;
    f.tree.InsertRootItem(Row("a", {"one"}));
    f.tree.InsertRootItem(Row("b", {"two"}));
    f.Click(f.CellCentre(0, 1));  // kind 0: an edit box over the cell
    auto* edit = qobject_cast<CTreeListEdit*>(GetDlgItem(&f.tree, CTreeListCtrl::kEditId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("one"));
    // The edit opens with the cell text and the cursor at its start.
    EXPECT_EQ(edit->cursorPosition(), 0);
    edit->selectAll();
    TypeKeys(edit, QStringLiteral("uno"));
    KeyClick(edit, Qt::Key_Return);
    // The editor goes away through a deferred delete, so posted deletes are run before checking.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(f.parent.edits.size(), 1u);
    EXPECT_EQ(f.parent.edits[0].newText, "uno");
    EXPECT_EQ(f.tree.GetItemText(0, 1), QStringLiteral("uno"));
    EXPECT_EQ(GetDlgItem(&f.tree, CTreeListCtrl::kEditId), nullptr);

    // Esc: nothing reported, nothing changed.
    f.Click(f.CellCentre(1, 1));
    edit = qobject_cast<CTreeListEdit*>(GetDlgItem(&f.tree, CTreeListCtrl::kEditId));
    ASSERT_NE(edit, nullptr);
    // Escape drops the typed text and sends nothing.
    TypeKeys(edit, QStringLiteral("zz"));
    KeyClick(edit, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.parent.edits.size(), 1u);
    EXPECT_EQ(f.tree.GetItemText(1, 1), QStringLiteral("two"));

    // A click on another row commits the open editor first.
    f.Click(f.CellCentre(1, 1));
    edit = qobject_cast<CTreeListEdit*>(GetDlgItem(&f.tree, CTreeListCtrl::kEditId));
    ASSERT_NE(edit, nullptr);
    const int widthBefore = edit->width();
    // There is no selectAll and the cursor is at 0, so the thirty letters go in before "two".
    TypeKeys(edit, QString(30, QChar('w')));
    EXPECT_GT(edit->width(), widthBefore);  // widened to the text, never past the client edge
    EXPECT_LE(edit->x() + edit->width(), f.tree.viewport()->width());
    // Clicking row 0 commits row 1's open edit first, so the parent's second message is for row 1.
    f.Click(f.CellCentre(0, 0));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(f.parent.edits.size(), 2u);
    EXPECT_EQ(f.parent.edits[1].row, 1);
    EXPECT_EQ(f.tree.GetItemText(1, 1), QString(30, QChar('w')) + QStringLiteral("two"));
}

TEST(TreeListCtrl, DropDownCellCommitsThePickedEntry)
{
    TreeFixture f;
    auto row = Row("a", {"Green"});
    row->cellKinds[1] = TreeListCellKind::kDropDown;
    row->SetColumnOptions(1, {"Red", "Green", "Blue"});
    f.tree.InsertRootItem(std::move(row));
    f.Click(f.CellCentre(0, 1));
    auto* combo = qobject_cast<CTreeListCombo*>(GetDlgItem(&f.tree, CTreeListCtrl::kComboId));
    ASSERT_NE(combo, nullptr);
    // The combo lists the options in their given order, with the cell text chosen.
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Green"));
    // Pick commits at once: the parent hears Blue, the cell shows it and the combo is deleted.
    combo->Pick(2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(f.parent.edits.size(), 1u);
    EXPECT_EQ(f.parent.edits[0].newText, "Blue");
    EXPECT_EQ(f.tree.GetItemText(0, 1), QStringLiteral("Blue"));
    EXPECT_EQ(GetDlgItem(&f.tree, CTreeListCtrl::kComboId), nullptr);
}

TEST(TreeListCtrl, KeyboardEditsTheCurrentColumnAndExpandsByKeypad)
{
    TreeFixture f;
    auto row = Row("a", {"True"});
    row->cellKinds[0] = TreeListCellKind::kReadOnly;
    row->cellKinds[1] = TreeListCellKind::kChoice;
    row->SetColumnOptions(1, {"True", "False"});
    TreeListNode* a = f.tree.InsertRootItem(std::move(row));
    f.tree.InsertChildItem(a, Row("a1"), false);
    f.tree.SelectRow(0);
    f.tree.setFocus();
    // Right at the last column and Left at the first only clamp.
    for (int i = 0; i < 5; ++i)
        KeyClick(&f.tree, Qt::Key_Right);
    EXPECT_EQ(f.tree.CurrentColumn(), 2);
    for (int i = 0; i < 5; ++i)
        KeyClick(&f.tree, Qt::Key_Left);
    EXPECT_EQ(f.tree.CurrentColumn(), 0);
    KeyClick(&f.tree, Qt::Key_Return);  // edits even a read-only cell
    // Column 0 opens an edit under kLabelEditId, not kEditId.
    auto* edit = qobject_cast<CTreeListEdit*>(GetDlgItem(&f.tree, CTreeListCtrl::kLabelEditId));
    ASSERT_NE(edit, nullptr);
    KeyClick(edit, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    f.tree.setFocus();
    // Keypad plus expands the selected row, minus collapses it and asterisk expands it fully.
    KeyClick(&f.tree, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "a1"}));
    KeyClick(&f.tree, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(f.RowTexts(), (Texts{"a"}));
    KeyClick(&f.tree, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(f.RowTexts(), (Texts{"a", "a1"}));
    // Delete removes the selected row together with its visible child, leaving no rows.
    KeyClick(&f.tree, Qt::Key_Delete);
    EXPECT_EQ(f.tree.GetItemCount(), 0);
}

TEST(TreeListCtrl, FocusGoesOnToTheReceiver)
{
    TreeFixture f;
    QWidget receiver(&f.parent);
    receiver.setFocusPolicy(Qt::StrongFocus);
    receiver.show();
    QWidget other(&f.parent);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    // With a receiver set, focusing the list passes the focus straight on to it.
    f.tree.SetFocusReceiver(&receiver);
    f.tree.setFocus();
    EXPECT_TRUE(receiver.hasFocus());
}

namespace {

// A list whose dragged rows keep their texts.
class CopyingTreeList : public CTreeListCtrl {
public:
    using CTreeListCtrl::CTreeListCtrl;

protected:
    // Copies the row data so the moved rows keep their texts. Null stays null.
    std::unique_ptr<TreeListRowData> CloneRowData(const TreeListRowData* rowData) override
    {
        return rowData ? std::make_unique<TreeListRowData>(*rowData) : nullptr;
    }
};

// a (a1, a2 with a2x), b (b1, collapsed)
template <class List>
struct DragTree {
    DragTree()
    {
        parent.resize(300, 300);
        tree.setGeometry(0, 0, 300, 300);
        tree.InsertColumn(0, QStringLiteral("Name"), 150);
        a = tree.InsertRootItem(Row("a"));
        a1 = tree.InsertChildItem(a, Row("a1"), true);
        a2 = tree.InsertChildItem(a, Row("a2"), true);
        tree.InsertChildItem(a2, Row("a2x"), false);
        b = tree.InsertRootItem(Row("b"));
        tree.InsertChildItem(b, Row("b1"), false);
        ShowActive(&parent);
    }
    QPoint RowPoint(int row) const { return tree.GetItemLabelRect(row).center(); }
    void Drag(int from, int to)
    {
        // BeginDrag starts the drag at the source row's label, and the held move picks the target.
        tree.BeginDrag(from, RowPoint(from));
        MoveHeld(tree.viewport(), RowPoint(to));
        Release(tree.viewport(), RowPoint(to));
    }
    Texts RowTexts() const
    {
        Texts texts;
        for (int r = 0; r < tree.GetItemCount(); ++r)
            texts.push_back(tree.GetItemText(r, 0).toStdString());
        return texts;
    }
    ListParent parent;
    List tree{&parent};
    TreeListNode *a, *a1, *a2, *b;
};

}  // namespace

TEST(TreeListDrag, DropsThatWouldLoseTheTreeMoveNothing)
{
    const Texts unchanged{"a", "a1", "a2", "b"};
    struct Case { const char* what; int from; int to; };
    // The row numbers refer to a, a1, a2 and b, and row 40 lies below them all. Each of these
    // drops changes nothing and ends the drag.
    for (const Case c : {Case{"onto itself", 2, 2}, Case{"onto its parent", 2, 0}, Case{"a top-level row", 0, 3},
                         Case{"below the rows", 2, 40}}) {
        DragTree<CopyingTreeList> d;
        d.Drag(c.from, c.to);
        EXPECT_EQ(d.RowTexts(), unchanged) << c.what;
        EXPECT_FALSE(d.tree.IsDragging()) << c.what;
    }
    // Onto its own descendant.
    DragTree<CopyingTreeList> d;
    // a2x now has row 3, so a2 is dropped on its own child.
    d.tree.Expand(d.a2, 2);
    d.Drag(2, 3);
    EXPECT_EQ(d.RowTexts(), (Texts{"a", "a1", "a2", "a2x", "b"}));
}

TEST(TreeListDrag, DropReparentsTheSubtreeAndRestingOpensCollapsedRows)
{
    DragTree<CopyingTreeList> d;
    d.tree.BeginDrag(2, d.RowPoint(2));
    EXPECT_TRUE(d.tree.IsDragging());
    MoveHeld(d.tree.viewport(), d.RowPoint(3));
    EXPECT_TRUE(d.tree.IsDropHilited(3));
    EXPECT_TRUE(d.tree.DragTimerActive());  // resting on a collapsed row with children
    // OnDragTimer is called by hand instead of waiting for the timer.
    d.tree.OnDragTimer();
    // b opens under the pointer, the drag goes on with its source still at row 2, and the timer
    // stops.
    EXPECT_EQ(d.RowTexts(), (Texts{"a", "a1", "a2", "b", "b1"}));
    EXPECT_EQ(d.tree.DragSourceRow(), 2);
    EXPECT_FALSE(d.tree.DragTimerActive());

    // Dropped on the leaf b1: a2 and its (collapsed) child move there.
    MoveHeld(d.tree.viewport(), d.RowPoint(4));
    Release(d.tree.viewport(), d.RowPoint(4));
    // a2 becomes b1's child at level 3, keeps its collapsed child a2x, and leaves a with a1 alone.
    // The drop target b1, now row 3, is selected and its highlight cleared.
    EXPECT_EQ(d.RowTexts(), (Texts{"a", "a1", "b", "b1", "a2"}));
    TreeListNode* moved = d.tree.GetRowNode(4);
    EXPECT_EQ(moved->Level(), 3);
    EXPECT_EQ(moved->Parent()->RowData()->text, "b1");
    ASSERT_EQ(moved->Children().size(), 1u);
    EXPECT_EQ(moved->Children()[0]->RowData()->text, "a2x");
    EXPECT_TRUE(moved->Collapsed());
    EXPECT_EQ(d.a->Children().size(), 1u);
    EXPECT_EQ(d.tree.GetSelectedRow(), 3);
    EXPECT_FALSE(d.tree.IsDropHilited(4));
}

TEST(TreeListDrag, DefaultCopiesArriveWithEmptyTexts)
{
    DragTree<CTreeListCtrl> d;
    d.Drag(1, 2);  // a1 onto its sibling a2, which is collapsed: no row for the copy
    EXPECT_EQ(d.RowTexts(), (Texts{"a", "a2", "b"}));
    // a1 leaves a and joins a2 as its second child, with the empty text of the default copy.
    ASSERT_EQ(d.a2->Children().size(), 2u);
    EXPECT_EQ(d.a2->Children()[1]->RowData()->text, "");
}

TEST(TreeListDrag, RightButtonEndsTheDrag)
{
    DragTree<CTreeListCtrl> d;
    d.tree.BeginDrag(2, d.RowPoint(2));
    // Moving with the right button held ends the drag, so the later release moves nothing.
    MoveHeld(d.tree.viewport(), d.RowPoint(3), Qt::RightButton);
    EXPECT_FALSE(d.tree.IsDragging());
    Release(d.tree.viewport(), d.RowPoint(3));
    EXPECT_EQ(d.RowTexts(), (Texts{"a", "a1", "a2", "b"}));
}

TEST(TreeListPaint, FittedTextKeepsItsLongestStartThatFits)
{
    const QFontMetrics metrics(QApplication::font());
    const int ellipsis = metrics.horizontalAdvance(QStringLiteral("..."));
    const QString word = QStringLiteral("Layername");
    // Empty text stays empty, and text that fits stays whole.
    EXPECT_EQ(CTreeListCtrl::FitTextToWidth(metrics, QString(), 1, 4), QString());
    EXPECT_EQ(CTreeListCtrl::FitTextToWidth(metrics, word, metrics.horizontalAdvance(word) + 5, 4), word);
    // The last argument counts toward the width. "Lay", the ellipsis and 4 fit with one pixel to
    // spare, so "Lay..." is kept. Even at width 2 the first letter stays.
    const int width = metrics.horizontalAdvance(QStringLiteral("Lay")) + ellipsis + 4 + 1;
    EXPECT_EQ(CTreeListCtrl::FitTextToWidth(metrics, word, width, 4), QStringLiteral("Lay..."));
    EXPECT_EQ(CTreeListCtrl::FitTextToWidth(metrics, word, 2, 4), QStringLiteral("L..."));
}

TEST(TreeListPaint, BoxesLinesAndLabelBackground)
{
    TreeFixture f;
    TreeListNode* a = f.tree.InsertRootItem(Row("a"));
    f.tree.InsertChildItem(a, Row("a1"), true);
    f.tree.InsertChildItem(a, Row("a2"), true);
    TreeListNode* b = f.tree.InsertRootItem(Row("b", {"x"}));
    f.tree.InsertChildItem(b, Row("b1"), false);
    b->RowData()->labelBackground = MakeColorRef(0, 0, 255);
    const QImage image = Rendered(f.tree.viewport());
    // Connector lines are drawn in 192 grey and box frames in 198 grey.
    const QColor line(192, 192, 192);
    const QColor boxFrame(198, 198, 198);
    const int rowHeight = f.tree.RowHeight();
    const int x1 = 16 - 8;   // the line column of level 1
    const int x2 = 32 - 8;   // of level 2

    // b (row 3) is collapsed: a box with a plus sign; a (row 0) is expanded: a minus sign only.
    const QRect collapsedBox = f.tree.ExpandBoxRect(b, 3);
    EXPECT_EQ(collapsedBox.center().x(), x1);
    EXPECT_EQ(image.pixelColor(collapsedBox.left(), collapsedBox.center().y()), boxFrame);
    // A collapsed box shows a plus: black at its centre and two pixels above it. The expanded box
    // is white two pixels above its centre, so it shows only the minus.
    EXPECT_EQ(image.pixelColor(x1, collapsedBox.center().y()), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(x1, collapsedBox.center().y() - 2), QColor(Qt::black));
    const QRect expandedBox = f.tree.ExpandBoxRect(a, 0);
    EXPECT_EQ(image.pixelColor(x1, expandedBox.center().y() - 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(x1 + 16, rowHeight - 1), line);  // down to the first child

    // a1 has a later sibling: a full-height line; a2 is the last child: an "L".
    EXPECT_EQ(image.pixelColor(x2, rowHeight + 1), line);
    EXPECT_EQ(image.pixelColor(x2, 2 * rowHeight - 1), line);
    EXPECT_EQ(image.pixelColor(x2, 2 * rowHeight + 1), line);
    // At the bottom of a2's row the line has already ended.
    EXPECT_NE(image.pixelColor(x2, 3 * rowHeight - 1), line);

    // Only b's column-0 text area has the label background.
    const QRect label = f.tree.GetItemLabelRect(3);
    // b's label area is blue, and column 1 of the same row is not.
    EXPECT_EQ(image.pixelColor(label.right() - 1, label.top() + 1), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(f.tree.GetSubItemRect(3, 1).center().x(), label.top() + 1), QColor(0, 0, 255));
}
