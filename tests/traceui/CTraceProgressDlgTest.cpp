// The tracing progress dialog: step counter, bar ranges and countdown, Stop, and a whole run.
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/HandleArray.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TraceOptions.h"
#include "traceui/CTraceProgressDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives CTraceProgressDlg directly. Each test builds a dialog, feeds it steps or positions
// through its public calls or HandleMessage, and reads back the counter text, the bar range and
// value, or the result of a whole modal run. The fixture makes the engine's session context
// current for the thread, opens a fresh drawing, and saves the global TraceSettings before setting
// them to defaults. Teardown restores the settings and the context, so no test leaks into the
// next. SetUpRun wires one shared raster and handle array into a dialog before DoModal runs it.
class TraceProgressDlgTest : public ::testing::Test {
protected:
    // The previous context is captured in the initialiser list so the destructor can put it back,
    // and the database and settings below are touched only after this context is current.
    TraceProgressDlgTest() : previous_(SetThreadSessionContext(&engine_.Context()))
    {
        engine_.Database().New();
        // Copy before SetDefaults; otherwise the saved copy would already hold defaults and
        // teardown could not restore the earlier settings.
        saved_.Copy(TraceSettings);
        TraceSettings.SetDefaults();
    }
    ~TraceProgressDlgTest() override
    {
        TraceSettings.Copy(saved_);
        SetThreadSessionContext(previous_);
    }

    // A 1-bit raster with a few long strokes, large enough that the run reports many positions.
    void MakeRaster()
    {
        // 600 x 400 pixels at 1 bit per pixel, cleared to 0 before any ink is set.
        ASSERT_TRUE(raster_.Create(600, 400, 1));
        raster_.Fill(0);
        // Every 20 rows a stroke 3 pixels thick runs from x 10 to 589, giving 20 strokes at y 0,
        // 20, …, 380; the lowest reaches row 382.
        for (int y = 0; y < 400; y += 20)
            for (int x = 10; x < 590; ++x)
                for (int t = 0; t < 3; ++t)
                    SetInkPixel(raster_, x, y + t, true);
    }

    // The dialog set up to trace the raster into the engine's drawing.
    void SetUpRun(CTraceProgressDlg& dialog)
    {
        MakeRaster();
        // The dialog points at fixture members, which outlive the dialog each test creates on its
        // own stack.
        dialog.document = &engine_.Database();
        dialog.sourceRaster = &raster_;
        dialog.entityRecord = &handles_;
    }

    CommandEngine engine_;
    SessionContext* previous_;
    TraceOptions saved_;
    RasterImage raster_;
    HandleArray handles_;
};

TEST_F(TraceProgressDlgTest, TheStepCounterCountsTheStepsBegunAgainstTheTotal)
{
    CTraceProgressDlg dialog;
    // Five AddStep calls after the reset make the total 5, and each BeginStep advances the first
    // number, so three begins read 1 / 5, 2 / 5, 3 / 5.
    dialog.ResetStepCount();
    for (int i = 0; i < 5; ++i)
        dialog.AddStep();
    const char* texts[] = {"Trace center line", "Generate polyline", "Connect line"};
    const char* expected[] = {"1 / 5", "2 / 5", "3 / 5"};
    for (int i = 0; i < 3; ++i) {
        dialog.BeginStep(texts[i], 100);
        EXPECT_EQ(dialog.StepCounterText(), expected[i]);
        EXPECT_EQ(dialog.StepText(), texts[i]);
    }
}

TEST_F(TraceProgressDlgTest, ThinningStepsCountDownTheRemovedPixels)
{
    CTraceProgressDlg dialog;
    dialog.BeginStep("Thin first step", 100);
    const int reported[] = {5000, 1200, 300, 0};
    // The first report, 5000, becomes the bar maximum. Later reports are remaining pixels, shown
    // as maximum minus count: 5000-1200=3800, 5000-300=4700 and 5000-0=5000. The first position
    // shows 125 rather than 0.
    const int shown[] = {125, 3800, 4700, 5000};
    for (int i = 0; i < 4; ++i) {
        dialog.SetPos(reported[i]);
        EXPECT_EQ(dialog.BarMaximum(), 5000);
        EXPECT_EQ(dialog.BarValue(), shown[i]);
    }
}

TEST_F(TraceProgressDlgTest, OtherStepsShowThePositionAndStepDoneFillsTheBar)
{
    CTraceProgressDlg dialog;
    // The title travels as a pointer packed into the last parameter, and a title without thinning
    // makes the bar show positions as given.
    dialog.HandleMessage(WM_CAD_STEP_TITLE, 0, reinterpret_cast<intptr_t>("Generate polyline"));
    dialog.HandleMessage(WM_CAD_STEP_PROGRESS, 30, 0);
    EXPECT_EQ(dialog.BarValue(), 30);
    dialog.StepTo(nullptr, 60);
    EXPECT_EQ(dialog.BarValue(), 60);
    // Step done moves the bar to 100, whatever the last position was.
    dialog.HandleMessage(WM_CAD_STEP_DONE, 0, 0);
    EXPECT_EQ(dialog.BarValue(), 100);
}

TEST_F(TraceProgressDlgTest, WithoutADocumentItClosesWithCancelAndTracesNothing)
{
    CTraceProgressDlg dialog;
    // With no document set, nothing is traced and DoModal returns 2, the close this test's name
    // calls Cancel.
    EXPECT_EQ(dialog.DoModal(), 2);
}

TEST_F(TraceProgressDlgTest, ARunTracesIntoTheDrawingAndEnterOrEscapeDoNothing)
{
    CTraceProgressDlg dialog;
    SetUpRun(dialog);
    // Keys pressed while it runs are ignored.
    QTimer::singleShot(0, &dialog, [&dialog] {
        for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &press);
        }
    });
    // A finished run returns 1 here; the Stop test gets 1 as well, so LastOutcome is what tells a
    // completed run from a cancelled one.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.LastOutcome(), TraceRunProcess::Outcome::kEntities);
    EXPECT_GT(handles_.Count(), 0);
    EXPECT_EQ(dialog.ResultCode(), CTraceProgressDlg::kResultNone);
}

TEST_F(TraceProgressDlgTest, StopCancelsTheRunningTraceAndNothingIsWritten)
{
    CTraceProgressDlg dialog;
    SetUpRun(dialog);
    // The click reaches the dialog while the trace runs, when it lets the UI breathe.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.StopButton()->click(); });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.LastOutcome(), TraceRunProcess::Outcome::kCancelled);
    EXPECT_EQ(dialog.ResultCode(), static_cast<int32_t>(PROCESS_RESULT_CANCELLED));
    // Both the handle record and the current block stay empty, so a cancelled run leaves no
    // partial entities behind.
    EXPECT_EQ(handles_.Count(), 0);
    EXPECT_EQ(engine_.Database().CurrentBlock()->Entities().Count(), 0);
}

} // namespace
