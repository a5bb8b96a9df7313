/*
 * Shows a tree of TreeListNode objects as a flat, multi-column list with a header. topLevel_ holds
 * the root nodes, which the destructor deletes. rows_ holds one ListRow for each visible node, in
 * depth-first order, with its cached cell texts, indent and check. Expand, Collapse and the insert
 * and delete methods keep rows_ in step with the nodes, and RenumberRows then writes each row
 * index back into its node. Clicks are hit-tested to a cell: they toggle checks and expand boxes,
 * or open a CTreeListEdit or CTreeListCombo according to the cell kind. A finished edit goes to
 * the parent widget as WM_CAD_TREELIST_ENDEDIT and is applied only when the parent answers
 * nonzero.
 */
#include "controls/CTreeListCtrl.h"

#include "controls/CTreeListCombo.h"
#include "controls/CTreeListEdit.h"
#include "controls/DialogControls.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "platform/UiServices.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <functional>

namespace {

// Marks a row index that points at no row: no selection, no focus, no drop highlight, or a node
// that has no visible row.
constexpr int kNoRow = -1;

// The control's own pictures, 16 x 16 each: an open folder, a closed folder, a sheet of paper, a
// stack of sheets (the layer rows) and a further symbol.
std::vector<QImage> BuiltInPictures()
{
    // There are five pictures; SetImageList takes the size of the first one, so every indent, icon
    // and expand-box measure below is based on 16 pixels.
    std::vector<QImage> pictures;
    for (int i = 0; i < 5; ++i) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter dc(&image);
        dc.setPen(QColor(96, 96, 96));
        switch (i) {
        case 0:  // open folder
            dc.setBrush(QColor(255, 220, 110));
            dc.drawRect(1, 4, 12, 9);
            dc.setBrush(QColor(255, 240, 170));
            dc.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
            break;
        case 1:  // closed folder
            dc.setBrush(QColor(255, 210, 90));
            dc.drawRect(1, 4, 13, 9);
            dc.drawRect(1, 2, 5, 2);
            break;
        case 2:  // sheet
            dc.setBrush(Qt::white);
            dc.drawRect(3, 1, 9, 13);
            break;
        case 3:  // stack of sheets
            dc.setBrush(Qt::white);
            dc.drawRect(5, 1, 9, 10);
            dc.drawRect(3, 3, 9, 10);
            dc.setBrush(QColor(200, 230, 255));
            dc.drawRect(1, 5, 9, 10);
            break;
        default:
            dc.setBrush(QColor(120, 200, 120));
            dc.drawEllipse(2, 2, 11, 11);
            break;
        }
        pictures.push_back(image);
    }
    return pictures;
}

// Depth-first walk of the visible rows: calls visit(node) for each node with a row, in row order.
bool WalkVisible(const std::vector<TreeListNode*>& nodes, const std::function<bool(TreeListNode*)>& visit)
{
    // A visit that answers false stops the entire walk, including every level of recursion.
    // Children of collapsed nodes are skipped, which matches the rows that exist.
    for (TreeListNode* node : nodes) {
        if (!visit(node))
            return false;
        if (!node->Collapsed() && !WalkVisible(node->Children(), visit))
            return false;
    }
    return true;
}

// Counts the node and all of its descendants, whether they are collapsed or not.
int CountSubtree(const TreeListNode* node)
{
    int count = 1;
    for (const TreeListNode* child : node->Children())
        count += CountSubtree(child);
    return count;
}

QString TextOf(const TreeListRowData* data, int column)
{
    if (!data)
        return QString();
    // Column 0 is the node's own text, and column c > 0 reads subItemTexts[c - 1]. For example,
    // column 3 reads subItemTexts[2], and a missing entry gives an empty string.
    if (column == 0)
        return QString::fromStdString(data->text);
    const size_t index = size_t(column - 1);
    return index < data->subItemTexts.size() ? QString::fromStdString(data->subItemTexts[index]) : QString();
}

}  // namespace

CTreeListCtrl::CTreeListCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    SetDlgCtrlID(this, 0);
    // The model has no rows; it only carries the column titles for the header.
    headerModel_ = new QStandardItemModel(0, 0, this);
    header_ = new QHeaderView(Qt::Horizontal, this);
    header_->setModel(headerModel_);
    header_->setSectionsMovable(true);
    header_->setStretchLastSection(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A resized column changes the total width, so the horizontal scroll range has to be
    // recomputed.
    connect(header_, &QHeaderView::sectionResized, this, [this] { UpdateScrollBars(); viewport()->update(); });
    connect(header_, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
    // Setting the pictures here gives iconWidth_ and iconHeight_ their values before any geometry
    // is computed.
    SetImageList(BuiltInPictures());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    dragTimer_.setInterval(kDragTimerMs);
    connect(&dragTimer_, &QTimer::timeout, this, &CTreeListCtrl::OnDragTimer);
    // Reserves the header's height as the viewport's top margin and places the header in that
    // space.
    LayoutHeader();
}

CTreeListCtrl::~CTreeListCtrl()
{
    for (TreeListNode* node : topLevel_)
        delete node;
    topLevel_.clear();
}

// ---- Columns ----

int CTreeListCtrl::InsertColumn(int column, const QString& title, int width, int format)
{
    // A column past the end is appended, and a negative column is inserted first.
    column = std::clamp(column, 0, GetColumnCount());
    headerModel_->insertColumn(column);
    headerModel_->setHeaderData(column, Qt::Horizontal, title);
    header_->resizeSection(column, width);
    // columnFormats_ is kept parallel to the header's logical columns, so every insert must also
    // go here.
    columnFormats_.insert(columnFormats_.begin() + column, format);
    // Existing texts at and after the column move right by one. Rows too short to have that column
    // get nothing, because GetItemText answers an empty string for missing texts anyway.
    for (ListRow& row : rows_) {
        if (int(row.texts.size()) > column)
            row.texts.insert(row.texts.begin() + column, QString());
    }
    LayoutHeader();
    UpdateScrollBars();
    return column;
}

int CTreeListCtrl::GetColumnCount() const
{
    // Guards against calls made before the header has been created.
    return header_ ? header_->count() : 0;
}

int CTreeListCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? header_->sectionSize(column) : 0;
}

void CTreeListCtrl::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < GetColumnCount())
        header_->resizeSection(column, width);
}

int CTreeListCtrl::GetColumnFormat(int column) const
{
    return column >= 0 && column < int(columnFormats_.size()) ? columnFormats_[size_t(column)] : 0;
}

int CTreeListCtrl::ColumnToOrder(int column) const
{
    return column >= 0 && column < GetColumnCount() ? header_->visualIndex(column) : -1;
}

int CTreeListCtrl::OrderToColumn(int order) const
{
    return order >= 0 && order < GetColumnCount() ? header_->logicalIndex(order) : -1;
}

int CTreeListCtrl::TotalColumnsWidth() const
{
    return header_->length();
}

int CTreeListCtrl::ColumnLeft(int column) const
{
    // Content position minus the horizontal scroll gives the viewport x. The result is negative
    // for a column scrolled off to the left.
    return header_->sectionPosition(column) - horizontalScrollBar()->value();
}

void CTreeListCtrl::LayoutHeader()
{
    const int height = header_->sizeHint().height();
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    // The header sits in the top margin directly above the viewport and spans the viewport's
    // width.
    header_->setGeometry(area.left(), area.top() - height, area.width(), height);
    header_->setOffset(horizontalScrollBar()->value());
}

void CTreeListCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    LayoutHeader();
    UpdateScrollBars();
}

// The deltas are not used. Painting reads the scroll values when it runs, so a repaint and the
// header offset are all that is needed.
void CTreeListCtrl::scrollContentsBy(int, int)
{
    header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void CTreeListCtrl::UpdateScrollBars()
{
    // The vertical bar counts rows, not pixels. For example, a 200-pixel viewport with 20-pixel
    // rows shows 10 rows per page, so 25 rows give a range of 0 to 15. The horizontal bar counts
    // pixels.
    const int perPage = std::max(1, viewport()->height() / RowHeight());
    verticalScrollBar()->setPageStep(perPage);
    verticalScrollBar()->setRange(0, std::max(0, GetItemCount() - perPage));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, TotalColumnsWidth() - viewport()->width()));
    header_->setOffset(horizontalScrollBar()->value());
}

// ---- The list's rows ----

void CTreeListCtrl::InsertListRow(int at, TreeListNode* node, int indent)
{
    ListRow row;
    row.node = node;
    row.indent = indent;
    const TreeListRowData* data = node ? node->RowData() : nullptr;
    const int columns = std::max(1, GetColumnCount());
    // Each column, at least one, caches its text from the node's data at insertion time. Later
    // changes to the data reach the cell only through SetItemText.
    for (int c = 0; c < columns; ++c)
        row.texts.push_back(TextOf(data, c));
    at = std::clamp(at, 0, GetItemCount());
    rows_.insert(rows_.begin() + at, std::move(row));
    // A selected or focused row at or after the insertion point moves down one index, so it stays
    // on the same row.
    if (selectedRow_ >= at)
        ++selectedRow_;
    if (focusedRow_ >= at)
        ++focusedRow_;
    UpdateScrollBars();
    viewport()->update();
}

void CTreeListCtrl::DeleteListRow(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    rows_.erase(rows_.begin() + row);
    // A tracked index on the removed row becomes kNoRow, and one after it moves up. For example,
    // if row 3 is deleted while row 5 is selected, the selection becomes 4.
    for (int* tracked : {&selectedRow_, &focusedRow_, &dropHilitedRow_}) {
        if (*tracked == row)
            *tracked = kNoRow;
        else if (*tracked > row)
            --*tracked;
    }
    UpdateScrollBars();
    viewport()->update();
}

TreeListNode* CTreeListCtrl::GetRowNode(int row) const
{
    return row >= 0 && row < GetItemCount() ? rows_[size_t(row)].node : nullptr;
}

void CTreeListCtrl::SelectRow(int row)
{
    // An out-of-range row clears the selection, and the focus always follows the selection.
    selectedRow_ = row >= 0 && row < GetItemCount() ? row : kNoRow;
    focusedRow_ = selectedRow_;
    viewport()->update();
}

QString CTreeListCtrl::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0)
        return QString();
    const ListRow& r = rows_[size_t(row)];
    return size_t(column) < r.texts.size() ? r.texts[size_t(column)] : QString();
}

void CTreeListCtrl::SetItemText(int row, int column, const QString& text)
{
    if (row < 0 || row >= GetItemCount() || column < 0)
        return;
    ListRow& r = rows_[size_t(row)];
    // The texts grow as needed so that any non-negative column can be stored.
    if (size_t(column) >= r.texts.size())
        r.texts.resize(size_t(column) + 1);
    r.texts[size_t(column)] = text;
    viewport()->update();
}

bool CTreeListCtrl::GetCheck(int row) const
{
    return row >= 0 && row < GetItemCount() && rows_[size_t(row)].checked;
}

void CTreeListCtrl::SetCheck(int row, bool checked)
{
    if (row >= 0 && row < GetItemCount()) {
        rows_[size_t(row)].checked = checked;
        viewport()->update();
    }
}

// ---- Nodes ----

TreeListNode* CTreeListCtrl::InsertRootItem(std::unique_ptr<TreeListRowData> rowData)
{
    // Null data is replaced by empty data, so every node has row data.
    if (!rowData)
        rowData = std::make_unique<TreeListRowData>();
    auto* node = new TreeListNode(std::move(rowData));
    node->SetLevel(1);
    // The row number is the index of the row about to be appended at the end.
    node->SetRow(GetItemCount());
    InsertListRow(GetItemCount(), node, 1);
    topLevel_.push_back(node);
    return node;
}

TreeListNode* CTreeListCtrl::InsertChildItem(TreeListNode* parent, std::unique_ptr<TreeListRowData> rowData, bool show)
{
    if (!parent)
        return nullptr;
    if (!rowData)
        rowData = std::make_unique<TreeListRowData>();
    auto* node = new TreeListNode(std::move(rowData));
    node->SetParent(parent);
    node->SetLevel(parent->Level() + 1);
    parent->Children().push_back(node);
    // A hidden child gets no list row. Its parent is marked collapsed so that a later Expand lists
    // all of the parent's children, including this one.
    if (!show) {
        parent->SetCollapsed(true);
        return node;
    }
    // The node is already in its parent's children, so the walk finds it only if every ancestor is
    // expanded. The row is its position in visible order, which is also where its list row
    // belongs.
    const int row = GetNodeRow(node);
    if (row >= 0) {
        InsertListRow(row, node, node->Level());
        rows_[size_t(row)].checked = node->RowData()->checked != 0;
    }
    // The insert shifted all later rows, so their stored row numbers must be refreshed.
    RenumberRows();
    return node;
}

int CTreeListCtrl::GetNodeRow(const TreeListNode* node) const
{
    if (!node)
        return kNoRow;
    // The walk costs time in proportion to the rows before the node. It answers kNoRow for a node
    // hidden under a collapsed ancestor or one not in the tree.
    int row = 0;
    int found = kNoRow;
    WalkVisible(topLevel_, [&](TreeListNode* visited) {
        if (visited == node) {
            found = row;
            return false;
        }
        ++row;
        return true;
    });
    return found;
}

void CTreeListCtrl::RenumberRows()
{
    // Only nodes that have a list row are updated; hidden nodes keep their last number.
    for (int r = 0; r < GetItemCount(); ++r) {
        if (TreeListNode* node = rows_[size_t(r)].node)
            node->SetRow(r);
    }
}

bool CTreeListCtrl::IsTopLevelNode(const TreeListNode* node) const
{
    return node && std::find(topLevel_.begin(), topLevel_.end(), node) != topLevel_.end();
}

bool CTreeListCtrl::IsNodeOrDescendant(const TreeListNode* a, const TreeListNode* b)
{
    // Walks up from b, so the answer is true when a is b itself or any ancestor of b.
    for (const TreeListNode* p = b; p; p = p->Parent()) {
        if (p == a)
            return true;
    }
    return false;
}

TreeListNode* CTreeListCtrl::GetTopLevelNode(int index) const
{
    return index >= 0 && index < int(topLevel_.size()) ? topLevel_[size_t(index)] : nullptr;
}

int CTreeListCtrl::NodeCount() const
{
    int count = 0;
    for (const TreeListNode* node : topLevel_)
        count += CountSubtree(node);
    return count;
}

void CTreeListCtrl::SortChildren(TreeListNode* node, bool recursive)
{
    if (!node)
        return;
    std::vector<TreeListNode*>& children = node->Children();
    if (children.size() > 1) {
        // The sort compares the std::string texts byte by byte. Existing list rows are not
        // rebuilt, so the new order shows only when rows are inserted again, for example by
        // collapsing and expanding.
        std::sort(children.begin(), children.end(), [](const TreeListNode* a, const TreeListNode* b) {
            return a->RowData()->text < b->RowData()->text;
        });
    }
    if (recursive) {
        for (TreeListNode* child : children)
            SortChildren(child, true);
    }
}

int CTreeListCtrl::Expand(TreeListNode* node, int row)
{
    int last = row;
    // Only a collapsed node with children and a valid row is opened. Only its direct children get
    // rows, inserted just below it at level + 1. For example, a node on row 4 with three children
    // fills rows 5 to 7, and 7 is returned. Otherwise the row given is returned.
    if (node && node->HasChildren() && node->Collapsed() && row >= 0 && row < GetItemCount()) {
        rows_[size_t(row)].indent = node->Level();
        node->SetCollapsed(false);
        int at = row + 1;
        for (TreeListNode* child : node->Children()) {
            InsertListRow(at, child, node->Level() + 1);
            rows_[size_t(at)].checked = child->RowData() && child->RowData()->checked != 0;
            last = at++;
        }
    }
    // This runs even when nothing was inserted.
    RenumberRows();
    return last;
}

void CTreeListCtrl::Collapse(TreeListNode* node)
{
    if (!node || !node->HasChildren())
        return;
    SetRedraw(false);
    // Removal starts on the row just below the node's own row.
    HideChildRows(node, 1, GetNodeRow(node) + 1);
    RenumberRows();
    SetRedraw(true);
    viewport()->update();
}

void CTreeListCtrl::HideChildRows(TreeListNode* node, int flag, int at)
{
    // Only expanded nodes are descended into, which matches the rows that exist, and each node
    // descended into ends up collapsed.
    if (!node || node->Collapsed() || !node->HasChildren())
        return;
    node->SetCollapsed(true);
    for (TreeListNode* child : node->Children()) {
        // A child's descendants occupy the rows just below it, so they are removed first, one
        // level deeper. Then the child's own row at `at` is deleted and the next sibling moves up
        // into `at`.
        HideChildRows(child, flag, at + 1);
        DeleteListRow(at);
    }
}

void CTreeListCtrl::ExpandAll(TreeListNode* node, int& last)
{
    if (!node)
        return;
    // Parents are handled before their children, so each child already has a visible row when its
    // turn comes. last takes the latest Expand result: the last row inserted, or the node's own
    // row if it was already open.
    if (!node->Children().empty())
        last = Expand(node, GetNodeRow(node));
    for (TreeListNode* child : node->Children())
        ExpandAll(child, last);
}

void CTreeListCtrl::RemoveNodeFromTree(TreeListNode* node)
{
    // The node is unlinked from its parent's children, or from topLevel_ for a root, before it is
    // deleted.
    if (TreeListNode* parent = node->Parent()) {
        parent->RemoveChild(node);
    } else {
        const auto at = std::find(topLevel_.begin(), topLevel_.end(), node);
        if (at != topLevel_.end())
            topLevel_.erase(at);
    }
    delete node;
}

void CTreeListCtrl::DeleteNode(TreeListNode* node, int row)
{
    if (!node)
        return;
    SetRedraw(false);
    // The node's row goes first, so the first descendant row moves up into `row`. HideChildRows
    // then removes the descendants starting from that same index.
    DeleteListRow(row);
    HideChildRows(node, 1, row);
    RemoveNodeFromTree(node);
    RenumberRows();
    // The selection moves to the row that now fills the gap, or to the previous row if the deleted
    // row was last. Deleting row 0 leaves the selection as DeleteListRow left it.
    if (row >= 1) {
        if (row < GetItemCount())
            SelectRow(row);
        else
            SelectRow(row - 1);
    }
    SetRedraw(true);
    viewport()->update();
}

void CTreeListCtrl::RemoveAllRows()
{
    // Each root in turn is the first remaining row, so it is deleted at row 0.
    while (!topLevel_.empty())
        DeleteNode(topLevel_.front(), 0);
    rows_.clear();
    selectedRow_ = focusedRow_ = dropHilitedRow_ = kNoRow;
    UpdateScrollBars();
}

void CTreeListCtrl::ExpandPathTo(TreeListNode* start, TreeListNode* target)
{
    if (!start || !target || !IsNodeOrDescendant(start, target))
        return;
    std::vector<TreeListNode*> ancestors;
    // Collects the target's ancestors, leaving out the target itself and the topmost ancestor,
    // which has no parent.
    for (TreeListNode* p = target->Parent(); p && p->Parent(); p = p->Parent())
        ancestors.push_back(p);
    // Ancestors are expanded from the outermost inwards, so each one already has a row when it is
    // expanded. The top-level ancestor is not expanded here; SelectNode does that first.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        Expand(*it, GetNodeRow(*it));
}

int CTreeListCtrl::SelectNode(TreeListNode* node)
{
    if (!node)
        return kNoRow;
    if (IsTopLevelNode(node)) {
        SelectRow(GetNodeRow(node));
        // A top-level node answers 0, not its row, and is not scrolled into view.
        return 0;
    }
    // Shows the wait cursor while the nested expansion inserts rows.
    WaitCursorGuard wait;
    TreeListNode* top = node;
    while (top->Parent())
        top = top->Parent();
    if (top->Collapsed())
        Expand(top, GetNodeRow(top));
    ExpandPathTo(top, node);
    const int row = GetNodeRow(node);
    SelectRow(row);
    EnsureVisible(row);
    return row;
}

// ---- Geometry ----

int CTreeListCtrl::RowHeight() const
{
    const QFontMetrics metrics(font());
    // The row height is the font height plus leading plus 4 pixels of padding.
    return metrics.height() + metrics.leading() + 4;
}

int CTreeListCtrl::TopRow() const
{
    // The vertical scroll value is the index of the first visible row.
    return verticalScrollBar()->value();
}

bool CTreeListCtrl::EnsureVisible(int row)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    const int perPage = std::max(1, viewport()->height() / RowHeight());
    // Scrolls as little as possible, so the row ends up at the top or the bottom of the page. For
    // example, with 10 rows per page and a top of 0, row 12 sets the value to 3, which shows rows
    // 3 to 12. The answer is false only for a row out of range.
    if (row < TopRow())
        verticalScrollBar()->setValue(row);
    else if (row >= TopRow() + perPage)
        verticalScrollBar()->setValue(row - perPage + 1);
    return true;
}

QRect CTreeListCtrl::GetItemBounds(int row) const
{
    // Viewport coordinates: rows above the top row get negative y, and x starts at minus the
    // horizontal scroll so the rectangle spans all columns.
    const int top = (row - TopRow()) * RowHeight();
    return QRect(-horizontalScrollBar()->value(), top, TotalColumnsWidth(), RowHeight());
}

QRect CTreeListCtrl::GetItemLabelRect(int row) const
{
    const QRect bounds = GetItemBounds(row);
    const int level = row >= 0 && row < GetItemCount() && rows_[size_t(row)].node ? rows_[size_t(row)].node->Level() : 1;
    const int columnLeft = ColumnLeft(0);
    const int columnRight = columnLeft + GetColumnWidth(0);
    // The label starts after level + 1 icon widths plus 2 pixels and is clipped to the right edge
    // of column 0. For example, at level 2 with 16-pixel icons and no scrolling, it starts at 50.
    const int left = std::min(bounds.left() + (level + 1) * iconWidth_ + 2, columnRight);
    return QRect(QPoint(left, bounds.top()), QPoint(columnRight - 1, bounds.bottom()));
}

QRect CTreeListCtrl::GetSubItemRect(int row, int column) const
{
    const QRect bounds = GetItemBounds(row);
    return QRect(ColumnLeft(column), bounds.top(), GetColumnWidth(column), bounds.height());
}

QRect CTreeListCtrl::ExpandBoxRect(const TreeListNode* node, int row) const
{
    const QRect b = GetItemBounds(row);
    const int h = iconWidth_ >> 1;
    const int level = node ? node->Level() : 1;
    const int xl = b.left() + level * iconWidth_ - h;
    const int m = b.top() + h + ((b.height() - iconHeight_) >> 1);
    const int wb = h + 3;
    const int hb = (iconHeight_ >> 1) + 3;
    // For example, at level 1 with 16 x 16 icons, a row height of 20 and a row top of 0: h is 8,
    // xl is 8, m is 10 and wb and hb are 11, which gives QRect(3, 5, 11, 11).
    return QRect(xl - (wb >> 1), m - (hb >> 1), wb, hb);
}

TreeListHitInfo CTreeListCtrl::SubItemHitTest(QPoint point) const
{
    TreeListHitInfo hit;
    hit.point = point;
    // A point above the rows, or below the last row, leaves the hit as it was constructed.
    if (point.y() < 0)
        return hit;
    const int row = TopRow() + point.y() / RowHeight();
    if (row >= GetItemCount())
        return hit;
    // Columns are checked by logical index, and the first one whose span contains x wins. In
    // column 0, a point left of the label counts as a hit on the icon.
    for (int column = 0; column < GetColumnCount(); ++column) {
        const int left = ColumnLeft(column);
        if (point.x() >= left && point.x() < left + GetColumnWidth(column)) {
            hit.item = row;
            hit.subItem = column;
            hit.flags = column == 0 && point.x() < GetItemLabelRect(row).left() ? TreeListHitInfo::kOnIcon
                                                                                : TreeListHitInfo::kOnLabel;
            return hit;
        }
    }
    return hit;
}

void CTreeListCtrl::ScrollColumnIntoView(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    const int x = ColumnLeft(column);
    // A column already fully in view stays put; otherwise it is scrolled so its left edge lands at
    // x 0.
    if (x >= 0 && x + GetColumnWidth(column) <= viewport()->width())
        return;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x);
    viewport()->update();
}

void CTreeListCtrl::SetGridLines(bool on)
{
    gridLines_ = on;
    viewport()->update();
}

int CTreeListCtrl::SetImageList(const std::vector<QImage>& pictures)
{
    pictures_ = pictures;
    // An empty list keeps the previous icon sizes and answers -1.
    if (pictures_.empty())
        return -1;
    iconWidth_ = pictures_.front().width();
    iconHeight_ = pictures_.front().height();
    viewport()->update();
    return 0;
}

int CTreeListCtrl::GetNodeImage(const TreeListNode* node) const
{
    if (!node)
        return 0;
    // A picture set in the row data takes precedence. Otherwise leaves and collapsed nodes get
    // picture 1, the closed folder, and expanded parents get 0, the open folder.
    if (node->RowData() && node->RowData()->picture != -1)
        return node->RowData()->picture;
    if (!node->HasChildren() || node->Collapsed())
        return 1;
    return 0;
}

std::unique_ptr<TreeListRowData> CTreeListCtrl::CloneRowData(const TreeListRowData*)
{
    return nullptr;
}

// ---- Mouse ----

void CTreeListCtrl::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The control never keeps the keyboard focus in the program: the mouse drives it.
    if (focusReceiver_ && focusReceiver_ != this)
        focusReceiver_->setFocus(Qt::OtherFocusReason);
}

void CTreeListCtrl::TakeFocusFromOthers()
{
    QWidget* focused = QApplication::focusWidget();
    // Taking the focus makes an open in-place editor lose it, so the editor commits before the
    // click acts on the rows.
    if (focused && focused != this)
        setFocus(Qt::MouseFocusReason);  // an open in-place editor commits
}

bool CTreeListCtrl::ToggleNode(TreeListNode* node, int row)
{
    bool changed = false;
    int r = row;
    SetRedraw(false);
    if (node->Collapsed()) {
        // CanExpand and CanCollapse can refuse the toggle, and then nothing changes.
        if (CanExpand(node, row)) {
            r = Expand(node, row);
            OnExpanded(node, row);
            changed = true;
        }
    } else if (CanCollapse(node)) {
        Collapse(node);
        OnCollapsed(node);
        // After a collapse, r is 0, so EnsureVisible scrolls to the first row. After an expand,
        // the last inserted child row is scrolled into view.
        r = 0;
        changed = true;
    }
    SetRedraw(true);
    if (changed) {
        viewport()->update();
        EnsureVisible(r);
    }
    return changed;
}

int CTreeListCtrl::HandleItemClick(QPoint at, const TreeListHitInfo& given)
{
    (void)given;
    // The hit passed in is not used; the point is tested again. The answer is 0 only when an
    // expand box was toggled, and 1 in every other case.
    const TreeListHitInfo hit = SubItemHitTest(at);
    if (hit.item < 0)
        return 1;
    bool checkToggle = false;
    if (checkBoxes_ && hit.subItem == 0) {
        const QRect bounds = GetItemBounds(hit.item);
        const int level = rows_[size_t(hit.item)].node ? rows_[size_t(hit.item)].node->Level() : 1;
        const int iconLeft = bounds.left() + level * iconWidth_;
        // The check area lies between level icon widths and the label's left edge in column 0. For
        // example, at level 1 with 16-pixel icons and no scrolling, x must fall strictly between
        // 16 and 34.
        checkToggle = iconLeft < at.x() && at.x() < GetItemLabelRect(hit.item).left();
    }
    TreeListNode* node = GetRowNode(hit.item);
    if (!node)
        return 1;
    if (checkToggle) {
        SetCheck(hit.item, !GetCheck(hit.item));
        // The check is flipped both in the list row and in the row data, so a later Expand copies
        // the current value.
        if (node->RowData())
            node->RowData()->checked = node->RowData()->checked ? 0 : 1;
    }
    if (node->HasChildren() && ExpandBoxRect(node, hit.item).contains(at) && ToggleNode(node, hit.item))
        return 0;
    return 1;
}

void CTreeListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // Focus is taken before hit-testing so that an open editor commits first. CanEditAt can then
    // veto the click, and a toggled expand box ends the handling.
    TakeFocusFromOthers();
    const TreeListHitInfo hit = SubItemHitTest(at);
    if (!CanEditAt(hit))
        return;
    if (HandleItemClick(at, hit) == 0 || hit.item < 0)
        return;
    // currentColumn_ holds the visual order of the clicked column, which the keyboard steps
    // through.
    currentColumn_ = ColumnToOrder(hit.subItem);
    ScrollColumnIntoView(OrderToColumn(currentColumn_));
    SelectRow(hit.item);
    OnCellClick(event->modifiers(), at, hit);
    viewport()->update();
}

void CTreeListCtrl::OnCellClick(Qt::KeyboardModifiers, QPoint, const TreeListHitInfo& hit)
{
    TreeListNode* node = GetRowNode(hit.item);
    if (!node || !node->RowData())
        return;
    const TreeListRowData& data = *node->RowData();
    const int cellKind = data.CellKind(hit.subItem);
    // A drop-down cell opens a combo with that column's options, or with an empty list if none are
    // set. An edit cell opens a line edit, and any other kind does nothing on a single click.
    if (cellKind == TreeListCellKind::kDropDown) {
        const auto options = data.options.find(hit.subItem);
        ShowCellCombo(hit.item, hit.subItem, options == data.options.end() ? std::vector<std::string>() : options->second);
    } else if (cellKind == TreeListCellKind::kEdit) {
        EditSubItem(hit.item, hit.subItem);
    }
}

void CTreeListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    TakeFocusFromOthers();
    const TreeListHitInfo hit = SubItemHitTest(at);
    if (!CanEditAt(hit))
        return;
    const int a = HandleItemClick(at, hit);
    // When no expand box was toggled and the click is in column 0, the row selected by the
    // preceding press is opened or closed.
    if (a == 1 && hit.item >= 0 && hit.subItem == 0) {
        TreeListNode* selected = GetRowNode(selectedRow_);
        if (selected && selected->HasChildren())
            ToggleNode(selected, selectedRow_);
    }
    // The rows may have moved: the cell under the point decides.
    const TreeListHitInfo now = SubItemHitTest(at);
    TreeListNode* node = GetRowNode(now.item);
    if (!node || !node->RowData())
        return;
    const int cellKind = node->RowData()->CellKind(now.subItem);
    if (cellKind == TreeListCellKind::kDoubleClick)
        SendDoubleClick(node, now.item, now.subItem);
    else if (cellKind == TreeListCellKind::kChoice)
        ToggleChoiceCell(node, now.item, now.subItem);
}

intptr_t CTreeListCtrl::SendToParent(uint32_t msg, TreeListEditInfo& info)
{
    // A parent that is not a MessageTarget gets nothing and the answer is 0, which EndEdit treats
    // as a refusal. The info travels by address in the last argument.
    auto* parent = dynamic_cast<MessageTarget*>(parentWidget());
    return parent ? parent->Send(msg, 0, reinterpret_cast<intptr_t>(&info)) : 0;
}

void CTreeListCtrl::SendDoubleClick(TreeListNode* node, int row, int column)
{
    TreeListEditInfo info;
    info.row = row;
    info.column = column;
    info.newText = GetItemText(row, column).toStdString();
    info.rowData = node->RowData();
    info.node = node;
    SendToParent(WM_CAD_TREELIST_DBLCLK, info);
}

void CTreeListCtrl::ToggleChoiceCell(TreeListNode* node, int row, int column)
{
    const auto options = node->RowData()->options.find(column);
    if (options == node->RowData()->options.end() || options->second.empty())
        return;
    const QString current = GetItemText(row, column);
    const QString first = QString::fromStdString(options->second.front());
    const QString last = QString::fromStdString(options->second.back());
    // The cell flips between the first and last options. A text equal to the first one, ignoring
    // case, becomes the last; anything else becomes the first. For example, with options {"Yes",
    // "No"}, "yes" becomes "No".
    const QString next = current.compare(first, Qt::CaseInsensitive) == 0 ? last : first;
    EndEdit(node, row, column, next);
}

void CTreeListCtrl::EndEdit(TreeListNode* node, int row, int column, const QString& text)
{
    TreeListEditInfo info;
    info.row = row;
    info.column = column;
    info.newText = text.toStdString();
    info.rowData = node ? node->RowData() : nullptr;
    info.node = node;
    // An answer of 0 from the parent refuses the edit and leaves both the data and the cell
    // unchanged.
    if (SendToParent(WM_CAD_TREELIST_ENDEDIT, info) == 0)
        return;
    // The data takes info.newText as the parent left it, while the cell shows the text as it was
    // passed in.
    if (TreeListRowData* data = node ? node->RowData() : nullptr) {
        if (column == 0)
            data->text = info.newText;
        else
            data->SetSubItemText(column - 1, info.newText);
    }
    SetItemText(row, column, text);
}

void CTreeListCtrl::OnEndLabelEdit(int row, int column, const QString* text)
{
    // A null text means the edit was cancelled, and nothing is applied.
    if (!text || row == kNoRow)
        return;
    if (TreeListNode* node = GetRowNode(row))
        EndEdit(node, row, column, *text);
}

// ---- Editors ----

QRect CTreeListCtrl::CellForEditor(int row, int column, bool& ok)
{
    // ok is false only when the row is out of range; otherwise the row is scrolled into view
    // first.
    ok = EnsureVisible(row);
    if (!ok)
        return QRect();
    QRect cell = column == 0 ? GetSubItemRect(row, 0) : GetSubItemRect(row, column);
    const int clientRight = viewport()->width();
    // A cell starting outside the viewport is scrolled horizontally so that it starts at x 0. For
    // example, a left edge at -30 scrolls 30 pixels back.
    if (cell.left() < 0 || cell.left() > clientRight) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + cell.left());
        cell.moveLeft(0);
    }
    // The editor's right end is clipped to the viewport, so a wide column never extends past the
    // visible area.
    cell.setRight(std::min(cell.left() + GetColumnWidth(column), clientRight) - 1);
    return cell;
}

QWidget* CTreeListCtrl::EditSubItem(int row, int column)
{
    bool ok = false;
    const QRect cell = CellForEditor(row, column, ok);
    if (!ok)
        return nullptr;
    auto* edit = new CTreeListEdit(this, row, column, GetItemText(row, column), kEditId);
    const int format = GetColumnFormat(column);
    // The edit's text alignment follows the column's format, with left as the default.
    edit->setAlignment(format == TreeListColumnFormat::kRight    ? Qt::AlignRight
                       : format == TreeListColumnFormat::kCenter ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft);
    edit->setGeometry(cell);
    edit->Start();
    return edit;
}

QWidget* CTreeListCtrl::ShowCellCombo(int row, int column, const std::vector<std::string>& options)
{
    const QString text = GetItemText(row, column);
    bool ok = false;
    const QRect cell = CellForEditor(row, column, ok);
    if (!ok)
        return nullptr;
    auto* combo = new CTreeListCombo(this, row, column, options, kComboId);
    combo->setGeometry(cell.left(), cell.top(), cell.width(), cell.height());
    combo->Start(text);
    return combo;
}

void CTreeListCtrl::EditCurrentCell(int row)
{
    // currentColumn_ is a visual order and is mapped back to a logical column. Column 0 is edited
    // over its label rectangle, to the right of the icons, with a different control id.
    const int column = OrderToColumn(currentColumn_);
    if (column < 0)
        return;
    if (column != 0) {
        EditSubItem(row, column);
        return;
    }
    if (!EnsureVisible(row))
        return;
    auto* edit = new CTreeListEdit(this, row, 0, GetItemText(row, 0), kLabelEditId);
    edit->setGeometry(GetItemLabelRect(row));
    edit->Start();
}

// ---- Keyboard ----

void CTreeListCtrl::MoveCurrentColumn(int step)
{
    currentColumn_ += step;
    // The step is clamped to the first and last visual column, and a clamped step returns without
    // scrolling or repainting.
    if (currentColumn_ < 0) {
        currentColumn_ = 0;
        return;
    }
    if (currentColumn_ > GetColumnCount() - 1) {
        currentColumn_ = std::max(0, GetColumnCount() - 1);
        return;
    }
    ScrollColumnIntoView(OrderToColumn(currentColumn_));
    viewport()->update();
}

void CTreeListCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        MoveCurrentColumn(-1);
        return;
    case Qt::Key_Right:
        MoveCurrentColumn(1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens the editor for the current cell unless PreEnterKey answers true, no row is
        // selected or no column is current. In those cases the key falls through to the list keys.
        if (!PreEnterKey() && selectedRow_ >= 0 && currentColumn_ != -1) {
            EditCurrentCell(selectedRow_);
            return;
        }
        break;
    default:
        break;
    }
    OnListKeyDown(event);
}

void CTreeListCtrl::OnListKeyDown(QKeyEvent* event)
{
    const int row = selectedRow_;
    TreeListNode* node = GetRowNode(row);
    // The keypad modifier separates the keypad *, + and - keys from the main-keyboard ones, which
    // go to the base class.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (row < 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        // Space changes the check only when check boxes are on, and it updates both the row data
        // and the list row.
        if (checkBoxes_ && node && node->RowData()) {
            node->RowData()->checked = node->RowData()->checked ? 0 : 1;
            SetCheck(row, !GetCheck(row));
        }
        return;
    case Qt::Key_Delete:
        if (node && CanDeleteByKey(node, row))
            DeleteNode(node, row);
        return;
    case Qt::Key_Asterisk:
        if (keypad && node) {
            WaitCursorGuard wait;
            // last starts at 0, so when CanExpandAllByKey refuses, EnsureVisible scrolls to the
            // first row.
            int last = 0;
            if (CanExpandAllByKey(node, row))
                ExpandAll(node, last);
            viewport()->update();
            EnsureVisible(last);
            return;
        }
        break;
    case Qt::Key_Plus:
        if (keypad && node) {
            WaitCursorGuard wait;
            int r = 0;
            if (CanExpandByKey(node, row))
                r = Expand(node, row);
            viewport()->update();
            EnsureVisible(r);
            return;
        }
        break;
    case Qt::Key_Minus:
        if (keypad && node) {
            WaitCursorGuard wait;
            if (CanCollapseByKey(node, row))
                Collapse(node);
            viewport()->update();
            return;
        }
        break;
    case Qt::Key_Up:
        // Up and Down move the selection by one row and stop at the first and last rows.
        SelectRow(std::max(0, row - 1));
        EnsureVisible(selectedRow_);
        return;
    case Qt::Key_Down:
        SelectRow(std::min(GetItemCount() - 1, row + 1));
        EnsureVisible(selectedRow_);
        return;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}
