// The raster processing dialog with its pages: zoom limits, scroll bars, previews of the visible part,
// OK and Cancel, and each page's controls and parameters.
#include "raster/CBrightContrastPage.h"
#include "raster/CFillHolesPage.h"
#include "raster/CFilterTemplatePage.h"
#include "raster/CRasterProcessDlg.h"
#include "raster/CRasterSmartThresholdPage.h"
#include "raster/CRasterThreshPage.h"
#include "raster/RasterProcessDialogRunners.h"
#include "raster/RasterProcessDialogs.h"

#include "common/ScratchDir.h"
#include "common/Waiting.h"
#include "controls/CImageButton.h"
#include "controls/ControlsTestSupport.h"
#include "controls/CFocusEdit.h"
#include "controls/CHistogramCtrl.h"
#include "controls/CLineTrackBarCtrl.h"
#include "platform/SettingsStore.h"
#include "raster/RasterImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Fills an 8-bit grey picture with grey (7x + 3y) mod 256, so tests can name a pixel's grey: (11,
// 0) is 77, (12, 0) is 84, (0, 24) is 72 and (0, 28) is 84.
void MakeGrey(RasterImage& raster, int32_t width, int32_t height)
{
    ASSERT_TRUE(raster.Create(width, height, 8));
    raster.SetGrayRampPalette();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            raster.SetPixel(x, y, (x * 7 + y * 3) % 256);
}

// setText alone does not emit textEdited, so the signal is emitted by hand as a user's typing
// would.
void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

} // namespace

TEST(CRasterProcessDlg, ZoomStopsAtItsLimitsAndOneToOneEnablesBoth)
{
    RasterImage raster;
    MakeGrey(raster, 1000, 800);
    BrightContrastProcess parameters;
    CBrightContrastPage page(&parameters);
    CRasterProcessDlg dialog(&raster);
    dialog.SetPage("Adjust", kBrightContrastPageId, &page, false);
    dialog.OnInitDialog();
    // A 1000-pixel-wide raster is wider than the preview, so the horizontal bar shows and scrolls
    // over the remaining 1000 - PreviewWidth pixels.
    EXPECT_TRUE(dialog.HScrollShown());
    EXPECT_EQ(dialog.HorizontalBar()->maximum(), 1000 - CRasterProcessDlg::PreviewWidth());
    EXPECT_EQ(dialog.windowTitle(), "Adjust - [Scale: 1.0]");
    EXPECT_EQ(dialog.PreviewImage().Width(), CRasterProcessDlg::PreviewWidth());
    // Nine zoom-ins bring the scale to 0.1 with the button still enabled; only the tenth, which
    // cannot go lower, disables it.
    for (int i = 0; i < 9; ++i)
        dialog.OnZoomIn();
    EXPECT_NEAR(dialog.Scale(), 0.1, 1e-9);
    EXPECT_TRUE(dialog.ZoomInButton()->isEnabled());
    dialog.OnZoomIn();
    EXPECT_NEAR(dialog.Scale(), 0.1, 1e-9);
    EXPECT_FALSE(dialog.ZoomInButton()->isEnabled());
    dialog.OnZoomOut();
    EXPECT_TRUE(dialog.ZoomInButton()->isEnabled());
    // Thirty zoom-outs are more than enough to reach the upper limit of 2.0, where the zoom-out
    // button turns off.
    for (int i = 0; i < 30; ++i)
        dialog.OnZoomOut();
    EXPECT_NEAR(dialog.Scale(), 2.0, 1e-9);
    EXPECT_FALSE(dialog.ZoomOutButton()->isEnabled());
    dialog.OnOneToOne();
    EXPECT_TRUE(dialog.ZoomInButton()->isEnabled());
    EXPECT_TRUE(dialog.ZoomOutButton()->isEnabled());
    EXPECT_DOUBLE_EQ(dialog.Scale(), 1.0);

    // Dragging left of the start halts at 0, beyond the end at the maximum.
    dialog.OnButtonDown(100, 100);
    // The bar moves by the distance from the button-down point, not from the last move: 0 + (100 -
    // 50) = 50, then 0 + (100 - 60) = 40, and 0 + (100 - 500) = -400 is held at 0.
    dialog.OnDragMove(50, 100);
    EXPECT_EQ(dialog.HorizontalBar()->value(), 50);
    dialog.OnDragMove(60, 100);
    EXPECT_EQ(dialog.HorizontalBar()->value(), 40);
    dialog.OnDragMove(500, 100);
    EXPECT_EQ(dialog.HorizontalBar()->value(), 0);
    // Ends the drag begun by OnButtonDown.
    dialog.OnButtonUp();
}

TEST(CRasterProcessDlg, SmallRasterHasNoScrollBarsAndOkAsksThePage)
{
    RasterImage raster;
    MakeGrey(raster, 40, 30);
    FillHolesProcess parameters;
    CFillHolesPage page(&parameters);
    CRasterProcessDlg dialog(&raster);
    dialog.SetPage("Fill", kFillHolesPageId, &page, false);
    dialog.OnInitDialog();
    // A 40 x 30 raster fits the preview, so neither bar shows and the whole width is visible.
    EXPECT_FALSE(dialog.HScrollShown());
    EXPECT_FALSE(dialog.VScrollShown());
    EXPECT_EQ(dialog.VisibleWidth(), 40);
    // A size of 0 makes the fill do nothing: OnOk still accepts, but the page reports itself quiet
    // and without effect.
    page.SizeBox()->setEditText("0");
    dialog.OnOk();
    EXPECT_TRUE(page.quiet);
    EXPECT_FALSE(page.hasEffect);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(CRasterProcessDlg, CancelReturnsTwoAndLeavesThePageUnhosted)
{
    RasterImage raster;
    MakeGrey(raster, 50, 50);
    MedianFilterProcess parameters;
    // MakeRasterPage builds the page for a page id from its parameters; the caller owns the page
    // it returns.
    std::unique_ptr<CCommonRasterPage> page(MakeRasterPage(kMedianFilterPageId, &parameters));
    ASSERT_TRUE(page);
    EXPECT_EQ(MakeRasterPage(kFillHolesPageId, &parameters), nullptr);  // parameters of another page
    CRasterProcessDlg dialog(&raster);
    dialog.SetPage("Median", kMedianFilterPageId, page.get(), false);
    // DoModal blocks in its own event loop, so a timer scheduled before it rejects the active
    // modal dialog from inside that loop.
    QTimer::singleShot(50, [] { static_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    EXPECT_EQ(dialog.DoModal(), 2);
    // After DoModal returns, the page no longer refers to the closed dialog as its host.
    EXPECT_TRUE(page->hostWindow.isNull());
    // The dialog computed at least one preview while it was shown.
    EXPECT_GE(dialog.PreviewsComputed(), 1);
}

TEST(CRasterThreshPage, AutoShowsTheAutomaticThresholdAndAPresetSurvives)
{
    RasterImage raster;
    MakeGrey(raster, 64, 64);
    ThresholdProcess automatic;
    CRasterThreshPage page(&automatic);
    page.OnInitDialog();
    // With an automatic page, SetSource writes the raster's automatic threshold into the
    // parameters and disables the manual edit and the histogram.
    page.SetSource(&raster);
    EXPECT_EQ(automatic.threshold, raster.GetAutoThreshold());
    EXPECT_FALSE(page.ThresholdEdit()->isEnabled());
    EXPECT_FALSE(page.Histogram()->isEnabled());
    page.AutoBox()->setChecked(false);
    // ApplyAutomatic reads the cleared box and enables the edit for a manual threshold.
    page.ApplyAutomatic();
    EXPECT_TRUE(page.ThresholdEdit()->isEnabled());
    Type(page.ThresholdEdit(), "77");
    EXPECT_EQ(page.Histogram()->threshold, 77);
    EXPECT_EQ(automatic.threshold, 77);

    // A page whose parameters are already manual keeps their threshold of 120 when given its
    // source, instead of taking the automatic one.
    ThresholdProcess preset;
    preset.threshold = 120;
    preset.automatic = false;
    CRasterThreshPage presetPage(&preset);
    presetPage.OnInitDialog();
    presetPage.SetSource(&raster);
    EXPECT_EQ(presetPage.ThresholdEdit()->text(), "120");
    EXPECT_EQ(presetPage.Histogram()->threshold, 120);
}

// The user clears "Auto" and types a threshold into the (green while focused) edit: the histogram
// marker follows, and the page binarises at that grey level.
TEST(CRasterThreshPage, TypedThresholdDecidesTheInkByClicksAndKeys)
{
    RasterImage raster;
    MakeGrey(raster, 64, 64);
    ThresholdProcess parameters;
    CRasterThreshPage page(&parameters);
    page.OnInitDialog();
    page.SetSource(&raster);
    ShowActive(&page);
    QCheckBox* automatic = page.AutoBox();
    // The click at x 8, near the box's left edge, clears Auto; the edit is enabled only once that
    // click has been handled, which the test waits for.
    QTest::mouseClick(automatic, Qt::LeftButton, Qt::NoModifier, QPoint(8, automatic->height() / 2));
    ASSERT_TRUE(WaitUntil([&] { return page.ThresholdEdit()->isEnabled(); }, 5000));
    ASSERT_TRUE(ClickAndType(page.ThresholdEdit(), "77"));
    // The edit still has focus after typing, and focus gives it the green background.
    EXPECT_EQ(page.ThresholdEdit()->CurrentBackColor(), MakeColorRef(210, 255, 210));
    EXPECT_EQ(page.Histogram()->threshold, 77);
    EXPECT_EQ(parameters.threshold, 77);
    EXPECT_FALSE(parameters.automatic);

    // Process binarises in place. From MakeGrey's greys, 77 itself is ink and 84 is paper, so a
    // grey equal to the threshold counts as ink.
    ASSERT_TRUE(page.Process(&raster, nullptr, nullptr, nullptr));
    ASSERT_EQ(raster.BitsPerPixel(), 1);
    EXPECT_EQ(raster.GetPixel(11, 0), 1) << "grey 77 is ink";
    EXPECT_EQ(raster.GetPixel(12, 0), 0) << "grey 84 is paper";
    EXPECT_EQ(raster.GetPixel(0, 24), 1) << "grey 72 is ink";
    EXPECT_EQ(raster.GetPixel(0, 28), 0) << "grey 84 is paper";
}

// A black-and-white picture: the histogram shows its two bars and the automatic threshold lies
// between black and white, so thresholding keeps the picture.
TEST(CRasterThreshPage, ABlackAndWhitePictureShowsItsBarsAndAThresholdBetween)
{
    RasterImage raster;
    // A 30 x 20 1-bit raster of paper with nine ink pixels, so the histogram has only the two bars
    // of black and white.
    ASSERT_TRUE(raster.Create(30, 20, 1));
    raster.Fill(0);
    for (int32_t x = 3; x < 12; ++x)
        raster.SetPixel(x, 4, 1);  // a short stroke of ink
    ThresholdProcess automatic;
    CRasterThreshPage page(&automatic);
    page.OnInitDialog();
    page.resize(400, 300);
    page.SetSource(&raster);
    // For this 1-bit picture the automatic threshold is 128, between the two bars.
    EXPECT_EQ(automatic.threshold, 128);
    EXPECT_EQ(page.Histogram()->threshold, 128);
    EXPECT_TRUE(raster.IsHistogramValid()) << "the page computed the bars of black and white";
}

TEST(CRasterSmartThresholdPage, SlidersSetBoxSizeAndRatio)
{
    DynamicThresholdProcess parameters;
    parameters.boxSize = 31;  // the window's defaults replace a caller's values
    CRasterSmartThresholdPage page(&parameters);
    // OnInitDialog replaces the caller's box size of 31 with the page's default of 200.
    page.OnInitDialog();
    EXPECT_EQ(parameters.boxSize, 200);
    // The ratio slider counts hundredths of the ratio: 50 reads 0.50, and 500 reads 2.00, which
    // also reaches the parameters.
    page.RatioSlider()->setValue(50);
    EXPECT_EQ(page.RatioText(), "0.50");
    page.RatioSlider()->setValue(500);
    EXPECT_EQ(page.RatioText(), "2.00");
    EXPECT_FLOAT_EQ(parameters.contrastRatio, 2.0f);
    // The box slider position is not the box size itself: position 5 yields a box of 20.
    page.BoxSlider()->setValue(5);
    EXPECT_EQ(parameters.boxSize, 20);
    EXPECT_EQ(page.BoxText(), "20");
}

TEST(CBrightContrastPage, TypingBeyondTheRangeMovesTheSliderToItsEnd)
{
    BrightContrastProcess parameters;
    CBrightContrastPage page(&parameters);
    page.OnInitDialog();
    // 150 lies beyond the brightness range, so the slider stops at 100 and the edit and the
    // parameters are rewritten to 100.
    Type(page.BrightnessEdit(), "150");
    EXPECT_EQ(page.BrightnessSlider()->GetPos(), 100);
    EXPECT_EQ(page.BrightnessEdit()->text(), "100");
    EXPECT_EQ(parameters.brightness, 100);
    // Text that is not a number puts the contrast slider at 0.
    Type(page.ContrastEdit(), "abc");
    EXPECT_EQ(page.ContrastSlider()->GetPos(), 0);
    // With brightness at 100 the settings change the picture, so UpdateEffect reports an effect.
    page.UpdateEffect();
    EXPECT_TRUE(page.hasEffect);

    // A drag on the contrast track bar to 5 + (-40 - -100) pixels: the value, its edit and the
    // parameters follow.
    page.show();
    // The events go straight to the track bar, so its own press, move and release handling runs;
    // the drag ends at x 65, which gives -40.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(90, 5), QPointF(90, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(page.ContrastSlider(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(65, 5), QPointF(65, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.ContrastSlider(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(65, 5), QPointF(65, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(page.ContrastSlider(), &release);
    EXPECT_EQ(page.ContrastSlider()->GetPos(), -40);
    EXPECT_EQ(page.ContrastEdit()->text(), "-40");
    EXPECT_EQ(parameters.contrast, -40);
}

TEST(CFilterTemplatePage, AddModifyAndDeleteKeepTheStoreInStep)
{
    ScratchDir scratch;
    SettingsStore store(scratch.File("settings.reg"));
    TemplateProcess parameters;
    CFilterTemplatePage page(&parameters, &store);
    std::vector<QString> messages;
    page.message = [&](const QString& text, bool) {
        messages.push_back(text);
        return true;
    };
    page.OnInitDialog();
    EXPECT_FALSE(page.ModifyButton()->isEnabled());
    EXPECT_EQ(page.NameEdit()->text(), "noname template");
    EXPECT_FALSE(page.Cell(3)->isEnabled());  // 3 x 3: the outer cells are off

    page.NameEdit()->setText("sharpen");
    // Cells form a five-wide grid, and the 3 x 3 template uses its top-left part. Cell 6 is row 1,
    // column 1, which is coefficient 1 x 3 + 1 = 4, the template's centre.
    page.Cell(6)->setText("5");
    page.FactorEdit()->setText("0.5");
    // Add appends the template to the list and writes the list to the store, where a separate load
    // then finds it.
    page.OnAdd();
    ASSERT_EQ(page.Templates().size(), 1u);
    EXPECT_DOUBLE_EQ(page.Templates()[0].coefficients[4], 5.0);
    EXPECT_TRUE(page.ModifyButton()->isEnabled());
    TemplateList stored;
    ASSERT_TRUE(LoadTemplates(store, stored));
    EXPECT_EQ(stored.size(), 1u);

    // A second Add under the same name is refused with one message.
    page.OnAdd();  // the same name again
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Name already exist ! please input again");

    // Index 1 of the size box is the 5 x 5 template; OnSizeChanged then enables the cells up to
    // 24.
    page.SizeBox()->setCurrentIndex(1);
    page.OnSizeChanged();
    EXPECT_TRUE(page.Cell(24)->isEnabled());
    // Modify rewrites the selected stored template with the new width of 5.
    page.OnModify();  // the selected template keeps its name
    ASSERT_TRUE(LoadTemplates(store, stored));
    EXPECT_EQ(stored[0].width, 5);

    page.NameEdit()->clear();
    // ReadControls refuses an empty name and says so through the message callback.
    EXPECT_FALSE(page.ReadControls());
    EXPECT_EQ(messages.back(), "name can't empty !");

    // The message callback answers true, so the delete goes ahead, and the list, the Delete button
    // and the store all empty.
    page.OnDelete();
    EXPECT_EQ(messages.back(), "Delete < sharpen >");
    EXPECT_TRUE(page.Templates().empty());
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    ASSERT_TRUE(LoadTemplates(store, stored));
    EXPECT_TRUE(stored.empty());
}

// A user clicks into the cells and edits, types (a letter only beeps) and clicks Add: the template
// that a fresh read of the settings file finds holds what was typed.
TEST(CFilterTemplatePage, TypedTemplateReachesTheSettingsFileByClicks)
{
    ScratchDir scratch;
    TemplateProcess parameters;
    {
        SettingsStore store(scratch.File("settings.reg"));
        CFilterTemplatePage page(&parameters, &store);
        page.message = [](const QString&, bool) { return true; };
        page.OnInitDialog();
        ShowActive(&page);
        BeepCounter counter;
        // The letter x is refused with one beep, and the cell keeps 7.
        ASSERT_TRUE(ClickAndType(page.Cell(6), "7x"));
        EXPECT_EQ(page.Cell(6)->text(), "7");
        EXPECT_EQ(counter.beeps, 1);
        EXPECT_EQ(page.Cell(6)->CurrentBackColor(), MakeColorRef(210, 255, 210));  // the focused cell
        ASSERT_TRUE(ClickAndType(page.FactorEdit(), "0.25"));
        // Moving focus to another edit turns the cell's background back to white.
        ASSERT_TRUE(ClickAndType(page.CentreXEdit(), "2"));
        EXPECT_EQ(page.Cell(6)->CurrentBackColor(), MakeColorRef(255, 255, 255));
        ASSERT_TRUE(ClickAndType(page.NameEdit(), "Blur L"));
        EXPECT_EQ(counter.beeps, 1) << "the name takes any text";
        QTest::mouseClick(page.AddButton(), Qt::LeftButton, Qt::NoModifier, page.AddButton()->rect().center());
        ASSERT_TRUE(WaitUntil([&] { return page.Templates().size() == 1; }, 5000));
    }
    SettingsStore reread(scratch.File("settings.reg"));
    TemplateList stored;
    ASSERT_TRUE(LoadTemplates(reread, stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Blur L");
    EXPECT_EQ(stored[0].width, 3);
    EXPECT_EQ(stored[0].centreX, 2);
    EXPECT_DOUBLE_EQ(stored[0].factor, 0.25);
    EXPECT_DOUBLE_EQ(stored[0].coefficients[4], 7.0);
    // Coefficient 0 was never typed and holds 1, the value an untouched cell gives.
    EXPECT_DOUBLE_EQ(stored[0].coefficients[0], 1.0);
}

// A centre outside the template (-1, or 3 in a 3 x 3 template) is what a later load refuses: Add
// refuses it where it is typed, and the settings file keeps only what loads again.
TEST(CFilterTemplatePage, ACentreOutsideTheTemplateIsRefusedWhereItIsTyped)
{
    ScratchDir scratch;
    TemplateProcess parameters;
    SettingsStore store(scratch.File("settings.reg"));
    CFilterTemplatePage page(&parameters, &store);
    std::vector<QString> messages;
    page.message = [&](const QString& text, bool) {
        messages.push_back(text);
        return true;
    };
    page.OnInitDialog();
    ShowActive(&page);
    ASSERT_TRUE(ClickAndType(page.NameEdit(), "Off centre"));
    // Both -1 and 3 fall outside 0 to 2 for a 3 x 3 template, so each Add is refused with the
    // message and no template is added.
    for (const char* centre : {"-1", "3"}) {
        ASSERT_TRUE(ClickAndType(page.CentreXEdit(), centre));
        QTest::mouseClick(page.AddButton(), Qt::LeftButton, Qt::NoModifier, page.AddButton()->rect().center());
        ASSERT_TRUE(WaitUntil([&] { return !messages.empty(); }, 5000)) << centre;
        EXPECT_EQ(messages.back(), "The centre must lie inside the template: X and Y from 0 to 2.") << centre;
        EXPECT_TRUE(page.Templates().empty()) << centre;
        messages.clear();
    }
    // A centre of 0 lies inside the template, so the same Add now succeeds and a fresh store reads
    // it back.
    ASSERT_TRUE(ClickAndType(page.CentreXEdit(), "0"));
    QTest::mouseClick(page.AddButton(), Qt::LeftButton, Qt::NoModifier, page.AddButton()->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return page.Templates().size() == 1; }, 5000));
    SettingsStore reread(scratch.File("settings.reg"));
    TemplateList stored;
    ASSERT_TRUE(LoadTemplates(reread, stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].centreX, 0);
}
