// The drawing properties page: the colour button, the width and its unit, with and without a
// background raster, and what OK hands on.
#include "controls/CFlatButton.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "trace/IndexColor.h"
#include "traceui/CPropPage.h"
#include "traceui/TraceMessageBox.h"
#include "traceui/TraceRasterChoices.h"
#include "traceui/TraceUiText.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test runs with the engine's session context made current for the thread, a new empty
// drawing, CPropPage's shared values reset, and handlers that record messages and answer the
// colour dialog.
class CPropPageTest : public ::testing::Test {
protected:
    // previous_ is set in the initialiser list from engine_.Context(). This works only because
    // engine_ is declared before previous_ and so is built first.
    CPropPageTest() : previous_(SetThreadSessionContext(&engine_.Context()))
    {
        engine_.Database().New();
        // The current width, unit and colour are static and outlive any one page, so they are
        // reset here and in the destructor to keep tests apart.
        CPropPage::ResetCurrentValues();
        previousBox_ = SetTraceMessageBoxHandler([this](const std::string& text, bool) {
            boxes.push_back(text);
            return kTraceBoxOk;
        });
        // Records whether the dialog was asked with by-layer. It returns pickedColor, or the index
        // it was given when pickedColor is negative, which stands for Cancel.
        previousColor_ = SetColorIndexHandler([this](int32_t index, bool byLayer) {
            askedWithByLayer = byLayer;
            return pickedColor < 0 ? index : pickedColor;
        });
    }
    ~CPropPageTest() override
    {
        SetColorIndexHandler(previousColor_);
        SetTraceMessageBoxHandler(previousBox_);
        CPropPage::ResetCurrentValues();
        SetThreadSessionContext(previous_);
    }

    // A background raster of 200 dpi.
    void AddRaster()
    {
        auto image = std::make_unique<GxImage>();
        // 50 by 40 pixels, 8 bits each.
        ASSERT_TRUE(image->Raster().Create(50, 40, 8));
        // 7874 pixels per metre: 7874 * 0.0254 = 200 dots per inch.
        image->Raster().SetResolution(7874);
        engine_.Database().SetBackgroundImage(std::move(image));
    }

    CommandEngine engine_;
    SessionContext* previous_;
    TraceMessageBoxHandler previousBox_;
    ColorIndexHandler previousColor_;
    std::vector<std::string> boxes;
    int32_t pickedColor = -1;
    bool askedWithByLayer = false;
};

// Without a raster, the colour button names index 256, the width shows 0 with six decimals, and
// the unit box is off with Pixel checked. WidthToPixels then returns the width unchanged even for
// millimetres.
TEST_F(CPropPageTest, WithoutRasterTheUnitIsPixelAndTheWidthPassesUnconverted)
{
    CPropPage page;
    page.Initialise();
    std::string name;
    GetIndexColor(256, &name, true);
    EXPECT_EQ(page.ColorButton()->text(), QString::fromStdString(name));
    EXPECT_EQ(page.WidthEdit()->text(), FormatUiReal(0.0, 6));
    EXPECT_FALSE(page.UnitBox()->isEnabled());
    EXPECT_EQ(page.UnitGroup()->checkedId(), CPropPage::kPixel);
    EXPECT_DOUBLE_EQ(CPropPage::WidthToPixels(2.5, CPropPage::kMillimetre), 2.5);
}

TEST_F(CPropPageTest, WidthToPixelsByUnit)
{
    AddRaster();
    // Per unit at 7874 pixels per metre: 1 mm is 7874 / 1000 = 7.874 pixels, 1 cm is 78.74, and 1
    // inch is 200.
    EXPECT_NEAR(CPropPage::WidthToPixels(1, CPropPage::kMillimetre), 7.874, 1e-9);
    EXPECT_NEAR(CPropPage::WidthToPixels(1, CPropPage::kCentimetre), 78.74, 1e-9);
    EXPECT_NEAR(CPropPage::WidthToPixels(1, CPropPage::kInch), 7874 * 0.0254, 1e-9);
    EXPECT_DOUBLE_EQ(CPropPage::WidthToPixels(3, CPropPage::kPixel), 3.0);
}

TEST_F(CPropPageTest, WidthMustBeANumberNotNegative)
{
    CPropPage page;
    page.Initialise();
    // A negative width, a non-number and an empty field are each refused with one message, while
    // "0" is accepted.
    for (const char* text : {"-1", "abc", ""}) {
        boxes.clear();
        page.WidthEdit()->setText(text);
        EXPECT_FALSE(page.ExchangeData()) << text;
        EXPECT_EQ(boxes, std::vector<std::string>{"Invalid data !"});
    }
    page.WidthEdit()->setText("0");
    EXPECT_TRUE(page.ExchangeData());
}

// With a raster the unit box is enabled. OK keeps the width as typed (1.0, not converted to
// pixels) together with its unit in the static state, and a new page shows both.
TEST_F(CPropPageTest, OkKeepsTheWidthInTheChosenUnitAndTheNextPageShowsIt)
{
    AddRaster();
    {
        CPropPage page;
        page.Initialise();
        EXPECT_TRUE(page.UnitBox()->isEnabled());
        EXPECT_EQ(page.UnitGroup()->checkedId(), CPropPage::kPixel);
        page.UnitGroup()->button(CPropPage::kMillimetre)->click();
        // FormatUiReal is the formatter whose output the page itself shows, as the six-decimal
        // checks use it too.
        page.WidthEdit()->setText(FormatUiReal(1.0, 1));
        ASSERT_TRUE(page.ExchangeData());
        page.OnOK();
    }
    EXPECT_DOUBLE_EQ(CPropPage::CurrentWidth(), 1.0);
    EXPECT_EQ(CPropPage::CurrentUnit(), CPropPage::kMillimetre);
    CPropPage again;
    again.Initialise();
    EXPECT_EQ(again.WidthEdit()->text(), FormatUiReal(1.0, 6));
    EXPECT_EQ(again.UnitGroup()->checkedId(), CPropPage::kMillimetre);
}

// Clicking the colour button asks with by-layer set. The picked index becomes the current colour
// and the button's back colour, and a cancel returns the current index, leaving it at 1.
TEST_F(CPropPageTest, ColourChoiceAndCancel)
{
    CPropPage page;
    page.Initialise();
    pickedColor = 1;
    page.ColorButton()->click();
    EXPECT_TRUE(askedWithByLayer);
    EXPECT_EQ(CPropPage::CurrentColor(), 1);
    EXPECT_EQ(page.ColorButton()->GetBackColor(), GetIndexColor(1, nullptr, false));
    pickedColor = -1;  // Cancel gives the index back
    page.ColorButton()->click();
    EXPECT_EQ(CPropPage::CurrentColor(), 1);
}

} // namespace
