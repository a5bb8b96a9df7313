// The background-image commands as a user types them on the headless frame: the picture, its world
// size, the undo history and what the command line shows. Dialogs answer through the frame's modal
// handler from a script of answers.
#include "commands/CommandTestSupport.h"

#include "common/BmpFile.h"
#include "common/ScratchDir.h"
#include "commands/FileChooserDialog.h"
#include "drawing/CCameraArraySim.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "drawing/KsiFile.h"
#include "engine/CommandFrame.h"
#include "raster/BackgroundImageCommands.h"
#include "raster/BackgroundImageDialogs.h"
#include "shell/InputDialog.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

void LoadImageCommandTexts()
{
    static const char* const kLines[] = {
        "NO_BACKGROUND = Can not find the background image",
        "SaveUndo = Saving undo data",
        "Ratser_Load = Loading raster image file %s",
        "OpenFileFail = Open file failure!",
        "TOO_CLOSE = the distance between 2 points is too close.",
        "BKSCALE_ASK_HOR = Input the actual length for horizontal line [Current : %.2f] >",
        "BKSCALE_ASK_VER = Input the actual length for vertical line [Current : %.2f] >",
        "SP_1P_HOR = Specify the first point along the horizontal direction",
        "SP_2P_HOR1 = Specify the 2nd point along the horizontal",
        "SP_1P_VER = Specify the first point along the vertical direction",
        "SP_2P_VER = Specify the 2nd point along the vertical",
        "SetFade = specifies the fade value of the background image",
        "Fade = fade",
        "NEED_NUMBER = requires a number",
        "TRY_AGAIN = please try again",
    };
    for (const char* line : kLines)
        GetLanguageTable().ParseLine(line);
}

// A scan of 3 x 2 pictures of 10 x 10 pixels, one pixel 0.01 inch (or millimetre).
void WriteScan(const std::string& path, bool inch)
{
    KsiFile file;
    file.SetHeader(3, 2, 0.1, 0.1, 0.01, 10, 10, 90.0, 640, 480, 0.005, 3.2, 0.0, inch, AffineMatrix());
    ASSERT_TRUE(file.WriteHeader(path)) << file.GetLastError();
    const std::vector<uint8_t> picture(KsiFile::RowBytes(10) * 10, 200);
    for (int n = 0; n < 6; ++n)
        ASSERT_TRUE(file.WritePicture(picture.data(), uint32_t(picture.size()))) << file.GetLastError();
}

struct Picture {
    int32_t columns = 0, rows = 0;
    double width = 0.0, height = 0.0;
    int16_t fade = 0;
    uint8_t firstPixel = 0;  // column 0, row 0 (top)
    friend bool operator==(const Picture&, const Picture&) = default;
};

std::ostream& operator<<(std::ostream& out, const Picture& p)
{
    return out << p.columns << "x" << p.rows << " px, " << p.width << " x " << p.height << ", fade " << p.fade
               << ", pixel " << int(p.firstPixel);
}

class BackgroundImageCommands : public CommandTest {
protected:
    BackgroundImageCommands()
    {
        LoadImageCommandTexts();
        frame_.reset();
        HeadlessFrame::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterBackgroundImageCommands};
        frame_ = std::make_unique<HeadlessFrame>(options);
        Frame().SetModalHandler([this](CommandDialog& dialog) { return Answer(dialog); });
    }

    int32_t Answer(CommandDialog& dialog)
    {
        ++dialogs_;
        if (auto* chooser = dynamic_cast<FileChooserDialog*>(&dialog)) {
            filter_ = chooser->filter;
            if (chosenFile_.empty())
                return IDCANCEL;
            chooser->fileName = chosenFile_;
            return IDOK;
        }
        if (auto* input = dynamic_cast<InputDialog*>(&dialog)) {
            shownTexts_.push_back(input->value);
            captions_.push_back(input->caption + " / " + input->prompt);
            if (inputs_.empty() || !inputs_.front()) {
                if (!inputs_.empty())
                    inputs_.pop_front();
                return IDCANCEL;
            }
            input->value = *inputs_.front();
            inputs_.pop_front();
            return IDOK;
        }
        if (auto* resample = dynamic_cast<ResampleDialog*>(&dialog)) {
            if (!resample->raster)
                return IDCANCEL;
            *resample = resampleAnswer_.value_or(*resample);
            return resampleAnswer_ ? IDOK : IDCANCEL;
        }
        if (auto* info = dynamic_cast<RasterInfoDialog*>(&dialog)) {
            if (infoPixelsPerMetre_ <= 0)
                return IDCANCEL;
            info->raster->SetResolution(infoPixelsPerMetre_);
            return IDOK;
        }
        return IDCANCEL;
    }

    // A grey picture of columns x rows pixels placed at the origin, world size per pixel sx, sy.
    void MakePicture(int32_t columns, int32_t rows, double sx, double sy)
    {
        Frame().RunOnUiThread([&] {
            GxImage* image = Database().BeginModify();
            ASSERT_TRUE(image->Raster().Create(columns, rows, 8));
            image->Raster().SetGrayRampPalette();
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t x = 0; x < columns; ++x)
                    image->Raster().SetPixel(x, y, static_cast<uint8_t>(x + 10 * y));
            image->insertion = Point2d(0, 0);
            image->SetPixelSize(sx, sy);
            Database().EndModify(true);
        });
    }
    Picture Current()
    {
        Picture p;
        Frame().RunOnUiThread([&] {
            const GxImage* image = Database().BackgroundImage();
            p.fade = image->fade;
            p.width = image->width;
            p.height = image->height;
            if (image->HasRaster()) {
                p.columns = image->Raster().Width();
                p.rows = image->Raster().Height();
                p.firstPixel = image->Raster().GetPixel(0, 0);
            }
        });
        return p;
    }

    ScratchDir scratch_;
    std::string chosenFile_;
    std::string filter_;
    std::deque<std::optional<std::string>> inputs_;  // nullopt: Cancel
    std::vector<std::string> shownTexts_;
    std::vector<std::string> captions_;
    std::optional<ResampleDialog> resampleAnswer_;
    int32_t infoPixelsPerMetre_ = 0;
    int dialogs_ = 0;
};

} // namespace

TEST_F(BackgroundImageCommands, InsertImageOfAScanSetsTheUnitAndTrueSize)
{
    const std::string path = scratch_.File("table.ksi");
    WriteScan(path, true);
    chosenFile_ = path;
    const size_t mark = Frame().HistorySize();
    Enter({"insertimage"});
    const Picture p = Current();
    EXPECT_EQ(p.columns, 30);
    EXPECT_EQ(p.rows, 20);
    EXPECT_NEAR(p.width, 0.3, 1e-5);  // inches: 100 pixels an inch (the resolution is whole pixels a metre)
    EXPECT_NEAR(p.height, 0.2, 1e-5);
    std::string unit;
    Frame().RunOnUiThread([&] { unit = Database().UnitName(); });
    EXPECT_EQ(unit, "Inch");
    const auto lines = Frame().HistorySince(mark);
    EXPECT_TRUE(Contains(lines, "Saving undo data...")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "Loading raster image file " + path + "..."));
    EXPECT_TRUE(Contains(lines, "OK"));
    EXPECT_TRUE(filter_.starts_with("所有支持的光栅格式(*.ksi;*.bmp;")) << filter_;
    EXPECT_TRUE(filter_.ends_with("*.tga|PCX 格式(*.pcx)|*.pcx||")) << filter_;
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{""}));

    // Undo brings back the empty background.
    UndoOnce();
    EXPECT_EQ(Current().columns, 0);
}

// A BMP file that stores no resolution shows at 200 dpi, as wide on the drawing whichever info header
// (40, 108 or 124 bytes) the program that wrote it used; a stored resolution is kept.
TEST_F(BackgroundImageCommands, InsertedBitmapsWithoutAResolutionShowAt200DpiWhateverTheirHeader)
{
    // 400 x 100 pixels: an L of dark ink on white.
    const std::function<uint32_t(int, int)> colour = [](int x, int y) {
        return x < 20 || y >= 80 ? 0x202020u : 0xFFFFFFu;
    };
    struct Case {
        uint32_t headerSize;
        uint32_t pixelsPerMetre;
        double inchesWide;
    };
    const Case cases[] = {{40, 0, 2.0},    {108, 0, 2.0},    {124, 0, 2.0},
                          {40, 5906, 8.0 / 3}, {108, 5906, 8.0 / 3}, {124, 5906, 8.0 / 3}};  // 150 dpi
    for (const Case& c : cases) {
        const std::string name = "v" + std::to_string(c.headerSize) + "-" + std::to_string(c.pixelsPerMetre) + ".bmp";
        chosenFile_ = scratch_.File(name);
        const std::vector<uint8_t> bytes = BmpFile(c.headerSize, 400, 100, 24, colour, c.pixelsPerMetre);
        std::ofstream(chosenFile_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        Enter({"insertimage"});
        const Picture p = Current();
        double unitSize = 0.0;
        Frame().RunOnUiThread([&] { unitSize = Database().UnitSize(); });
        ASSERT_EQ(p.columns, 400) << name;
        EXPECT_NEAR(p.width * unitSize / 25.4, c.inchesWide, 0.005) << name;
        EXPECT_NEAR(p.height * unitSize / 25.4, c.inchesWide / 4, 0.005) << name;
    }
}

TEST_F(BackgroundImageCommands, InsertImageThatFailsSaysSoAndUndoKeepsThePicture)
{
    MakePicture(4, 3, 1.0, 1.0);
    const Picture before = Current();
    chosenFile_ = scratch_.File("absent.bmp");
    const size_t mark = Frame().HistorySize();
    Enter({"insertimage"});
    // The failure says why.
    EXPECT_TRUE(Contains(Frame().HistorySince(mark),
                         "Open file failure!! Cannot open \"" + chosenFile_ + "\": the file does not exist."));
    EXPECT_FALSE(Contains(Frame().HistorySince(mark), "OK"));
    EXPECT_EQ(Current(), before);
    // The step recorded before the load stays; undoing it restores the same picture.
    ASSERT_EQ(UndoSteps(), 1);
    UndoOnce();
    EXPECT_EQ(Current(), before);

    // A scan that ends early: the failure says why, in the reader's words.
    const std::string cut = scratch_.File("cut.ksi");
    WriteScan(cut, true);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 4);
    chosenFile_ = cut;
    const size_t cutMark = Frame().HistorySize();
    Enter({"insertimage"});
    EXPECT_TRUE(Contains(Frame().HistorySince(cutMark),
                         "Open file failure!! " + cut + ": Picture 6 is cut short: the file ends early."))
        << ::testing::PrintToString(Frame().HistorySince(cutMark));
    EXPECT_EQ(Current(), before);

    chosenFile_.clear();  // cancel: nothing at all
    const auto labels = UndoLabels();
    Enter({"insertimage"});
    EXPECT_EQ(UndoLabels(), labels);
}

TEST_F(BackgroundImageCommands, WithoutAPictureEveryEditSaysSoAndChangesNothing)
{
    for (const char* command : {"bkinfo", "bkcrop", "bksize", "bkscale", "bkang", "bkang2", "bkinv", "bkmir",
                                "bkflp", "bkfade"}) {
        const size_t mark = Frame().HistorySize();
        const int beeps = Frame().BeepCount();
        Enter({command});
        EXPECT_TRUE(Contains(Frame().HistorySince(mark), "Can not find the background image !")) << command;
        EXPECT_EQ(Frame().BeepCount(), beeps + 1) << command;
    }
    EXPECT_EQ(dialogs_, 0);
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_FALSE(Engine().IsCommandRunning());
}

TEST_F(BackgroundImageCommands, MirrorTwiceThenUndo)
{
    MakePicture(4, 3, 2.0, 2.0);
    const Picture before = Current();
    Enter({"bkmir"});
    EXPECT_EQ(Current().firstPixel, 3);  // the right end of the top row is now on the left
    Enter({"bkmir"});
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"BKMIR", "BKMIR"}));
    EXPECT_EQ(UndoOnce(), "BKMIR");
    EXPECT_EQ(Current().firstPixel, 3);
    EXPECT_TRUE(Contains(Frame().History(), "BKMIR"));
    EXPECT_TRUE(Contains(Frame().History(), "Saving undo data"));
}

TEST_F(BackgroundImageCommands, FlipAndInvertAreUndoneToo)
{
    MakePicture(4, 3, 1.0, 1.0);
    const Picture before = Current();
    Enter({"bkflp"});
    EXPECT_EQ(Current().firstPixel, 20);
    Enter({"bkinv"});
    EXPECT_EQ(Current().firstPixel, 255 - 20);
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"BKFLP", "BKINV"}));
    UndoOnce();
    UndoOnce();
    EXPECT_EQ(Current(), before);
}

TEST_F(BackgroundImageCommands, FadeOutsideTenToHundredAsksAgain)
{
    MakePicture(4, 3, 1.0, 1.0);
    inputs_ = {"9", "101", "10"};
    Enter({"bkfade"});
    EXPECT_EQ(Current().fade, 10);
    // The dialog comes back with the refused value; it starts from the picture's fade.
    EXPECT_EQ(shownTexts_, (std::vector<std::string>{"100", "9", "101"}));
    EXPECT_EQ(captions_.front(), "Specifies the fade value of the background image / Fade");
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"BKFADE"}));
    EXPECT_TRUE(Contains(Frame().History(), "BKFADE"));
    EXPECT_FALSE(Contains(Frame().History(), "Saving undo data"));  // the fade keeps no raster

    inputs_ = {"100"};
    Enter({"bkfade"});
    EXPECT_EQ(Current().fade, 100);
    EXPECT_EQ(UndoOnce(), "BKFADE");
    EXPECT_EQ(Current().fade, 10);

    // Text that is no number gets the message and the dialog again; Cancel then changes nothing.
    const auto boxes = Frame().MessageBoxes().size();
    inputs_ = {"5x", std::nullopt};
    Enter({"bkfade"});
    ASSERT_EQ(Frame().MessageBoxes().size(), boxes + 1);
    EXPECT_EQ(Frame().MessageBoxes().back(), "Requires a number!\nPlease try again");
    EXPECT_EQ(Current().fade, 10);
    EXPECT_EQ(UndoSteps(), 2);  // the first step and the undone one
}

TEST_F(BackgroundImageCommands, RotateByTypedAngleKeepsThePixelSize)
{
    MakePicture(4, 2, 0.5, 0.5);
    inputs_ = {"90"};
    Enter({"bkang"});
    Picture p = Current();
    EXPECT_EQ(p.columns, 2);
    EXPECT_EQ(p.rows, 4);
    EXPECT_DOUBLE_EQ(p.width, 1.0);
    EXPECT_DOUBLE_EQ(p.height, 2.0);
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"BKANG"}));
    UndoOnce();
    EXPECT_EQ(Current().columns, 4);

    inputs_ = {std::nullopt};  // Cancel
    Enter({"bkang"});
    EXPECT_EQ(UndoSteps(), 1);  // only the undone step
    EXPECT_EQ(Current().columns, 4);
}

TEST_F(BackgroundImageCommands, RotateToHorizontalReducesTheAngle)
{
    MakePicture(4, 2, 1.0, 1.0);
    // A line drawn from right to left at 180 + 90 degrees: reduced to a quarter turn.
    Enter({"bkang2", "3,1", "3,0"});
    const Picture p = Current();
    EXPECT_EQ(p.columns, 2);
    EXPECT_EQ(p.rows, 4);
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"BKANG2"}));
}

TEST_F(BackgroundImageCommands, ScaleAgainstKnownLengths)
{
    MakePicture(100, 50, 1.0, 1.0);
    // Horizontal reference 10 long is 20 in truth; Enter at the vertical point and OK keeps the ratio.
    Frame().SetMessageBoxAnswer(IDOK);
    const size_t mark = Frame().HistorySize();
    Enter({"bkscale", "0,0", "10,0", "20", ""});
    Picture p = Current();
    EXPECT_DOUBLE_EQ(p.width, 200.0);
    EXPECT_DOUBLE_EQ(p.height, 100.0);
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"BKSCALE"}));
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "BKSCALE"));

    // Back to one unit a pixel across; a vertical reference of its own, 5 long at 2 units a pixel, is 25.
    Enter({"bkscale", "0,0", "10,0", "5", "0,0", "0,5", "25"});
    p = Current();
    EXPECT_DOUBLE_EQ(p.width, 100.0);
    EXPECT_DOUBLE_EQ(p.height, 500.0);
    EXPECT_EQ(UndoSteps(), 2);
}

TEST_F(BackgroundImageCommands, ScaleRefusesTooShortLinesAndLengthsOfZero)
{
    MakePicture(100, 50, 1.0, 1.0);
    const Picture before = Current();
    // 1/50 of the world width is 2: a shorter line is refused, that length exactly is accepted.
    const size_t mark = Frame().HistorySize();
    Enter({"bkscale", "0,0", "1.9,0"});
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "The distance between 2 points is too close."));
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(UndoSteps(), 0);

    // A true length of 0 or less is refused and asked again; Esc then ends without a change.
    Frame().TypeLine("bkscale");
    Frame().TypeLine("0,0");
    Frame().TypeLine("2,0");
    EXPECT_NE(Frame().Prompt().find("[Current : 2.00]"), std::string::npos) << Frame().Prompt();
    Frame().TypeLine("0");
    Frame().TypeLine("-3");
    EXPECT_TRUE(Engine().IsCommandRunning());
    Enter({kEsc});
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(UndoSteps(), 0);

    // Cancel at the vertical question ends without a change.
    Frame().SetMessageBoxAnswer(IDCANCEL);
    Enter({"bkscale", "0,0", "2,0", "4", ""});
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(BackgroundImageCommands, CropTakesTheCornersInAnyOrder)
{
    MakePicture(10, 10, 1.0, 1.0);
    // World y up, rows from the top: the corners (2,3) and (6,8) are columns 2..6, rows 2..7.
    Enter({"bkcrop", "6,8", "2,3"});
    const Picture p = Current();
    EXPECT_EQ(p.columns, 4);
    EXPECT_EQ(p.rows, 5);
    EXPECT_EQ(p.firstPixel, 2 + 10 * 2);
    EXPECT_DOUBLE_EQ(p.width, 4.0);
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{""}));

    // Corners past the lower and left edges are clamped into the picture.
    Enter({"bkcrop", "-5,-5", "2,2"});
    EXPECT_EQ(Current().columns, 2);
    EXPECT_EQ(UndoSteps(), 2);
}

TEST_F(BackgroundImageCommands, SizeWithNothingToAskResamples)
{
    MakePicture(40, 20, 1.0, 1.0);
    ResampleDialog answer;
    answer.changed = true;
    answer.newWidth = 20;
    answer.newHeight = 10;
    answer.pixelsPerInch = 100.0;
    resampleAnswer_ = answer;
    const auto boxes = Frame().MessageBoxes().size();
    Enter({"bksize"});
    EXPECT_EQ(Frame().MessageBoxes().size(), boxes);  // one unit a pixel: no question
    const Picture p = Current();
    EXPECT_EQ(p.columns, 20);
    EXPECT_DOUBLE_EQ(p.width, 20.0);
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{""}));

    // Only the resolution changed: nothing happens.
    answer.changed = false;
    resampleAnswer_ = answer;
    Enter({"bksize"});
    EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(BackgroundImageCommands, SizeOfACalibratedPictureAsksFirst)
{
    MakePicture(40, 20, 1.000001, 1.0);
    Frame().SetMessageBoxAnswer(IDCANCEL);
    Enter({"bksize"});
    EXPECT_EQ(Frame().MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_, 0);

    MakePicture(40, 20, 1.00000005, 1.0);  // still one unit a pixel
    Enter({"bksize"});
    EXPECT_EQ(Frame().MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_, 1);
}

TEST_F(BackgroundImageCommands, InfoSetsTheWorldSizeFromTheNewResolution)
{
    MakePicture(200, 100, 1.0, 1.0);
    infoPixelsPerMetre_ = 3937;  // 100 dots per inch
    Enter({"bkinfo"});
    const Picture p = Current();
    double unitSize = 0.0;
    Frame().RunOnUiThread([&] { unitSize = Database().UnitSize(); });
    EXPECT_NEAR(p.width, 200 * 25.4 / (3937 / 100.0 * 2.54) / unitSize, 1e-9);
    EXPECT_EQ(UndoSteps(), 0);

    infoPixelsPerMetre_ = 0;  // Cancel
    Enter({"bkinfo"});
    EXPECT_EQ(Current(), p);
}

TEST_F(BackgroundImageCommands, ToggleShowsAndHidesWithoutUndo)
{
    MakePicture(4, 3, 1.0, 1.0);
    const size_t mark = Frame().HistorySize();
    // The menu's entry runs it, and so does the name typed as the menu shows it.
    Frame().RunMacro("^C^C_imagetoggle");
    Frame().RunMacro("^C^C_imagetoggle");
    const auto lines = Frame().HistorySince(mark);
    EXPECT_TRUE(Contains(lines, "Hides the background image.")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "Shows the background image."));
    EXPECT_EQ(UndoSteps(), 0);

    const size_t typed = Frame().HistorySize();
    Frame().TypeLine("_imagetoggle");
    const auto typedLines = Frame().HistorySince(typed);
    EXPECT_TRUE(Contains(typedLines, "Hides the background image.")) << ::testing::PrintToString(typedLines);
    EXPECT_FALSE(AnyContains(typedLines, "Unknown command"));
}

TEST_F(BackgroundImageCommands, AFailedOperationLeavesPictureAndHistory)
{
    // Crop to an empty rectangle: the raster refuses, the record is dropped, the picture stays.
    MakePicture(10, 10, 1.0, 1.0);
    const Picture before = Current();
    Enter({"bkcrop", "3,3", "3,7"});
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(BackgroundImageCommands, CameraArrayWithoutAPictureOnlySaysSo)
{
    const size_t mark = Frame().HistorySize();
    const int beeps = Frame().BeepCount();
    Enter({"carr"});
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "Please open a picture first! then do this demo."));
    EXPECT_EQ(Frame().BeepCount(), beeps);
    EXPECT_EQ(UndoSteps(), 0);
    int32_t entities = -1;
    Frame().RunOnUiThread([&] { entities = Database().CurrentBlock()->Entities().Count(); });
    EXPECT_EQ(entities, 0);
}

TEST_F(BackgroundImageCommands, CameraArrayDeclinesAPictureThatNeedsTooManyPositions)
{
    // 400 x 300 pixels of 10 units at 200 dpi: steps of 2.56 x 1.92 units would need 1563 x 1563
    // positions, which drawing cannot bear.
    MakePicture(400, 300, 10, 10);
    Frame().RunOnUiThread([&] { Database().BackgroundImage()->Raster().SetResolution(7874); });
    const size_t mark = Frame().HistorySize();
    Enter({"carr"});
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "The picture is too large for the camera array: it needs more "
                                                     "than 10000 camera positions."));
    EXPECT_EQ(UndoSteps(), 0);
    int32_t entities = -1;
    Frame().RunOnUiThread([&] { entities = Database().CurrentBlock()->Entities().Count(); });
    EXPECT_EQ(entities, 0);
}

TEST_F(BackgroundImageCommands, CameraArrayCoversThePictureOnLayerZeroAsOneUndoStep)
{
    MakePicture(40, 30, 0.1, 0.1);  // 4 x 3 drawing units
    Frame().RunOnUiThread([&] {
        Database().BackgroundImage()->Raster().SetResolution(7874);  // 200 dpi
        Database().SetCurrentLayer(Database().LayerList()->GetOrCreateLayer("walls"));
    });
    const Picture before = Current();
    const size_t mark = Frame().HistorySize();
    Enter({"carr"});
    EXPECT_TRUE(Contains(Frame().HistorySince(mark),
                         "You can adjust the angle of Camera by moveing the blue grip point."));

    struct Seen {
        double width = 0, height = 0, fovPercent = 0, angle = 1;
        uint32_t resolution = 0, columns = 0, rows = 0;
        std::string layer;
    };
    auto cameras = [&] {
        std::vector<Seen> seen;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities())
                if (auto* camera = dynamic_cast<CCameraArraySim*>(entity))
                    seen.push_back({camera->areaWidth, camera->areaHeight, camera->fovPercent, camera->angle,
                                    camera->resolution, camera->columns, camera->rows,
                                    camera->Layer() ? camera->Layer()->Name() : ""});
        });
        return seen;
    };
    const std::vector<Seen> seen = cameras();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_DOUBLE_EQ(seen[0].width, 4.0);
    EXPECT_DOUBLE_EQ(seen[0].height, 3.0);
    EXPECT_EQ(seen[0].resolution, 200u);
    EXPECT_DOUBLE_EQ(seen[0].fovPercent, 0.8);
    EXPECT_EQ(seen[0].angle, 0.0);
    EXPECT_EQ(seen[0].layer, "0");
    // Drawn at once: steps of 3.2 x 0.8 by 2.4 x 0.8 need 2 x 2 positions over 4 x 3.
    EXPECT_EQ(seen[0].columns, 2u);
    EXPECT_EQ(seen[0].rows, 2u);
    EXPECT_EQ(Current(), before);

    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"Camera Array"}));
    EXPECT_EQ(UndoOnce(), "Camera Array");
    EXPECT_TRUE(cameras().empty());
    EXPECT_EQ(Current(), before);
}
