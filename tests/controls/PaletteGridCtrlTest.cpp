/*
 * Exercises the palette grid. It first checks the free layout functions that split an inner area
 * into cells and map a point to an entry index. It then drives a control showing a palette image,
 * whose selection callback logs each call and the selected index. In these tests the selection
 * starts at 10. The owner is told on every redraw while the selection lies inside the palette, but
 * not for presses outside the cells, images without a palette or a selection beyond the entries.
 */
#include "ControlsTestSupport.h"
#include "controls/CPaletteGridCtrl.h"
#include "raster/RasterImage.h"

#include <gtest/gtest.h>

namespace {
struct SelectionLog {
    int calls = 0;
    // -99 marks that the callback has not run.
    int lastSelected = -99;
};

void OnSelection(void* context, CPaletteGridCtrl* control)
{
    auto* log = static_cast<SelectionLog*>(context);
    ++log->calls;
    log->lastSelected = control->selected;
}

// A palette image of 2^bits entries, entry i coloured (i, 255 - i, 7).
std::unique_ptr<RasterImage> PaletteImage(int bits)
{
    auto image = std::make_unique<RasterImage>();
    EXPECT_TRUE(image->Create(8, 8, bits));
    for (int i = 0; i < (1 << bits); ++i) {
        // The bytes are stored blue, green, red, which is why the cells read back red = i.
        const uint8_t bgr[3] = {7, uint8_t(255 - i), uint8_t(i)};
        image->SetPaletteEntry(i, bgr);
    }
    return image;
}

// A grid control with an inner area of the given size (6 pixels of margin and 2 of edge a side).
struct GridFixture {
    CPaletteGridCtrl grid;
    SelectionLog log;
    std::unique_ptr<RasterImage> image;

    GridFixture(int innerWidth, int innerHeight, int bits)
    {
        // Adding 16 allows 6 of margin and 2 of edge on each side, so the client points pressed
        // later line up with the layout coordinates; (40, 40) is entry 7 in both.
        grid.resize(innerWidth + 16, innerHeight + 16);
        grid.selectionContext = &log;
        grid.selectionCallback = OnSelection;
        image = PaletteImage(bits);
        grid.SetImage(image.get());
    }
};
}  // namespace

TEST(PaletteGridCtrl, LayoutFromTheEdgeList)
{
    struct Case { int iw, ih, n, columns, cellWidth, cellHeight; };
    for (const Case c : {Case{200, 100, 16, 6, 33, 33}, Case{160, 160, 256, 16, 10, 10}, Case{100, 100, 2, 2, 50, 100},
                         Case{100, 100, 4, 2, 50, 50}, Case{90, 30, 3, 3, 30, 30}}) {
        // The inner area is the given rectangle inset by 6. Cell width is inner width / columns:
        // 200 / 6 = 33, 160 / 16 = 10, 100 / 2 = 50 and 90 / 3 = 30.
        const PaletteGridLayout layout = PaletteGridLayoutFor(QRect(0, 0, c.iw + 12, c.ih + 12), c.n);
        EXPECT_EQ(layout.inner, QRect(6, 6, c.iw, c.ih));
        EXPECT_EQ(layout.columns, c.columns) << c.iw << "x" << c.ih << " n " << c.n;
        EXPECT_EQ(layout.cellWidth, c.cellWidth);
        EXPECT_EQ(layout.cellHeight, c.cellHeight);
    }
    const PaletteGridLayout none = PaletteGridLayoutFor(QRect(0, 0, 50, 50), 0);
    EXPECT_EQ(none.rows, 1) << "no entries: no division by zero";
}

TEST(PaletteGridCtrl, IndexUnderAPoint)
{
    const PaletteGridLayout layout = PaletteGridLayoutFor(QRect(0, 0, 212, 112), 16);  // 6 x 33
    // With 6 columns, entry 7 is column 1 of row 1.
    EXPECT_EQ(PaletteGridCell(layout, 7), QRect(6 + 33, 6 + 33, 33, 33));
    struct Case { int x, y, index; };
    // Each case fits index = row × 6 + column, with each coordinate taken as (value - 6) / 33, so
    // (100, 100) gives 2 × 6 + 2 = 14. x 204 gives column 6 and x 5 lies left of the area, and
    // both return -1. But y 3 still yields row 0, and (6, 105) yields 18, past the 16 entries; the
    // press test shows the control rejecting that.
    for (const Case c : {Case{6, 6, 0}, Case{38, 6, 0}, Case{39, 6, 1}, Case{40, 40, 7}, Case{203, 6, 5},
                         Case{5, 40, -1}, Case{204, 40, -1}, Case{6, 3, 0}, Case{100, 100, 14}, Case{6, 105, 18}})
        EXPECT_EQ(PaletteGridIndexAt(layout, c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST(PaletteGridCtrl, EveryRedrawWithASelectionCallsTheOwner)
{
    GridFixture f(200, 100, 4);
    EXPECT_EQ(f.grid.Columns(), 6);
    EXPECT_EQ(f.log.calls, 1) << "SetImage redraws";
    // The fixture's SetImage already redrew once with the starting selection 10.
    EXPECT_EQ(f.log.lastSelected, 10);
    f.grid.Redraw();
    EXPECT_EQ(f.log.calls, 2) << "also without a change";

    Press(&f.grid, AtClient(&f.grid, 40, 40));
    EXPECT_EQ(f.grid.selected, 7);
    EXPECT_EQ(f.log.calls, 3);
    // Pressing the cell that is already selected causes no redraw, and so no call.
    Press(&f.grid, AtClient(&f.grid, 40, 40));
    EXPECT_EQ(f.log.calls, 3) << "the same cell redraws nothing";
    Press(&f.grid, AtClient(&f.grid, 3, 40));
    EXPECT_EQ(f.grid.selected, 7) << "the margin left of the grid selects nothing";
    Press(&f.grid, AtClient(&f.grid, 6, 105));
    EXPECT_EQ(f.grid.selected, 7) << "below the last entry selects nothing";

    f.grid.selected = -1;
    f.grid.Redraw();
    EXPECT_EQ(f.log.calls, 3) << "no selection, no callback";
}

TEST(PaletteGridCtrl, WheelStepsThroughTheEntries)
{
    GridFixture f(200, 100, 4);
    f.grid.selected = 15;
    f.log.calls = 0;
    // A notch down (-120) moves to the next entry and a notch up (+120) to the previous one. Both
    // stop at the ends without a call.
    SendWheel(&f.grid, QPoint(20, 20), -120);
    EXPECT_EQ(f.grid.selected, 15);
    EXPECT_EQ(f.log.calls, 0) << "the last entry stays without a callback";
    SendWheel(&f.grid, QPoint(20, 20), 120);
    EXPECT_EQ(f.grid.selected, 14);
    EXPECT_EQ(f.log.calls, 1);
    f.grid.selected = 0;
    SendWheel(&f.grid, QPoint(20, 20), 120);
    EXPECT_EQ(f.grid.selected, 0);
    SendWheel(&f.grid, QPoint(20, 20), -120);
    EXPECT_EQ(f.grid.selected, 1);
}

TEST(PaletteGridCtrl, CellsShowTheTableWithBevelsAndTheSelectionFrame)
{
    GridFixture f(200, 100, 4);
    const QImage& buffer = f.grid.Buffer().GetBitmap();
    const QRect cell1 = QRect(6 + 33, 6, 33, 33);
    // Cell 1's face is entry 1, (1, 254, 7). Its bevels add or subtract 20 per channel, clamped,
    // giving (21, 255, 27) and (0, 234, 0).
    EXPECT_EQ(buffer.pixelColor(cell1.center()), QColor(1, 254, 7));
    EXPECT_EQ(buffer.pixelColor(cell1.topLeft()), QColor(21, 255, 27)) << "light bevel";
    EXPECT_EQ(buffer.pixelColor(cell1.bottomRight()), QColor(0, 234, 0)) << "dark bevel";

    const QRect cell10 = QRect(6 + 4 * 33, 6 + 33, 33, 33);
    // Entry 10, (10, 245, 7), is selected, so its inner edge takes the darker shade (0, 225, 0). A
    // black, white, black, black frame lies outside its left edge.
    EXPECT_EQ(buffer.pixelColor(cell10.left() + 1, cell10.top() + 5), QColor(0, 225, 0)) << "inner bevel swapped";
    EXPECT_EQ(buffer.pixelColor(cell10.left() - 1, cell10.top() + 5), QColor(Qt::black));
    EXPECT_EQ(buffer.pixelColor(cell10.left() - 2, cell10.top() + 5), QColor(Qt::white));
    EXPECT_EQ(buffer.pixelColor(cell10.left() - 3, cell10.top() + 5), QColor(Qt::black));
    EXPECT_EQ(buffer.pixelColor(cell10.left() - 4, cell10.top() + 5), QColor(Qt::black));
    EXPECT_EQ(buffer.pixelColor(2, 2), QColor(250, 250, 250));
}

TEST(PaletteGridCtrl, ASelectionBeyondASmallPaletteShowsAndReportsNothing)
{
    GridFixture f(100, 100, 1);
    // A 1-bit image has only entries 0 and 1, so the starting 10 is never reported.
    EXPECT_EQ(f.grid.selected, 10);
    EXPECT_EQ(f.log.calls, 0);
    SendWheel(&f.grid, QPoint(20, 20), -120);
    EXPECT_EQ(f.log.calls, 0);
    // x 80 falls in column (80 - 6) / 50 = 1.
    Press(&f.grid, AtClient(&f.grid, 80, 50));  // two columns of 50 x 100
    EXPECT_EQ(f.grid.selected, 1);
    EXPECT_EQ(f.log.calls, 1);
}

TEST(PaletteGridCtrl, WithoutAnImageOrAPaletteNothingIsSelected)
{
    CPaletteGridCtrl grid;
    grid.resize(100, 100);
    SelectionLog log;
    grid.selectionContext = &log;
    grid.selectionCallback = OnSelection;
    grid.SetImage(nullptr);
    Press(&grid, AtClient(&grid, 50, 50));
    SendWheel(&grid, QPoint(50, 50), 120);
    EXPECT_EQ(grid.selected, 10);
    EXPECT_EQ(log.calls, 0);

    RasterImage trueColour;
    ASSERT_TRUE(trueColour.Create(4, 4, 24));
    grid.SetImage(&trueColour);
    Press(&grid, AtClient(&grid, 50, 50));
    EXPECT_EQ(grid.selected, 10);
    EXPECT_EQ(log.calls, 0);
}
