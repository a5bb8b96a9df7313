/*
 * Tests the print setup dialog and the print preview. The fixture gives CPrintConfigDlg a settings
 * store in a scratch file, a printer-metrics callback and a 200 x 100 unit view. Each test builds
 * a CPrintConfigWindow from that shared dialog state, drives its widgets and slots, and checks
 * three things: the edit texts, the placement written back into the dialog, and the words stored
 * under kSettingsKey. Accepting or picking a window stores the choices, and a later window reads
 * them back, so the order of steps inside a test matters. The preview tests check the zoom-step
 * limits, the cursor slots, and that the rendered page matches an offscreen render of the view for
 * two rotations.
 */
#include "../common/AsymmetricFigure.h"
#include "../common/InkGrid.h"
#include "../common/ScratchDir.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "drawing/RegistryHelpers.h"
#include "platform/SettingsStore.h"
#include "shell/AppLocale.h"
#include "shell/CPrintConfigDlg.h"
#include "shell/CPrintPreviewDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A printer of 100 pixels an inch: printable 10 x 8 inches inside an 11 x 9 inch page.
PrinterMetrics TestPrinter()
{
    // All values are printer pixels at 100 per inch. The 50-pixel offsets put the 1000 x 800
    // printable area in the middle of the 1100 x 900 page.
    PrinterMetrics metrics;
    metrics.printableWidth = 1000;
    metrics.printableHeight = 800;
    metrics.pixelsPerInch = 100;
    metrics.physicalWidth = 1100;
    metrics.physicalHeight = 900;
    metrics.physicalOffsetX = 50;
    metrics.physicalOffsetY = 50;
    return metrics;
}

class PrintConfig : public ::testing::Test {
protected:
    // store_ is built from a path inside scratch_, so scratch_ must stay declared before store_:
    // members are initialised in declaration order.
    PrintConfig() : store_(scratch_.File("settings.reg"))
    {
        dialog_.store = &store_;
        // The callback yields a printer on every call, so these tests never reach the no-printer
        // case.
        dialog_.metrics = [] { return std::optional<PrinterMetrics>(TestPrinter()); };
        // The view shows 200 x 100 units.
        dialog_.displayRegion = {Point2d(0, 100), Point2d(200, 0), 200.0, 100.0};
        // The window region starts as the whole view. Tests that need another window overwrite it
        // before building a window.
        dialog_.windowRegion = dialog_.displayRegion;
    }

    // An empty optional means the store holds no such word under the dialog's key.
    std::optional<uint32_t> Word(const char* name) const { return store_.GetDword(CPrintConfigDlg::kSettingsKey, name); }

    ScratchDir scratch_;
    SettingsStore store_;
    CPrintConfigDlg dialog_;
};

TEST_F(PrintConfig, FirstUseFitsAndCentresTheViewAndPrintStoresTheDefaults)
{
    // The scratch store is empty, so the constructor finds no saved settings and every control
    // shows its default.
    CPrintConfigWindow window(dialog_);
    EXPECT_TRUE(window.DisplayButton().isChecked());
    EXPECT_EQ(window.ColorList().currentIndex(), 0);
    EXPECT_EQ(window.ColorList().currentText(), "True Colors");
    EXPECT_TRUE(window.InchButton().isChecked());
    EXPECT_EQ(window.RotationList().currentIndex(), 0);
    EXPECT_TRUE(window.CenterCheck().isChecked());
    EXPECT_TRUE(window.FitCheck().isChecked());
    EXPECT_FALSE(window.OffsetXEdit().isEnabled());
    // 1000 / 100 by 800 / 100 printable pixels gives 10 by 8 inches.
    EXPECT_EQ(window.PaperSizeLabel().text(), "Paper Size 10.00 by 8.00");
    EXPECT_EQ(window.UnitLabel().text(), "Print Inches");
    // 200 x 100 units on 10 x 8 inches: the width decides, 5 pixels a unit; 500 pixels tall leaves
    // 150 above and below.
    EXPECT_EQ(window.PaperUnitsEdit().text(), "10.000000");
    EXPECT_EQ(window.DrawingUnitsEdit().text(), "200.000000");
    EXPECT_EQ(window.OffsetXEdit().text(), "0.000000");
    // The 150 spare pixels below the view are 1.5 inches at 100 per inch, stored as a negative
    // offset.
    EXPECT_EQ(window.OffsetYEdit().text(), "-1.500000");

    // Accepting copies the scale, offsets and printable size into the dialog and writes every
    // choice to the store.
    window.accept();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog_.placement.scale, 5.0);
    EXPECT_EQ(dialog_.placement.offsetX, 0);
    EXPECT_EQ(dialog_.placement.offsetY, -149);  // toward zero of -150 + 0.5
    EXPECT_FALSE(dialog_.windowActive);
    EXPECT_EQ(dialog_.printableWidth, 1000);
    EXPECT_EQ(Word("Area"), 1u);
    EXPECT_EQ(Word("Colors"), 0u);
    EXPECT_EQ(Word("Unit"), 1u);
    EXPECT_EQ(Word("Rotate"), 0u);
    EXPECT_EQ(Word("Center"), 1u);
    EXPECT_EQ(Word("ScaleFit"), 1u);
    double offsetY = 0.0;
    // The offsets are kept as doubles through RegQueryDouble, not as DWORD words, so the -1.5
    // survives intact.
    EXPECT_TRUE(RegQueryDouble(store_, CPrintConfigDlg::kSettingsKey, "OffsetY", offsetY));
    EXPECT_DOUBLE_EQ(offsetY, -1.5);
}

TEST_F(PrintConfig, AfterAWindowPickTheWindowIsActiveAndAreaTwoIsStored)
{
    { CPrintConfigWindow first(dialog_); first.OnWindowPick(); EXPECT_EQ(first.result(), kPrintWindowPickResult); }
    // The first window ends with the pick result, before any window was stored. Its area is still
    // saved as the display (1).
    EXPECT_EQ(Word("Area"), 1u);
    // The print command stores the picked window (taller than wide) and shows the dialog again.
    dialog_.windowRegion = {Point2d(10, 10), Point2d(0, 0), 10.0, 10.0};
    // With a window recorded, the next dialog opens with the Window button checked.
    dialog_.noWindowPicked = false;
    CPrintConfigWindow second(dialog_);
    EXPECT_TRUE(second.WindowButton().isChecked());
    // A 10 x 10 window on 10 x 8 inches: 10 units over 8 inches is the tighter fit.
    EXPECT_EQ(second.PaperUnitsEdit().text(), "8.000000");  // a square: the paper height decides
    EXPECT_EQ(second.DrawingUnitsEdit().text(), "10.000000");
    second.RotationList().setCurrentIndex(1);
    second.OnRotationChanged();
    // The 8-inch square leaves 2 inches on the 10-inch side, and half of that is the centring
    // offset.
    EXPECT_EQ(second.OffsetXEdit().text(), "1.000000");
    // A second pick stores area 2 and the rotation, and marks the window active in the dialog.
    second.OnWindowPick();
    EXPECT_EQ(Word("Area"), 2u);
    EXPECT_EQ(Word("Rotate"), 1u);
    EXPECT_TRUE(dialog_.windowActive);
}

TEST_F(PrintConfig, AWindowWithoutAreaIsNeitherFittedNorScaled)
{
    CPrintConfigWindow window(dialog_);
    const QString before = window.PaperUnitsEdit().text();
    // A 10 x 0 window has no area to fit.
    dialog_.windowRegion = {Point2d(0, 5), Point2d(10, 5), 10.0, 0.0};
    window.WindowButton().setChecked(true);
    window.OnAreaChanged();
    EXPECT_EQ(window.PaperUnitsEdit().text(), before);
    // ComputeScale refuses a zero-area region, so it cannot divide by the zero height.
    EXPECT_FALSE(window.ComputeScale());
}

TEST_F(PrintConfig, SwitchingUnitsWithoutFitAndCentreKeepsTheNumbers)
{
    { CPrintConfigWindow first(dialog_); first.accept(); }
    store_.SetDword(CPrintConfigDlg::kSettingsKey, "Center", 0);
    store_.SetDword(CPrintConfigDlg::kSettingsKey, "ScaleFit", 0);
    CPrintConfigWindow window(dialog_);
    const QString scale = window.PaperUnitsEdit().text();
    window.MmButton().setChecked(true);
    window.OnUnitChanged();
    // 10 and 8 inches times 25.4 give 254.00 and 203.20 mm.
    EXPECT_EQ(window.PaperSizeLabel().text(), "Paper Size 254.00 by 203.20");
    EXPECT_EQ(window.UnitLabel().text(), "Print mm");
    // Without fit, the typed scale text is kept as it stands when the unit changes.
    EXPECT_EQ(window.PaperUnitsEdit().text(), scale);
    ASSERT_TRUE(window.ComputeScale());
}

TEST(PrintPreview, ZoomStepsStopAtTheirLimitsAndKeepTheCentre)
{
    CPrintPreviewDlg preview;
    preview.physicalWidth = 1100;
    preview.physicalHeight = 900;
    preview.InitView(QSize(1000, 800));
    // The fit zoom is 0.9 times the smaller of 1000/1100 and 800/900. The height ratio, 0.889, is
    // the smaller one, so 0.9 × 0.889 = 0.8.
    EXPECT_DOUBLE_EQ(preview.FitZoom(), 0.9 * 800.0 / 900.0);
    // 1100 × 0.8 / 2 = 440 and 900 × 0.8 / 2 = 360.
    EXPECT_EQ(preview.Pan(), QPoint(440, 360));  // half the page at the fit zoom
    EXPECT_EQ(preview.CursorSlot(), AppLocale::kZoomInOutCursor);
    int steps = 0;
    while (preview.ZoomIn())
        ++steps;
    EXPECT_EQ(steps, 12);  // 1.1^12 is the first power at or above 3
    EXPECT_GE(preview.Zoom(), 3.0 * preview.FitZoom());
    EXPECT_EQ(preview.CursorSlot(), AppLocale::kZoomOutOnlyCursor);
    const QImage& page = preview.PageImage();
    // The page image is the physical width times the zoom, rounded to the nearest pixel.
    EXPECT_EQ(page.width(), static_cast<int>(1100 * preview.Zoom() + 0.5));

    // Outward steps are counted from the fit zoom, not from the zoomed-in limit.
    preview.ZoomFit();
    steps = 0;
    while (preview.ZoomOut())
        ++steps;
    EXPECT_EQ(steps, 7);  // 0.9^7 is the first power at or below 0.5
    EXPECT_EQ(preview.CursorSlot(), AppLocale::kZoomInOnlyCursor);
    // Leaving zoom mode turns the cursor into the open hand for panning.
    preview.SetZoomMode(false);
    EXPECT_EQ(preview.CursorSlot(), AppLocale::kOpenHandCursor);
    preview.ZoomFit();
    EXPECT_EQ(preview.Pan(), QPoint(440, 360));
}

// The preview shows the page as it prints: the figure the right way up and turned as asked, compared
// cell by cell with an offscreen render of the view and far from its mirror images.
TEST(PrintPreview, ShowsTheViewTheRightWayUpAndTurned)
{
    CommandEngine engine;
    // Drawing code reads the thread's session context. The previous one is put back at the end so
    // later tests are unaffected.
    SessionContext* previous = SetThreadSessionContext(&engine.Context());
    DrawingDatabase& database = engine.Database();
    database.New();
    AddAsymmetricFigure(database);
    const QImage view = RenderFigureView(database);
    ASSERT_FALSE(view.isNull());
    // The view's corner pixel is taken as its background. Ink is any pixel whose RGB differs from
    // it, with alpha ignored.
    const QRgb background = view.pixel(0, 0);
    const auto viewInk = [background](QRgb pixel) { return (pixel & 0xFFFFFFu) != (background & 0xFFFFFFu); };
    const auto paperInk = [](QRgb pixel) { return qGray(pixel) < 160; };
    const ZoomWindowNode& window = database.View().Transform().CurrentWindow();
    for (const int32_t rotation : {0, 1}) {
        CPrintPreviewDlg preview;
        preview.database = &database;
        // The region runs from the top-left corner (x0, y1) to the bottom-right corner (x1, y0),
        // with its width and height.
        preview.region = {Point2d(window.x0, window.y1), Point2d(window.x1, window.y0), window.x1 - window.x0,
                          window.y1 - window.y0};
        preview.placement.scale = 0.2;
        preview.placement.offsetX = 40;
        preview.placement.offsetY = -60;
        preview.placement.rotation = rotation;
        preview.physicalWidth = 600;
        preview.physicalHeight = 500;
        preview.physicalOffsetX = 20;
        preview.physicalOffsetY = 20;
        preview.InitView(QSize(700, 600));
        const QImage& page = preview.PageImage();
        // The view is turned counter-clockwise by rotation quarter turns before its ink is matched
        // against the dark pixels on the page.
        const InkMatch match = MatchInk(page, paperInk, TurnedCounterClockwise(view, rotation), viewInk, 16, 16);
        EXPECT_LT(match.distance, 0.02) << "rotation " << rotation;
        // The right image must match at least three times better than its mirror, so a flipped
        // page fails.
        EXPECT_LT(match.distance, match.mirrorDistance / 3) << "rotation " << rotation;
    }
    SetThreadSessionContext(previous);
}

}  // namespace
