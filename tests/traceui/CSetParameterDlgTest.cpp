// The Set Parameter dialog: the enabling matrix of the run and raster modes, the methods, the option
// exchange with its refusals, the chart types, and the preview (clamping, dragging, zoom and a preview
// trace whose entities lie on the picture and leave the live settings as they were).
#include "common/ScratchDir.h"
#include "controls/CFlatButton.h"
#include "controls/CHistogramCtrl.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxImage.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "platform/SettingsStore.h"
#include "raster/RasterImage.h"
#include "raster/RowBands.h"
#include "trace/TraceOptions.h"
#include "trace/TraceRegistry.h"
#include "traceui/CInputNameDlg.h"
#include "traceui/CSetParameterDlg.h"
#include "traceui/TraceMessageBox.h"
#include "traceui/TraceRasterChoices.h"
#include "traceui/TraceUiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Each test runs with the engine's session context current, a new drawing, default settings with
// Auto grey off and threshold 128, a scratch settings store, and recording message-box and name
// handlers. The fixed threshold is what later checks compare against.
class CSetParameterDlgTest : public ::testing::Test {
protected:
    CSetParameterDlgTest() : previous_(SetThreadSessionContext(&engine_.Context()))
    {
        engine_.Database().New();
        saved_.Copy(TraceSettings);
        TraceSettings.SetDefaults();
        TraceSettings.b_AutoGray = false;
        TraceSettings.i_Gray = 128;
        store_ = std::make_unique<SettingsStore>(scratch_.File("settings.reg"));
        SetTraceRegistryStore(store_.get());
        previousBox_ = SetTraceMessageBoxHandler([this](const std::string& text, bool yesNo) {
            boxes.push_back(text);
            return yesNo ? kTraceBoxYes : kTraceBoxOk;
        });
        previousName_ = SetNameDialogHandler([this](CInputNameDlg& dialog) {
            dialog.name = typedName;
            return 1;
        });
    }
    ~CSetParameterDlgTest() override
    {
        // The dialog is destroyed first, while the handlers, store, settings and session context
        // it was built with are still installed; otherwise it would die only after this body had
        // restored them.
        dialog_.reset();
        SetNameDialogHandler(previousName_);
        SetTraceMessageBoxHandler(previousBox_);
        SetTraceRegistryStore(nullptr);
        TraceSettings.Copy(saved_);
        SetThreadSessionContext(previous_);
    }

    // A grey picture (light paper) with a dark horizontal bar over rows 100-104, columns 50-300.
    void MakeImage(int32_t width, int32_t height, int bits = 8)
    {
        image_ = std::make_unique<GxImage>();
        RasterImage& raster = image_->Raster();
        ASSERT_TRUE(raster.Create(width, height, bits));
        // Only 8-bit pictures are painted, with 30 for the bar and 230 for the paper; a 1-bit
        // raster stays as created.
        if (bits == 8) {
            raster.SetGrayRampPalette();
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    raster.Row(y)[x] = IsBar(x, y) ? 30 : 230;
        }
        // 3937 pixels per metre, about 100 dots per inch.
        raster.SetResolution(3937);
        image_->SetPixelSize(1.0, 1.0);
    }
    // Both ranges are inclusive, so the bar is 5 rows by 251 columns.
    static bool IsBar(int32_t x, int32_t y) { return y >= 100 && y <= 104 && x >= 50 && x <= 300; }

    // Replacing dialog_ destroys any earlier dialog. The image and modes are set before show, and
    // the returned reference stays valid only until the next Open.
    CSetParameterDlg& Open(int16_t rasterMode, int16_t runMode, bool withImage = true)
    {
        dialog_ = std::make_unique<CSetParameterDlg>();
        dialog_->sourceImage = withImage ? image_.get() : nullptr;
        dialog_->rasterMode = rasterMode;
        dialog_->runMode = runMode;
        dialog_->show();
        return *dialog_;
    }

    // Controls are found by id. The helpers below cast without checking, so each caller must know
    // the control's type.
    QWidget* Item(int id) const { return dialog_->Item(id); }
    QComboBox* Combo(int id) const { return static_cast<QComboBox*>(Item(id)); }
    QCheckBox* Check(int id) const { return static_cast<QCheckBox*>(Item(id)); }
    CFlatButton* Flat(int id) const { return static_cast<CFlatButton*>(Item(id)); }
    QPushButton* Button(int id) const { return static_cast<QPushButton*>(Item(id)); }
    // Visibility relative to the dialog, so a control hidden by the current method counts as not
    // shown.
    bool Shown(int id) const { return Item(id)->isVisibleTo(dialog_.get()); }

    // The centre of each preview entity's box must lie on dark source pixels.
    void ExpectEntitiesOnPicture()
    {
        CSetParameterDlg& dialog = *dialog_;
        ASSERT_GT(dialog.PreviewEntities().Count(), 0);
        GxBlock* block = dialog.PreviewDocument().CurrentBlock();
        for (const ObjectHandle handle : dialog.PreviewEntities()) {
            GxEntity* entity = block->Entities().Find(handle);
            ASSERT_NE(entity, nullptr);
            // GetExtents widens the box it is given.
            Point2d minimum(1e300, 1e300);
            Point2d maximum(-1e300, -1e300);
            entity->GetExtents(minimum, maximum);
            const Point2d centre((minimum.x + maximum.x) / 2, (minimum.y + maximum.y) / 2);
            int32_t column = 0;
            int32_t row = 0;
            // WorldToPixel fails for a point off the preview image, which the ASSERT turns into a
            // failure.
            ASSERT_TRUE(dialog.PreviewImage().WorldToPixel(centre, column, row));
            const int32_t x = column + dialog.PreviewOrigin().x();
            const int32_t y = row + dialog.PreviewOrigin().y();
            EXPECT_TRUE(IsBar(x, y)) << "entity centre at source pixel " << x << ", " << y;
        }
    }

    CommandEngine engine_;
    SessionContext* previous_;
    TraceOptions saved_;
    ScratchDir scratch_;
    std::unique_ptr<SettingsStore> store_;
    TraceMessageBoxHandler previousBox_;
    NameDialogHandler previousName_;
    std::unique_ptr<GxImage> image_;
    std::unique_ptr<CSetParameterDlg> dialog_;
    std::vector<std::string> boxes;
    std::string typedName = "mine";
};

TEST_F(CSetParameterDlgTest, RunAndRasterModesDecideWhatIsEnabled)
{
    struct Case {
        const char* name;
        int16_t rasterMode;
        int16_t runMode;
        bool image;
        int bits;
        bool preview;     // zoom, pick and preview buttons
        bool manual;      // Thresholding... and the histogram
        bool automatic;   // Auto and (unchecked) the threshold box
        bool runButton;
        const char* ok;
    };
    // The first case has no image and disables the preview controls. Only the second shows the Run
    // button, with OK labelled "O&K", while run mode 1 labels it "&Run". A 1-bit image keeps the
    // preview but disables both manual and automatic thresholding.
    const Case cases[] = {
        {"traceparam without image", 2, 2, false, 8, false, false, true, false, "O&K"},
        {"traceparam with image", 1, 2, true, 8, true, true, true, true, "O&K"},
        {"trace", 1, 1, true, 8, true, true, true, false, "&Run"},
        {"one-bit image", 1, 1, true, 1, true, false, false, false, "&Run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeImage(400, 300, c.bits);
        Open(c.rasterMode, c.runMode, c.image);
        for (int id : {1003, 1004, 1040, 1041, 1002})
            EXPECT_EQ(Item(id)->isEnabled(), c.preview) << id;
        EXPECT_EQ(Item(1006)->isEnabled(), c.manual);
        EXPECT_EQ(Item(1028)->isEnabled(), c.manual);
        EXPECT_EQ(Item(1008)->isEnabled(), c.automatic);
        EXPECT_EQ(Item(1007)->isEnabled(), c.automatic);
        EXPECT_EQ(Shown(1001), c.runButton);
        EXPECT_EQ(Button(1)->text(), c.ok);
        // Without a raster the preview ignores the mouse; with one a drag moves the window.
        dialog_->PreviewButtonDown(0, 100, 100);
        dialog_->PreviewMouseMove(90, 95);
        // At zoom 1, moving the mouse from (100, 100) to (90, 95) moves the origin the opposite
        // way by the same amount, to (10, 5).
        EXPECT_EQ(dialog_->PreviewOrigin(), c.image ? QPoint(10, 5) : QPoint(0, 0));
    }
}

TEST_F(CSetParameterDlgTest, MethodsShowTheirControlsAndKeepTheSharedValues)
{
    // Stored method values 0 and 7 both open as center line, and the dialog writes that back into
    // the settings at once.
    for (int32_t stored : {0, 7}) {
        TraceSettings.i_AutoTraceWhat = stored;
        MakeImage(400, 300);
        Open(1, 1);
        EXPECT_EQ(dialog_->Method(), TraceOptions::kCenterLine);
        EXPECT_EQ(TraceSettings.i_AutoTraceWhat, TraceOptions::kCenterLine);
    }
    // Outline values that differ from the shared field and from the defaults, so the switch below
    // shows whether outline brings its own.
    TraceSettings.outline.d_MaxDis = 1.5;
    TraceSettings.outline.b_RecogniseCirArc = false;
    TraceSettings.i_AutoTraceWhat = TraceOptions::kCenterLine;
    Open(1, 1);
    EXPECT_TRUE(Shown(1012) && Shown(1016) && Shown(1038) && !Shown(1043) && !Shown(1049));
    EXPECT_TRUE(Flat(1010)->GetCheck() && !Flat(1009)->GetCheck());
    Combo(1016)->setEditText("3.5");

    // Switching to outline replaces the typed 3.5 with outline's own 1.5 in four decimals, and its
    // arc check is off.
    Button(1009)->click();
    EXPECT_EQ(dialog_->Method(), TraceOptions::kOutline);
    EXPECT_TRUE(Shown(1042) && Shown(1043) && Shown(1016) && !Shown(1012) && !Shown(1049));
    EXPECT_EQ(Combo(1016)->currentText(), FormatUiReal(1.5, 4));
    EXPECT_FALSE(Check(1017)->isChecked());
    // Outline and fill options do not rename the chart type.
    Check(1017)->click();
    // The fill pattern method shows 1049 and hides 1016 and 1043.
    Button(1011)->click();
    EXPECT_TRUE(Shown(1049) && !Shown(1016) && !Shown(1043));

    // Back on center line, its typed 3.5 is still there and the chart type is still pre_Default.
    // Outline kept the arc check that was clicked.
    Button(1010)->click();
    EXPECT_EQ(Combo(1016)->currentText(), "3.5");
    EXPECT_EQ(Combo(1012)->currentText(), "pre_Default");
    Button(1009)->click();
    EXPECT_TRUE(Check(1017)->isChecked());
}

TEST_F(CSetParameterDlgTest, EnablingFollowsTheChecksAndChangedOptionsRenameTheChartType)
{
    MakeImage(400, 300);
    Open(1, 1);
    // 1015 resets and 1014 deletes a chart type, as the chart type test shows; a freshly opened
    // built-in type allows reset only.
    EXPECT_TRUE(Item(1015)->isEnabled());
    EXPECT_FALSE(Item(1014)->isEnabled());

    // Turning connect off disables 1019 and 1033 and renames the chart type Unnamed, which makes
    // reset unavailable and delete available.
    Check(1018)->click();  // connect off
    EXPECT_FALSE(Item(1019)->isEnabled());
    EXPECT_FALSE(Item(1033)->isEnabled());
    EXPECT_EQ(Combo(1012)->currentText(), "Unnamed");
    EXPECT_FALSE(Item(1015)->isEnabled());
    EXPECT_TRUE(Item(1014)->isEnabled());

    Button(1009)->click();
    Check(1044)->setChecked(true);
    // Combo index 3 disables 1047 and 1048, while index 1 enables 1048. activated is emitted by
    // hand because setCurrentIndex does not emit it.
    Combo(1046)->setCurrentIndex(3);
    emit Combo(1046)->activated(3);
    EXPECT_TRUE(Item(1046)->isEnabled());
    EXPECT_FALSE(Item(1047)->isEnabled());
    EXPECT_FALSE(Item(1048)->isEnabled());
    Combo(1046)->setCurrentIndex(1);
    emit Combo(1046)->activated(1);
    EXPECT_TRUE(Item(1048)->isEnabled());
}

TEST_F(CSetParameterDlgTest, OkAndRunWriteTheCheckedValuesAndRefuseBadOnes)
{
    MakeImage(400, 300);
    struct Case {
        int field;
        const char* text;
        bool accepted;
    };
    // A "0" in 1016 is accepted, but a "0" in 1019 or 1023, an empty 1016 and a threshold of 256
    // are each refused.
    const Case cases[] = {
        {1016, "0", true}, {1019, "0", false}, {1023, "0", false}, {1016, "", false}, {1007, "256", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " = '" + c.text + "'");
        TraceSettings.SetDefaults();
        TraceSettings.b_AutoGray = false;
        boxes.clear();
        Open(1, 2);
        // Set in every case, so an accepted run can be seen in i_DelLine_Length being 12.
        Combo(1023)->setEditText("12");
        if (c.field == 1007)
            static_cast<QLineEdit*>(Item(1007))->setText(c.text);
        else
            Combo(c.field)->setEditText(c.text);
        // 1001 is the Run button. A refusal shows one message, keeps the dialog open and moves the
        // focus to the bad field.
        Button(1001)->click();
        if (c.accepted) {
            EXPECT_EQ(dialog_->result(), CSetParameterDlg::kRunResult);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(TraceSettings.i_DelLine_Length, 12u);
        } else {
            EXPECT_TRUE(dialog_->isVisible());
            EXPECT_EQ(boxes, std::vector<std::string>{"Invalid data !"});
            // The focus is checked both application-wide and within the dialog, because the
            // application may not report a focus widget.
            EXPECT_EQ(QApplication::focusWidget() == Item(c.field) || dialog_->focusWidget() == Item(c.field), true);
        }
    }
    // The fill spacing of the fill pattern must be above 0.
    Open(1, 1);
    Button(1011)->click();
    Combo(1053)->setEditText("0");
    boxes.clear();
    // OK with a fill spacing of 0 is refused with one message. With 2.5 it closes with result 1
    // and writes both the method and the spacing.
    Button(1)->click();
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(boxes.size(), 1u);
    Combo(1053)->setEditText("2.5");
    Button(1)->click();
    EXPECT_EQ(dialog_->result(), 1);
    EXPECT_EQ(TraceSettings.i_AutoTraceWhat, TraceOptions::kFillPattern);
    EXPECT_DOUBLE_EQ(TraceSettings.fillPattern.d_FillSpace, 2.5);
}

TEST_F(CSetParameterDlgTest, ChartTypesSaveLoadDeleteAndReset)
{
    MakeImage(400, 300);
    Open(1, 1);
    // The three built-in chart types are always listed.
    for (const char* builtIn : {"pre_Default", "pre_Engineering", "pre_Topography"})
        EXPECT_GE(Combo(1012)->findText(builtIn), 0) << builtIn;

    // Save the shown values under a new name.
    Combo(1016)->setEditText("3.5");
    // Save takes the name from the handler, stores the shown values under it and selects it.
    Button(1013)->click();
    EXPECT_EQ(Combo(1012)->currentText(), "mine");
    TraceOptions stored;
    ASSERT_TRUE(stored.LoadChartType("mine"));
    EXPECT_DOUBLE_EQ(stored.d_MaxDis, 3.5);

    // Loading a chart type by selection shows its values.
    const int topography = Combo(1012)->findText("pre_Topography");
    Combo(1012)->setCurrentIndex(topography);
    emit Combo(1012)->activated(topography);
    // processEvents lets any work queued by the selection run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(Combo(1016)->currentText(), FormatUiReal(1.0, 4));
    EXPECT_FALSE(Check(1024)->isChecked());
    EXPECT_TRUE(Item(1015)->isEnabled());

    // A built-in name keeps its place in the list when its stored values are deleted.
    TraceSettings.SaveChartType("pre_Topography");
    // Delete is enabled by hand because the test clicks it on a built-in name. The stored copy is
    // dropped but the name stays listed, the current type becomes Unnamed, and selecting it again
    // still allows reset.
    Button(1014)->setEnabled(true);
    Button(1014)->click();
    EXPECT_GE(Combo(1012)->findText("pre_Topography"), 0);
    EXPECT_EQ(Combo(1012)->currentText(), "Unnamed");
    std::vector<std::string> names;
    TraceOptions::GetChartTypeNames(names);
    EXPECT_EQ(std::count(names.begin(), names.end(), "pre_Topography"), 0);
    Combo(1012)->setCurrentIndex(topography);
    emit Combo(1012)->activated(topography);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Item(1015)->isEnabled());

    // Deleting a stored name removes it.
    const int mine = Combo(1012)->findText("mine");
    Combo(1012)->setCurrentIndex(mine);
    emit Combo(1012)->activated(mine);
    QCoreApplication::processEvents();
    Button(1014)->click();
    EXPECT_LT(Combo(1012)->findText("mine"), 0);

    // Reset of "pre_Default" returns the whole record to its defaults and stores it.
    TraceSettings.outline.d_FillSpace = 7;
    TraceSettings.i_Gray = 10;
    const int defaults = Combo(1012)->findText("pre_Default");
    Combo(1012)->setCurrentIndex(defaults);
    emit Combo(1012)->activated(defaults);
    QCoreApplication::processEvents();
    TraceSettings.outline.d_FillSpace = 7;
    Button(1015)->click();
    EXPECT_DOUBLE_EQ(TraceSettings.outline.d_FillSpace, OutlineOptions().d_FillSpace);
    EXPECT_EQ(static_cast<QLineEdit*>(Item(1007))->text(), "128");
    names.clear();
    TraceOptions::GetChartTypeNames(names);
    EXPECT_EQ(std::count(names.begin(), names.end(), "pre_Default"), 1);
}

TEST_F(CSetParameterDlgTest, PreviewOfASmallImageShowsItWholeAndIgnoresDrags)
{
    // 200 by 150 fits the preview whole, so the origin stays at (0, 0) and drags change nothing.
    MakeImage(200, 150);
    CSetParameterDlg& dialog = Open(1, 1);
    EXPECT_EQ(dialog.PreviewOrigin(), QPoint(0, 0));
    EXPECT_EQ(dialog.PreviewImage().Raster().Width() >= 199, true);
    dialog.PreviewButtonDown(0, 100, 100);
    dialog.PreviewMouseMove(10, 10);
    dialog.PreviewButtonUp(0, 5, 5);
    EXPECT_EQ(dialog.PreviewOrigin(), QPoint(0, 0));
    // The viewport spans the preview area.
    const Viewport& viewport = dialog.PreviewDocument().View().Transform().GetViewport();
    // The preview document's viewport matches the size of the preview area, control 1027.
    EXPECT_EQ(viewport.Width(), Item(1027)->width());
    EXPECT_EQ(viewport.Height(), Item(1027)->height());
}

TEST_F(CSetParameterDlgTest, DraggingMovesTheOriginByTheZoomAndStopsAtTheEdges)
{
    MakeImage(1000, 800);
    CSetParameterDlg& dialog = Open(1, 1);
    dialog.PreviewButtonDown(0, 100, 100);
    dialog.PreviewMouseMove(90, 95);
    EXPECT_EQ(dialog.PreviewOrigin(), QPoint(10, 5));
    // Releasing the button also moves the window: one more pixel left gives (11, 5).
    dialog.PreviewButtonUp(0, 89, 95);
    EXPECT_EQ(dialog.PreviewOrigin(), QPoint(11, 5));

    // After zooming to 2, each pixel of mouse movement moves the origin by 2, so a one-pixel drag
    // takes 11 to 13.
    Button(1004)->click();
    EXPECT_EQ(dialog.Zoom(), 2);
    dialog.PreviewButtonDown(0, 50, 50);
    dialog.PreviewMouseMove(49, 50);
    EXPECT_EQ(dialog.PreviewOrigin(), QPoint(13, 5));
    // A huge drag clamps the origin to the image size minus the region size, keeping the window
    // inside the picture.
    dialog.PreviewMouseMove(-5000, -5000);
    const QSize region = dialog.RegionSize();
    EXPECT_EQ(dialog.PreviewOrigin(), QPoint(1000 - region.width(), 800 - region.height()));
    dialog.PreviewButtonUp(0, -5000, -5000);
    // Picking places the window's corner; the region keeps the area's size.
    const PreviewAreaHandler previous = SetPreviewAreaHandler([](const RasterImage&, QRect& area) {
        area.moveTo(100, 50);
        return true;
    });
    Button(1040)->click();
    SetPreviewAreaHandler(previous);
    EXPECT_EQ(dialog.PreviewOrigin(), QPoint(100, 50));
    EXPECT_EQ(dialog.RegionSize(), region);
    // The right button does not drag.
    dialog.PreviewButtonDown(2, 0, 0);
    dialog.PreviewMouseMove(500, 500);
    EXPECT_EQ(dialog.PreviewOrigin(), QPoint(100, 50));
}

namespace {

// Every band of the band runner fails as one short of memory would, while set.
std::atomic<bool> bandsFail{false};

// While bandsFail is set, every band throws bad_alloc as an allocation failure would.
void FailEveryBand(int32_t)
{
    if (bandsFail)
        throw std::bad_alloc();
}

} // namespace

// A preview whose trace runs out of memory says so and shows no entities; the next one traces.
TEST_F(CSetParameterDlgTest, APreviewThatRunsOutOfMemorySaysSo)
{
    MakeImage(1000, 800);
    CSetParameterDlg& dialog = Open(1, 1);
    // The previous hook is put back right after the preview, so only this click is affected.
    const RowBands::BandHook previous = RowBands::SetBandHook(&FailEveryBand);
    bandsFail = true;
    // The failed preview shows one out-of-memory message and no entities; a second preview without
    // the hook traces normally.
    Button(1002)->click();
    bandsFail = false;
    RowBands::SetBandHook(previous);
    EXPECT_EQ(boxes, std::vector<std::string>{"Not enough memory to perform operation !"});
    EXPECT_EQ(dialog.PreviewEntities().Count(), 0);

    boxes.clear();
    Button(1002)->click();
    EXPECT_TRUE(boxes.empty());
    ExpectEntitiesOnPicture();
}

TEST_F(CSetParameterDlgTest, PreviewTraceLiesOnThePictureAtBothZoomsAndKeepsTheSettings)
{
    MakeImage(1000, 800);
    CSetParameterDlg& dialog = Open(1, 1);
    // A copy taken before any edits, to show that previews leave the live settings untouched.
    const TraceOptions before = [] {
        TraceOptions copy;
        copy.Copy(TraceSettings);
        return copy;
    }();
    // A bad connect distance: no message, the focus on it, the values before it used for the preview.
    Combo(1016)->setEditText("3.0");
    Combo(1019)->setEditText("0");
    Button(1002)->click();
    EXPECT_TRUE(boxes.empty());
    // The focus goes to the bad field without a message, and neither the typed 3.0 nor the bad
    // value reaches the settings.
    EXPECT_EQ(dialog.focusWidget(), Item(1019));
    EXPECT_DOUBLE_EQ(TraceSettings.d_MaxDis, before.d_MaxDis);
    EXPECT_EQ(TraceSettings.i_ConDis, before.i_ConDis);
    ExpectEntitiesOnPicture();

    Button(1004)->click();
    // Zooming clears the previous preview entities; 1041 previews again at the new zoom.
    EXPECT_EQ(dialog.PreviewEntities().Count(), 0);
    Combo(1019)->setEditText("5");
    Button(1041)->click();
    ExpectEntitiesOnPicture();

    // The outline method previews outlines.
    Button(1009)->click();
    Button(1003)->click();
    Button(1041)->click();
    EXPECT_GT(dialog.PreviewEntities().Count(), 0);
    // The outline preview produced entities, but the method stored in the settings is unchanged.
    EXPECT_EQ(TraceSettings.i_AutoTraceWhat, before.i_AutoTraceWhat);
}

TEST_F(CSetParameterDlgTest, ThresholdTypedWithEnterChangesThePreviewOnly)
{
    MakeImage(400, 300);
    CSetParameterDlg& dialog = Open(1, 1);
    auto* threshold = static_cast<QLineEdit*>(Item(1007));
    // With the focus in the threshold box, accept (Enter) checks only that box and keeps the
    // dialog open. 300 is refused with one message; 20 becomes the preview and histogram threshold
    // while i_Gray stays 128.
    threshold->setFocus();
    threshold->setText("300");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes, std::vector<std::string>{"Invalid data !"});
    threshold->setText("20");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.PreviewThreshold(), 20);
    EXPECT_EQ(static_cast<CHistogramCtrl*>(Item(1028))->threshold, 20);
    EXPECT_EQ(TraceSettings.i_Gray, 128);

    // The threshold page's choice becomes the preview threshold and the Auto switch.
    const ThresholdChoiceHandler previous = SetThresholdChoiceHandler([](RasterImage&, int32_t& value, bool& automatic) {
        EXPECT_EQ(value, 20);
        value = 77;
        automatic = false;
        return true;
    });
    Button(1006)->click();
    SetThresholdChoiceHandler(previous);
    EXPECT_EQ(dialog.PreviewThreshold(), 77);
    EXPECT_EQ(threshold->text(), "77");
    EXPECT_FALSE(Check(1008)->isChecked());
    // Button 2 closes the dialog with result 2.
    Button(2)->click();
    EXPECT_EQ(dialog.result(), 2);
}

} // namespace
