// A report list whose first column shows an indented tree (tree lines, a +/- box on every row with
// children, a small picture) and whose other columns show texts edited in place. Every row stands for
// one TreeListNode; rows of collapsed nodes are not in the list at all: expanding inserts the
// children's rows below the node, collapsing deletes them.
//
// The Layers tab of the main frame fills one with a row per layer (DrawingDatabase::FillLayerList).
// The control reports to its parent window (a MessageTarget) with WM_CAD_TREELIST_ENDEDIT, whose
// answer accepts (non-zero) or refuses an edited cell, and WM_CAD_TREELIST_DBLCLK; both carry a
// TreeListEditInfo that lives during the call only. In-place editors (CTreeListEdit, CTreeListCombo)
// delete themselves when they lose the focus; the control keeps no pointer to them.
// GUI thread only.
#pragma once

#include "controls/TreeListEditInfo.h"
#include "controls/TreeListNode.h"
#include "drawing/ColorRef.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QHeaderView;
class QStandardItemModel;
class QWidget;

// Hit-test result of a cell (as LVHITTESTINFO): the point, where it lies, the row and the column.
struct TreeListHitInfo {
    static constexpr int kNowhere = 0x1;
    static constexpr int kOnIcon = 0x2;
    static constexpr int kOnLabel = 0x4;
    static constexpr int kOnStateIcon = 0x8;
    static constexpr int kOnItem = kOnIcon | kOnLabel | kOnStateIcon;

    QPoint point;
    int flags = kNowhere;
    int item = -1;
    int subItem = -1;
};

// Column text alignment (LVCFMT_*).
namespace TreeListColumnFormat {
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kCenter = 2;
}

class CTreeListCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kControlIdLayers = 2006;
    static constexpr int kEditId = 4660;
    static constexpr int kLabelEditId = 4659;
    static constexpr int kComboId = 4661;
    static constexpr int kDragTimerMs = 300;
    static constexpr COLORREF kNoColor = 0xFFFFFFFF;

    explicit CTreeListCtrl(QWidget* parent = nullptr);
    ~CTreeListCtrl() override;

    // ---- Columns (the list control's) ----
    int InsertColumn(int column, const QString& title, int width, int format = TreeListColumnFormat::kLeft);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    int GetColumnFormat(int column) const;
    // Position of a column in the header's display order; -1 when absent.
    int ColumnToOrder(int column) const;
    int OrderToColumn(int order) const;
    QHeaderView* Header() const { return header_; }

    // ---- Rows and nodes ----
    TreeListNode* InsertRootItem(std::unique_ptr<TreeListRowData> rowData);
    TreeListNode* InsertChildItem(TreeListNode* parent, std::unique_ptr<TreeListRowData> rowData, bool show);
    void DeleteNode(TreeListNode* node, int row);
    void RemoveAllRows();
    // Inserts the rows of the direct children; returns the last new row, or `row` when none.
    int Expand(TreeListNode* node, int row);
    void Collapse(TreeListNode* node);
    void ExpandAll(TreeListNode* node, int& last);
    // Deletes the rows of the node's visible descendants from list row `at` on and marks the node
    // and its expanded descendants collapsed.
    void HideChildRows(TreeListNode* node, int flag, int at);

    int GetItemCount() const { return int(rows_.size()); }
    TreeListNode* GetRowNode(int row) const;
    int GetSelectedRow() const { return selectedRow_; }
    void SelectRow(int row);
    int GetFocusedRow() const { return focusedRow_; }
    int GetNodeRow(const TreeListNode* node) const;
    void RenumberRows();
    bool IsTopLevelNode(const TreeListNode* node) const;
    bool NodeHasChildren(const TreeListNode* node) const { return node && node->HasChildren(); }
    // True when b is a or lies in a's subtree.
    static bool IsNodeOrDescendant(const TreeListNode* a, const TreeListNode* b);
    const std::vector<TreeListNode*>& TopLevelNodes() const { return topLevel_; }
    TreeListNode* GetTopLevelNode(int index) const;
    int NodeCount() const;
    // Reorders a node's children by their row text (rows are not touched).
    void SortChildren(TreeListNode* node, bool recursive);
    void ExpandPathTo(TreeListNode* start, TreeListNode* target);
    int SelectNode(TreeListNode* node);

    // The list's own cell texts and check marks.
    QString GetItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString& text);
    bool GetCheck(int row) const;
    void SetCheck(int row, bool checked);
    void SetCheckBoxes(bool on) { checkBoxes_ = on; }
    bool HasCheckBoxes() const { return checkBoxes_; }
    // Lines between the rows and the columns (LVS_EX_GRIDLINES).
    void SetGridLines(bool on);
    bool HasGridLines() const { return gridLines_; }
    bool IsDropHilited(int row) const { return row >= 0 && row == dropHilitedRow_; }
    // Switches repainting off while several rows change, and on again (WM_SETREDRAW).
    void SetRedraw(bool on) { viewport()->setUpdatesEnabled(on); }
    void InvalidateAll() { viewport()->update(); }

    // ---- Geometry ----
    int RowHeight() const;
    int TopRow() const;
    bool EnsureVisible(int row);
    // Row bounds across every column, in viewport coordinates.
    QRect GetItemBounds(int row) const;
    // Column 0's text area of a row.
    QRect GetItemLabelRect(int row) const;
    QRect GetSubItemRect(int row, int column) const;
    // The +/- box of a node with children, in viewport coordinates.
    QRect ExpandBoxRect(const TreeListNode* node, int row) const;
    TreeListHitInfo SubItemHitTest(QPoint point) const;
    void ScrollColumnIntoView(int column);
    int CurrentColumn() const { return currentColumn_; }
    int IconWidth() const { return iconWidth_; }
    int IconHeight() const { return iconHeight_; }
    // Installs other pictures (all of one size); -1 when the list is then empty.
    int SetImageList(const std::vector<QImage>& pictures);
    const std::vector<QImage>& Pictures() const { return pictures_; }

    // ---- Editing ----
    QWidget* EditSubItem(int row, int column);
    QWidget* ShowCellCombo(int row, int column, const std::vector<std::string>& options);
    // An in-place editor's result: a null text (cancelled) or a row of -1 is ignored.
    void OnEndLabelEdit(int row, int column, const QString* text);
    // Lets the focus go at once to this widget whenever the control receives it (the main window in
    // the program); null keeps it.
    void SetFocusReceiver(QWidget* receiver) { focusReceiver_ = receiver; }

    // ---- Painting helpers ----
    // The text itself, or its longest start that fits followed by "..." (at least one character).
    static QString FitTextToWidth(const QFontMetrics& metrics, const QString& text, int width, int margin);
    // The row's picture and column-0 text on the window colour, for dragging.
    virtual QPixmap CreateDragImage(int row);

    // ---- Row dragging (not attached to any gesture in this program) ----
    void BeginDrag(int row, QPoint at);
    bool IsDragging() const { return dragging_ != 0; }
    int DragSourceRow() const { return dragSourceRow_; }
    int DropTargetRow() const { return dropTargetRow_; }
    void OnDragTimer();
    bool DragTimerActive() const { return dragTimer_.isActive(); }
    TreeListNode* CopySubtree(TreeListNode* target, TreeListNode* node);

protected:
    // Overridable hooks; the defaults are the control's behaviour.
    virtual std::unique_ptr<TreeListRowData> CloneRowData(const TreeListRowData* rowData);
    virtual int GetNodeImage(const TreeListNode* node) const;
    virtual COLORREF GetCurrentCellColor() const { return MakeColorRef(192, 0, 0); }
    virtual void EndEdit(TreeListNode* node, int row, int column, const QString& text);
    virtual void OnCellClick(Qt::KeyboardModifiers flags, QPoint at, const TreeListHitInfo& hit);
    virtual bool CanExpand(TreeListNode*, int) { return true; }
    virtual bool OnExpanded(TreeListNode*, int) { return true; }
    virtual bool CanCollapse(TreeListNode*) { return true; }
    virtual bool OnCollapsed(TreeListNode*) { return true; }
    virtual bool CanDeleteByKey(TreeListNode*, int) { return true; }
    virtual bool CanExpandAllByKey(TreeListNode*, int) { return true; }
    virtual bool CanCollapseByKey(TreeListNode*, int) { return true; }
    virtual bool CanExpandByKey(TreeListNode*, int) { return true; }
    virtual bool PreEnterKey() { return false; }
    virtual bool CanEditAt(const TreeListHitInfo&) { return true; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct ListRow {
        TreeListNode* node = nullptr;
        std::vector<QString> texts;  // column i at index i
        int indent = 0;
        bool checked = false;
    };

    void InsertListRow(int at, TreeListNode* node, int indent);
    void DeleteListRow(int row);
    int TotalColumnsWidth() const;
    int ColumnLeft(int column) const;  // viewport x of a column's left edge
    void UpdateScrollBars();
    void LayoutHeader();
    void TakeFocusFromOthers();
    // Toggles the check mark or the +/- box under the point; 0 when it toggled a box.
    int HandleItemClick(QPoint at, const TreeListHitInfo& hit);
    // Expands or collapses a node through the hooks; true when something changed.
    bool ToggleNode(TreeListNode* node, int row);
    void ToggleChoiceCell(TreeListNode* node, int row, int column);
    void SendDoubleClick(TreeListNode* node, int row, int column);
    intptr_t SendToParent(uint32_t msg, TreeListEditInfo& info);
    void MoveCurrentColumn(int step);
    void EditCurrentCell(int row);
    void OnListKeyDown(QKeyEvent* event);
    QRect CellForEditor(int row, int column, bool& ok);
    void RemoveNodeFromTree(TreeListNode* node);
    void CopyChildren(TreeListNode* copy, TreeListNode* node);
    void EndDrag();
    void SetDropHilite(int row);

    // Painting (CTreeListCtrlPaint.cpp).
    void DrawItem(QPainter& dc, int row);
    void DrawTreeLines(QPainter& dc, const TreeListNode* node, int row, const QRect& bounds);
    void DrawGridLines(QPainter& dc, const QRect& bounds);
    void DrawDropDownArrow(QPainter& dc, const TreeListNode* node, int row, int column);

    int iconWidth_ = 16;
    int iconHeight_ = 16;
    std::vector<TreeListNode*> topLevel_;  // owned
    std::vector<ListRow> rows_;
    int currentColumn_ = 0;
    int dragSourceRow_ = -1;
    int dropTargetRow_ = -1;
    int dragging_ = 0;
    bool captured_ = false;
    QPixmap dragImage_;
    QPoint dragPoint_;
    QTimer dragTimer_;
    std::vector<QImage> pictures_;
    QHeaderView* header_ = nullptr;
    QStandardItemModel* headerModel_ = nullptr;
    std::vector<int> columnFormats_;
    int selectedRow_ = -1;
    int focusedRow_ = -1;
    int dropHilitedRow_ = -1;
    bool checkBoxes_ = false;
    bool gridLines_ = false;
    QWidget* focusReceiver_ = nullptr;
};
