// The scope tool: crosshair and magnifier, the radius spin, the three presets in the settings store
// and the zero buttons' G-code.
#include "scanplugin/ScanTestRig.h"

#include "platform/SettingsStore.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CKESPCameraDlg.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/CameraPreset.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ui/WidgetInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Each test gets its own bench with a 640 x 480 camera, a message-box handler that records each
// text and answers IDOK, and no saved camera settings.
class ScopeToolTest : public ::testing::Test {
protected:
    ScopeToolTest()
    {
        ScanBench::Options options;
        options.cameraWidth = 640;
        options.cameraHeight = 480;
        bench = std::make_unique<ScanBench>(options);
        SetScanMessageBoxHandler([this](const std::string& text, const std::string&, ScanBoxButtons) {
            boxes.push_back(text);
            return IDOK;
        });
        // Removing the camera key makes every preset start from its defaults, such as radius 30,
        // whatever an earlier test saved.
        SettingsStore::User().DeleteKey("Software\\KESP\\Camera");
    }
    // The handler captures `this`, so it is cleared before the fixture and its `boxes` are
    // destroyed.
    ~ScopeToolTest() override { SetScanMessageBoxHandler({}); }

    // Shows the dialog and waits until its camera is open.
    void Open(CKESPCameraDlg& dialog)
    {
        dialog.show();
        // A failed ASSERT here returns only from Open; the calling test goes on.
        ASSERT_TRUE(WaitUntil([&] { return dialog.View().IsOpen(); }));
        dialog.View().DeliverFrame();
    }

    // This member hides WidgetInput's free Key inside the tests and sends a press only, with no
    // release.
    void Key(QWidget& w, int key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&w, &press);
    }

    std::unique_ptr<ScanBench> bench;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(ScopeToolTest, ClickPlacesTheCrosshairAndTheMagnifierTakesTheFarQuarter)
{
    CKESPCameraDlg dialog;
    Open(dialog);
    CScopeView& view = dialog.View();
    // With a 640 x 480 picture the centre is (320, 240), so a click at (400, 100) gives offset 400
    // - 320 = 80 and 100 - 240 = -140; Y grows downward.
    Click(view, QPoint(400, 100));
    EXPECT_EQ(view.Preset().GetOffsetX(), 80);
    EXPECT_EQ(view.Preset().GetOffsetY(), -140);
    EXPECT_EQ(dialog.OffsetText(), "X : 80 pixel\nY : -140 pixel\n\nRadius : 30");
    // The crosshair is in the upper-right quarter, so the magnifier inset is in the lower-left
    // one.
    EXPECT_EQ(view.InsetRect(), QRect(1, 270, 278, 208));
    // The wheel zooms 2..5, and not at all with the magnifier off.
    for (int i = 0; i < 5; ++i)
        Wheel(view, QPoint(10, 10), 120);
    EXPECT_EQ(view.GetZoom(), 5);
    dialog.ToggleMagnifier();
    Wheel(view, QPoint(10, 10), -120);
    EXPECT_EQ(view.GetZoom(), 5);
    // The inset is checked only after a frame has been rendered with the magnifier off.
    view.RenderFrame();
    EXPECT_TRUE(view.InsetRect().isNull());
    dialog.reject();
}

TEST_F(ScopeToolTest, ThePluginsWindowsAndMessagesCarryItsIcon)
{
    // The host's application has no icon of ours: each window of the plug-in sets its own.
    CKESPCameraDlg dialog;
    Open(dialog);
    for (const int size : {16, 32}) {
        const QImage icon = dialog.windowIcon().pixmap(size).toImage();
        ASSERT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_LT(qAlpha(icon.pixel(0, 0)), 64) << size;  // rounded corners
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size - 3)), 255) << size;
    }
    // The application-wide icon stays null, so the dialog's icon is set on the window itself.
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    dialog.reject();
}

TEST_F(ScopeToolTest, ArrowsStopInsideThePictureAndZIsNeverTyped)
{
    CKESPCameraDlg dialog;
    Open(dialog);
    CameraPreset& p = dialog.View().Preset();
    // Relative to the centre, (319, -239) is column 639 and row 1.
    p.SetOffset(319, -239);
    Key(*dialog.TitleEdit(0), Qt::Key_Right);
    Key(*dialog.TitleEdit(0), Qt::Key_Up);
    // Right and Up from there change nothing, so these are the limits on those sides. The Left and
    // Down below each move the crosshair by one pixel.
    EXPECT_EQ(p.GetOffsetX(), 319);
    EXPECT_EQ(p.GetOffsetY(), -239);
    Key(*dialog.TitleEdit(0), Qt::Key_Left);
    Key(*dialog.TitleEdit(0), Qt::Key_Down);
    EXPECT_EQ(p.GetOffsetX(), 318);
    EXPECT_EQ(p.GetOffsetY(), -238);
    const bool magnifier = dialog.View().IsMagnifierOn();
    Key(*dialog.TitleEdit(0), Qt::Key_Z, "Z");
    EXPECT_EQ(dialog.TitleEdit(0)->text(), "");
    // Z sent to the title box toggles the magnifier, and the centre button's check follows it.
    EXPECT_EQ(dialog.View().IsMagnifierOn(), !magnifier);
    EXPECT_EQ(dialog.Button(CKESPCameraDlg::IDC_CENTRE)->GetCheck(), !magnifier);
    dialog.reject();
}

TEST_F(ScopeToolTest, SpinSetsTheRadiusItShowsAndItsRangeFollowsTheVideo)
{
    CKESPCameraDlg dialog;
    Open(dialog);
    EXPECT_EQ(dialog.Spin()->minimum(), 3);
    // The maximum 240 is half the 480-pixel video height.
    EXPECT_EQ(dialog.Spin()->maximum(), 240);
    EXPECT_EQ(dialog.Spin()->value(), 30);
    dialog.Spin()->stepUp();
    // One step moves the radius by one: up to 31, then down twice to 29.
    EXPECT_EQ(dialog.View().Preset().GetRadius(), 31);
    dialog.Spin()->stepDown();
    dialog.Spin()->stepDown();
    EXPECT_EQ(dialog.View().Preset().GetRadius(), 29);
    dialog.reject();
}

TEST_F(ScopeToolTest, PresetsRoundTripWithTheMachinePosition)
{
    // Steps written by someone else come back unchanged.
    SettingsStore::User().SetDword("Software\\KESP\\Camera\\Records\\Two", "StepForCross", 5);
    SettingsStore::User().SetDword("Software\\KESP\\Camera\\Records\\Two", "StepForCircle", 9);
    bench->Machine().Teleport({1.5, 2.25, -0.5});
    // The host is refreshed after the move so the dialog reads 1.5, 2.25, -0.5.
    bench->Host().Refresh();
    {
        CKESPCameraDlg dialog;
        Open(dialog);
        dialog.Radio(1)->click();
        dialog.View().Preset().SetOffset(12, -7);
        dialog.Spin()->setValue(44);
        dialog.TitleEdit(1)->setText("Drill corner");
        dialog.OnSave();
        // The save shows one box only, and its text is the preset's title.
        EXPECT_EQ(boxes, std::vector<std::string>{"Drill corner"});
        EXPECT_EQ(dialog.MachineText(), "X:1.5000\nY:2.2500\nZ:-0.5000");
        // Preset One is untouched, and selecting Two again shows what was saved.
        dialog.Radio(0)->click();
        EXPECT_EQ(dialog.View().Preset().GetRadius(), 30);
        dialog.Radio(1)->click();
        EXPECT_EQ(dialog.View().Preset().GetOffsetX(), 12);
        EXPECT_EQ(dialog.Spin()->value(), 44);
        dialog.reject();
    }
    // The machine goes back to the origin, so any position seen below comes from the stored
    // preset.
    bench->Machine().Teleport({0, 0, 0});
    bench->Host().Refresh();
    CKESPCameraDlg again;
    EXPECT_EQ(again.TitleEdit(1)->text(), "Drill corner");
    again.Radio(1)->click();
    const CameraPreset& p = again.View().Preset();
    EXPECT_EQ(p.GetOffsetY(), -7);
    EXPECT_EQ(p.GetRadius(), 44);
    EXPECT_EQ(p.GetMachinePos(), Point3d(1.5, 2.25, -0.5));
    EXPECT_EQ(p.GetStepForCross(), 5);
    EXPECT_EQ(p.GetStepForCircle(), 9);
    // Here the text shows the preset's stored position, not the machine now at 0, and it has a
    // space after each colon.
    EXPECT_EQ(again.MachineText(), "X: 1.5000\nY: 2.2500\nZ: -0.5000");
    // Save with no radio checked goes to One and checks it.
    again.Radio(1)->setAutoExclusive(false);
    again.Radio(1)->setChecked(false);
    again.OnSave();
    EXPECT_TRUE(again.Radio(0)->isChecked());
    EXPECT_TRUE(SettingsStore::User().KeyExists("Software\\KESP\\Camera\\Records\\One"));
}

TEST_F(ScopeToolTest, ValuesNotSavedStayWhenAPresetsTitleBoxIsClicked)
{
    CKESPCameraDlg dialog;
    Open(dialog);
    // The crosshair and the radius set by hand, then into the current preset's title box to name it.
    Click(dialog.View(), QPoint(400, 100));
    dialog.Spin()->setValue(44);
    // A click into a title box: the press, and the focus it gives (which an offscreen window only
    // gets when told).
    const auto clickInto = [&](int preset) {
        Click(*dialog.TitleEdit(preset), QPoint(5, 5));
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(dialog.TitleEdit(preset), &focusIn);
        // The preset is selected by the focus, and the wait allows that to happen later. A failed
        // ASSERT ends only the lambda.
        ASSERT_TRUE(WaitUntil([&] { return dialog.Radio(preset)->isChecked(); }));
    };
    clickInto(0);
    EXPECT_EQ(dialog.View().Preset().GetOffsetX(), 80);
    EXPECT_EQ(dialog.Spin()->value(), 44);
    // Over to preset Two and back: One's values are still there, and Save stores them.
    clickInto(1);
    // Preset Two shows its defaults, so One's values were not copied across.
    EXPECT_EQ(dialog.View().Preset().GetRadius(), 30);
    clickInto(0);
    EXPECT_EQ(dialog.View().Preset().GetOffsetY(), -140);
    EXPECT_EQ(dialog.View().Preset().GetRadius(), 44);
    dialog.TitleEdit(0)->setText("Corner");
    dialog.Radio(0)->click();
    dialog.OnSave();
    dialog.reject();
    // A separate CameraPreset loaded by name proves the values reached the settings store, not
    // only the dialog. It also shows that reject did not undo the save.
    CameraPreset stored;
    stored.SetName("One");
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(stored.GetOffsetX(), 80);
    EXPECT_EQ(stored.GetOffsetY(), -140);
    EXPECT_EQ(stored.GetRadius(), 44);
    EXPECT_EQ(stored.GetTitle(), "Corner");
}

TEST_F(ScopeToolTest, ZeroButtonsSendG92UnlessTheHostIsRotated)
{
    CKESPCameraDlg dialog;
    // Only lines sent after this count are compared, so anything the bench sent earlier is
    // ignored.
    const size_t before = bench->Machine().ReceivedLines().size();
    Click(*dialog.Button(CKESPCameraDlg::IDC_ZERO_X));
    Click(*dialog.Button(CKESPCameraDlg::IDC_ZERO_Y));
    Click(*dialog.Button(CKESPCameraDlg::IDC_ZERO_Z));
    bench->Host().SetRotation(0.5);
    Click(*dialog.Button(CKESPCameraDlg::IDC_ZERO_X));
    // The click made with rotation 0.5 adds no line: only three lines arrive.
    EXPECT_EQ(bench->Machine().ReceivedSince(before), (std::vector<std::string>{"G92 X0", "G92 Y0", "G92 Z0"}));
    // The refused zero shows no message box.
    EXPECT_TRUE(boxes.empty());
}
