// The resample dialog's rules: sizes, print sizes, resolution, units and the OK check.
#include "raster/CResampleDlg.h"

#include "raster/RasterTestSupport.h"

#include "controls/ControlsTestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A 400 x 300 image at 7874 pixels per metre (200 dots per inch).
class ResampleDialog : public ::testing::Test {
protected:
    // The 8-bit image gets 7874 pixels per metre, which the dialog shows as 200 per inch (7874 ×
    // 0.0254 = 199.9996); it is handed over before OnInitDialog, which fills the fields from it as
    // StartsFromTheImage checks.
    void SetUp() override
    {
        ASSERT_TRUE(image_.Create(400, 300, 8));
        image_.SetResolution(7874);
        dialog_.SetImage(&image_);
        dialog_.OnInitDialog();
    }
    std::string Text(CResampleDlg::Field field) const { return dialog_.Edit(field)->text().toStdString(); }
    // Emits textEdited by hand, since QLineEdit::setText does not emit that signal and these tests
    // want the dialog to react as to a user's typing.
    void Type(CResampleDlg::Field field, const char* text)
    {
        QLineEdit* edit = dialog_.Edit(field);
        edit->setText(text);
        emit edit->textEdited(text);
    }

    RasterImage image_;
    CResampleDlg dialog_;
};

} // namespace

TEST_F(ResampleDialog, StartsFromTheImage)
{
    EXPECT_EQ(Text(CResampleDlg::PixelWidth), "400");
    EXPECT_EQ(Text(CResampleDlg::PixelHeight), "300");
    EXPECT_EQ(Text(CResampleDlg::Resolution), "200");
    // Print size is pixels over resolution: 400 / 200 = 2.000 and 300 / 200 = 1.500 inches, shown
    // with three decimals.
    EXPECT_EQ(Text(CResampleDlg::PrintWidth), "2.000");
    EXPECT_EQ(Text(CResampleDlg::PrintHeight), "1.500");
    // Two units, index 0 being inch as the caption below shows; seven filters, index 5 being
    // Lanczos3.
    EXPECT_EQ(dialog_.UnitList()->count(), 2);
    EXPECT_EQ(dialog_.UnitList()->currentIndex(), 0);
    EXPECT_EQ(dialog_.FilterList()->count(), 7);
    EXPECT_EQ(dialog_.FilterList()->itemText(5).toStdString(), "Lanczos3 filter");
    EXPECT_EQ(dialog_.PrintGroupCaption().toStdString(), "Print Size < Inch >");
    EXPECT_EQ(dialog_.windowTitle().toStdString(), "Resample");
    EXPECT_FALSE(dialog_.IsChanged());
}

TEST_F(ResampleDialog, UnitsSwitchTheResolutionAndPrintSize)
{
    dialog_.OnUnitSelected(CResampleDlg::PixelsPerCentimetre);
    // In centimetres the resolution is 78.74, shown rounded as 79, while the print width 400 /
    // 78.74 = 5.080 comes from the unrounded value (400 / 79 would give 5.063), and back in inches
    // it is still near 200.
    EXPECT_EQ(Text(CResampleDlg::Resolution), "79");
    EXPECT_EQ(Text(CResampleDlg::PrintWidth), "5.080");
    EXPECT_EQ(dialog_.PrintGroupCaption().toStdString(), "Print Size < cm >");
    EXPECT_NEAR(dialog_.ResolutionPixelsPerInch(), 200, 0.01);
    dialog_.OnUnitSelected(CResampleDlg::PixelsPerCentimetre); // the unit shown: nothing changes
    EXPECT_EQ(Text(CResampleDlg::Resolution), "79");
    dialog_.OnUnitSelected(CResampleDlg::PixelsPerInch);
    EXPECT_EQ(Text(CResampleDlg::Resolution), "200");
    EXPECT_EQ(Text(CResampleDlg::PrintWidth), "2.000");

    // Opened in centimetres from the start: 7874 pixels per metre read as 79 per centimetre.
    dialog_.OnUnitSelected(CResampleDlg::PixelsPerCentimetre);
    // OnReset rereads the image under the unit now selected, so the same 78.74 per centimetre
    // appears.
    dialog_.OnReset();
    EXPECT_EQ(Text(CResampleDlg::Resolution), "79");
    EXPECT_EQ(Text(CResampleDlg::PrintWidth), "5.080");
}

TEST_F(ResampleDialog, PixelWidthKeepsTheAspectAndThePrintSize)
{
    // Width 800 gives height 800 × 300 / 400 = 600; the print width stays 2 inches, so the
    // resolution becomes 800 / 2 = 400, and IsChanged turns true.
    Type(CResampleDlg::PixelWidth, "800");
    EXPECT_EQ(Text(CResampleDlg::PixelHeight), "600");
    EXPECT_EQ(dialog_.NewPixelWidth(), 800);
    EXPECT_EQ(dialog_.NewPixelHeight(), 600);
    EXPECT_EQ(Text(CResampleDlg::PrintWidth), "2.000");
    EXPECT_EQ(Text(CResampleDlg::Resolution), "400");
    EXPECT_TRUE(dialog_.IsChanged());

    // Height 150 gives width 150 × 400 / 300 = 200 and resolution 150 / 1.5 = 100.
    Type(CResampleDlg::PixelHeight, "150");
    EXPECT_EQ(Text(CResampleDlg::PixelWidth), "200");
    EXPECT_EQ(Text(CResampleDlg::Resolution), "100");
}

TEST_F(ResampleDialog, PrintWidthKeepsTheAspectAndThePixelsFollow)
{
    // Print width 4 gives print height 4 × 1.5 / 2 = 3; the resolution stays 200, so the pixels
    // become 4 × 200 = 800 and 3 × 200 = 600.
    Type(CResampleDlg::PrintWidth, "4");
    EXPECT_EQ(Text(CResampleDlg::PrintHeight), "3.000");
    EXPECT_EQ(Text(CResampleDlg::PixelWidth), "800");
    EXPECT_EQ(Text(CResampleDlg::PixelHeight), "600");
    EXPECT_EQ(Text(CResampleDlg::Resolution), "200");

    // Print height 0.75 gives print width 0.75 × 4 / 3 = 1, hence 200 × 150 pixels at the
    // unchanged 200.
    Type(CResampleDlg::PrintHeight, "0.75");
    EXPECT_EQ(Text(CResampleDlg::PrintWidth), "1.000");
    EXPECT_EQ(dialog_.NewPixelWidth(), 200);
    EXPECT_EQ(dialog_.NewPixelHeight(), 150);
}

TEST_F(ResampleDialog, ResolutionChangesThePixelSize)
{
    // With the print size fixed at 2 × 1.5 inches, 100 per inch gives 200 × 150 pixels.
    Type(CResampleDlg::Resolution, "100");
    EXPECT_EQ(Text(CResampleDlg::PixelWidth), "200");
    EXPECT_EQ(Text(CResampleDlg::PixelHeight), "150");
    EXPECT_DOUBLE_EQ(dialog_.ResolutionPixelsPerInch(), 100);
    Type(CResampleDlg::Resolution, "1"); // not above 1: ignored
    EXPECT_EQ(Text(CResampleDlg::PixelWidth), "200");
}

TEST_F(ResampleDialog, UnusableEntriesAreIgnored)
{
    // Empty, non-numeric, zero, negative and trailing-character entries all leave the linked
    // fields as they were, so after each one the values are still those from the image.
    for (const char* text : {"", "abc", "0", "-5", "12x"}) {
        Type(CResampleDlg::PixelWidth, text);
        EXPECT_EQ(Text(CResampleDlg::PixelHeight), "300") << text;
        EXPECT_EQ(dialog_.NewPixelWidth(), 400) << text;
        Type(CResampleDlg::PrintWidth, text);
        EXPECT_EQ(Text(CResampleDlg::PrintHeight), "1.500") << text;
    }
}

TEST_F(ResampleDialog, OkIsRefusedWithTheFieldsMessage)
{
    struct Case {
        CResampleDlg::Field field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {CResampleDlg::Resolution, "1", "Resolution > 1"},
        {CResampleDlg::Resolution, "", "Resolution > 1"},
        {CResampleDlg::Resolution, "0.5", "Resolution > 1"},
        {CResampleDlg::PixelWidth, "1", "Pixel Width > 1"},
        {CResampleDlg::PixelWidth, "", "Pixel Width > 1"},
        {CResampleDlg::PixelHeight, "1", "Pixel Height > 1"},
        {CResampleDlg::PixelHeight, "x", "Pixel Height > 1"},
    };
    for (const Case& c : cases) {
        // Each case starts again from the image's texts so only one field is bad; the text is then
        // set without textEdited, so it reaches CheckTexts as typed, and the refusal names that
        // field with its own message.
        dialog_.OnReset();
        dialog_.Edit(c.field)->setText(c.text);
        const auto refusal = dialog_.CheckTexts();
        ASSERT_TRUE(refusal.has_value()) << c.text;
        EXPECT_EQ(refusal->message, c.message);
        EXPECT_EQ(refusal->field, c.field);
    }
    dialog_.OnReset();
    // With every text valid no refusal comes back, and FilterIndex reports the list's current
    // index.
    dialog_.FilterList()->setCurrentIndex(6);
    EXPECT_FALSE(dialog_.CheckTexts().has_value());
    EXPECT_EQ(dialog_.FilterIndex(), 6);
}

TEST_F(ResampleDialog, CreateFilterOfTheChosenIndex)
{
    // Filter index 5, Lanczos3, gives a filter with support 3; each CreateFilter is paired with
    // DeleteFilter.
    dialog_.FilterList()->setCurrentIndex(5);
    ASSERT_FALSE(dialog_.CheckTexts().has_value());
    ResampleFilter* filter = dialog_.CreateFilter();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->Support(), 3.0f);
    dialog_.DeleteFilter();

    // The resample the bksize command runs after OK.
    Type(CResampleDlg::PixelWidth, "200");
    filter = dialog_.CreateFilter();
    // Width 200 made the height 150 and, at the kept 2-inch print width, 100 per inch, which is
    // 100 × 100 / 2.54 = 3937.007 pixels per metre, truncated to 3937.
    const int32_t pixelsPerMetre = static_cast<int32_t>(dialog_.ResolutionPixelsPerInch() * 100 / 2.54);
    ASSERT_TRUE(image_.Resample(dialog_.NewPixelWidth(), dialog_.NewPixelHeight(), pixelsPerMetre, filter, nullptr));
    dialog_.DeleteFilter();
    EXPECT_EQ(image_.Width(), 200);
    EXPECT_EQ(image_.Height(), 150);
    EXPECT_EQ(image_.GetXPelsPerMeter(), 3937);
}

// The user clicks into the pixel width (it turns green), types 800 and clicks OK: the dialog closes
// with the new size at the picture's aspect.
TEST_F(ResampleDialog, TypedWidthIsTakenByClicks)
{
    // The dialog is shown and activated so real clicks and keys reach it; acceptance is awaited
    // for up to 5000 ms, and 800 wide gives 600 high at the 4:3 aspect.
    ShowActive(&dialog_);
    ASSERT_TRUE(ClickAndType(dialog_.Edit(CResampleDlg::PixelWidth), "800"));
    EXPECT_EQ(dialog_.Edit(CResampleDlg::PixelWidth)->CurrentBackColor(), MakeColorRef(210, 255, 210));
    auto* ok = dialog_.findChild<QPushButton*>("okButton");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return dialog_.result() == QDialog::Accepted; }, 5000));
    EXPECT_EQ(dialog_.NewPixelWidth(), 800);
    EXPECT_EQ(dialog_.NewPixelHeight(), 600);
}
