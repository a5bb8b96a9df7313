// The colour table of a palette image as a grid of bevelled colour cells; the user selects a cell
// with the left mouse button or the wheel, and the owner hears of the selection through a callback
// at the end of every redraw.
//
// The palette colour dialog sets the callback, attaches the image in its initialisation and, in the
// callback, reads `selected` and shows that entry's colour. The control has a sunken 2-pixel edge;
// positions count in its client area inside it. GUI thread only.
#pragma once

#include "controls/CDib.h"

#include <QRect>
#include <QFrame>

#include <cstdint>

class RasterImage;

// Where the cells lie: the client rectangle less 6 pixels a side, c columns of cells W x H.
struct PaletteGridLayout {
    QRect inner;
    int columns = 1;
    int rows = 1;
    int cellWidth = 0;
    int cellHeight = 0;
};

// The layout of n entries: the fewest columns whose square cells (inner width / c) fit the height.
PaletteGridLayout PaletteGridLayoutFor(const QRect& client, int entryCount);
// The cell rectangle of entry i.
QRect PaletteGridCell(const PaletteGridLayout& layout, int index);
// The entry under a client point, or -1 for a point left or right of the cells or above them. The
// result may be n or more below the last row.
int PaletteGridIndexAt(const PaletteGridLayout& layout, int x, int y);

class CPaletteGridCtrl : public QFrame {
    Q_OBJECT
public:
    using SelectionCallback = void (*)(void* context, CPaletteGridCtrl* control);

    explicit CPaletteGridCtrl(QWidget* parent = nullptr);
    ~CPaletteGridCtrl() override;

    // Recreates the buffer at the client size (the window less 4 pixels), stores the image, lays out the
    // cells and redraws; the selection stays.
    void SetImage(const RasterImage* image);
    // Draws the grid into the buffer, calls the callback while an entry is selected, repaints at once.
    void Redraw();

    int Columns() const { return columns_; }
    int EntryCount() const;
    const CDib& Buffer() const { return buffer_; }

    int32_t selected = 10;  // negative: none
    void* selectionContext = nullptr;
    SelectionCallback selectionCallback = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DrawGrid(QPainter& dc);
    PaletteGridLayout Layout() const;
    QRect ClientRect() const;
    void Select(int index);

    const RasterImage* image_ = nullptr;
    CDib buffer_;
    int32_t columns_ = 0;
};
