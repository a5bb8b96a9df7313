/*
 * Tests the colour-index dialog: the brightness helper, the mapping between grid points and colour
 * indices, the index PickColorIndex returns after clicks and button presses, and what the dialog
 * shows. PickColorIndex runs the dialog modally, so each case first queues its actions with
 * WhenModal. WhenModal finds the dialog once its modal loop is running and drives it through its
 * controls by id.
 */
#include "ControlsTestSupport.h"
#include "controls/CSelectColorDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `act` on the modal dialog as soon as it is shown.
void WhenModal(std::function<void(CSelectColorDlg&)> act)
{
    // A zero-delay timer fires from the event loop, which by then is the dialog's modal loop.
    // ASSERT_NE here returns from the lambda only.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<CSelectColorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

void ClickButton(CSelectColorDlg& dialog, int id) { qobject_cast<QPushButton*>(dialog.Control(id))->click(); }

// A left press at the centre of the grid cell of an index.
void ClickCell(CSelectColorDlg& dialog, int index)
{
    // GridCellRect reports through upper which grid holds the index. The press goes to that grid
    // in the grid's own coordinates.
    bool upper = false;
    const QRect cell = CSelectColorDlg::GridCellRect(index, &upper);
    QWidget* grid = dialog.Control(upper ? CSelectColorDlg::kUpperGridId : CSelectColorDlg::kLowerGridId);
    Press(grid, cell.center());
}

}  // namespace

TEST(SelectColorDlg, Brightness)
{
    EXPECT_EQ(GetColorBrightness(0), 0);
    // Pure red, green and blue give 76, 149 and 29, so green weighs most and blue least.
    EXPECT_EQ(GetColorBrightness(MakeColorRef(255, 0, 0)), 76);
    EXPECT_EQ(GetColorBrightness(MakeColorRef(0, 255, 0)), 149);
    EXPECT_EQ(GetColorBrightness(MakeColorRef(0, 0, 255)), 29);
    EXPECT_GT(GetColorBrightness(0xFFFFFF), 128);
}

TEST(SelectColorDlg, GridCellsAndGaps)
{
    // Upper grid, second row (level 6), third column.
    EXPECT_EQ(CSelectColorDlg::GridIndexAt(true, QPoint(2 * 18 + 3 + 8, 22 + 8)), 36);
    // Lower grid, last row (level 9), first column.
    EXPECT_EQ(CSelectColorDlg::GridIndexAt(false, QPoint(3 + 8, 74 + 8)), 19);
    // Edges count; the gap between two cells does not.
    EXPECT_EQ(CSelectColorDlg::GridIndexAt(true, QPoint(3 + 16, 4)), 18);
    // Cells span 17 pixels, x 3 to 19, with a pitch of 18, so x 20 is a gap. Rows work the same
    // way: y 4 to 20, then the next row at 22, so y 21 is a gap.
    EXPECT_EQ(CSelectColorDlg::GridIndexAt(true, QPoint(3 + 17, 10)), -1);
    EXPECT_EQ(CSelectColorDlg::GridIndexAt(true, QPoint(10, 4 + 17)), -1);
    // Each index from 10 to 249 has a cell whose centre maps back to that index.
    for (int index = 10; index < 250; ++index) {
        bool upper = false;
        const QRect cell = CSelectColorDlg::GridCellRect(index, &upper);
        EXPECT_EQ(CSelectColorDlg::GridIndexAt(upper, cell.center()), index);
    }
}

TEST(SelectColorDlg, ClicksPickIndices)
{
    struct Case {
        int16_t start;
        bool byLayer;
        std::function<void(CSelectColorDlg&)> act;
        int16_t expected;
    };
    // With start 256, the button with id 1 returns 7. A cell press followed by that button returns
    // the cell's index, while a cell press followed by Cancel returns the start.
    const Case cases[] = {
        {256, false, [](CSelectColorDlg& d) { ClickButton(d, 2); }, 256},  // Cancel keeps the index as given
        {256, false, [](CSelectColorDlg& d) { ClickButton(d, 1); }, 7},
        {5, false, [](CSelectColorDlg& d) { ClickCell(d, 36); ClickButton(d, 1); }, 36},
        {5, false, [](CSelectColorDlg& d) { ClickCell(d, 19); ClickButton(d, 1); }, 19},
        {5, false, [](CSelectColorDlg& d) { ClickCell(d, 19); ClickButton(d, 2); }, 5},
        {5, false, [](CSelectColorDlg& d) { Press(d.Control(2043), QPoint(3, 3)); ClickButton(d, 1); }, 2},
        {5, false, [](CSelectColorDlg& d) { Press(d.Control(2051), QPoint(3, 3)); ClickButton(d, 1); }, 250},
        {5, true, [](CSelectColorDlg& d) { ClickButton(d, CSelectColorDlg::kByLayerId); ClickButton(d, 1); }, 256},
    };
    for (const Case& c : cases) {
        WhenModal(c.act);
        EXPECT_EQ(PickColorIndex(c.start, c.byLayer), c.expected) << c.start;
    }
}

TEST(SelectColorDlg, ShowsTheChosenColourAndTheByLayerButtonOnlyWhenAllowed)
{
    CSelectColorDlg dialog(36, false);
    dialog.show();
    EXPECT_EQ(dialog.IndexEdit()->text(), "Color 36");
    EXPECT_FALSE(dialog.Control(CSelectColorDlg::kByLayerId)->isVisible());
    EXPECT_EQ(dialog.Control(2042)->size(), QSize(20, 20));
    EXPECT_EQ(dialog.Control(CSelectColorDlg::kUpperGridId)->size(), QSize(450, 95));
    const QWidget* lower = dialog.Control(CSelectColorDlg::kLowerGridId);
    // The upper grid is 95 pixels high and the lower grid starts 97 below it, which leaves a
    // 2-pixel gap.
    EXPECT_EQ(lower->y(), dialog.Control(CSelectColorDlg::kUpperGridId)->y() + 97);
    // A click between two cells changes nothing.
    Press(dialog.Control(CSelectColorDlg::kUpperGridId), QPoint(3 + 17, 10));
    EXPECT_EQ(dialog.CurrentIndex(), 36);
    // SelectIndex updates both the text and the swatch, which shows pure red for index 1.
    dialog.SelectIndex(1);
    EXPECT_EQ(dialog.IndexEdit()->text(), "Red");
    const QImage picture = dialog.Control(CSelectColorDlg::kSwatchId)->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.rect().center()), QColor(255, 0, 0));

    CSelectColorDlg withLayer(256, true);
    withLayer.show();
    EXPECT_TRUE(withLayer.Control(CSelectColorDlg::kByLayerId)->isVisible());
}
