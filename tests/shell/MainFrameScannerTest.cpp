// The frame's scanner part on the headless frame: the requests of selscanner and acquire, and the
// scanned images put in as background, each as one undo step.
#include "engine/HeadlessTestSupport.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "common/QueuedWindow.h"
#include "common/SaneTestBackend.h"
#include "common/ScratchDir.h"
#include "drawing/KsiFile.h"
#include "drawing/PropertyList.h"
#include "platform/MessageTarget.h"
#include "platform/UiServices.h"
#include "raster/RasterImage.h"
#include "raster/SaneTwainSource.h"
#include "raster/SyntheticTwainSource.h"
#include "raster/TwainManager.h"
#include "shell/MainFrameScanner.h"

#include <deque>

namespace {

// A scanned picture that says nothing of its resolution (0 pixels a metre).
std::vector<uint8_t> ColourPicture(int32_t width, int32_t height)
{
    // A 24-bit picture with one pixel coloured, returned as a packed DIB; with a resolution of 0
    // the scan falls back to one drawing unit per pixel, as the first scan test checks.
    RasterImage image;
    EXPECT_TRUE(image.Create(width, height, 24));
    image.SetResolution(0);
    image.SetPixelRGB(0, 0, 200, 100, 50);
    std::vector<uint8_t> dib;
    EXPECT_TRUE(image.GetPackedDib(dib));
    return dib;
}

// Each test gets a MainFrameScanner built on the UI thread over a queued window; the sane provider
// is cleared first, so only the sources a test offers are listed.
class ScannerBridge : public HeadlessFrameTest {
protected:
    ScannerBridge()
    {
        RegisterTwainSourceProvider("sane", nullptr);
        Frame().RunOnUiThread([this] { scanner_ = std::make_unique<MainFrameScanner>(Engine(), window_); });
    }
    ~ScannerBridge() override
    {
        // The scanner goes before the test provider is cleared, and on the UI thread where it was
        // made.
        Frame().RunOnUiThread([this] { scanner_.reset(); });
        RegisterTwainSourceProvider("test", nullptr);
    }
    void Offer(SyntheticTwainSource::Script script)
    {
        // The script is captured by value: a changed script takes effect only through another
        // Offer, as the refused-enable case does.
        RegisterTwainSourceProvider("test", [script] {
            std::vector<std::unique_ptr<TwainDataSource>> sources;
            sources.push_back(std::make_unique<SyntheticTwainSource>("Flatbed", script));
            return sources;
        });
    }
    // The start-up thread, run to its end.
    void StartUp()
    {
        // Starting and ending the thread readies the manager; requests made before this only
        // report that the scanner is starting.
        Frame().RunOnUiThread([this] {
            scanner_->StartScannerThread();
            scanner_->EndScannerThread();
        });
    }
    std::vector<std::string> Request(uintptr_t request)
    {
        // Returns only the history lines the request added; request 0 is selscanner and 1 is
        // acquire.
        const size_t mark = Frame().HistorySize();
        Frame().RunOnUiThread([&] { scanner_->OnScanner(request); });
        return Frame().HistorySince(mark);
    }
    // The frame's message loop: every queued message goes to the scanner first.
    void Pump()
    {
        // Scanned images arrive as messages in the window's queue; nothing reaches the drawing
        // until they are pumped through PreTranslateMessage.
        Frame().RunOnUiThread([this] {
            while (!window_.queue.empty()) {
                const TwainMessage m = window_.queue.front();
                window_.queue.pop_front();
                scanner_->PreTranslateMessage(m.message, m.wParam, m.lParam);
            }
        });
    }
    std::vector<std::string> UndoLabels()
    {
        std::vector<std::string> labels;
        Frame().RunOnUiThread([&] {
            // Undo records form a list linked through next, walked from First.
            for (UndoRecord* record = Database().Undo().First(); record; record = record->next)
                labels.push_back(record->label);
        });
        return labels;
    }

    QueuedWindow window_;
    std::unique_ptr<MainFrameScanner> scanner_;
};

} // namespace

TEST_F(ScannerBridge, RequestsBeforeTheManagerIsReadyOnlySaySo)
{
    const int beeps = Frame().BeepCount();
    EXPECT_EQ(Request(0), (std::vector<std::string>{"扫描仪正在初始化..."}));
    EXPECT_EQ(Request(1), (std::vector<std::string>{"扫描仪正在初始化..."}));
    // Each refused request also beeps once.
    EXPECT_EQ(Frame().BeepCount(), beeps + 2);
}

TEST_F(ScannerBridge, WithoutAScannerAcquireSaysNoneIsChosen)
{
    StartUp();
    EXPECT_EQ(Request(1), (std::vector<std::string>{"没有选择扫描仪，请先选择扫描仪 !"}));
    // The list is empty: nothing can be chosen, and the user is told so.
    EXPECT_EQ(Request(0), (std::vector<std::string>{"选择扫描仪", "没有找到扫描仪 !"}));
    // A request number that is neither selscanner nor acquire adds nothing to the history.
    EXPECT_EQ(Request(7), std::vector<std::string>{});
}

TEST_F(ScannerBridge, AScanBecomesTheGreyBackgroundWithOneUndoStep)
{
    SyntheticTwainSource::Script script;
    script.pictures = {ColourPicture(30, 20)};
    Offer(script);
    StartUp();
    // An insertion point set beforehand, so that the check below shows that a scan keeps where the
    // background sits.
    Frame().RunOnUiThread([&] {
        GxImage* image = Database().BeginModify();
        image->insertion = Point2d(3, 4);
        Database().EndModify(false);
    });
    EXPECT_EQ(Request(1), (std::vector<std::string>{"扫描图象"}));
    const size_t mark = Frame().HistorySize();
    Pump();
    // The undo data is saved while the queued image is handled, not when acquire is requested.
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "保存Undo数据..."));
    Frame().RunOnUiThread([&] {
        const GxImage* image = Database().BackgroundImage();
        ASSERT_TRUE(image->HasRaster());
        // The colour picture becomes 8 bits per pixel with a grey ramp palette.
        EXPECT_EQ(image->Raster().BitsPerPixel(), 8);
        EXPECT_TRUE(image->Raster().HasGrayRampPalette());
        EXPECT_EQ(image->width, 30.0);  // no resolution given: one drawing unit per pixel
        EXPECT_EQ(image->height, 20.0);
        EXPECT_EQ(image->insertion, Point2d(3, 4));
        EXPECT_TRUE(Database().IsModified());
    });
    EXPECT_EQ(UndoLabels().size(), 1u);
    Frame().RunOnUiThread([&] {
        // Undoing the single step by its label takes the raster away again.
        EXPECT_TRUE(Database().Undo().Undo(UndoLabels().back()));
        EXPECT_FALSE(Database().BackgroundImage()->HasRaster());
    });
}

// A scanner's page over a background image that came from a camera scan file: the picture no longer
// has that file as its source, nor that scan's values (the Property tab shows them); undo gives both back.
TEST_F(ScannerBridge, AScannedPageForgetsTheScanFileItReplaces)
{
    ScratchDir dir;
    const std::string ksi = dir.File("table.ksi");
    {
        KsiFile file;
        // A scan file of a header and nine pictures of RowBytes(10) × 10 bytes, each byte 200,
        // loaded below as the background.
        file.SetHeader(3, 3, 0.1, 0.1, 0.01, 10, 10, 90.0, 640, 480, 0.005, 3.2, 0.0, true, AffineMatrix());
        ASSERT_TRUE(file.WriteHeader(ksi)) << file.GetLastError();
        const std::vector<uint8_t> picture(KsiFile::RowBytes(10) * 10, 200);
        for (int n = 0; n < 9; ++n)
            ASSERT_TRUE(file.WritePicture(picture.data(), uint32_t(picture.size()))) << file.GetLastError();
        ASSERT_TRUE(file.Close()) << file.GetLastError();
    }
    SyntheticTwainSource::Script script;
    script.pictures = {ColourPicture(30, 20)};
    Offer(script);
    StartUp();
    Frame().RunOnUiThread([&] {
        GxImage* image = Database().BeginModify();
        ASSERT_TRUE(image->LoadFile(ksi)) << image->LastError();
        Database().EndModify(true);
        EXPECT_TRUE(image->Def().isScan);
    });
    Request(1);
    Pump();
    // The names of the background's property rows; a row named Array shows only while the picture
    // holds a scan file's values.
    const auto scanRows = [this] {
        PropertyList list;
        EXPECT_TRUE(Database().BackgroundImage()->FillProperties(list));
        std::vector<std::string> names;
        for (const PropertyItem& item : list.items)
            names.push_back(item.name);
        return names;
    };
    Frame().RunOnUiThread([&] {
        const GxImage* image = Database().BackgroundImage();
        EXPECT_EQ(image->Raster().Width(), 30);
        EXPECT_EQ(image->SourcePath(), "");
        EXPECT_FALSE(image->Def().isScan);
        EXPECT_FALSE(Contains(scanRows(), "Array"));
        // Undo brings back the scan file as source, its scan flag and the Array row.
        EXPECT_TRUE(Database().Undo().Undo(UndoLabels().back()));
        EXPECT_EQ(Database().BackgroundImage()->SourcePath(), ksi);
        EXPECT_TRUE(Database().BackgroundImage()->Def().isScan);
        EXPECT_TRUE(Contains(scanRows(), "Array"));
    });
}

TEST_F(ScannerBridge, EveryImageOfAScanIsItsOwnStep)
{
    SyntheticTwainSource::Script script;
    // Two pictures in one scan: two undo steps, and the background ends as the second, 12 pixels
    // wide.
    script.pictures = {ColourPicture(30, 20), ColourPicture(12, 10)};
    Offer(script);
    StartUp();
    Request(1);
    Pump();
    EXPECT_EQ(UndoLabels().size(), 2u);
    Frame().RunOnUiThread([&] { EXPECT_EQ(Database().BackgroundImage()->Raster().Width(), 12); });

    // A source that cannot be enabled.
    script.refuseEnable = true;
    Offer(script);
    // A fresh scanner, so that StartUp runs again and the manager sees the source that refuses to
    // be enabled.
    Frame().RunOnUiThread([this] { scanner_ = std::make_unique<MainFrameScanner>(Engine(), window_); });
    StartUp();
    EXPECT_EQ(Request(1), (std::vector<std::string>{"扫描图象", "该扫描仪不存在 !"}));
}

TEST_F(ScannerBridge, AnImageThatIsNoDibChangesNothing)
{
    StartUp();
    // Ten bytes that form no DIB: the scanner adds no undo step for them.
    TW_HANDLE junk = TwainAlloc(10);
    Frame().RunOnUiThread([&] { scanner_->ImageReceived(junk, TW_IMAGEINFO{}); });
    TwainFree(junk);
    EXPECT_TRUE(UndoLabels().empty());
}

namespace {

// Picks one entry of every list it is shown and keeps the entries.
class PickingUi : public UiServices {
public:
    // Every list shown is kept in shown, and the item at pick is answered as chosen.
    explicit PickingUi(int pick) : pick_(pick) {}
    bool ChooseItem(const std::string&, const std::string&, const std::vector<std::string>& items, int& chosen) override
    {
        shown = items;
        chosen = pick_;
        return true;
    }
    std::vector<std::string> shown;

private:
    int pick_;
};

} // namespace

TEST_F(ScannerBridge, ASanePageGoesFromTheSourceListIntoTheDrawingAtItsTrueSize)
{
    // The sane path needs the library installed; without it the test is skipped.
    if (!SaneIsInstalled())
        GTEST_SKIP() << "libsane is not installed";
    ScratchDir config;
    // The test backend is set up in a scratch folder; the source list then holds two scanners.
    UseSaneTestBackend(config, 2);
    RegisterTwainSourceProvider("sane", &MakeSaneTwainSources);
    // A waiting window, so that the page sent from the scanner's side can be awaited with Next.
    WaitingWindow window;
    Frame().RunOnUiThread([&] {
        scanner_ = std::make_unique<MainFrameScanner>(Engine(), window);
        // Millimetres as the drawing unit, so the background's size is checked in millimetres.
        Database().SetUnit(1.0, "MM");
    });
    StartUp();

    // selscanner lists both scanners under names of their own; the second is chosen.
    PickingUi ui(1);
    UiServices* previous = InstallUiServices(&ui);
    Request(0);
    // The previous services are back before acquire is requested.
    InstallUiServices(previous);
    EXPECT_EQ(ui.shown, (std::vector<std::string>{"Noname frontend-tester", "Noname frontend-tester #2"}));

    // acquire: the page arrives as the frame's message and becomes the background.
    EXPECT_EQ(Request(1), (std::vector<std::string>{"扫描图象"}));
    TwainMessage message;
    ASSERT_TRUE(window.Next(message)) << "the scanner sent no page";
    // The frame's handling of the page message, done by hand.
    Frame().RunOnUiThread([&] { scanner_->PreTranslateMessage(message.message, message.wParam, message.lParam); });
    Frame().RunOnUiThread([&] {
        const GxImage* image = Database().BackgroundImage();
        ASSERT_TRUE(image->HasRaster());
        // At 50 dpi, 80 mm is 80 / 25.4 × 50 = 157.48 pixels and 100 mm is 196.85, whole pixels
        // 157 and 196; 157 pixels of 0.508 mm give 79.76 mm.
        EXPECT_EQ(image->Raster().Width(), 157);
        EXPECT_EQ(image->Raster().Height(), 196);
        // 80 x 100 mm within a pixel (0.508 mm at 50 dots per inch), and bkinfo's 50 dpi.
        EXPECT_NEAR(image->width, 80.0, 0.508);
        EXPECT_NEAR(image->height, 100.0, 0.508);
        EXPECT_EQ(image->Def().GetDpi(), 50);
    });
    EXPECT_EQ(UndoLabels().size(), 1u);
    // The scanner is reset while the local window it was built over still exists, then the sane
    // provider is cleared for later tests.
    Frame().RunOnUiThread([this] { scanner_.reset(); });
    RegisterTwainSourceProvider("sane", nullptr);
}
