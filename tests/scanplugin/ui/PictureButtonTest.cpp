/*
 * Tests the plugin's picture widgets: CPicButton with its strip of four faces, the CKbcBmp strip
 * itself, CDib drawing, CFontStatic, CDibButton and CFocusEdit. BoxRecorder replaces the scan
 * message box handler, so failures are recorded instead of shown. Painted renders a widget over a
 * known green, so any transparent pixel shows up as that green.
 */
#include "common/ScratchDir.h"
#include "scanplugin/CDib.h"
#include "scanplugin/CDibButton.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CFontStatic.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/MemBitmap.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ui/WidgetInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>

using namespace kesptools;

namespace {

// Arguments run red, green, blue, so this is pure blue, matching qRgb(0, 0, 255).
constexpr uint32_t kBlue = MakeColorRef(0, 0, 255);

// Answers every message box and keeps the texts.
struct BoxRecorder {
    BoxRecorder()
    {
        // Every box is answered with IDOK and stored as caption, a colon and the text.
        SetScanMessageBoxHandler([this](const std::string& text, const std::string& caption, ScanBoxButtons) {
            texts.push_back(caption + ": " + text);
            return IDOK;
        });
    }
    // Removes the handler so later tests get the normal message boxes again.
    ~BoxRecorder() { SetScanMessageBoxHandler({}); }
    std::vector<std::string> texts;
};

QImage Painted(QWidget& w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));  // what lies behind the widget
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

TEST(PictureStrip, FacesAreAQuarterOfTheStripAndTheLastColumnsAreNeverShown)
{
    CPicButton button;
    button.move(30, 40);
    ASSERT_TRUE(button.LoadPicture(11021, "PIC", MakeColorRef(255, 0, 0)));
    // 157 / 4 = 39 by integer division, so the strip's last column is never part of a face;
    // loading keeps the button's position.
    EXPECT_EQ(button.size(), QSize(39, 40));  // 157 / 4
    EXPECT_EQ(button.pos(), QPoint(30, 40));

    ASSERT_TRUE(button.LoadPicture(11006, "PIC", MakeColorRef(255, 0, 0)));
    EXPECT_EQ(button.size(), QSize(103, 106));
}

TEST(PictureStrip, OnlyTheExactTransparentColourLetsTheBackgroundThrough)
{
    // A strip of four 2 x 1 faces: the key colour, then a blue one step off it.
    ScratchDir dir;
    QImage strip(8, 1, QImage::Format_RGB32);
    for (int face = 0; face < 4; ++face) {
        // Each face is one pixel of the key colour followed by one pixel one step off it.
        strip.setPixel(face * 2, 0, qRgb(0, 0, 255));
        strip.setPixel(face * 2 + 1, 0, qRgb(0, 0, 254));
    }
    const QString path = QString::fromStdString(dir.File("strip.png"));
    ASSERT_TRUE(strip.save(path));
    CKbcBmp faces;
    ASSERT_TRUE(faces.LoadFromFile(path));
    // The 8-pixel strip divided into four faces gives a face width of 2.
    EXPECT_EQ(faces.GetFrameWidth(), 2);

    QImage canvas(2, 1, QImage::Format_RGB32);
    canvas.fill(qRgb(9, 9, 9));
    QPainter painter(&canvas);
    // Draws face 1 at 0, 0: only the pixel that exactly matches the key lets the canvas show
    // through.
    faces.DrawState(painter, 1, 0, 0, kBlue);
    painter.end();
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(9, 9, 9));
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(0, 0, 254));
}

TEST(PictureStrip, MissingStripTellsTheUserAndShrinksTheButton)
{
    BoxRecorder boxes;
    CPicButton button;
    button.resize(50, 50);
    // A resource that cannot be found returns false, shrinks the button to 0 x 0 and shows exactly
    // one box.
    EXPECT_FALSE(button.LoadPicture(99999, "PIC", kBlue));
    EXPECT_EQ(button.size(), QSize(0, 0));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "CIPicture Error: FindResource() Failed\t");
}

TEST(PicButton, ChoosesItsFaceByHoverPressCheckAndDisabledLook)
{
    CPicButton button;
    ASSERT_TRUE(button.LoadPicture(11000, "PIC", kBlue));
    // Face 0 is shown at rest, 1 while hovered and 2 while pressed.
    EXPECT_EQ(button.CurrentFace(), 0);
    Hover(button, true);
    EXPECT_EQ(button.CurrentFace(), 1);
    button.setDown(true);
    EXPECT_EQ(button.CurrentFace(), 2);
    button.setDown(false);
    Hover(button, false);
    EXPECT_EQ(button.CurrentFace(), 0);

    // Two-state and checked: face 2 also after the mouse leaves.
    button.SetPushMode(false);
    // With push mode off, a checked button keeps face 2 after the mouse leaves.
    button.SetCheck(true);
    Hover(button, true);
    Hover(button, false);
    EXPECT_EQ(button.CurrentFace(), 2);
    button.SetCheck(false);

    // The disabled look: face 3 even hovered, and clicks do nothing although the button is enabled.
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // The disabled face shows face 3 even while hovered and swallows clicks, while the widget
    // stays enabled.
    button.SetDisabledFace();
    Hover(button, true);
    EXPECT_EQ(button.CurrentFace(), 3);
    EXPECT_TRUE(button.isEnabled());
    Click(button);
    EXPECT_EQ(clicks, 0);
    button.ClearDisabledFace();
    Click(button);
    EXPECT_EQ(clicks, 1);

    // Disabled as a window: no clicks, and still face 0.
    Hover(button, false);
    // A widget that is truly disabled ignores clicks and shows face 0, not the disabled face.
    button.setEnabled(false);
    Click(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.CurrentFace(), 0);
}

TEST(PicButton, PaintsItsFaceAndLeavesTheTransparentCornersAlone)
{
    CPicButton button;
    ASSERT_TRUE(button.LoadPicture(11000, "PIC", kBlue));
    const QImage normal = Painted(button);
    EXPECT_EQ(normal.pixel(0, 0), qRgb(10, 200, 30));  // the round button's corner is key colour
    // Sampled three quarters of the way down, so that normal and disabled faces can be compared at
    // the same point.
    const QRgb centre = normal.pixel(button.width() / 2, button.height() * 3 / 4);
    button.SetDisabledFace();
    const QImage grey = Painted(button);
    const QRgb greyCentre = grey.pixel(button.width() / 2, button.height() * 3 / 4);
    EXPECT_NE(centre, greyCentre);
    EXPECT_EQ(qRed(greyCentre), qGreen(greyCentre));  // the disabled face is grey
}

TEST(PluginDib, DrawingIsTakenIntoTheImageAndBadSizesAreRefused)
{
    CDib dib;
    // A zero width is refused and leaves the dib empty, so EndDraw has nothing to rebuild from.
    EXPECT_FALSE(dib.CreateBlank(0, 10, 24));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_FALSE(dib.EndDraw());  // nothing to rebuild from
    ASSERT_TRUE(dib.CreateBlank(4, 3, 24));
    EXPECT_EQ(dib.Image().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(dib.EndDraw());  // without a drawing it still rebuilds

    QPainter* first = dib.BeginDraw();
    ASSERT_NE(first, nullptr);
    first->fillRect(0, 0, 4, 3, Qt::red);
    // A second BeginDraw ends the first drawing, so the red fill is already in the image.
    QPainter* second = dib.BeginDraw();  // ends the first drawing
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(dib.Image().pixel(1, 1), qRgb(255, 0, 0));
    second->fillRect(0, 0, 1, 1, Qt::blue);
    // EndDraw writes the blue corner over the red and ends the drawing state.
    EXPECT_TRUE(dib.EndDraw());
    EXPECT_FALSE(dib.IsDrawing());
    EXPECT_EQ(dib.Image().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(dib.Image().pixel(3, 2), qRgb(255, 0, 0));
}

TEST(FontStatic, StylesStayWhileTheAlignmentFollowsEachCall)
{
    CFontStatic label;
    // After 0x41 the label is bold but not centred; 0x20 then centres it and keeps bold, and 0x80
    // right-aligns it.
    label.SetFont("Tahoma Bold", 30, MakeColorRef(0, 0, 128), 0x41);
    EXPECT_TRUE(label.IsBold());
    EXPECT_FALSE(label.IsCentred());
    label.SetFont("Tahoma Bold", 30, MakeColorRef(0, 0, 128), 0x20);
    EXPECT_TRUE(label.IsBold());
    EXPECT_TRUE(label.IsCentred());
    label.SetFont("Tahoma Bold", 30, MakeColorRef(0, 0, 128), 0x80);
    EXPECT_TRUE(label.IsRightAligned());
    EXPECT_EQ(label.PaintFont().pixelSize(), 30);
    EXPECT_EQ(label.PaintFont().weight(), QFont::Black);

    // A face the system lacks still paints text, in the colour asked for.
    label.setText("TITLE");
    label.resize(200, 40);
    label.SetFont("Tahoma Bold", 30, MakeColorRef(0, 0, 128), 0x41);
    // The face named may be missing from the system, yet some pixel must still carry the requested
    // navy.
    const QImage image = Painted(label);
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = image.pixel(x, y) == qRgb(0, 0, 128);
    EXPECT_TRUE(inked);
}

TEST(DibButton, SettersAnswerThePreviousValueAndPressingMovesTheImage)
{
    CDibButton button;
    button.resize(40, 40);
    // Each setter returns the previous value: bitmap 0, then transparency 1, colour 0, gap 4 and
    // alignment 1.
    EXPECT_EQ(button.SetBitmap(4023), 0);
    EXPECT_EQ(button.SetBitmap(4022), 4023);
    EXPECT_EQ(button.SetTransparent(0), 1);
    EXPECT_EQ(button.SetTransparentColor(MakeColorRef(255, 0, 255)), 0u);
    EXPECT_EQ(button.SetGap(6), 4);
    EXPECT_EQ(button.SetAlignment(3), 1);

    const QRect resting = button.ImageRect();
    // While the button is down, the 16 x 16 image is drawn one pixel right and one pixel down.
    EXPECT_EQ(resting.size(), QSize(16, 16));
    button.setDown(true);
    EXPECT_EQ(button.ImageRect(), resting.translated(1, 1));
    button.setDown(false);

    // A check button keeps its state after a click inside it.
    button.SetCheckStyle(1);
    Click(button);
    EXPECT_EQ(button.GetChecked(), 1);
    EXPECT_TRUE(button.IsPressedLook());
}

TEST(PluginFocusEdit, GreenWhileFocusedAndReadOnlyEditsKeepTheirColours)
{
    CFocusEdit edit(nullptr, 4178);
    // An edit starts with the normal focus brush, turns pale green on focus in and goes back to
    // white on focus out.
    EXPECT_EQ(edit.CurrentBackColour(), GetFocusBrushes().normal);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(210, 255, 210));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 255));

    CFocusEdit readOnly;
    readOnly.setReadOnly(true);
    const QColor system = readOnly.palette().color(QPalette::Base);
    // A read-only edit ignores focus and keeps the palette's base colour.
    QApplication::sendEvent(&readOnly, &in);
    EXPECT_EQ(readOnly.palette().color(QPalette::Base), system);
}
