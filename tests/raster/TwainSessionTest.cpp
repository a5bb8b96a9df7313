// The TWAIN session against our manager and the synthetic source: start-up, source choice, the
// transfer loop with its cancels, skips and close requests, the transfer count and the shutdown.
#include "common/QueuedWindow.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "platform/UiServices.h"
#include "raster/RasterImage.h"
#include "raster/SyntheticTwainSource.h"
#include "raster/TwainManager.h"
#include "raster/TwainSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// A session that keeps what it received and answers ShouldTransfer from a list.
class RecordingSession : public TwainSession {
public:
    std::vector<int32_t> widths;  // of the images received
    std::vector<int> answers;     // ShouldTransfer's answers in turn (then 0)
    int asked = 0;

    // Each call takes the next answer in turn and counts itself in asked; past the end of answers
    // it returns kTransfer.
    int ShouldTransfer(const TW_IMAGEINFO&) override
    {
        const size_t turn = static_cast<size_t>(asked++);
        return turn < answers.size() ? answers[turn] : kTransfer;
    }
    // Decodes the delivered DIB, unlocks it, checks the decoded width against the width the source
    // reported, and records it.
    void ImageReceived(TW_HANDLE dib, const TW_IMAGEINFO& info) override
    {
        RasterImage image;
        ASSERT_TRUE(image.LoadFromHDIB(static_cast<const uint8_t*>(TwainLock(dib)), TwainSize(dib)));
        TwainUnlock(dib);
        EXPECT_EQ(image.Width(), info.ImageWidth);
        widths.push_back(image.Width());
    }
};

// A packed 24-bit DIB of the given width and 4 rows; the width alone tells which picture arrived.
std::vector<uint8_t> Picture(int32_t width)
{
    RasterImage image;
    EXPECT_TRUE(image.Create(width, 4, 24));
    std::vector<uint8_t> dib;
    EXPECT_TRUE(image.GetPackedDib(dib));
    return dib;
}

// Widths 5 and 7, so a received list of {5, 7} shows both pictures came, in order.
SyntheticTwainSource::Script TwoPictures()
{
    SyntheticTwainSource::Script script;
    script.pictures = {Picture(5), Picture(7)};
    return script;
}

// Picks the item at `index` from any list.
class Chooser : public UiServices {
public:
    int index = -1;  // -1: cancel
    std::vector<std::string> shown;
    // Keeps the offered names so tests can check their order; a negative index reports Cancel by
    // returning false and leaves chosen untouched.
    bool ChooseItem(const std::string&, const std::string&, const std::vector<std::string>& items, int& chosen) override
    {
        shown = items;
        if (index < 0)
            return false;
        chosen = index;
        return true;
    }
};

class TwainSessionTest : public ::testing::Test {
protected:
    // Clearing the "sane" provider keeps real scanners out, so only the sources Offer registers
    // are found.
    TwainSessionTest() { RegisterTwainSourceProvider("sane", nullptr); }
    ~TwainSessionTest() override
    {
        // The session goes first, while the test provider, loader and UI services are still
        // installed; each is then cleared so the next test starts clean.
        session_.reset();
        RegisterTwainSourceProvider("test", nullptr);
        InstallTwainManagerLoader(nullptr);
        InstallUiServices(nullptr);
    }

    // The sources the manager finds when it opens.
    void Offer(std::vector<std::pair<std::string, SyntheticTwainSource::Script>> sources)
    {
        // The lambda holds its own copy of sources because it runs later, when the manager opens;
        // each run builds new SyntheticTwainSource objects from the scripts.
        RegisterTwainSourceProvider("test", [sources] {
            std::vector<std::unique_ptr<TwainDataSource>> made;
            for (const auto& [name, script] : sources)
                made.push_back(std::make_unique<SyntheticTwainSource>(name.c_str(), script));
            return made;
        });
    }
    void StartUp()
    {
        // The window must be set before start-up; the session's messages are queued on it for Pump
        // to hand back.
        session_->parentWindow = &window_;
        TwainThreadProc(session_.get());
    }
    // Hands every queued message to the session, as the frame's message filtering does.
    int Pump()
    {
        int consumed = 0;
        // Messages are handed over in queue order; the count says how many the session claimed as
        // its own.
        while (!window_.queue.empty()) {
            const TwainMessage message = window_.queue.front();
            window_.queue.pop_front();
            consumed += session_->ProcessMessage(message) ? 1 : 0;
        }
        return consumed;
    }

    QueuedWindow window_;
    std::unique_ptr<RecordingSession> session_ = std::make_unique<RecordingSession>();
};

// A loader that yields no entry point, so the manager cannot be loaded.
DSMENTRYPROC NoManager()
{
    return nullptr;
}

} // namespace

TEST_F(TwainSessionTest, WithoutAManagerNothingIsEverReady)
{
    InstallTwainManagerLoader(&NoManager);
    StartUp();
    EXPECT_FALSE(session_->IsReady());
    EXPECT_FALSE(session_->IsManagerLoaded());
    EXPECT_FALSE(session_->Acquire(-1));
    EXPECT_FALSE(session_->SelectSource());
    // With no manager every call fails and the last result is TWRC_FAILURE.
    EXPECT_EQ(session_->LastResult(), TWRC_FAILURE);
}

TEST_F(TwainSessionTest, WithoutSourcesTheManagerOpensButKnowsNoSource)
{
    StartUp();
    EXPECT_TRUE(session_->IsReady());
    EXPECT_TRUE(session_->IsManagerOpen());
    EXPECT_FALSE(session_->HasSource());
    // TWCC_NODS: the manager opened but found no data source, so Acquire fails.
    EXPECT_EQ(session_->Status().ConditionCode, TWCC_NODS);
    EXPECT_FALSE(session_->Acquire(-1));
    EXPECT_STREQ(session_->AppIdentity().Manufacturer, "KALDE");
    EXPECT_EQ(session_->AppIdentity().ProtocolMinor, 8);
}

TEST_F(TwainSessionTest, DefaultSourceDeliversTwoImagesThenCloses)
{
    Offer({{"Flatbed", TwoPictures()}});
    StartUp();
    ASSERT_TRUE(session_->IsReady());
    ASSERT_TRUE(session_->HasSource());
    EXPECT_STREQ(session_->SourceIdentity().ProductName, "Flatbed");

    ASSERT_TRUE(session_->Acquire(-1));
    EXPECT_TRUE(session_->IsSourceEnabled());
    EXPECT_FALSE(session_->ModalUI());
    // -1 is the count Acquire asked for, kept because this source accepts it.
    EXPECT_EQ(session_->TransferCount(), -1);
    // A message of another kind is not the source's.
    EXPECT_FALSE(session_->ProcessMessage({WM_TIMER, 1, 0}));
    // One queued message drives the whole transfer loop: both images arrive during the single
    // ProcessMessage call that returned true.
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(session_->widths, (std::vector<int32_t>{5, 7}));
    EXPECT_FALSE(session_->IsSourceOpen());  // closed after the transfers
    EXPECT_TRUE(session_->IsManagerOpen());

    // Ready for the next acquisition.
    ASSERT_TRUE(session_->Acquire(-1));
    Pump();
    // The second acquisition adds two more widths, four in all.
    EXPECT_EQ(session_->widths.size(), 4u);
}

TEST_F(TwainSessionTest, CancelledSkippedAndDroppedImages)
{
    struct Case {
        const char* name;
        std::vector<size_t> cancelled;
        std::vector<int> answers;
        bool countUnknown;
        std::vector<int32_t> received;
    };
    // Answer 1 skips one image and 2 drops the rest; 9 also ends with nothing, though later turns
    // would answer kTransfer, so an unknown answer drops everything like 2.
    const Case cases[] = {
        {"cancel the first", {0}, {}, false, {7}},
        {"skip every image", {}, {1, 1}, false, {}},
        {"drop all at the first", {}, {2}, false, {}},
        {"an answer the protocol does not know", {}, {9}, false, {}},
        {"count not known", {}, {}, true, {5, 7}},
    };
    for (const Case& c : cases) {
        // A fresh session and a fresh provider each case, so asked and widths start empty and
        // StartUp opens the manager with this case's script.
        session_ = std::make_unique<RecordingSession>();
        session_->answers = c.answers;
        SyntheticTwainSource::Script script = TwoPictures();
        script.cancelled = c.cancelled;
        script.countUnknown = c.countUnknown;
        Offer({{"Flatbed", script}});
        StartUp();
        ASSERT_TRUE(session_->Acquire(-1)) << c.name;
        Pump();
        EXPECT_EQ(session_->widths, c.received) << c.name;
        // Every case ends with the source closed after the loop.
        EXPECT_FALSE(session_->IsSourceOpen()) << c.name;
    }
}

TEST_F(TwainSessionTest, CloseRequestWithoutScanningClosesTheSource)
{
    SyntheticTwainSource::Script script = TwoPictures();
    script.closeWithoutScanning = true;
    Offer({{"Flatbed", script}});
    StartUp();
    ASSERT_TRUE(session_->Acquire(-1));
    // The close request is one message the session takes, with no image.
    EXPECT_EQ(Pump(), 1);
    EXPECT_TRUE(session_->widths.empty());
    EXPECT_FALSE(session_->IsSourceOpen());
    EXPECT_TRUE(session_->Acquire(-1));  // and the next acquisition works
}

TEST_F(TwainSessionTest, ASourceThatChoosesItsOwnCountIsAskedAndSetAgain)
{
    SyntheticTwainSource::Script script = TwoPictures();
    // The source replaces the requested count with 1; the session reads the count back, so
    // TransferCount is 1 and only the 5-wide picture arrives.
    script.transferCountInsteadOfAll = 1;
    Offer({{"Flatbed", script}});
    StartUp();
    ASSERT_TRUE(session_->Acquire(-1));
    EXPECT_EQ(session_->TransferCount(), 1);
    Pump();
    EXPECT_EQ(session_->widths, (std::vector<int32_t>{5}));
}

TEST_F(TwainSessionTest, EnablingTwiceOrARefusingSourceClosesIt)
{
    SyntheticTwainSource::Script refusing = TwoPictures();
    refusing.refuseEnable = true;
    Offer({{"Flatbed", TwoPictures()}, {"Broken", refusing}});
    StartUp();
    ASSERT_TRUE(session_->Acquire(-1));
    // A second Acquire while enabled fails and closes the source; clearing the queue drops the
    // first acquisition's message so nothing processes it later.
    EXPECT_FALSE(session_->Acquire(-1));  // already enabled
    EXPECT_FALSE(session_->IsSourceOpen());
    window_.queue.clear();

    TW_IDENTITY broken{};
    CopyTwainString(broken.ProductName, "Broken");
    // Opens the refusing source by product name; its refusal to enable makes Acquire fail and
    // close it.
    ASSERT_TRUE(session_->OpenSource(&broken));
    EXPECT_FALSE(session_->Acquire(-1));
    EXPECT_FALSE(session_->IsSourceOpen());
}

TEST_F(TwainSessionTest, UserSelectionChoosesOrKeepsTheSource)
{
    Chooser chooser;
    InstallUiServices(&chooser);
    Offer({{"Flatbed", TwoPictures()}, {"Second", TwoPictures()}});
    StartUp();
    chooser.index = 1;
    // Index 1 picks the second name, in the order the provider listed them.
    EXPECT_TRUE(session_->SelectSource());
    EXPECT_EQ(chooser.shown, (std::vector<std::string>{"Flatbed", "Second"}));
    EXPECT_STREQ(session_->SourceIdentity().ProductName, "Second");

    // A cancelled list keeps the earlier answer; the empty identity opens the manager's default.
    chooser.index = -1;
    EXPECT_TRUE(session_->SelectSource());
    EXPECT_STREQ(session_->SourceIdentity().ProductName, "");
    // Opening with no identity gives Second, the source chosen last.
    ASSERT_TRUE(session_->OpenSource(nullptr));
    EXPECT_STREQ(session_->SourceIdentity().ProductName, "Second");
}

TEST_F(TwainSessionTest, ShutdownRunsOnce)
{
    Offer({{"Flatbed", TwoPictures()}});
    StartUp();
    ASSERT_TRUE(session_->Acquire(-1));
    // Shutdown disables the source and unloads the manager; the second call and the destructor
    // then find nothing left to do.
    session_->Shutdown();
    EXPECT_FALSE(session_->IsManagerLoaded());
    EXPECT_FALSE(session_->IsSourceEnabled());
    session_->Shutdown();
    session_.reset();  // the destructor's run does nothing more

    // The manager was closed: a new session opens it again.
    session_ = std::make_unique<RecordingSession>();
    // Shutdown closed the manager, so a new session's start-up opens it again.
    StartUp();
    EXPECT_TRUE(session_->IsManagerOpen());
}
