// The raster information dialog's rules: the fields from the raster, the three ways to set the
// resolution, the units and the OK check.
#include "raster/CRasterInfoDlg.h"

#include "raster/RasterImage.h"

#include "controls/ControlsTestSupport.h"

#include <FreeImage.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A 2000 x 1000 pixel raster at 200 pixels per inch.
class RasterInfoDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(raster_.Create(2000, 1000, 24));
        // SetResolution takes dots per metre, the unit the OK test reads back: 7874 x 0.0254 =
        // 199.9996 dots per inch, which the dialog shows as 200.
        raster_.SetResolution(7874);
        dialog_.SetRaster(&raster_);
        // Sends the OK check's refusal text into messages_, so the tests read it instead of a
        // message box appearing.
        dialog_.showMessage = [this](const std::string& text) { messages_.push_back(text); };
        dialog_.OnInitDialog();
    }
    static std::string Text(QLineEdit* edit) { return edit->text().toStdString(); }
    // QLineEdit::setText does not emit textEdited, which Qt sends only for user edits, so the
    // signal is emitted by hand to reach the dialog's handlers as typing would.
    static void Type(QLineEdit* edit, const char* text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand to make the dialog convert its fields.
    void SelectUnit(int unit)
    {
        dialog_.UnitBox()->setCurrentIndex(unit);
        emit dialog_.UnitBox()->activated(unit);
    }

    RasterImage raster_;
    CRasterInfoDlg dialog_;
    std::vector<std::string> messages_;
};

} // namespace

TEST_F(RasterInfoDialog, ShowsTheRasterInBothUnits)
{
    EXPECT_EQ(Text(dialog_.PixelWidthEdit()), "2000");
    EXPECT_EQ(Text(dialog_.PixelHeightEdit()), "1000");
    EXPECT_TRUE(dialog_.PixelWidthEdit()->isReadOnly());
    EXPECT_EQ(dialog_.ColorDepthLabel()->text().toStdString(), "颜色位数 : 24");
    EXPECT_EQ(Text(dialog_.PrintWidthEdit()), "10.00");
    EXPECT_EQ(Text(dialog_.PrintHeightEdit()), "5.00");
    EXPECT_EQ(Text(dialog_.ResolutionEdit()), "200");
    EXPECT_EQ(dialog_.PrintGroupCaption().toStdString(), "打印尺寸 < 英寸 >");
    EXPECT_EQ(dialog_.windowTitle().toStdString(), "光栅属性");

    // In centimetres, 200 / 2.54 = 78.74 dots per centimetre, shown rounded as 79. The print width
    // is 2000 / 78.74 = 25.40 and the height is 1000 / 78.74 = 12.70.
    SelectUnit(CRasterInfoDlg::PixelsPerCentimetre);
    EXPECT_EQ(Text(dialog_.PrintWidthEdit()), "25.40");
    EXPECT_EQ(Text(dialog_.PrintHeightEdit()), "12.70");
    EXPECT_EQ(Text(dialog_.ResolutionEdit()), "79");
    EXPECT_EQ(dialog_.PrintGroupCaption().toStdString(), "打印尺寸 < 厘米 >");
    EXPECT_NEAR(dialog_.Resolution(), 200.0, 0.01);  // the stored resolution stays
}

TEST_F(RasterInfoDialog, APrintSizeSetsTheResolution)
{
    SelectUnit(CRasterInfoDlg::PixelsPerCentimetre);
    // A width of 25.4 cm gives 2000 / 25.4 = 78.74 dots per centimetre, which is stored as 200
    // dots per inch.
    Type(dialog_.PrintWidthEdit(), "25.4");
    EXPECT_NEAR(dialog_.Resolution(), 200.0, 1e-9);
    EXPECT_EQ(Text(dialog_.PrintWidthEdit()), "25.4");  // the field being typed in stays as typed
    EXPECT_EQ(Text(dialog_.PrintHeightEdit()), "12.70");

    SelectUnit(CRasterInfoDlg::PixelsPerInch);
    // 1000 rows over 2 inches gives 500 dots per inch, and the width follows as 2000 / 500 = 4.00.
    Type(dialog_.PrintHeightEdit(), "2");
    EXPECT_NEAR(dialog_.Resolution(), 500.0, 1e-9);
    EXPECT_EQ(Text(dialog_.PrintWidthEdit()), "4.00");
    EXPECT_EQ(Text(dialog_.ResolutionEdit()), "500");

    // The resolution field drives the print size as well: 2000 / 100 = 20.00 inches.
    Type(dialog_.ResolutionEdit(), "100");
    EXPECT_EQ(Text(dialog_.PrintWidthEdit()), "20.00");
}

TEST_F(RasterInfoDialog, NoResolutionEmptiesTheFieldsAndOkRefuses)
{
    // None of these is a positive number, so both print fields empty and Resolution reports a
    // negative value; the empty text, typed last, is the state OK then sees.
    for (const char* typed : {"0", "abc", "-5", ""}) {
        Type(dialog_.ResolutionEdit(), typed);
        EXPECT_EQ(Text(dialog_.PrintWidthEdit()), "") << typed;
        EXPECT_EQ(Text(dialog_.PrintHeightEdit()), "") << typed;
        EXPECT_LT(dialog_.Resolution(), 0.0) << typed;
    }
    // With no valid resolution, accept shows one message, leaves the dialog unaccepted and writes
    // nothing, so the raster keeps its 7874 dots per metre.
    dialog_.accept();
    EXPECT_EQ(messages_, (std::vector<std::string>{"分辨率 > 1"}));
    EXPECT_NE(dialog_.result(), QDialog::Accepted);
    EXPECT_EQ(raster_.GetXPelsPerMeter(), 7874);
}

TEST_F(RasterInfoDialog, OkStoresOneResolutionBothWays)
{
    RasterImage uneven;
    ASSERT_TRUE(uneven.Create(100, 100, 8));
    FreeImage_SetDotsPerMeterX(uneven.Bitmap(), 30);  // 1 dot per inch or less: none stored
    FreeImage_SetDotsPerMeterY(uneven.Bitmap(), 1000);
    CRasterInfoDlg dialog;
    dialog.SetRaster(&uneven);
    dialog.OnInitDialog();
    EXPECT_EQ(Text(dialog.ResolutionEdit()), "200");  // nothing stored reads as 200 dots per inch
    // The raster's X and Y values differ, 30 and 1000 dots per metre; OK replaces both with the
    // one typed resolution.
    Type(dialog.ResolutionEdit(), "300");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(uneven.Bitmap()), 11811u);  // trunc(300 x 100 / 2.54)
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(uneven.Bitmap()), 11811u);
}

// The user clicks into the print height (it turns green), types 2 inches and clicks OK: the raster
// file's resolution becomes 500 dots per inch.
TEST_F(RasterInfoDialog, TypedPrintHeightReachesTheRasterByClicks)
{
    // A shown, active dialog lets the real mouse clicks and key presses of ClickAndType reach its
    // edits.
    ShowActive(&dialog_);
    ASSERT_TRUE(ClickAndType(dialog_.PrintHeightEdit(), "2"));
    EXPECT_EQ(dialog_.PrintHeightEdit()->CurrentBackColor(), MakeColorRef(210, 255, 210));
    EXPECT_EQ(Text(dialog_.ResolutionEdit()), "500");
    auto* ok = dialog_.findChild<QPushButton*>("okButton");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
    // The click is delivered through the event loop, so the result is polled until the dialog
    // accepts.
    ASSERT_TRUE(WaitUntil([&] { return dialog_.result() == QDialog::Accepted; }, 5000));
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(raster_.Bitmap()), 19685u);  // trunc(500 x 100 / 2.54)
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(raster_.Bitmap()), 19685u);
    EXPECT_TRUE(messages_.empty());
}
