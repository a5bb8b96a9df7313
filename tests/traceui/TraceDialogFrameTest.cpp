// "trace" typed in the headless frame with the tracing dialogs registered as the program registers
// them: the Set Parameter window opens (on the GUI thread, as in the program), and its Run button
// traces the background image.
#include "drawing/GxBlock.h"
#include "drawing/GxImage.h"
#include "engine/HeadlessTestSupport.h"
#include "platform/GuiThreadCall.h"
#include "trace/TraceCommands.h"
#include "trace/TraceDialogs.h"
#include "trace/TraceOptions.h"
#include "traceui/CSetParameterDlg.h"
#include "traceui/TraceDialogRunners.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class TraceDialogFrameTest : public HeadlessFrameTest {
protected:
    TraceDialogFrameTest()
    {
        saved_.Copy(TraceSettings);
        TraceSettings.SetDefaults();
        TraceSettings.b_AutoGray = false;
        frame_.reset();
        HeadlessFrame::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterTraceCommands};
        frame_ = std::make_unique<HeadlessFrame>(options);
        RegisterTraceDialogs();
        // The frame's UI thread is not the GUI thread: the window runs where the program runs it.
        Frame().SetModalHandler([](CommandDialog& dialog) {
            if (!dynamic_cast<SetParameterDialog*>(&dialog))
                return dialog.DoModal();  // the progress dialog's plain form runs the trace
            int32_t result = 0;
            CallOnGuiThread([&] { result = dialog.DoModal(); });
            return result;
        });
    }
    ~TraceDialogFrameTest() override
    {
        frame_.reset();
        RegisterCommandDialog(kSetParameterDialog, nullptr);
        RegisterCommandDialog(kSelectLayerBasisDialog, nullptr);
        RegisterCommandDialog(kTracePreferencesDialog, nullptr);
        TraceSettings.Copy(saved_);
    }

    // A dark bar on light paper.
    void MakeBackground()
    {
        Frame().RunOnUiThread([this] {
            auto image = std::make_unique<GxImage>();
            RasterImage& raster = image->Raster();
            ASSERT_TRUE(raster.Create(300, 200, 8));
            raster.SetGrayRampPalette();
            for (int32_t y = 0; y < 200; ++y)
                for (int32_t x = 0; x < 300; ++x)
                    raster.Row(y)[x] = (y >= 98 && y <= 102 && x >= 30 && x <= 270) ? 30 : 230;
            raster.SetResolution(3937);
            image->SetPixelSize(0.25, 0.25);
            Database().SetBackgroundImage(std::move(image));
        });
    }

    // Types the command on another thread while this (GUI) thread serves the dialog.
    void TypeServingDialogs(const char* command)
    {
        std::atomic<bool> done{false};
        std::thread typist([&] {
            Frame().TypeLine(command);
            Frame().WaitUntilSettled(20000);
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        typist.join();
    }

    size_t EntityCount()
    {
        size_t count = 0;
        Frame().RunOnUiThread([&] { count = Database().CurrentBlock()->Entities().Count(); });
        return count;
    }

    TraceOptions saved_;
};

TEST_F(TraceDialogFrameTest, TraceOpensTheSetParameterDialogAndRunTraces)
{
    MakeBackground();
    QString title;
    QString okText;
    bool runShown = true;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CSetParameterDlg*>(window);
            if (!dialog || !dialog->isVisible())
                continue;
            title = dialog->windowTitle();
            okText = static_cast<QPushButton*>(dialog->Item(1))->text();
            runShown = dialog->Item(1001)->isVisibleTo(dialog);
            static_cast<QPushButton*>(dialog->Item(1))->click();
        }
    });
    watcher.start(20);
    TypeServingDialogs("trace");
    watcher.stop();
    EXPECT_EQ(title, "Set parameter");
    EXPECT_EQ(okText, "&Run");
    EXPECT_FALSE(runShown);
    EXPECT_GT(EntityCount(), 0u);
}

TEST_F(TraceDialogFrameTest, CancelledDialogTracesNothing)
{
    MakeBackground();
    bool seen = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CSetParameterDlg*>(window);
            if (dialog && dialog->isVisible()) {
                seen = true;
                dialog->reject();
            }
        }
    });
    watcher.start(20);
    TypeServingDialogs("trace");
    watcher.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(EntityCount(), 0u);
}

} // namespace
