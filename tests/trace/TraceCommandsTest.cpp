// The tracing commands in the headless frame: the Set Parameter dialog's settings and answers decide
// whether the background is traced; layer separation by width and its single undo step.
#include "TraceSettingsGuard.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "engine/HeadlessTestSupport.h"
#include "engine/SessionContext.h"
#include "raster/RowBands.h"
#include "trace/SeparateLayersByWidth.h"
#include "trace/TraceCommands.h"
#include "trace/TraceDialogs.h"
#include "trace/TraceOptions.h"
#include "trace/TraceRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

namespace {

// Holds the real result of the last command run through Recorded; it is atomic because the command
// writes it and the test body reads it only after the frame has settled.
std::atomic<int32_t> lastResult{0};

// Wraps a command so its own result is stored in lastResult while the frame always gets CMD_OK
// back; a test can then expect kTraceRunFailed from lastResult after WaitUntilSettled.
template <CommandResult (*Command)()>
CommandResult Recorded()
{
    lastResult = Command();
    return CMD_OK;
}

// Size in pixels of the pictures that MakeBackground and the undo test build.
constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 120;

class TraceCommandsTest : public HeadlessFrameTest {
protected:
    // Replaces the base fixture's frame with one that has the drawing and trace command sets, then
    // adds the three recording wrappers under names of their own, so "trace" and "tracerec" both
    // reach TraceCommand. Settings start from their defaults with b_AutoGray off and i_Gray at
    // 128. lastResult is a global shared by every test, so it is cleared here.
    TraceCommandsTest()
    {
        // The old frame is released before the new one is made, so the two never exist side by
        // side.
        frame_.reset();
        HeadlessFrame::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterTraceCommands};
        frame_ = std::make_unique<HeadlessFrame>(options);
        EXPECT_EQ(AddCommand("tracerec", &Recorded<&TraceCommand>), CMD_OK);
        EXPECT_EQ(AddCommand("tracesetrec", &Recorded<&TraceSetCommand>), CMD_OK);
        EXPECT_EQ(AddCommand("traceparamrec", &Recorded<&TraceParamCommand>), CMD_OK);
        TraceSettings.SetDefaults();
        TraceSettings.b_AutoGray = false;
        TraceSettings.i_Gray = 128;
        lastResult = 0;
    }

    // A horizontal bar 5 pixels thick on a grey picture of 100 dpi.
    void MakeBackground()
    {
        // Like every database access in these tests, the picture is built inside RunOnUiThread.
        Frame().RunOnUiThread([this] {
            auto image = std::make_unique<GxImage>();
            RasterImage& raster = image->Raster();
            // An ASSERT inside the lambda returns only from the lambda: if Create fails, the
            // filling is skipped but MakeBackground still returns normally.
            ASSERT_TRUE(raster.Create(kWidth, kHeight, 8));
            raster.SetGrayRampPalette();
            // Rows 58 to 62 (5 rows) and columns 20 to 179 (160 columns) get the dark value 40;
            // every other pixel gets the light value 230.
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    raster.Row(y)[x] = (y >= 58 && y <= 62 && x >= 20 && x <= 179) ? 40 : 230;
            // 3937 pixels per metre is 100 dots per inch, since 3937 / 39.37 = 100.
            raster.SetResolution(3937);
            image->SetPixelSize(0.25, 0.25);
            Database().SetBackgroundImage(std::move(image));
        });
    }

    // Answers every Set Parameter dialog with the answer, recording its settings.
    void AnswerParameterDialog(int32_t answer)
    {
        // The handler stays on the frame for every modal dialog until it is replaced. For a Set
        // Parameter dialog it records the run mode, the raster mode, whether a source image was
        // attached and whether any histogram bin is non-zero. The seen fields keep -1 and false
        // until such a dialog appears, which is how a test sees that no dialog was shown.
        Frame().SetModalHandler([this, answer](CommandDialog& dialog) {
            if (auto* parameters = dynamic_cast<SetParameterDialog*>(&dialog)) {
                seenRunMode = parameters->runMode;
                seenRasterMode = parameters->rasterMode;
                seenImage = parameters->sourceImage != nullptr;
                // Cleared for each dialog, so a histogram seen by an earlier dialog cannot make a
                // later empty one look filled.
                seenHistogram = false;
                for (uint8_t bin : parameters->histogram)
                    seenHistogram = seenHistogram || bin != 0;
                return answer;
            }
            // The layer basis dialog gets basisName, which lets a test ask for a series that does
            // not exist.
            if (auto* basis = dynamic_cast<SelectLayerBasisDialog*>(&dialog)) {
                basis->name = basisName;
                return answer;
            }
            // Dialogs other than these two run as they are; answering the progress dialog here
            // would stop the trace from running.
            return dialog.DoModal();  // the progress dialog runs the trace
        });
    }

    size_t EntityCount()
    {
        size_t count = 0;
        // count is captured by reference, so RunOnUiThread has to finish the lambda before it
        // returns; the same holds for the names in LayerNames.
        Frame().RunOnUiThread([&] { count = Database().CurrentBlock()->Entities().Count(); });
        return count;
    }

    std::vector<std::string> LayerNames()
    {
        std::vector<std::string> names;
        // Names are collected in list order, so comparing the vectors also checks the order of the
        // layers.
        Frame().RunOnUiThread([&] {
            for (GxLayer* layer : *Database().LayerList())
                names.push_back(layer->Name());
        });
        return names;
    }

    // The values a Set Parameter dialog last showed; -1 and false mean that no such dialog has
    // been seen since the fixture was built.
    int32_t seenRunMode = -1;
    int32_t seenRasterMode = -1;
    bool seenImage = false;
    bool seenHistogram = false;
    // Series name given to every Select Layer Basis dialog.
    std::string basisName = "Default";
    TraceSettingsGuard guard;
};

TEST_F(TraceCommandsTest, TraceTypedOnTheCommandLineTracesTheBackground)
{
    MakeBackground();
    AnswerParameterDialog(kDialogOk);
    Frame().TypeLine("trace");
    // Waits until both the command and the trace it started have ended.
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(seenRunMode, 1);
    EXPECT_EQ(seenRasterMode, 1);
    EXPECT_TRUE(seenImage);
    EXPECT_TRUE(seenHistogram);
    // The single bar on the background comes back as exactly one entity.
    EXPECT_EQ(EntityCount(), 1u);
}

TEST_F(TraceCommandsTest, UndoingATraceGivesTheRasterBackBitForBitAndRedoTheTracedOne)
{
    // Snapshot of the background raster as packed DIB bytes, compared byte for byte before and
    // after undo.
    const auto packedDib = [this] {
        std::vector<uint8_t> dib;
        Frame().RunOnUiThread([&] { EXPECT_TRUE(Database().BackgroundImage()->Raster().GetPackedDib(dib)); });
        return dib;
    };
    // Undoes (or redoes) until the history has nothing left in that direction, so the whole
    // history is walked in one call.
    const auto walkHistory = [this](bool back) {
        Frame().RunOnUiThread([&] {
            std::string label;
            // The loop body is empty: the Undo or Redo call in the condition does the work, and
            // the loop ends when it returns false.
            while (back ? Database().Undo().Undo(label) : Database().Undo().Redo(label)) {
            }
        });
    };
    // Grey (binarised into a new bitmap) and already 1-bit (only its palette changes).
    for (const bool oneBit : {false, true}) {
        SCOPED_TRACE(oneBit ? "1-bit" : "grey");
        Frame().RunOnUiThread([this, oneBit] {
            auto image = std::make_unique<GxImage>();
            RasterImage& raster = image->Raster();
            ASSERT_TRUE(raster.Create(kWidth, kHeight, 8));
            raster.SetGrayRampPalette();
            // An L: a long bar and a short upright at its left end, on a faintly varying ground.
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    // Ink is the bar (rows 90 to 94, columns 20 to 179) and the upright (columns
                    // 20 to 24, rows 30 to 119). Ink values run from 30 to 36 and the ground from
                    // 220 to 250, because (x * y) % 31 is at most 30, so a threshold of 128 splits
                    // the two cleanly.
                    const bool ink = (y >= 90 && y <= 94 && x >= 20 && x <= 179) || (x >= 20 && x <= 24 && y >= 30);
                    raster.Row(y)[x] = ink ? static_cast<uint8_t>(30 + x % 7) : static_cast<uint8_t>(220 + (x * y) % 31);
                }
            if (oneBit) {
                // In the 1-bit case the same picture is first thresholded at 128, so the trace
                // starts from a raster that is already two-level.
                ASSERT_TRUE(raster.Threshold(128, nullptr));
            }
            raster.SetResolution(3937);
            image->SetPixelSize(0.25, 0.25);
            Database().SetBackgroundImage(std::move(image));
        });
        const std::vector<uint8_t> before = packedDib();
        AnswerParameterDialog(kDialogOk);
        Frame().TypeLine("trace");
        ASSERT_TRUE(Frame().WaitUntilSettled());
        ASSERT_GT(EntityCount(), 0u);
        const std::vector<uint8_t> traced = packedDib();
        // The trace has to change the raster; otherwise the later checks would pass even if undo
        // restored nothing.
        ASSERT_NE(traced, before);

        // Undoing everything removes the traced entities and restores the exact bytes of the
        // raster; redo restores the traced bytes, and a second undo shows that the round trip can
        // be repeated.
        walkHistory(true);
        EXPECT_EQ(EntityCount(), 0u);
        EXPECT_EQ(packedDib(), before);
        walkHistory(false);
        EXPECT_GT(EntityCount(), 0u);
        EXPECT_EQ(packedDib(), traced);
        walkHistory(true);
        EXPECT_EQ(packedDib(), before);
    }
}

namespace {

// The band of the band runner's runs that fails as one short of memory would (-1: none).
std::atomic<int32_t> failingBand{-1};

// Called by the band runner for each band; it throws std::bad_alloc only for the band number in
// failingBand, and -1 matches none because the bands are numbered from 0.
void FailTheChosenBand(int32_t band)
{
    if (band == failingBand.load())
        throw std::bad_alloc();
}

// Hooks every band of the band runner while alive, failing none until a band is chosen.
class BandFailure {
public:
    // Installs the hook, keeps the hook it replaces and arms no band.
    BandFailure() : previous_(RowBands::SetBandHook(&FailTheChosenBand)) { failingBand = -1; }
    // Clears the chosen band and puts the previous hook back, so later tests run their bands
    // without failures.
    ~BandFailure()
    {
        failingBand = -1;
        RowBands::SetBandHook(previous_);
    }
    // Copying is deleted, so the previous hook is put back exactly once.
    BandFailure(const BandFailure&) = delete;
    BandFailure& operator=(const BandFailure&) = delete;

private:
    RowBands::BandHook previous_;
};

} // namespace

// A trace whose work runs out of memory, in the band of the thread that runs it (the binarisation)
// or in a band of another (the thinning of a tall picture), ends with the reason on the command
// line; the drawing, the background image and the undo history are as they were.
TEST_F(TraceCommandsTest, ATraceThatRunsOutOfMemoryLeavesTheDrawingAsItWas)
{
    // A 600-row picture, so that the band count checked below can reach two bands.
    constexpr int32_t kTallWidth = 300, kTallHeight = 600;
    Frame().RunOnUiThread([this] {
        auto image = std::make_unique<GxImage>();
        RasterImage& raster = image->Raster();
        ASSERT_TRUE(raster.Create(kTallWidth, kTallHeight, 8));
        raster.SetGrayRampPalette();
        // A long upright bar and a short cross bar near its top, on light paper.
        for (int32_t y = 0; y < kTallHeight; ++y)
            for (int32_t x = 0; x < kTallWidth; ++x) {
                const bool ink = (x >= 40 && x <= 45 && y >= 30 && y <= 570) || (y >= 500 && y <= 504 && x >= 40 && x <= 200);
                raster.Row(y)[x] = ink ? 40 : 230;
            }
        raster.SetResolution(3937);
        image->SetPixelSize(0.25, 0.25);
        Database().SetBackgroundImage(std::move(image));
        // A line is added beforehand, so a count of 1 after a failed trace shows that the drawing
        // is unchanged rather than emptied.
        Database().CurrentBlock()->AddEntity(new GxLine(Point2d(0, 0), Point2d(10, 3)));
    });
    const auto packedDib = [this] {
        std::vector<uint8_t> dib;
        Frame().RunOnUiThread([&] { EXPECT_TRUE(Database().BackgroundImage()->Raster().GetPackedDib(dib)); });
        return dib;
    };
    // Counts undo records by following next from First; a failed trace must add none.
    const auto undoSteps = [this] {
        int steps = 0;
        Frame().RunOnUiThread([&] {
            for (UndoRecord* record = Database().Undo().First(); record; record = record->next)
                ++steps;
        });
        return steps;
    };
    const std::vector<uint8_t> before = packedDib();
    const int stepsBefore = undoSteps();
    // Stays alive to the end of the test, including the last trace, which runs with band -1.
    const BandFailure failure;
    // The band fails once the Set Parameter dialog is answered: the work of the trace begins.
    const auto answerFailing = [this](int32_t band) {
        Frame().SetModalHandler([band](CommandDialog& dialog) {
            if (dynamic_cast<SetParameterDialog*>(&dialog)) {
                failingBand = band;
                return kDialogOk;
            }
            return dialog.DoModal();
        });
    };
    // Band 0 is always tested; band 1 is tested only when RowBands::Count, given 600 rows and the
    // arguments 0 and 256, yields at least two bands.
    std::vector<int32_t> bands{0};
    if (RowBands::Count(kTallHeight, 0, 256) >= 2)
        bands.push_back(1);
    for (const int32_t band : bands) {
        SCOPED_TRACE("band " + std::to_string(band));
        answerFailing(band);
        // Marks where this run's command-line output begins, so the message is searched for only
        // in the new lines.
        const size_t historyBefore = Frame().HistorySize();
        Frame().TypeLine("trace");
        ASSERT_TRUE(Frame().WaitUntilSettled());
        EXPECT_TRUE(AnyContains(Frame().HistorySince(historyBefore), "Tracing ran out of memory"))
            << ::testing::PrintToString(Frame().HistorySince(historyBefore));
        // Still only the line added before, the same raster bytes, no new undo record and no
        // command left running.
        EXPECT_EQ(EntityCount(), 1u);
        EXPECT_EQ(packedDib(), before);
        EXPECT_EQ(undoSteps(), stepsBefore);
        EXPECT_FALSE(Engine().IsCommandRunning());
    }

    // With no band failing, the same trace goes through.
    answerFailing(-1);
    Frame().TypeLine("trace");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    // The line added before plus at least one traced entity.
    EXPECT_GT(EntityCount(), 1u);
    EXPECT_NE(packedDib(), before);
}

TEST_F(TraceCommandsTest, WithoutBackgroundTheCommandsFailOrOnlySetOptions)
{
    AnswerParameterDialog(kDialogOk);
    const size_t historyBefore = Frame().HistorySize();
    Frame().TypeLine("tracerec");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    // With no background image, tracerec fails before any dialog is shown.
    EXPECT_EQ(lastResult, kTraceRunFailed);
    EXPECT_EQ(seenRunMode, -1);  // no dialog
    // The user learns why nothing happened.
    EXPECT_TRUE(AnyContains(Frame().HistorySince(historyBefore), "no background image to trace"));

    // The display still regenerates: a later command runs and ends.
    Frame().TypeLine("traceparamrec");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(lastResult, kTraceRunFailed);
    // traceparamrec still opens its dialog without a background, in raster mode 2 and run mode 2
    // with no source image; an OK answer keeps the options and reports kTraceRunFailed.
    EXPECT_EQ(seenRasterMode, 2);
    EXPECT_EQ(seenRunMode, 2);
    EXPECT_FALSE(seenImage);
}

TEST_F(TraceCommandsTest, DialogAnswersDecideWhetherTheBackgroundIsTraced)
{
    MakeBackground();
    // One command with one dialog answer, and the expected result in lastResult, run mode and
    // entity count. The count is read from the drawing each time, so every case before the last
    // must add nothing; only the kRun answer traces, giving the one entity.
    struct Case {
        const char* command;
        int32_t answer;
        int32_t result;
        int32_t runMode;
        size_t entities;
    };
    const Case cases[] = {
        {"tracerec", kDialogCancel, kTraceRunFailed, 1, 0},
        {"tracesetrec", kDialogOk, CMD_OK, 1, 0},
        {"tracesetrec", kDialogCancel, CMD_OK, 1, 0},
        {"traceparamrec", kDialogOk, kTraceRunFailed, 2, 0},   // OK keeps the options only
        {"traceparamrec", SetParameterDialog::kRun, CMD_OK, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " answered " + std::to_string(c.answer));
        AnswerParameterDialog(c.answer);
        Frame().TypeLine(c.command);
        ASSERT_TRUE(Frame().WaitUntilSettled());
        EXPECT_EQ(lastResult, c.result);
        EXPECT_EQ(seenRunMode, c.runMode);
        EXPECT_EQ(EntityCount(), c.entities);
    }
}

TEST_F(TraceCommandsTest, WidthLayerNamesRoundTrip)
{
    EXPECT_EQ(SeparateLayersByWidth::WidthLayerName(0.5), "0_5000");
    EXPECT_EQ(SeparateLayersByWidth::WidthLayerName(0), "0_0000");
    EXPECT_EQ(SeparateLayersByWidth::WidthLayerName(2), "2_0000");
    // WidthLayerName keeps four decimals with an underscore for the point, so 0.10004 and 0.1
    // share the layer "0_1000".
    EXPECT_EQ(SeparateLayersByWidth::WidthLayerName(0.10004), "0_1000");
    EXPECT_DOUBLE_EQ(SeparateLayersByWidth::LayerNameWidth("0_5000"), 0.5);
}

// Adds four entities on the current layer, with widths of 0, 1.9685, 7 and 0, on top of the bar
// background.
class SeparateLayersTest : public TraceCommandsTest {
protected:
    SeparateLayersTest()
    {
        MakeBackground();
        Frame().RunOnUiThread([this] {
            GxBlock* block = Database().CurrentBlock();
            auto add = [&](GxEntity* entity, double width) {
                Database().AssignCurrentLayer(entity);
                entity->SetLineWidth(width);
                block->AddEntity(entity);
                return entity;
            };
            traced = add(new GxLine(Point2d(0, 0), Point2d(10, 0)), 0.0);
            // 0.5 mm at 100 dpi (3937 pixels per metre) is 1.9685 pixels wide.
            halfMillimetre = add(new GxLine(Point2d(0, 5), Point2d(10, 5)), 0.5 * 3.937);
            // A width of 7 is expected to land on "other", not on any of the width layers.
            odd = add(new GxArc(), 7.0);
            // An image entity is not sorted, but its layer leaves the table.
            image = add(new GxImage(), 0.0);
            // Every entity starts on this layer; undo must bring them all back to it.
            originalLayer = traced->Layer();
        });
        // Label of the current undo record before the command, used to check that undo returns
        // exactly to it.
        undoBefore = UndoLabel();
    }

    std::string UndoLabel()
    {
        std::string label;
        // An empty label stands for no current undo record.
        Frame().RunOnUiThread([&] { label = Database().Undo().Current() ? Database().Undo().Current()->label : ""; });
        return label;
    }

    GxEntity* traced = nullptr;
    GxEntity* halfMillimetre = nullptr;
    GxEntity* odd = nullptr;
    GxEntity* image = nullptr;
    GxLayer* originalLayer = nullptr;
    std::string undoBefore;
};

TEST_F(SeparateLayersTest, DefaultSeriesGivesOneLayerPerWidthAndOneUndoRestoresThem)
{
    const std::vector<std::string> before = LayerNames();
    AnswerParameterDialog(kDialogOk);
    Frame().TypeLine("seperatelayers");
    ASSERT_TRUE(Frame().WaitUntilSettled());

    // The default series yields the four width layers and "other", and the original layer is gone
    // from the table.
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"0_0000", "0_5000", "1_0000", "2_0000", "other"}));
    Frame().RunOnUiThread([this] {
        EXPECT_EQ(traced->Layer()->Name(), "0_0000");
        EXPECT_EQ(halfMillimetre->Layer()->Name(), "0_5000");
        EXPECT_EQ(odd->Layer()->Name(), "other");
        // Nothing refers to a layer that left the table.
        EXPECT_EQ(image->Layer()->Name(), "other");
        ASSERT_NE(Database().CurrentLayer(), nullptr);
        // The current layer must still be found in the table by its handle, so it is not a layer
        // that has been removed.
        EXPECT_EQ(Database().LayerList()->FindByHandle(Database().CurrentLayer()->Handle()), Database().CurrentLayer());

        std::string label;
        // A single undo step reverses the whole separation: the layers of all entities, the
        // current layer and the layer table.
        ASSERT_TRUE(Database().Undo().Undo(label));
        EXPECT_EQ(traced->Layer(), originalLayer);
        EXPECT_EQ(odd->Layer(), originalLayer);
        EXPECT_EQ(image->Layer(), originalLayer);
        EXPECT_EQ(Database().CurrentLayer(), originalLayer);
    });
    EXPECT_EQ(LayerNames(), before);
    EXPECT_EQ(UndoLabel(), undoBefore);

    // Redo brings the same width layers back.
    Frame().RunOnUiThread([this] {
        std::string label;
        ASSERT_TRUE(Database().Undo().Redo(label));
        EXPECT_EQ(traced->Layer()->Name(), "0_0000");
        // After redo, looking the layer up by name gives the same object the entity points to.
        EXPECT_EQ(Database().LayerList()->FindLayer("0_0000"), traced->Layer());
        EXPECT_EQ(Database().CurrentLayer()->Name(), "other");
    });
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"0_0000", "0_5000", "1_0000", "2_0000", "other"}));
}

TEST_F(SeparateLayersTest, CancelOrAnUnknownSeriesChangesNothing)
{
    const std::vector<std::string> before = LayerNames();
    AnswerParameterDialog(kDialogCancel);
    Frame().TypeLine("seperatelayers");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(LayerNames(), before);

    // With an unknown series name the command must change neither the layers nor the undo history.
    basisName = "no such series";
    AnswerParameterDialog(kDialogOk);
    Frame().TypeLine("seperatelayers");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(LayerNames(), before);
    EXPECT_EQ(UndoLabel(), undoBefore);
}

} // namespace
