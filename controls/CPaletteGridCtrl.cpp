/*
 * Lays out a palette image's colour entries as a grid that fits the client area and draws it into
 * an offscreen buffer. paintEvent copies that buffer into the window inside the sunken frame.
 * SetImage, Select and focus changes all go through Redraw. Redraw draws the buffer, then calls
 * the selection callback while the selection is a real entry, so the owner hears of it on every
 * redraw, not only on a change. Clicks pick the cell under the pointer; the wheel steps through
 * entries.
 */
#include "controls/CPaletteGridCtrl.h"

#include "controls/ControlPainting.h"
#include "raster/RasterImage.h"

#include <FreeImage.h>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
constexpr int kMargin = 6;
constexpr int kBevel = 20;

int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

// Each channel moves 20 toward white or black and saturates: 240 lightens to 255 and 100 to 120;
// 15 darkens to 0 and 100 to 80.
QColor Lighter(const QColor& c)
{
    auto up = [](int v) { return v > 255 - kBevel - 1 ? 255 : v + kBevel; };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

QColor Darker(const QColor& c)
{
    auto down = [](int v) { return v <= kBevel ? 0 : v - kBevel; };
    return QColor(down(c.red()), down(c.green()), down(c.blue()));
}
}  // namespace

PaletteGridLayout PaletteGridLayoutFor(const QRect& client, int entryCount)
{
    PaletteGridLayout layout;
    layout.inner = client.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int iw = layout.inner.width();
    const int ih = layout.inner.height();
    // An image without entries still gets one row, so that no division below is by zero.
    const int n = std::max(entryCount, 1);
    int c = 1;
    // For an inner area of 188 x 88 and 16 entries, 1 to 6 columns give too tall a grid (6
    // columns: 31 x 3 = 93). 7 columns give 26 x 3 = 78, so the layout is 7 columns and 3 rows of
    // 26 x 29 cells.
    while ((iw / c) * CeilDiv(n, c) > ih)
        ++c;
    layout.columns = c;
    layout.rows = CeilDiv(n, c);
    layout.cellWidth = iw / c;
    layout.cellHeight = ih / layout.rows;
    return layout;
}

QRect PaletteGridCell(const PaletteGridLayout& layout, int index)
{
    const int column = index % layout.columns;
    const int row = index / layout.columns;
    return QRect(layout.inner.left() + column * layout.cellWidth, layout.inner.top() + row * layout.cellHeight,
                 layout.cellWidth, layout.cellHeight);
}

int PaletteGridIndexAt(const PaletteGridLayout& layout, int x, int y)
{
    if (layout.cellWidth <= 0 || layout.cellHeight <= 0)
        return -1;
    const int left = layout.inner.left();
    // The right limit is the end of the last full column, so the few pixels that iw / c leaves
    // over count as outside.
    if (x < left || x >= left + layout.columns * layout.cellWidth)
        return -1;
    const int column = (x - left) / layout.cellWidth;
    // Truncation toward zero counts a point just above the first row as in it.
    const int row = (y - layout.inner.top()) / layout.cellHeight;
    const int index = row * layout.columns + column;
    return index < 0 ? -1 : index;
}

CPaletteGridCtrl::CPaletteGridCtrl(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPaletteGridCtrl::~CPaletteGridCtrl() = default;

int CPaletteGridCtrl::EntryCount() const
{
    return image_ ? int(image_->GetColorsUsed()) : 0;
}

QRect CPaletteGridCtrl::ClientRect() const
{
    return QRect(QPoint(0, 0), contentsRect().size());
}

PaletteGridLayout CPaletteGridCtrl::Layout() const
{
    return PaletteGridLayoutFor(ClientRect(), EntryCount());
}

void CPaletteGridCtrl::SetImage(const RasterImage* image)
{
    // The buffer is the window less the 2-pixel edge on each side, at 16 bits per pixel, and is
    // made anew on every call.
    buffer_.CreateBlank(width() - 4, height() - 4, 16);
    image_ = image;
    columns_ = Layout().columns;
    Redraw();
}

void CPaletteGridCtrl::DrawGrid(QPainter& dc)
{
    dc.fillRect(ClientRect(), isEnabled() ? QColor(250, 250, 250) : QColor(200, 200, 200));
    if (!image_)
        return;
    const PaletteGridLayout layout = Layout();
    const int n = EntryCount();
    // The palette is read as RGBQUAD entries, as many as EntryCount reports.
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(image_->Palette());
    QRect selectedCell;
    for (int i = 0; i < n; ++i) {
        const QRect cell = PaletteGridCell(layout, i);
        const QColor colour(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        dc.fillRect(cell, colour);
        const QColor light = Lighter(colour);
        const QColor dark = Darker(colour);
        Draw3dRect(dc, cell, light, dark);
        if (i == selected) {
            selectedCell = cell;
            // The selected cell gets the bevel a second time, one pixel further in with light and
            // dark swapped, so it looks pressed in.
            Draw3dRect(dc, cell.adjusted(1, 1, -1, -1), dark, light);
        }
    }
    // A selection outside the table (the first selection of a small palette) shows no frame and
    // reports nothing: there is no entry the owner could read.
    if (selected < 0 || selected >= n)
        return;
    // Four one-pixel rings outside the cell, from the outside in: black, black, white, black.
    FrameRect(dc, selectedCell.adjusted(-4, -4, 4, 4), Qt::black);
    FrameRect(dc, selectedCell.adjusted(-3, -3, 3, 3), Qt::black);
    FrameRect(dc, selectedCell.adjusted(-2, -2, 2, 2), Qt::white);
    FrameRect(dc, selectedCell.adjusted(-1, -1, 1, 1), Qt::black);
    if (selectionCallback)
        selectionCallback(selectionContext, this);
}

void CPaletteGridCtrl::Redraw()
{
    if (QPainter* dc = buffer_.BeginDraw()) {
        DrawGrid(*dc);
        buffer_.EndDraw();
    } else if (image_ && selected >= 0 && selected < EntryCount() && selectionCallback) {
        selectionCallback(selectionContext, this);  // no buffer: the owner still hears of the selection
    }
    repaint();
}

void CPaletteGridCtrl::Select(int index)
{
    selected = index;
    Redraw();
}

void CPaletteGridCtrl::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter dc(this);
    dc.setClipRect(contentsRect());
    buffer_.Draw(dc, contentsRect().left(), contentsRect().top());
}

void CPaletteGridCtrl::mousePressEvent(QMouseEvent* event)
{
    if (!image_ || event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint() - contentsRect().topLeft();
    const int index = PaletteGridIndexAt(Layout(), at.x(), at.y());
    // Clicks below the last entry, or on the cell already selected, change nothing and cause no
    // redraw.
    if (index >= 0 && index != selected && index < EntryCount())
        Select(index);
}

void CPaletteGridCtrl::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!image_)
        return;
    const int delta = event->angleDelta().y();
    // A negative delta (wheel turned toward the user) moves to the next entry, a positive one to
    // the previous; the event is accepted first, so the parent never scrolls.
    if (delta < 0) {
        if (selected < EntryCount() - 1)
            Select(selected + 1);
    } else if (selected > 0) {
        Select(selected - 1);
    }
}

void CPaletteGridCtrl::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    Redraw();
}

void CPaletteGridCtrl::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    Redraw();
}
