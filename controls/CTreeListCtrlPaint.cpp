// Painting of the tree list: pictures, tree lines, expand boxes, texts shortened to their cells and
// the drop-down arrows of drop-down cells.
#include "controls/CTreeListCtrl.h"

#include "controls/ControlPainting.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>

namespace {

// Colours of the tree lines and of the frame of the +/- box.
const QColor kLineColour(192, 192, 192);
const QColor kBoxColour(198, 198, 198);
constexpr const char* kEllipsis = "...";

}  // namespace

// Text is returned unchanged when it is empty or when its width plus margin is below the width.
// Otherwise characters come off the end until the rest plus "..." fits. Example with 7-pixel
// characters, a 9-pixel ellipsis, width 50 and margin 4: "Layer12" needs 53, "Layer1" plus
// ellipsis 55, and "Layer" plus ellipsis 48, so the result is "Layer...".
QString CTreeListCtrl::FitTextToWidth(const QFontMetrics& metrics, const QString& text, int width, int margin)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text) + margin < width)
        return text;
    const int ellipsis = metrics.horizontalAdvance(QString::fromLatin1(kEllipsis));
    QString rest = text;
    while (rest.size() > 1 && margin + metrics.horizontalAdvance(rest) + ellipsis >= width)
        rest.chop(1);
    return rest + QString::fromLatin1(kEllipsis);
}

void CTreeListCtrl::paintEvent(QPaintEvent* event)
{
    QPainter dc(viewport());
    const QColor window = palette().color(QPalette::Base);
    dc.fillRect(event->rect(), window);
    // The background is filled before this check, so with no pictures installed the control shows
    // an empty area.
    if (pictures_.empty())
        return;  // rows are not painted without pictures
    const int first = TopRow();
    // One row past those that fit whole covers a partly shown last row. Example: height 100 and
    // row height 18 give first through first+6, clamped to the last row.
    const int last = std::min(GetItemCount() - 1, first + viewport()->height() / RowHeight() + 1);
    for (int row = first; row <= last; ++row)
        DrawItem(dc, row);
    // The drag image is painted after the rows, so it lies over them.
    if (dragging_ && !dragImage_.isNull()) {
        dc.setOpacity(0.6);
        dc.drawPixmap(dragPoint_, dragImage_);
    }
}

void CTreeListCtrl::DrawItem(QPainter& dc, int row)
{
    const TreeListNode* node = rows_[size_t(row)].node;
    // A row without a node falls back to the indent stored with its row.
    const int level = node ? node->Level() : rows_[size_t(row)].indent;
    const int picture = GetNodeImage(node);
    const QRect r = GetItemBounds(row);
    const int column0Right = ColumnLeft(0) + GetColumnWidth(0);
    const QColor window = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::Text);

    // Picture and tree lines, inside column 0.
    dc.save();
    dc.setClipRect(QRect(QPoint(ColumnLeft(0), r.top()), QPoint(column0Right - 1, r.bottom())));
    // Centres the picture vertically: a 20-pixel row with 16-pixel pictures gives pad 2 and y =
    // top + 2. Horizontally, each level moves it one picture width to the right.
    const int pad = (r.height() - iconHeight_) / 2;
    const int y = r.top() + r.height() - iconHeight_ - pad;
    const int x = r.left() + level * iconWidth_;
    if (picture >= 0 && picture < int(pictures_.size())) {
        if (IsDropHilited(row))
            dc.setOpacity(0.5);
        dc.drawImage(x, y, pictures_[size_t(picture)]);
        dc.setOpacity(1.0);
    }
    DrawTreeLines(dc, node, row, r);
    dc.restore();

    // Text area.
    const int left = std::min(r.left() + (level + 1) * iconWidth_ + 2, column0Right);
    dc.fillRect(QRect(QPoint(left, r.top()), QPoint(r.right(), r.bottom())), window);
    const QRect label = GetItemLabelRect(row);
    const TreeListRowData* data = node ? node->RowData() : nullptr;
    // kNoColor means the row has no label background of its own.
    if (data && data->labelBackground != kNoColor) {
        dc.fillRect(QRect(QPoint(left, r.top()), QPoint(label.right(), r.bottom())), QColorOf(data->labelBackground));
    }
    const QFontMetrics metrics(font());
    dc.setPen(text);
    const QRect labelText = label.adjusted(2, 0, -2, 0);
    if (labelText.width() > 0) {
        dc.drawText(labelText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    FitTextToWidth(metrics, GetItemText(row, 0), label.width(), 4));
    }

    // Sub-items.
    const QRect clip = dc.clipBoundingRect().isEmpty() ? viewport()->rect() : dc.clipBoundingRect().toRect();
    for (int column = 1; column < GetColumnCount(); ++column) {
        const QRect cell = GetSubItemRect(row, column);
        const QString cellText = GetItemText(row, column);
        if (cell.width() > 0 && !cellText.isEmpty() && cell.right() >= clip.left() && cell.left() <= clip.right()) {
            dc.fillRect(cell, window);
            const QString shown = FitTextToWidth(metrics, cellText, cell.width(), 12);
            Qt::Alignment alignment = Qt::AlignLeft;
            // Column alignment applies only to text that fits; shortened text stays left-aligned.
            if (shown == cellText) {
                const int format = GetColumnFormat(column);
                alignment = format == TreeListColumnFormat::kRight    ? Qt::AlignRight
                            : format == TreeListColumnFormat::kCenter ? Qt::AlignHCenter
                                                                      : Qt::AlignLeft;
            }
            dc.setPen(text);
            dc.drawText(cell.adjusted(6, 0, -6, 0), alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
    }
    // Drop-down arrows are painted on the selected row only.
    if (row == selectedRow_) {
        for (int column = 0; column < GetColumnCount(); ++column)
            DrawDropDownArrow(dc, node, row, column);
    }
    if (gridLines_)
        DrawGridLines(dc, r);
}

// Draws a line along the row's bottom and one on the last pixel of each column.
void CTreeListCtrl::DrawGridLines(QPainter& dc, const QRect& bounds)
{
    dc.save();
    dc.setPen(palette().color(QPalette::Midlight));
    dc.drawLine(bounds.left(), bounds.bottom(), bounds.right(), bounds.bottom());
    for (int column = 0; column < GetColumnCount(); ++column) {
        const int right = ColumnLeft(column) + GetColumnWidth(column) - 1;
        dc.drawLine(right, bounds.top(), right, bounds.bottom());
    }
    dc.restore();
}

void CTreeListCtrl::DrawTreeLines(QPainter& dc, const TreeListNode* node, int row, const QRect& b)
{
    if (!node)
        return;
    // lineX(k) is the centre of the picture slot left of level k. With 16-pixel pictures and a
    // left edge of 0, level 2 gives 24, the middle of the 16–32 slot, while that node's picture
    // starts at 32. m is the vertical middle of the picture.
    const int h = iconWidth_ >> 1;
    const int column0Right = ColumnLeft(0) + GetColumnWidth(0);
    const int m = b.top() + h + ((b.height() - iconHeight_) >> 1);
    const int top = b.top();
    const int bottom = b.top() + b.height();
    const int level = node->Level();
    auto lineX = [&](int k) { return b.left() + k * iconWidth_ - h; };
    dc.setPen(QPen(kLineColour, 1));
    // Climbs from the node through its ancestors. Each parent's children are scanned from last to
    // first, using their stored Row() and Level(). The node being its parent's last child gives a
    // corner. A later sibling at the node's level gives a tee. An ancestor's later sibling below
    // this row gives a line passing through. Meeting an ancestor's sibling above this row first
    // stops the scan, so no line is drawn there.
    for (const TreeListNode* p = node; p->Parent(); p = p->Parent()) {
        const std::vector<TreeListNode*>& siblings = p->Parent()->Children();
        for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
            const int sr = (*it)->Row();
            const int sl = (*it)->Level();
            const int xs = lineX(sl);
            if (row > sr && level > sl)
                break;
            if (sr == row && sl == level) {
                dc.drawLine(xs, top, xs, m);
                dc.drawLine(xs, m, std::min(xs + h, column0Right), m);
                break;
            }
            if (sr > row && sl == level) {
                dc.drawLine(xs, m, std::min(xs + h, column0Right), m);
                dc.drawLine(xs, top, xs, bottom);
                break;
            }
            if (sr > row && sl < level) {
                dc.drawLine(xs, top, xs, bottom);
                break;
            }
        }
    }
    // The box shows a minus for every node with children, and a vertical stroke turns it into a
    // plus when the node is collapsed. An expanded node instead gets a line from below its picture
    // to the row bottom, at lineX(level + 1), where its children's lines run.
    if (!node->HasChildren())
        return;
    const QRect box = ExpandBoxRect(node, row);
    dc.setPen(QPen(kBoxColour, 1));
    dc.setBrush(Qt::white);
    dc.drawRect(box.adjusted(0, 0, -1, -1));
    dc.setBrush(Qt::NoBrush);
    const int xl = lineX(level);
    dc.setPen(QPen(Qt::black, 1));
    dc.drawLine(xl - 2, m, xl + 2, m);
    if (node->Collapsed()) {
        dc.drawLine(xl, m - 2, xl, m + 2);
    } else {
        const int padBelow = (b.height() - iconHeight_) / 2;
        dc.setPen(QPen(kLineColour, 1));
        dc.drawLine(xl + iconWidth_, top + iconHeight_ + padBelow, xl + iconWidth_, bottom);
    }
}

void CTreeListCtrl::DrawDropDownArrow(QPainter& dc, const TreeListNode* node, int row, int column)
{
    if (!node || !node->RowData())
        return;
    if (node->RowData()->CellKind(column) != TreeListCellKind::kDropDown)
        return;
    QRect cell = GetSubItemRect(row, column);
    // The arrow button is as wide as a scroll bar and sits at the right end of the cell.
    const int arrowWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    cell.setLeft(cell.right() + 1 - arrowWidth);
    QStyleOption option;
    option.initFrom(this);
    option.rect = cell;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &dc, this);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &dc, this);
}

QPixmap CTreeListCtrl::CreateDragImage(int row)
{
    // A null pixmap here makes BeginDrag give up.
    if (row < 0 || row >= GetItemCount() || GetColumnWidth(0) <= 0)
        return QPixmap();
    QPixmap image(GetColumnWidth(0), RowHeight());
    image.fill(palette().color(QPalette::Base));
    QPainter dc(&image);
    const int picture = GetNodeImage(GetRowNode(row));
    if (picture >= 0 && picture < int(pictures_.size()))
        dc.drawImage(0, 0, pictures_[size_t(picture)]);
    dc.setFont(font());
    dc.setPen(palette().color(QPalette::Text));
    dc.drawText(QRect(iconWidth_ + 4, 0, image.width(), image.height()), Qt::AlignLeft | Qt::AlignTop,
                GetItemText(row, 0));
    return image;
}
