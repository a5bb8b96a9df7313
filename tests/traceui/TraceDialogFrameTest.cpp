// "trace" typed in the headless frame with the tracing dialogs registered as the program registers
// them: the Set Parameter window opens (on the GUI thread, as in the program), and its Run button
// traces the background image. "traceperf" opens the preferences, whose drawing properties style the
// entities drawn afterwards.
#include "controls/CFlatButton.h"
#include "drawing/GxBlock.h"
#include "drawing/GxImage.h"
#include "drawing/GxLine.h"
#include "engine/HeadlessTestSupport.h"
#include "platform/GuiThreadCall.h"
#include "trace/TraceCommands.h"
#include "trace/TraceDialogs.h"
#include "trace/TraceOptions.h"
#include "traceui/CParameterDlg.h"
#include "traceui/CPropPage.h"
#include "traceui/CSetParameterDlg.h"
#include "traceui/TraceDialogRunners.h"
#include "traceui/TraceRasterChoices.h"
#include "traceui/TraceUiText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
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
            if (!dynamic_cast<SetParameterDialog*>(&dialog) && !dynamic_cast<TracePreferencesDialog*>(&dialog))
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
        CPropPage::ResetCurrentValues();
    }

    // A dark bar on light paper, 100 dpi placed at 0.25 drawing units per pixel.
    void MakeBackground(int32_t pixelsPerMetre = 3937)
    {
        Frame().RunOnUiThread([this, pixelsPerMetre] {
            auto image = std::make_unique<GxImage>();
            RasterImage& raster = image->Raster();
            ASSERT_TRUE(raster.Create(300, 200, 8));
            raster.SetGrayRampPalette();
            for (int32_t y = 0; y < 200; ++y)
                for (int32_t x = 0; x < 300; ++x)
                    raster.Row(y)[x] = (y >= 98 && y <= 102 && x >= 30 && x <= 270) ? 30 : 230;
            raster.SetResolution(pixelsPerMetre);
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

    // The line's colour index and width; -1 and -1 when the drawing holds no line.
    std::pair<int, double> LastLineStyle()
    {
        std::pair<int, double> style{-1, -1.0};
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities())
                if (auto* line = dynamic_cast<GxLine*>(entity))
                    style = {line->ColorIndex(), line->LineWidth()};
        });
        return style;
    }

    void DrawLine(const char* from, const char* to)
    {
        for (const char* input : {"line", from, to, ""})
            Frame().TypeLine(input);
        ASSERT_TRUE(Frame().WaitUntilSettled());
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

// The user opens the preferences, picks red and 1 mm on the drawing properties page and presses OK:
// lines drawn afterwards are red and 1 mm wide (the picture is placed at 0.25 mm per pixel of a
// 4000-pixels-per-metre scan, so true size). Cancel on the next visit leaves the style as it was.
TEST_F(TraceDialogFrameTest, DrawingPropertiesStyleTheEntitiesDrawnAfterOk)
{
    MakeBackground(4000);
    DrawLine("0,0", "10,0");
    EXPECT_EQ(LastLineStyle(), (std::pair<int, double>{GxEntity::kColorByLayer, 0.0}));

    const ColorIndexHandler previousPicker = SetColorIndexHandler([](int32_t, bool) { return 1; });
    QString shownWidth;
    bool cancelNext = false;
    // One user action per tick, so the sheet lays out the page the tab brings up before it is clicked.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* sheet = qobject_cast<CParameterDlg*>(QApplication::activeModalWidget());
        if (!sheet || !sheet->isVisible())
            return;
        CPropPage* page = sheet->PropertiesPage();
        if (sheet->Tabs()->currentWidget() != page) {
            QTabBar* tabs = sheet->Tabs()->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(sheet->Tabs()->indexOf(page)).center());
        } else if (cancelNext) {
            shownWidth = page->WidthEdit()->text();
            QTest::mouseClick(sheet->Buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        } else if (page->UnitGroup()->checkedId() != CPropPage::kMillimetre) {
            // On its mark: a radio button takes clicks on its mark and label only, not its whole row.
            QAbstractButton* millimetre = page->UnitGroup()->button(CPropPage::kMillimetre);
            QTest::mouseClick(millimetre, Qt::LeftButton, {}, QPoint(6, millimetre->height() / 2));
        } else {
            QTest::mouseClick(page->ColorButton(), Qt::LeftButton);
            page->WidthEdit()->setFocus();
            QTest::keyClick(page->WidthEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(page->WidthEdit(), "1");
            QTest::mouseClick(sheet->Buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
    });
    watcher.start(20);
    TypeServingDialogs("traceperf");
    DrawLine("0,5", "10,5");
    const std::pair<int, double> styled = LastLineStyle();
    EXPECT_EQ(styled.first, 1);
    EXPECT_NEAR(styled.second, 1.0, 1e-9);

    cancelNext = true;
    TypeServingDialogs("traceperf");
    watcher.stop();
    SetColorIndexHandler(previousPicker);
    EXPECT_EQ(shownWidth, FormatUiReal(1.0, 6));
    DrawLine("0,9", "10,9");
    EXPECT_EQ(LastLineStyle().first, 1);
    EXPECT_NEAR(LastLineStyle().second, 1.0, 1e-9);
}

} // namespace
