// The area and colour pick dialogs: how the picture is fitted to the screen, how a mouse position maps
// back to raster pixels, and what OK and Cancel give back.
#include "raster/CPaletteColorDlg.h"
#include "raster/CPickColorDlg.h"
#include "raster/CSelectRasterAreaDlg.h"

#include "controls/CPaletteGridCtrl.h"
#include "raster/RasterImage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QSize ScreenSize()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

// Sends a key press to whichever modal dialog is active; the tests queue it with
// QTimer::singleShot before the modal call, so it fires while that dialog's event loop runs.
void PressOnModal(int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(QApplication::activeModalWidget(), &press);
}

// A 24-bit picture whose red is the column and green the row, each cut to eight bits, with blue
// fixed at 7, so a pixel's colour tells where it was read.
void MakeRgb(RasterImage& raster, int32_t width, int32_t height)
{
    ASSERT_TRUE(raster.Create(width, height, 24));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            raster.SetPixelRGB(x, y, uint8_t(x), uint8_t(y), 7);
}

} // namespace

TEST(SelectRasterArea, FitsThePictureAndClampsTheOutlineToIt)
{
    RasterImage raster;
    // Twice as wide as the screen's shape: fitted to the width, centred vertically.
    const QSize screen = ScreenSize();
    // Twice the screen's width at its height scales by 0.5; the shown height is half the screen's,
    // leaving a quarter above it, and the 100 × 60 outline is drawn 50 × 30.
    MakeRgb(raster, screen.width() * 2, screen.height());
    CSelectRasterAreaDlg dialog(&raster, QRect(10, 20, 100, 60));
    dialog.OnInitDialog();
    EXPECT_DOUBLE_EQ(dialog.Scale(), 0.5);
    EXPECT_EQ(dialog.ImageRect().left(), 0);
    EXPECT_EQ(dialog.ImageRect().top(), screen.height() / 4);
    EXPECT_EQ(dialog.OutlineSize(), QSize(50, 30));

    dialog.OnMouseMove(100, 100);  // before the picture is drawn: ignored
    EXPECT_EQ(dialog.Selection(), QRect(10, 20, 100, 60));
    // OnTimer marks the picture as drawn; only then do mouse moves place the outline.
    dialog.OnTimer();
    ASSERT_TRUE(dialog.IsReady());
    dialog.OnMouseMove(-50, -50);  // left of and above the picture: its top-left corner
    EXPECT_EQ(dialog.Selection(), QRect(0, 0, 100, 60));
    dialog.OnMouseMove(screen.width() + 10, screen.height());  // beyond: flush with the far edges
    EXPECT_EQ(dialog.Selection().right() + 1, raster.Width());
    EXPECT_EQ(dialog.Selection().bottom() + 1, raster.Height());
    // The mouse gives the outline's top-left corner: 100 screen pixels right and 10 below the
    // picture's top are raster 100 / 0.5 = 200 and 10 / 0.5 = 20.
    dialog.OnMouseMove(100, screen.height() / 4 + 10);
    EXPECT_EQ(dialog.Selection().topLeft(), QPoint(200, 20));
}

TEST(SelectRasterArea, EscapeKeepsTheRectangleAndEnterTakesItUnchanged)
{
    RasterImage raster;
    MakeRgb(raster, 400, 300);
    QRect rect(5, 6, 40, 30);
    // Escape makes SelectRasterArea return false and Return true; neither moves the outline, so
    // the rectangle comes back as given.
    QTimer::singleShot(50, [] { PressOnModal(Qt::Key_Escape); });
    EXPECT_FALSE(SelectRasterArea(raster, rect));
    EXPECT_EQ(rect, QRect(5, 6, 40, 30));
    QTimer::singleShot(50, [] { PressOnModal(Qt::Key_Return); });
    EXPECT_TRUE(SelectRasterArea(raster, rect));
    EXPECT_EQ(rect, QRect(5, 6, 40, 30));
}

TEST(PickColor, MovingShowsThePixelAndAClickTakesIt)
{
    RasterImage raster;
    MakeRgb(raster, 100, 50);
    CPickColorDlg dialog(raster, MakeColorRef(1, 2, 3));
    dialog.OnInitDialog();
    // Component 0 shows the red of the starting colour 1, 2, 3; component 1 is green.
    EXPECT_EQ(dialog.ComponentText(0), "1");
    const QRect image = dialog.ImageRect();
    ASSERT_GT(dialog.Scale(), 0.0);
    // Every point of the picture maps to a raster pixel.
    dialog.OnImageMove(image.right(), image.bottom());
    EXPECT_EQ(dialog.Color(), MakeColorRef(99, 49, 7));
    EXPECT_EQ(dialog.ComponentText(1), "49");
    dialog.OnImageMove(image.left() - 1, image.top());  // outside: nothing changes
    EXPECT_EQ(dialog.Color(), MakeColorRef(99, 49, 7));
    // Half a pixel into column 10 at the picture's top is raster pixel 10, 0, coloured 10, 0, 7; a
    // button press takes it and accepts the dialog.
    const int x = image.left() + int(10 * dialog.Scale() + 0.5 * dialog.Scale());
    dialog.OnImageButtonDown(x, image.top());
    EXPECT_EQ(dialog.Color(), MakeColorRef(10, 0, 7));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    RasterImage bits;
    // A 1-bit picture gives no pick: false, and the colour passed in stays 5.
    ASSERT_TRUE(bits.Create(8, 8, 1));
    COLORREF color = 5;
    EXPECT_FALSE(PickColorFromImage(bits, color));
    EXPECT_EQ(color, 5u);
}

TEST(PaletteColor, StartsAtCellZeroAndGivesTheEntry)
{
    RasterImage raster;
    ASSERT_TRUE(raster.Create(4, 4, 8));
    raster.SetGrayRampPalette();
    // The entry bytes run blue, green, red, as the entry reads back as RGB 255, 0, 0.
    const uint8_t red[3] = {0, 0, 255};
    raster.SetPaletteEntry(3, red);
    CPaletteColorDlg dialog(&raster);
    dialog.OnInitDialog();
    dialog.Select(0);
    EXPECT_EQ(dialog.SelectedColor(), 0u);
    dialog.Select(3);
    EXPECT_EQ(dialog.SelectedColor(), MakeColorRef(255, 0, 0));
    EXPECT_EQ(dialog.LabelText(), "3 - RGB[ 255 , 0 , 0 ]");
    // An index past the palette gives 0, and -1 empties the label.
    dialog.Select(300);
    EXPECT_EQ(dialog.SelectedColor(), 0u);
    dialog.Select(-1);
    EXPECT_EQ(dialog.LabelText(), "");

    COLORREF chosen = 0;
    // The timer accepts the modal palette dialog; with the flag true the result is the index 3 of
    // the entry nearest 250, 0, 0 rather than a colour.
    QTimer::singleShot(50, [] { static_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
    EXPECT_TRUE(PickPaletteColor(MakeColorRef(250, 0, 0), chosen, true, &raster));
    EXPECT_EQ(chosen, 3u);  // index mode: the nearest entry
}
