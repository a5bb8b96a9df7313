/*
 * Tests how the flat button, image button, label and colour swatch paint themselves and how the
 * flat button reacts to the mouse, together with the image-and-text layout function the buttons
 * share. Each test sizes a widget, sets it up through its setters or public fields, renders it
 * into a magenta-filled image and reads pixels back, so any pixel left magenta was not painted.
 * Pictures are written as solid-colour BMP files into a scratch directory so that the controls'
 * bitmap loaders read real files. UseTestColours gives each palette role its own grey, so an edge
 * pixel tells which role drew it.
 */
#include "ControlsTestSupport.h"
#include "common/ScratchDir.h"
#include "controls/CColorSwatch.h"
#include "controls/CFlatButton.h"
#include "controls/CImageButton.h"
#include "controls/CLabel.h"
#include "controls/ImageTextLayout.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {
// A bitmap file of one colour, as a resource would hold it.
QString SolidBitmap(const ScratchDir& scratch, const char* name, QColor colour, QSize size = QSize(16, 16))
{
    // RGB32 has no alpha channel, so every pixel of the saved file is exactly the requested
    // colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QString::fromStdString(scratch.File(name));
    // The helper returns a value, so it cannot ASSERT; after a failed save the path is still
    // returned and the caller's own check on the loader fails.
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

// The columns of a row that hold the colour: first and last, or (-1, -1).
std::pair<int, int> ColumnsOf(const QImage& image, int y, QColor colour)
{
    // Both stay -1 when no pixel of the row matches. When the colour appears in separate runs, the
    // pair spans them and the gaps between them.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == colour) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

// Distinct system colours, so that edges and backgrounds can be told apart.
void UseTestColours(QWidget* widget)
{
    // Button 200, Light 255, Dark 100 and ButtonText black are all different, so a raised edge
    // (Light at top-left, Dark at bottom-right) is told apart from a sunken one and from the
    // checkerboard.
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Button, QColor(200, 200, 200));
    colours.setColor(QPalette::Light, QColor(255, 255, 255));
    colours.setColor(QPalette::Dark, QColor(100, 100, 100));
    colours.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    widget->setPalette(colours);
}
}  // namespace

TEST(ImageTextLayout, PlacesImageAndTextByPosition)
{
    // Content 60 x 40 at (10, 20), image 16 x 16, text 30 x 12, spacing 4. Side by side, the pair
    // is 16 + 4 + 30 = 50 wide, so it starts (60 - 50) / 2 = 5 in. Stacked, it is 16 + 4 + 12 = 32
    // high, so it starts (40 - 32) / 2 = 4 down.
    const QRect content(10, 20, 60, 40);
    const QSize image(16, 16);
    const QSize text(30, 12);
    struct Case { int position; QPoint image; QPoint text; };
    // Position 1 puts the image left: image x 15, text x 15 + 16 + 4 = 35, and each is centred
    // vertically, so 20 + 12 = 32 and 20 + 14 = 34. Position 2 swaps them, putting the text at 15
    // and the image at 15 + 30 + 4 = 49. Positions 3 and 4 stack image over text and text over
    // image, each centred horizontally: image x 32, text x 25.
    for (const Case c : {Case{1, {10 + 5, 32}, {10 + 25, 34}}, Case{2, {10 + 39, 32}, {10 + 5, 34}},
                         Case{3, {32, 20 + 4}, {25, 20 + 24}}, Case{4, {32, 20 + 20}, {25, 20 + 4}}}) {
        const ImageTextPlaces places = LayoutImageAndText(c.position, content, image, text, 4);
        EXPECT_EQ(places.image, c.image) << "position " << c.position;
        EXPECT_EQ(places.text, c.text) << "position " << c.position;
    }
    // Position 7 gives the same image x as position 1 here. (61 - 50) / 2 = 5.5 gives 5, and (11 -
    // 16) / 2 = -2.5 gives -2, not -3.
    const ImageTextPlaces odd = LayoutImageAndText(7, QRect(0, 0, 61, 11), QSize(16, 16), QSize(30, 12), 4);
    EXPECT_EQ(odd.image, QPoint(5, -2)) << "halves truncate toward zero";
}

TEST(FlatButton, DrawsImageAndTextWhereTheLayoutSays)
{
    ScratchDir scratch;
    CFlatButton button;
    UseTestColours(&button);
    // With the flat style turned off below, the edge takes one pixel on each side, which leaves
    // the 100 x 28 content rectangle at (1, 1) used further down.
    button.resize(102, 30);
    button.setText("Go");
    ASSERT_TRUE(button.LoadBitmap(SolidBitmap(scratch, "red.bmp", Qt::red)));
    // Text is off by default, as the setter test shows, so without this call only the picture
    // would be drawn.
    button.SetShowText(1);
    button.SetTransparent(0);
    button.SetFlat(0);

    const QImage shown = Rendered(&button);
    // The text size is measured the same way the button measures it, with the button's font, on a
    // throwaway 1 x 1 image, so the expected layout matches the painted one.
    QPainter measure;
    QImage scratchImage(1, 1, QImage::Format_RGB32);
    measure.begin(&scratchImage);
    measure.setFont(button.font());
    const QSize textSize = ButtonTextSize(measure, "Go");
    measure.end();
    const QRect content(1, 1, 100, 28);
    const ImageTextPlaces places = LayoutImageAndText(1, content, QSize(16, 16), textSize, 4);
    // Row image.y + 8 is the middle row of the 16-pixel bitmap, where red must span exactly 16
    // columns from the laid-out x.
    EXPECT_EQ(ColumnsOf(shown, places.image.y() + 8, Qt::red), std::make_pair(places.image.x(), places.image.x() + 15));
    // Starts at the image width, meaning no black ink found yet. The minimum is then taken over
    // every row the text box covers.
    int firstInk = shown.width();
    for (int y = places.text.y(); y < places.text.y() + textSize.height(); ++y)
    {
        const int first = ColumnsOf(shown, y, Qt::black).first;
        if (first >= 0)
            firstInk = std::min(firstInk, first);
    }
    EXPECT_GE(firstInk, places.text.x()) << "the text starts after the picture and the spacing";
    // Glyphs may start a little right of their box because of side bearing, so only the first few
    // columns after the text origin are allowed.
    EXPECT_LT(firstInk, places.text.x() + 4);
}

TEST(FlatButton, EdgeShowsOnlyWhileHoveredUnlessFlatIsOff)
{
    CFlatButton button;
    UseTestColours(&button);
    button.resize(40, 20);
    button.SetBackColor(MakeColorRef(10, 20, 30));
    // With the flat style on and no hover, the edge pixel keeps the pre-fill colour, while the
    // pixel inside it already has the back colour.
    EXPECT_EQ(Rendered(&button).pixelColor(0, 0), QColor(Qt::magenta)) << "no edge";
    EXPECT_EQ(Rendered(&button).pixelColor(1, 1), QColor(10, 20, 30));

    // A move with no button held is what sets the hover flag.
    SendMouse(&button, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(button.IsHover());
    EXPECT_EQ(Rendered(&button).pixelColor(0, 0), QColor(255, 255, 255)) << "raised edge";
    // The bottom-right corner of the 40 x 20 button takes the Dark role, completing the raised
    // look.
    EXPECT_EQ(Rendered(&button).pixelColor(39, 19), QColor(100, 100, 100));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.IsHover());
    // The setter returns the previous value, which was 1.
    EXPECT_EQ(button.SetFlat(0), 1);
    EXPECT_EQ(Rendered(&button).pixelColor(0, 0), QColor(255, 255, 255));
    // The edge stays even when the button is neither hovered nor enabled.
    button.setEnabled(false);
    EXPECT_EQ(Rendered(&button).pixelColor(0, 0), QColor(255, 255, 255)) << "flat off always has the edge";
}

TEST(FlatButton, CheckedToggleShowsTheCheckerboardWhileTheMouseIsAway)
{
    CFlatButton button;
    UseTestColours(&button);
    button.resize(40, 20);
    button.SetToggleMode(1);
    button.SetBackColor(MakeColorRef(10, 20, 30));
    // Checking a toggle draws it pressed: a Dark top-left edge and, inside it, Light and Button
    // alternating by the parity of x + y. So (2,2) and (3,3) are Light and (3,2) is Button.
    button.SetCheck(1);
    QImage shown = Rendered(&button);
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(100, 100, 100)) << "pressed: sunken edge";
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(255, 255, 255));
    EXPECT_EQ(shown.pixelColor(3, 2), QColor(200, 200, 200));
    EXPECT_EQ(shown.pixelColor(3, 3), QColor(255, 255, 255));

    // Once hovered, the same pixels take the back colour instead of the checkerboard.
    SendMouse(&button, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    shown = Rendered(&button);
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(10, 20, 30));
    EXPECT_EQ(shown.pixelColor(3, 2), QColor(10, 20, 30));
}

TEST(FlatButton, PressChecksAToggleAndAReleaseOutsideRestoresIt)
{
    CFlatButton button;
    button.resize(40, 20);
    button.SetToggleMode(1);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });

    // The hover flag is set first, because the outside-release restore below depends on it.
    SendMouse(&button, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    Press(&button, QPoint(5, 5));
    EXPECT_EQ(button.GetCheck(), 1);
    Release(&button, QPoint(100, 5));
    EXPECT_EQ(button.GetCheck(), 0) << "released outside while hovered: the previous state";
    // A release outside the widget emits no clicked signal.
    EXPECT_EQ(clicks, 0);

    Press(&button, QPoint(5, 5));
    Release(&button, QPoint(5, 5));
    EXPECT_EQ(button.GetCheck(), 1);
    EXPECT_EQ(clicks, 1);
    // Pressing a button that is already checked keeps it checked.
    Press(&button, QPoint(5, 5));
    Release(&button, QPoint(5, 5));
    EXPECT_EQ(button.GetCheck(), 1) << "a press never unchecks; the owner does";

    button.SetCheck(0);
    // Leave clears the hover flag, so the next outside release keeps the check that the press set.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    Press(&button, QPoint(5, 5));
    Release(&button, QPoint(100, 5));
    EXPECT_EQ(button.GetCheck(), 1) << "without the hover flag the check stays";
}

TEST(FlatButton, SettersReturnThePreviousValue)
{
    CFlatButton button;
    // The defaults follow from the returned values: image position 1, spacing 4, transparent 1,
    // transparent colour 0, text 0, toggle 0, flat 1. The second SetFlat returns the 0 set by the
    // first.
    EXPECT_EQ(button.SetImagePosition(3), 1);
    EXPECT_EQ(button.SetSpacing(8), 4);
    EXPECT_EQ(button.SetTransparent(0), 1);
    EXPECT_EQ(button.SetTransparentColor(0xFF), 0u);
    EXPECT_EQ(button.SetShowText(1), 0);
    EXPECT_EQ(button.SetToggleMode(1), 0);
    EXPECT_EQ(button.SetFlat(0), 1);
    EXPECT_EQ(button.SetFlat(0), 0);
}

TEST(FlatButton, DisabledBitmapAndTransparentPicture)
{
    ScratchDir scratch;
    CFlatButton button;
    UseTestColours(&button);
    button.resize(20, 20);
    button.SetBackColor(MakeColorRef(10, 20, 30));
    ASSERT_TRUE(button.LoadBitmap(SolidBitmap(scratch, "black.bmp", Qt::black)));
    ASSERT_TRUE(button.LoadDisabledBitmap(SolidBitmap(scratch, "blue.bmp", Qt::blue)));
    // By default the transparent colour 0 (black) is skipped, so the back colour shows through the
    // black bitmap.
    EXPECT_EQ(Rendered(&button).pixelColor(10, 10), QColor(10, 20, 30)) << "black is left out by default";
    button.SetTransparent(0);
    EXPECT_EQ(Rendered(&button).pixelColor(10, 10), QColor(Qt::black));
    button.setEnabled(false);
    // A disabled button draws the disabled bitmap instead.
    EXPECT_EQ(Rendered(&button).pixelColor(10, 10), QColor(Qt::blue));
}

TEST(ImageButton, OwnerDrawPlacesTheBitmapLeftOfTheText)
{
    ScratchDir scratch;
    CImageButton button;
    button.resize(120, 30);
    button.setText("Modify");
    ASSERT_TRUE(button.LoadBitmap(SolidBitmap(scratch, "green.bmp", Qt::green)));
    const QImage shown = Rendered(&button);
    // Row 15 is the vertical middle of the 30-pixel button. The 16 green columns must begin past
    // the border and inside the left half of the 120-pixel width.
    const auto [first, last] = ColumnsOf(shown, 15, Qt::green);
    EXPECT_EQ(last - first, 15);
    EXPECT_GT(first, 2);
    EXPECT_LT(first, 60) << "left of the text";
}

TEST(Label, TransparentLabelLeavesTheParentVisible)
{
    QWidget parent;
    parent.resize(100, 40);
    parent.setAutoFillBackground(true);
    QPalette colours = parent.palette();
    colours.setColor(QPalette::Window, Qt::red);
    parent.setPalette(colours);
    // The label is created after the parent's red fill is set up and covers the parent completely.
    auto* label = new CLabel(&parent);
    label->setGeometry(0, 0, 100, 40);
    label->setWindowTitle("Hi");
    label->SetBackColor(MakeColorRef(0, 0, 255));
    // (90, 35) lies in a corner away from the short "Hi" text, so it shows only the background.
    EXPECT_EQ(Rendered(&parent).pixelColor(90, 35), QColor(Qt::blue));
    EXPECT_EQ(label->SetTransparent(1), 0);
    EXPECT_EQ(Rendered(&parent).pixelColor(90, 35), QColor(Qt::red));

    // The swatch is added later, so it paints above the label. Its colour and shown flag are plain
    // fields, and nothing is drawn while shown is 0.
    auto* swatch = new CColorSwatch(&parent);
    swatch->setGeometry(0, 0, 20, 20);
    EXPECT_EQ(Rendered(&parent).pixelColor(5, 5), QColor(Qt::red)) << "a swatch not shown paints nothing";
    swatch->colour = MakeColorRef(0, 255, 0);
    swatch->shown = 1;
    EXPECT_EQ(Rendered(&parent).pixelColor(5, 5), QColor(Qt::green));
}

TEST(Label, TextFontColoursCursorAndFormat)
{
    CLabel label;
    label.resize(120, 30);
    // The returned values give the defaults: black text, face Tahoma, height 15, neither bold nor
    // italic.
    EXPECT_EQ(label.SetTextColor(MakeColorRef(255, 0, 0)), MakeColorRef(0, 0, 0));
    EXPECT_EQ(label.GetTextColor(), MakeColorRef(255, 0, 0));
    EXPECT_EQ(label.SetFaceName("DejaVu Sans"), "Tahoma");
    EXPECT_EQ(label.SetFontHeight(20), 15);
    EXPECT_EQ(label.SetBold(1), 0);
    EXPECT_EQ(label.SetItalic(1), 0);
    // underline is a public field and has no setter; TextFont still picks it up.
    label.underline = 1;
    const QFont font = label.TextFont();
    // The font height is used as a pixel size, not a point size.
    EXPECT_EQ(font.pixelSize(), 20);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
    // SetCursor returns the label itself, so calls chain, and the last cursor set is the one that
    // stays.
    label.SetCursor(QCursor(Qt::PointingHandCursor)).SetCursor(QCursor(Qt::BlankCursor));
    EXPECT_EQ(label.cursor().shape(), Qt::BlankCursor);

    // The previous format was vertical centring alone.
    EXPECT_EQ(label.SetTextFormat(DrawTextFormat::kCenter | DrawTextFormat::kVCenter), DrawTextFormat::kVCenter);
    // A format without a horizontal flag maps to left alignment, and one without a vertical flag
    // maps to top alignment.
    EXPECT_EQ(AlignmentOfTextFormat(DrawTextFormat::kVCenter), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(AlignmentOfTextFormat(DrawTextFormat::kRight | DrawTextFormat::kBottom), Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(AlignmentOfTextFormat(DrawTextFormat::kCenter), Qt::AlignHCenter | Qt::AlignTop);

    // The label draws its window title as its text.
    label.setWindowTitle("Text");
    const QImage shown = Rendered(&label);
    // Row 15 is the middle of the 30-pixel label. Red ink confined to columns 31 to 89 of 120
    // means the text is centred.
    const auto [first, last] = ColumnsOf(shown, 15, Qt::red);
    EXPECT_GT(first, 30) << "centred text in red";
    EXPECT_LT(last, 90);
}

TEST(Label, BitmapModeCentresTheBitmap)
{
    ScratchDir scratch;
    CLabel label;
    label.resize(40, 20);
    label.bitmapMode = 1;
    // Loading a missing file fails and leaves the label without a bitmap.
    EXPECT_FALSE(label.LoadBitmap(QString::fromStdString(scratch.File("missing.bmp"))));
    label.SetBackColor(MakeColorRef(0, 0, 255));
    EXPECT_EQ(Rendered(&label).pixelColor(20, 10), QColor(Qt::blue)) << "no bitmap draws nothing";
    ASSERT_TRUE(label.LoadBitmap(SolidBitmap(scratch, "g.bmp", Qt::green, QSize(10, 6))));
    QImage shown = Rendered(&label);
    // A 10 x 6 bitmap in 40 x 20 starts at ((40 - 10) / 2, (20 - 6) / 2) = (15, 7). That puts the
    // green columns at 15 to 24 and the green rows at 7 to 12, with row 6 still blue.
    EXPECT_EQ(ColumnsOf(shown, 10, Qt::green), std::make_pair(15, 24));
    EXPECT_EQ(shown.pixelColor(20, 6), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(20, 7), QColor(Qt::green));
    ASSERT_TRUE(label.LoadBitmap(SolidBitmap(scratch, "k.bmp", Qt::black, QSize(10, 6))));
    // bitmapTransparent leaves black pixels out, so the back colour shows where the black bitmap
    // lies.
    label.bitmapTransparent = 1;
    EXPECT_EQ(Rendered(&label).pixelColor(20, 10), QColor(Qt::blue)) << "black is left out";
}
