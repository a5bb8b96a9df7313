// The raster processing commands as a user types them on the headless frame: the dialog they open,
// what OK and Cancel do to the picture and the undo history, and a processing that fails.
#include "commands/CommandTestSupport.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "engine/CommandFrame.h"
#include "raster/RasterImage.h"
#include "raster/RasterMessage.h"
#include "raster/RasterProcess.h"
#include "raster/RasterProcessCommands.h"
#include "raster/RasterProcessDialogs.h"
#include "raster/RowBands.h"

#include <atomic>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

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

namespace {

// The band of the band runner's runs that fails as one short of memory would (-1: none).
std::atomic<int32_t> failingBand{-1};

void FailTheChosenBand(int32_t band)
{
    if (band == failingBand.load())
        throw std::bad_alloc();
}

std::vector<std::string>& RasterMessages()
{
    static std::vector<std::string> texts;
    return texts;
}

void RecordRasterMessage(const std::string& text)
{
    RasterMessages().push_back(text);
}

} // namespace

// A thresholding that runs out of memory in a band, on the command's thread or another, says so
// and leaves the picture and the undo history as they were; the command ends.
TEST_F(RasterProcessCommands, AProcessingThatRunsOutOfMemoryLeavesThePictureAsItWas)
{
    // Two bands of rows: a band takes a million pixels at least.
    constexpr int32_t kColumns = 2048, kRows = 1024;
    MakePicture(kColumns, kRows);
    const Pixels before = Current();
    struct Hooks {
        RasterMessageHandler previousHandler = SetRasterMessageHandler(&RecordRasterMessage);
        RowBands::BandHook previousHook = RowBands::SetBandHook(&FailTheChosenBand);
        ~Hooks()
        {
            failingBand = -1;
            RowBands::SetBandHook(previousHook);
            SetRasterMessageHandler(previousHandler);
        }
    };
    std::optional<Hooks> hooks(std::in_place);
    std::vector<int32_t> bands{0};
    if (RowBands::Count(kRows, 0, 512) >= 2)
        bands.push_back(1);
    for (const int32_t band : bands) {
        SCOPED_TRACE("band " + std::to_string(band));
        RasterMessages().clear();
        answer_ = [band](RasterProcessDialog&) {
            failingBand = band;
            return IDOK;
        };
        Enter({"rasthreshold"});
        failingBand = -1;
        EXPECT_EQ(RasterMessages(), std::vector<std::string>{"Not enough memory to perform operation !"});
        EXPECT_EQ(Current(), before);
        EXPECT_EQ(UndoSteps(), 0);
        EXPECT_FALSE(Engine().IsCommandRunning());
    }
    hooks.reset();

    answer_ = [](RasterProcessDialog&) { return IDOK; };
    Enter({"rasthreshold"});
    EXPECT_EQ(Current().bitsPerPixel, 1);
    EXPECT_EQ(UndoSteps(), 1);
}
