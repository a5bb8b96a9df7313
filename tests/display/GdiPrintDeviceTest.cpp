/*
 * Checks a print device that turns page points into painter points through a rotation, two offsets
 * and a printer y offset, paints shapes, pixels and pictures through a QPainter, and makes pen and
 * brush objects only when colour or width changes. The first three tests use a device with no
 * painter, where only the mapping and the object count can be seen. The fixture paints into an
 * image and reads pixels back once drawing is over. The last test plots a display list through the
 * device onto two pages of a PDF writer and counts the pages in the written file.
 */
#include "DisplayTestSupport.h"
#include "common/ScratchDir.h"
#include "display/GdiPrintDevice.h"
#include "raster/RasterImage.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <string>

namespace {

// COLORREF keeps red in the low byte and blue in the third byte, so 0x0000FF is pure red and
// 0xFF0000 pure blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

struct MapCase {
    const char* name;
    int32_t rotation;
    double xOffset, yOffset;
    QPoint origin;  // where page point (0, 0) lands
    QPoint point;   // where page point (10, 20) lands
};

// The cases fix the mapping for extent 1000 x 800. Unturned is (x + xOffset, y + yOffset + 3).
// Mode 1 is (800 - y + 5, x + 10), so (10, 20) lands at (785, 20). Mode 2 is (1000 - x + 5, 800 -
// y + 10) and mode 3 is (y + 5, 1000 - x + 10). In the last case page y 0 gives 0 - 3.5 + 3 =
// -0.5, which must come out 0, not -1, and 20 - 3.5 + 3 = 19.5 gives 19.
TEST(GdiPrintDevice, MapsRotationsAndOffsets)
{
    // Extent 1000 x 800, printer y offset 3.
    const MapCase cases[] = {
        {"unturned", 0, 5, 7, QPoint(5, 10), QPoint(15, 30)},
        {"quarter turn counter-clockwise (y up)", 1, 5, 7, QPoint(805, 10), QPoint(785, 20)},
        {"half turn", 2, 5, 7, QPoint(1005, 810), QPoint(995, 790)},
        {"quarter turn clockwise (y up)", 3, 5, 7, QPoint(5, 1010), QPoint(25, 1000)},
        {"unknown mode: unturned", 7, 5, 7, QPoint(5, 10), QPoint(15, 30)},
        {"fractions truncate toward zero", 0, 0.75, -3.5, QPoint(0, 0), QPoint(10, 19)},
    };
    for (const MapCase& c : cases) {
        // A fresh device per case, so no rotation or offset from the previous case carries over.
        GdiPrintDevice device;
        device.SetExtent(1000, 800);
        device.SetRotation(c.rotation);
        device.SetOffsets(c.xOffset, c.yOffset);
        device.SetPrinterYOffset(3);
        EXPECT_EQ(device.MapPoint(0, 0), c.origin) << c.name;
        EXPECT_EQ(device.MapPoint(10, 20), c.point) << c.name;
    }
}

TEST(GdiPrintDevice, ShapesMapTheCallersPointsInPlace)
{
    GdiPrintDevice device;  // no painter: only the mapping runs
    device.SetExtent(1000, 800);
    device.SetRotation(2);
    QPoint line[2] = {QPoint(0, 0), QPoint(10, 20)};
    // Polyline writes the mapped points back into line: with rotation 2 and no offsets, (0, 0)
    // becomes (1000, 800) and (10, 20) becomes (990, 780).
    device.Polyline(2, line);
    EXPECT_EQ(line[0], QPoint(1000, 800));
    EXPECT_EQ(line[1], QPoint(990, 780));
    QPoint rings[5] = {QPoint(0, 0), QPoint(1, 0), QPoint(1, 1), QPoint(5, 5), QPoint(6, 5)};
    const int32_t counts[2] = {3, 2};
    // rings[4] is (6, 5), the last point of the second ring, and becomes (1000 - 6, 800 - 5); the
    // points of both counts are mapped, not only the first ring's.
    device.PolyPolygon(rings, counts, 2);
    EXPECT_EQ(rings[4], QPoint(994, 795));  // every ring's points
}

TEST(GdiPrintDevice, PenAndBrushAreMadeOnlyWhenTheyChange)
{
    GdiPrintDevice device;
    device.SetColor(0xFFFFFF);  // the colour it starts with, but re-create is still set
    // Although white is the starting colour, the first SetColor still makes a pen and a brush, so
    // two objects exist before Begin.
    EXPECT_EQ(device.ObjectsCreated(), 2u);
    device.Begin();  // pen and brush, re-create cleared
    EXPECT_EQ(device.ObjectsCreated(), 4u);
    device.SetColor(0x40000000u | 0xFFFFFFu);  // kind bits are not colour
    device.SetWidth(0);
    EXPECT_EQ(device.ObjectsCreated(), 4u);
    // A new colour makes both a pen and a brush, so the count goes from 4 to 6.
    device.SetColor(kRed);
    EXPECT_EQ(device.ObjectsCreated(), 6u);
    EXPECT_EQ(device.CurrentColor(), kRed);
    device.SetWidth(3);
    // A width change makes only a new pen, so the count rises by one.
    EXPECT_EQ(device.ObjectsCreated(), 7u);
    device.End();
}

// A page of 100 x 80 pixels painted into an image.
class PrintPageTest : public ::testing::Test {
protected:
    // The device's extent is 100 x 80 while the image is 100 x 100; the turned-page cases below
    // use 80 as the page height.
    PrintPageTest() : page(100, 100, QImage::Format_RGB32)
    {
        page.fill(Qt::white);
        painter.begin(&page);
        device.SetPainter(&painter);
        device.SetExtent(100, 80);
    }
    COLORREF At(int x, int y)
    {
        // Ending the painter finishes drawing into page before it is read, so every drawing call
        // in a test must come before its first At.
        if (painter.isActive())
            painter.end();
        const QRgb rgb = page.pixel(x, y);
        // Repacks Qt's RGB value as a COLORREF so pixels compare directly with kRed, kBlue and
        // white.
        return MakeColorRef(uint8_t(qRed(rgb)), uint8_t(qGreen(rgb)), uint8_t(qBlue(rgb)));
    }

    QImage page;
    QPainter painter;
    GdiPrintDevice device;
};

TEST_F(PrintPageTest, PolygonsAreFilledAndRingsLeaveHoles)
{
    device.Begin();
    device.SetColor(kRed);
    QPoint square[4] = {QPoint(10, 10), QPoint(40, 10), QPoint(40, 40), QPoint(10, 40)};
    device.Polygon(4, square);
    device.SetColor(kBlue);
    // An outer square 50..90 with a hole 60..80.
    QPoint rings[8] = {QPoint(50, 10), QPoint(90, 10), QPoint(90, 50), QPoint(50, 50),
                       QPoint(60, 20), QPoint(80, 20), QPoint(80, 40), QPoint(60, 40)};
    const int32_t counts[2] = {4, 4};
    // Both rings run the same way round, so the inner square stays white only because overlapping
    // rings are filled by the even-odd rule.
    device.PolyPolygon(rings, counts, 2);
    // SetPixel takes its own colour, so the blue set for the rings does not apply to this pixel.
    device.SetPixel(5, 60, kRed);
    device.End();
    EXPECT_EQ(At(25, 25), kRed);
    EXPECT_EQ(At(55, 30), kBlue);
    EXPECT_EQ(At(70, 30), 0xFFFFFFu);  // the hole
    EXPECT_EQ(At(5, 60), kRed);
    EXPECT_EQ(At(5, 5), 0xFFFFFFu);
}

TEST_F(PrintPageTest, TurnedPageMovesShapes)
{
    device.SetRotation(1);  // (x, y) -> (80 - y, x)
    device.Begin();
    device.SetColor(kRed);
    QPoint square[4] = {QPoint(10, 10), QPoint(20, 10), QPoint(20, 30), QPoint(10, 30)};
    // The square spans x 10..20 and y 10..30, so it lands at x 50..70 (80 - y) and y 10..20 (x).
    device.Polygon(4, square);
    device.End();
    EXPECT_EQ(At(60, 15), kRed);  // page (15, 20)
    // The square's unturned place stays white.
    EXPECT_EQ(At(15, 20), 0xFFFFFFu);
}

TEST_F(PrintPageTest, PicturesAreStretchedUprightAndTurnWithThePage)
{
    RasterImage picture;
    ASSERT_TRUE(picture.Create(2, 2, 24));
    picture.SetPixelRGB(0, 0, 255, 0, 0);  // top row red
    picture.SetPixelRGB(1, 0, 255, 0, 0);
    picture.SetPixelRGB(0, 1, 0, 0, 255);  // bottom row blue
    picture.SetPixelRGB(1, 1, 0, 0, 255);
    // DibView only describes picture's memory: its bits, size, depth and the row pitch taken from
    // the image rather than worked out from the width.
    DibView dib;
    dib.bits = picture.Bits();
    dib.width = 2;
    dib.height = 2;
    dib.bitsPerPixel = 24;
    dib.pitch = picture.Pitch();

    // Drawn without Begin; the two picture rows fill page rows 10..30, red in the top half and
    // blue in the bottom, checked at y 14 and y 26.
    device.StretchDIBits(0, 0, 2, 2, 10, 10, 30, 30, dib);  // y down: top 10, bottom 30
    // The rotation applies only to calls after it; the stretched picture is already painted
    // upright.
    device.SetRotation(2);                                   // (x, y) -> (100 - x, 80 - y)
    // Page (0, 0) to (2, 2) maps to (100, 80) down to (98, 78), so the picture covers 98..99 x
    // 78..79 turned half round, and its red top row ends on row 79.
    device.SetDIBits(0, 0, dib);                             // upside down at 98..99 x 78..79
    EXPECT_EQ(At(20, 14), kRed);
    EXPECT_EQ(At(20, 26), kBlue);
    EXPECT_EQ(At(98, 79), kRed);
    EXPECT_EQ(At(99, 78), kBlue);
}

// Each "/Type /Page" match is counted unless the twelve bytes from it read "/Type /Pages", the
// page-tree node; searching again from at + 1 moves past each match exactly once.
int CountPages(const QByteArray& pdf)
{
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at, 12) != "/Type /Pages")
            ++pages;
    return pages;
}

TEST(GdiPrintDevice, PrintsTheDisplayListToPdfPages)
{
    ScratchDir scratch;
    const std::string path = scratch.File("plot.pdf");
    TestView view(200, 100);
    GdiDisplayDevice display;
    display.BeginBuild(false);
    AddItem(display, 1, {Point2d(10, 10), Point2d(190, 90)}, kRed);
    AddItem(display, 2, {Point2d(20, 60), Point2d(60, 60), Point2d(40, 90)}, kBlue, Shape::Polygon);
    display.EndBuild();

    QPdfWriter printer(QString::fromStdString(path));  // the paged device a printer is, without a print library
    QPainter painter;
    ASSERT_TRUE(painter.begin(&printer));
    GdiPrintDevice device(&painter);
    device.SetExtent(200, 100);
    // The first plot goes unturned onto the first page.
    ASSERT_TRUE(display.Plot(view.transform, device));
    // newPage closes the first page, so the turned second plot lands on a page of its own.
    ASSERT_TRUE(printer.newPage());
    device.SetRotation(1);
    device.SetOffsets(50, 50);
    ASSERT_TRUE(display.Plot(view.transform, device));
    // Ending the painter finishes the PDF file, which must be read only after this.
    ASSERT_TRUE(painter.end());

    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(CountPages(pdf), 2);
}

}  // namespace
