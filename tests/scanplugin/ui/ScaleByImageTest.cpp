#include "scanplugin/ScanTestRig.h"

#include "common/Waiting.h"
#include "platform/NumberText.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/CScaleByImage.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ScanSetup.h"
#include "scanplugin/ui/WidgetInput.h"

#include <gtest/gtest.h>

#include <QComboBox>

using kesptools::CFocusEdit;

namespace {

// A camera 0.01 inch per pixel over a 6 x 4 inch table, standing at (3, 2): table point (x, y) shows
// at picture pixel (320 + 100 (x - 3), 240 - 100 (y - 2)).
class ScaleByImageTest : public ::testing::Test {
protected:
    ScaleByImageTest()
    {
        ScanBench::Options options;
        options.cameraWidth = 640;
        options.cameraHeight = 480;
        options.tableWidth = 6;
        options.tableHeight = 4;
        bench = std::make_unique<ScanBench>(options);
        bench->Machine().Teleport(SimPoint{3, 2, 0});
        setup.SetInch(true);
        setup.SetResolution(0.05);
        setup.SetPixelsPerRes(3.2);
        SetScanMessageBoxHandler([this](const std::string& text, const std::string&, ScanBoxButtons) {
            boxes.push_back(text);
            return IDOK;
        });
        dialog.SetScanSetup(&setup);
        dialog.show();
        EXPECT_TRUE(WaitUntil([this] { return dialog.View().IsOpen(); }));
        dialog.View().DeliverFrame();
    }
    ~ScaleByImageTest() override { SetScanMessageBoxHandler({}); }

    std::unique_ptr<ScanBench> bench;
    ScanSetup setup;
    std::vector<std::string> boxes;
    CScaleByImage dialog;
};

}  // namespace

TEST_F(ScaleByImageTest, LineBetweenTwoMarksGivesTheCamerasScale)
{
    // Table points (2, 2) and (4, 2), 2 inches apart.
    Click(dialog.View(), QPoint(220, 240));
    Click(*dialog.SecondPointButton());
    EXPECT_TRUE(dialog.SecondPointButton()->GetCheck());
    Click(dialog.View(), QPoint(420, 240));
    EXPECT_EQ(dialog.ScaleText(), "Null");  // nothing typed yet
    EXPECT_TRUE(dialog.NextButton()->HasDisabledFace());
    dialog.LengthEdit()->setText("2");
    EXPECT_DOUBLE_EQ(dialog.View().GetPixelLength(), 200.0);
    EXPECT_EQ(dialog.ScaleText(), "0.010000 / per pixel");
    EXPECT_EQ(dialog.ResText(), "0.032000");
    EXPECT_FALSE(dialog.NextButton()->HasDisabledFace());

    // The typed length keeps its size when its unit changes.
    dialog.UnitCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog.LengthEdit()->text(), "50.8");
    EXPECT_EQ(dialog.ScaleText(), "0.010000 / per pixel");
    dialog.UnitCombo()->setCurrentIndex(0);
    EXPECT_EQ(dialog.LengthEdit()->text(), "2");

    // An arrow key moves the active point and the scale follows at once.
    Key(dialog.View(), Qt::Key_Right);
    EXPECT_EQ(dialog.View().SecondPoint(), QPoint(421, 240));
    EXPECT_EQ(dialog.ScaleText(), QString::fromStdString(NumberText::Printf("%.6f / per pixel", 2.0 / 201.0)));

    Click(*dialog.NextButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_NEAR(dialog.GetScale(), 2.0 / 201.0, 1e-12);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScaleByImageTest, CircleRadiusByRightClickAndKeysIsWhatNextStores)
{
    dialog.TypeCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog.CalibrationLabel(), "Calibration:(Radius)");
    EXPECT_FALSE(dialog.SecondPointButton()->isVisible());
    dialog.LengthEdit()->setText("4");
    EXPECT_EQ(dialog.ScaleText(), "0.100000 / per pixel");  // radius 20: 4 / 40

    // A circle of 1 inch radius around table point (3, 2): its edge at picture (420, 240).
    Click(dialog.View(), QPoint(420, 240), Qt::RightButton);
    EXPECT_EQ(dialog.View().GetRadius(), 100);
    dialog.LengthEdit()->setText("2");
    EXPECT_EQ(dialog.ScaleText(), "0.010000 / per pixel");
    Key(dialog.View(), Qt::Key_Minus);
    EXPECT_EQ(dialog.View().GetRadius(), 99);
    EXPECT_NEAR(dialog.GetScale(), 2.0 / 198.0, 1e-12);
}

TEST_F(ScaleByImageTest, NextRefusesBadLengthsAndAFarCamera)
{
    Click(dialog.View(), QPoint(220, 240));
    Click(*dialog.SecondPointButton());
    Click(dialog.View(), QPoint(220, 240));  // both points on one pixel
    dialog.LengthEdit()->setText("2");
    EXPECT_EQ(dialog.ScaleText(), "Null");
    EXPECT_TRUE(dialog.NextButton()->HasDisabledFace());
    // Next looks disabled and says what is missing.
    Click(*dialog.NextButton());
    EXPECT_EQ(boxes, std::vector<std::string>{"No scale yet: mark two points (or a circle) on the picture and type "
                                              "their distance (or its radius)."});
    EXPECT_TRUE(dialog.isVisible());
    boxes.clear();

    Click(dialog.View(), QPoint(221, 240));  // one pixel apart: accepted
    EXPECT_EQ(dialog.ScaleText(), "2.000000 / per pixel");
    dialog.accept();
    dialog.LengthEdit()->setText("abc");
    dialog.accept();
    dialog.LengthEdit()->setText("20000");
    dialog.accept();
    const std::vector<std::string> expected = {"The distance from the camera and the machine is too far!",
                                               "Please enter a number.",
                                               "Please enter a number between 0.000000001 and 10000."};
    EXPECT_EQ(boxes, expected);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ScaleByImageTest, DigitKeysChooseThePointUnlessTypingTheLength)
{
    Key(dialog.View(), Qt::Key_2, "2");
    EXPECT_FALSE(dialog.View().IsFirstActive());
    dialog.LengthEdit()->setFocus();
    dialog.LengthEdit()->clear();
    if (QApplication::focusWidget() == dialog.LengthEdit()) {
        Key(*dialog.LengthEdit(), Qt::Key_1, "1");
        EXPECT_EQ(dialog.LengthEdit()->text(), "1");
        EXPECT_FALSE(dialog.View().IsFirstActive());
    }
}

TEST_F(ScaleByImageTest, EverythingTypedIntoTheCalibrationStaysThere)
{
    dialog.LengthEdit()->clear();
    const int radius = dialog.View().GetRadius();
    const QPoint first = dialog.View().ActivePoint();
    for (const auto& [key, text] : std::vector<std::pair<int, QString>>{{Qt::Key_Minus, "-"}, {Qt::Key_2, "2"},
                                                                     {Qt::Key_0, "0"}, {Qt::Key_Plus, "+"},
                                                                     {Qt::Key_Equal, "="}, {Qt::Key_A, "a"},
                                                                     {Qt::Key_1, "1"}})
        Key(*dialog.LengthEdit(), key, text);
    EXPECT_EQ(dialog.LengthEdit()->text(), "-20+=a1");
    EXPECT_EQ(dialog.View().GetRadius(), radius);
    EXPECT_EQ(dialog.View().ActivePoint(), first);
    // On the picture the same keys are the view's own again.
    Key(dialog.View(), Qt::Key_Plus, "+");
    EXPECT_EQ(dialog.View().GetRadius(), radius + 1);
}

TEST_F(ScaleByImageTest, EndingAndDestroyingCloseTheLiveViewOnce)
{
    dialog.reject();
    ASSERT_TRUE(bench->OpenCamera());  // another window's preview, below the next dialog's
    {
        CScaleByImage other;
        other.show();
        ASSERT_TRUE(WaitUntil([&] { return other.View().IsConnected(); }));
        EXPECT_EQ(GetActivePreview(), &other.View());
        other.reject();
    }
    EXPECT_EQ(GetActivePreview(), &bench->View());
}
