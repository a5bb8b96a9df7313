// The scanner bridge inside the real main frame: the hooks start the TWAIN session with the frame,
// the source's events arrive as the frame's messages, and acquire puts the scan in as background.
#include "shell/CMainFrm.h"

#include "commands/DrawingCommands.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "engine/CommandFrame.h"
#include "raster/BackgroundImageCommands.h"
#include "raster/RasterImage.h"
#include "raster/SyntheticTwainSource.h"
#include "raster/TwainManager.h"
#include "shell/InstanceTable.h"
#include "shell/MainFrameHooks.h"
#include "shell/MainFrameScanner.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> GreyPicture()
{
    RasterImage image;
    EXPECT_TRUE(image.Create(16, 8, 8));
    image.SetResolution(0);  // no resolution given: one drawing unit a pixel
    image.SetGrayRampPalette();
    std::vector<uint8_t> dib;
    EXPECT_TRUE(image.GetPackedDib(dib));
    return dib;
}

// Lets the GUI thread work until the condition holds or the time passed.
template <class Condition>
bool ProcessUntil(Condition condition, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

} // namespace

TEST(ScannerFrame, AcquireInTheFramePutsTheScanInAsBackground)
{
    const std::string previousTable = InstanceTableName();
    const std::string table = "/kesp-scanner-test-" + std::to_string(getpid());
    SetInstanceTableName(table);
    const MainFrameHooks previousHooks = GetMainFrameHooks();
    InstallScannerBridge();
    RegisterTwainSourceProvider("sane", nullptr);
    SyntheticTwainSource::Script script;
    script.pictures = {GreyPicture()};
    RegisterTwainSourceProvider("test", [script] {
        std::vector<std::unique_ptr<TwainDataSource>> sources;
        sources.push_back(std::make_unique<SyntheticTwainSource>("Flatbed", script));
        return sources;
    });
    {
        CMainFrm::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterBackgroundImageCommands};
        CMainFrm frame(options);
        frame.SetMessageBoxHandler([](const std::string&, uint32_t) { return IDNO; });  // do not save
        frame.show();
        DrawingDatabase& database = frame.Engine().Database();
        // The start-up thread opens the manager; until then acquire only says it is initialising.
        const auto scanned = [&] { return database.BackgroundImage()->HasRaster(); };
        for (int attempt = 0; attempt < 50 && !scanned(); ++attempt) {
            frame.Engine().RunMacro("acquire", false);
            ProcessUntil(scanned, 200);
        }
        ASSERT_TRUE(scanned());
        EXPECT_EQ(database.BackgroundImage()->Raster().Width(), 16);
        EXPECT_EQ(database.BackgroundImage()->width, 16.0);
        int steps = 0;
        for (UndoRecord* record = database.Undo().First(); record; record = record->next)
            ++steps;
        EXPECT_EQ(steps, 1);
        frame.close();
    }
    RegisterTwainSourceProvider("test", nullptr);
    GetMainFrameHooks() = previousHooks;
    shm_unlink(table.c_str());
    SetInstanceTableName(previousTable);
}
