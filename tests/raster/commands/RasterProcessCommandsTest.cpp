// The raster processing commands as a user types them on the headless frame: the dialog they open,
// what OK and Cancel do to the picture and the undo history, and a processing that fails.
#include "commands/CommandTestSupport.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "engine/CommandFrame.h"
#include "raster/RasterImage.h"
#include "raster/RasterProcess.h"
#include "raster/RasterProcessCommands.h"
#include "raster/RasterProcessDialogs.h"

#include <functional>

namespace {

class RasterProcessCommands : public CommandTest {
protected:
    RasterProcessCommands()
    {
        frame_.reset();
        HeadlessFrame::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterRasterProcessCommands};
        frame_ = std::make_unique<HeadlessFrame>(options);
        Frame().SetModalHandler([this](CommandDialog& dialog) {
            auto* page = dynamic_cast<RasterProcessDialog*>(&dialog);
            if (!page)
                return IDCANCEL;
            shown_.push_back(*page);
            return answer_ ? answer_(*page) : IDCANCEL;
        });
    }

    // A 24-bit picture of columns x rows whose pixel (x, y) is (x, y, 100).
    void MakePicture(int32_t columns, int32_t rows)
    {
        Frame().RunOnUiThread([&] {
            GxImage* image = Database().BeginModify();
            ASSERT_TRUE(image->Raster().Create(columns, rows, 24));
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t x = 0; x < columns; ++x)
                    image->Raster().SetPixelRGB(x, y, uint8_t(x), uint8_t(y), 100);
            image->SetPixelSize(1.0, 1.0);
            Database().EndModify(true);
        });
    }

    struct Pixels {
        int bitsPerPixel = 0;
        std::vector<uint8_t> red;
        bool operator==(const Pixels&) const = default;
    };
    Pixels Current()
    {
        Pixels p;
        Frame().RunOnUiThread([&] {
            const RasterImage& raster = Database().BackgroundImage()->Raster();
            p.bitsPerPixel = raster.IsEmpty() ? 0 : raster.BitsPerPixel();
            for (int32_t y = 0; y < raster.Height(); ++y)
                for (int32_t x = 0; x < raster.Width(); ++x) {
                    uint8_t r, g, b;
                    raster.GetPixelRGB(x, y, r, g, b);
                    p.red.push_back(r);
                }
        });
        return p;
    }

    std::function<int32_t(RasterProcessDialog&)> answer_;
    std::vector<RasterProcessDialog> shown_;
};

} // namespace

TEST_F(RasterProcessCommands, EachCommandOpensItsPageWithItsCaption)
{
    MakePicture(4, 4);
    const std::vector<std::pair<const char*, uint32_t>> commands = {
        {"rasthreshold", kThresholdPageId},         {"dynamicthreshold", kDynamicThresholdPageId},
        {"rasterbright", kBrightContrastPageId},   {"rastercolorreplace", kColorReplacePageId},
        {"rasfilfast", kMedianFilterPageId},       {"rasfiltertmp", kFilterTemplatePageId}};
    for (const auto& [name, id] : commands)
        Enter({name});
    ASSERT_EQ(shown_.size(), commands.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(shown_[i].templateId, commands[i].second) << commands[i].first;
        EXPECT_NE(shown_[i].process, nullptr);
        EXPECT_NE(shown_[i].raster, nullptr);
    }
    EXPECT_EQ(shown_[0].caption, "Thresholding");
    EXPECT_EQ(shown_[1].caption, "&Dynamic Threshold...");
    EXPECT_EQ(shown_[5].caption, "Filter");
    EXPECT_EQ(UndoSteps(), 0);  // all cancelled
    EXPECT_FALSE(Engine().IsCommandRunning());
}

// Fill holes fills the holes in the ink of a black-and-white picture: a colour picture gets a word
// of what to do instead of a black preview and an OK that changes nothing.
TEST_F(RasterProcessCommands, FillHolesSaysAColourPictureNeedsThresholdingFirst)
{
    MakePicture(6, 5);
    const Pixels before = Current();
    const size_t mark = Frame().HistorySize();
    Enter({"rasfill"});
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(AnyContains(Frame().HistorySince(mark), "rasthreshold"))
        << ::testing::PrintToString(Frame().HistorySince(mark));
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(UndoSteps(), 0);

    answer_ = [](RasterProcessDialog&) { return IDOK; };
    Enter({"rasthreshold"});
    ASSERT_EQ(Current().bitsPerPixel, 1);
    answer_ = nullptr;
    Enter({"rasfill"});
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].templateId, kFillHolesPageId);
    EXPECT_FALSE(Engine().IsCommandRunning());
}

TEST_F(RasterProcessCommands, ThresholdWithDefaultsThenOneUndoRestores)
{
    MakePicture(6, 5);
    const Pixels before = Current();
    answer_ = [](RasterProcessDialog&) { return IDOK; };
    const size_t mark = Frame().HistorySize();
    Enter({"rasthreshold"});
    EXPECT_EQ(Current().bitsPerPixel, 1);
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "保存Undo数据..."));
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{""}));
    UndoOnce();
    EXPECT_EQ(Current(), before);
}

TEST_F(RasterProcessCommands, CancelOrNothingToDoAddsNoUndoStep)
{
    MakePicture(4, 4);
    const Pixels before = Current();
    Enter({"rasterbright"});  // cancelled
    answer_ = [](RasterProcessDialog&) { return IDOK; };
    Enter({"rasterbright"});  // OK with brightness and contrast 0
    answer_ = [](RasterProcessDialog& dialog) {
        static_cast<FillHolesProcess*>(dialog.process)->sizeText = "0";
        return IDOK;
    };
    Enter({"rasfill"});
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_EQ(Current(), before);
    EXPECT_FALSE(Engine().IsCommandRunning());
}

TEST_F(RasterProcessCommands, BrightnessChangesTheWholePictureWithUndo)
{
    MakePicture(3, 2);
    const Pixels before = Current();
    answer_ = [](RasterProcessDialog& dialog) {
        static_cast<BrightContrastProcess*>(dialog.process)->brightness = 100;
        return IDOK;
    };
    Enter({"rasterbright"});
    EXPECT_EQ(Current().red, std::vector<uint8_t>(6, 255));
    ASSERT_EQ(UndoSteps(), 1);
    UndoOnce();
    EXPECT_EQ(Current(), before);
}

TEST_F(RasterProcessCommands, AFailingProcessingRestoresThePicture)
{
    MakePicture(8, 40);
    const Pixels before = Current();
    // The user stops the processing: it has changed the first rows when it notices.
    answer_ = [this](RasterProcessDialog& dialog) {
        static_cast<BrightContrastProcess*>(dialog.process)->brightness = 100;
        Engine().GetCommandThread().SetCancelFlag();
        return IDOK;
    };
    Enter({"rasterbright"});
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_FALSE(Engine().IsCommandRunning());

    // A processing that refuses the picture (a 1-bit raster) changes nothing either.
    answer_ = [](RasterProcessDialog&) { return IDOK; };
    Enter({"rasthreshold"});
    const Pixels bits = Current();
    ASSERT_EQ(UndoSteps(), 1);
    answer_ = [](RasterProcessDialog& dialog) {
        auto* page = static_cast<ColorReplaceProcess*>(dialog.process);
        page->sourceChosen = page->newChosen = true;
        return IDOK;
    };
    Enter({"rastercolorreplace"});
    EXPECT_EQ(Current(), bits);
    EXPECT_EQ(UndoSteps(), 1);
}
