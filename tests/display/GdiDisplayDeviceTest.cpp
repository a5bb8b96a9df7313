/*
 * Exercises GdiDisplayDevice through its public calls. Items are made between BeginBuild and
 * EndBuild, then composed into bitmaps, queried by area, marked and changed, or plotted. Every
 * test uses the fixture's 100 by 100 device and a TestView that maps one world unit to one pixel,
 * so a world position can be read back as a bitmap pixel. SectionHolder holds the device's
 * background section on a second thread to show that compositions do not block on a running pass.
 * RecordingPrinter turns PrintDevice calls into strings so that Plot output can be compared as
 * text.
 */
#include "display/GdiDisplayDevice.h"

#include "display/LayerStateArray.h"
#include "display/PrintDevice.h"
#include "raster/RasterImage.h"

#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <string>
#include <vector>

namespace {

// COLORREF values are laid out as 0x00BBGGRR, so 0x0000FF is pure red and 0x00FF00 is green;
// PixelAt results use the same layout.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;

// Each test gets a fresh device and view, so no items, marks or background state carry over
// between tests.
class DeviceTest : public ::testing::Test {
protected:
    // The device is sized to the view's window before any composition; the frame width check of
    // 100 relies on this.
    void SetUp() override { device.Resize(100, 100); }

    // Horizontal lines, one item each, at world y = 10 * handle.
    void BuildLines(std::initializer_list<uint64_t> handles, COLORREF color = kRed)
    {
        // Passing false keeps items from earlier builds, so repeated BuildLines calls add to the
        // list; passing true clears it instead.
        device.BeginBuild(false);
        // Handle 3 gives a line from (10,30) to (60,30), which lands on bitmap row 29, the row the
        // tests sample for it.
        for (uint64_t h : handles)
            AddItem(device, h, {Point2d(10, 10.0 * h), Point2d(60, 10.0 * h)}, color);
        device.EndBuild();
    }
    // True asks for a full redraw; the tests read a return of 1 as an owed exact background pass
    // and 0 as none owed.
    int ComposeFull() { return device.Compose(view.transform, true, nullptr); }
    // Reads handles in list order, which the device keeps sorted by handle.
    std::vector<uint64_t> ItemHandles() const
    {
        std::vector<uint64_t> handles;
        for (int32_t i = 0; i < device.ItemCount(); ++i)
            handles.push_back(device.ItemAt(i)->handle.Value());
        return handles;
    }

    TestView view;
    GdiDisplayDevice device;
};

TEST_F(DeviceTest, ItemsStaySortedAndAHandleIsReplaced)
{
    BuildLines({5, 2, 8, 1});
    EXPECT_EQ(ItemHandles(), (std::vector<uint64_t>{1, 2, 5, 8}));
    // The heap's block count is recorded so the replacement below can be shown to reuse the same
    // number of blocks.
    const size_t blocks = device.MainBuilder().Heap().BlocksInUse();
    device.BeginBuild(false);
    AddItem(device, 5, {Point2d(0, 0), Point2d(1, 1), Point2d(2, 0)});
    device.EndBuild();
    EXPECT_EQ(ItemHandles(), (std::vector<uint64_t>{1, 2, 5, 8}));
    // A count of 3 shows that the new three-point polyline took the place of the two-point line.
    EXPECT_EQ(device.FindItem(ObjectHandle(5))->primitives[0].count, 3u);
    EXPECT_EQ(device.MainBuilder().Heap().BlocksInUse(), blocks);  // the old item was freed
    // Starting at -1 shows that FindItem wrote the index: handle 8 is the fourth of 1, 2, 5, 8, so
    // its index is 3.
    int32_t index = -1;
    EXPECT_NE(device.FindItem(ObjectHandle(8), &index), nullptr);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(device.FindItem(ObjectHandle(3)), nullptr);

    // Items between others join at the end of the build; a handle given twice keeps the later item.
    device.BeginBuild(false);
    AddItem(device, 3, {Point2d(0, 0), Point2d(1, 1)});
    AddItem(device, 7, {Point2d(0, 0), Point2d(1, 1)});
    // The four-point item replaces the earlier item with handle 3 in the same build, so only two
    // blocks are added, for handles 3 and 7.
    AddItem(device, 3, {Point2d(0, 0), Point2d(1, 1), Point2d(2, 2), Point2d(3, 0)});
    device.EndBuild();
    EXPECT_EQ(ItemHandles(), (std::vector<uint64_t>{1, 2, 3, 5, 7, 8}));
    EXPECT_EQ(device.FindItem(ObjectHandle(3))->primitives[0].count, 4u);
    EXPECT_EQ(device.MainBuilder().Heap().BlocksInUse(), blocks + 2);

    // Handles compare as unsigned 64-bit numbers, high word first.
    device.BeginBuild(false);
    // 0x100000000 has a high word of 1 and 0xFFFFFFFF a high word of 0, so the first sorts after
    // the second.
    AddItem(device, 0x100000000ull, {Point2d(0, 0), Point2d(1, 1)});
    AddItem(device, 0xFFFFFFFFull, {Point2d(0, 0), Point2d(1, 1)});
    device.EndBuild();
    EXPECT_EQ(ItemHandles().back(), 0x100000000ull);
    // Handles 1, 2, 3, 5, 7 and 8 fill indexes 0 to 5, so 0xFFFFFFFF sits at index 6 and
    // 0x100000000 last at 7.
    EXPECT_EQ(ItemHandles()[6], 0xFFFFFFFFull);

    device.BeginBuild(true);  // clear all
    device.EndBuild();
    EXPECT_EQ(device.ItemCount(), 0);
}

TEST_F(DeviceTest, WhiteIsStoredAsBlack)
{
    device.BeginBuild(false);
    // Exact white is stored with colour bits 0, while 0xFFFFFE, one step off white, is stored
    // unchanged.
    AddItem(device, 1, {Point2d(0, 0), Point2d(1, 1)}, 0xFFFFFF);
    AddItem(device, 2, {Point2d(0, 0), Point2d(1, 1)}, 0xFFFFFE);
    device.EndBuild();
    EXPECT_EQ(device.FindItem(ObjectHandle(1))->primitives[0].word & kPrimitiveColorMask, 0u);
    EXPECT_EQ(device.FindItem(ObjectHandle(2))->primitives[0].word & kPrimitiveColorMask, 0xFFFFFEu);
}

TEST_F(DeviceTest, FullCompositionDrawsVisibleItemsOverTheBackColour)
{
    // Pixels that no visible item covers must show this colour instead of white.
    device.SetBackColor(0x202020);
    BuildLines({1, 2});
    device.BeginBuild(false);
    AddItem(device, 3, {Point2d(-20, 30), Point2d(0, 30)}, kGreen);  // touches the window's left edge only
    AddItem(device, 4, {Point2d(10, 40), Point2d(60, 40)}, kGreen, Shape::Polyline, 1);
    device.EndBuild();
    // The first entry describes layer 0 and the second layer 1; the second argument is the visible
    // flag, as SetVisible in a later test shows.
    view.transform.LayerStates().Add(ObjectHandle(100), 1, 0);
    view.transform.LayerStates().Add(ObjectHandle(101), 0, 0);  // layer 1 hidden

    EXPECT_EQ(ComposeFull(), 1);  // an exact background pass is owed
    const OffscreenDC& frame = device.FrameBitmap();
    EXPECT_EQ(frame.Width(), 100);
    // Handle 1 lies at world y 10, which is row 9; handle 2 lies at y 20, which is row 19.
    EXPECT_EQ(PixelAt(frame, 30, 9), kRed);
    EXPECT_EQ(PixelAt(frame, 30, 19), kRed);
    EXPECT_EQ(PixelAt(frame, 30, 50), 0x202020u);
    EXPECT_EQ(PixelAt(frame, 0, 29), 0x202020u);   // the edge item is not drawn
    EXPECT_EQ(PixelAt(frame, 30, 39), 0x202020u);  // hidden layer
    EXPECT_EQ(PixelAt(device.OverlayBitmap(), 30, 9), kRed);  // the overlay starts as the frame
}

TEST_F(DeviceTest, HighlightedItemsAreDrawnStippledOnTop)
{
    BuildLines({1, 2});
    // Handle 99 has no item, so only handle 2 is marked and MarkedCount is 1.
    device.MarkItems(Handles({2, 99}));
    EXPECT_EQ(device.MarkedCount(), 1);
    device.ApplyToMarked(kShowHighlighted, nullptr);
    ComposeFull();
    const OffscreenDC& frame = device.FrameBitmap();
    int red = 0;
    // Counts red pixels on row 19 across the line's 50 columns; a stipple leaves some gaps, so the
    // count must be above 10 and below 40.
    for (int x = 10; x < 60; ++x)
        red += PixelAt(frame, x, 19) == kRed;
    EXPECT_GT(red, 10);   // dotted
    EXPECT_LT(red, 40);
    EXPECT_EQ(PixelAt(frame, 30, 9), kRed);  // the plain item stays solid

    // Mode 7 is not one of the named show modes, which hides the marked line and leaves white
    // behind it.
    device.ApplyToMarked(7, nullptr);  // any other mode hides marked items
    ComposeFull();
    EXPECT_EQ(PixelAt(device.FrameBitmap(), 30, 19), kWhite);
    device.ApplyToMarked(kShowPlain, nullptr);
    ComposeFull();
    EXPECT_EQ(PixelAt(device.FrameBitmap(), 30, 19), kRed);
}

TEST_F(DeviceTest, MarkedItemsAreRemovedMovedAndRelayered)
{
    BuildLines({1, 2, 3, 4});
    const int32_t layer = 6;
    device.MarkItems(Handles({2, 3}));
    // The new layer index is passed by pointer; the unmarked item 1 keeps layer 0.
    device.ApplyToMarked(kMarkedSetLayer, &layer);
    EXPECT_EQ(device.FindItem(ObjectHandle(2))->layerIndex, 6);
    EXPECT_TRUE(device.FindItem(ObjectHandle(2))->IsMarked());  // the mark stays
    EXPECT_EQ(device.FindItem(ObjectHandle(1))->layerIndex, 0);

    // The checks read the matrix as x' = x + 5 and y' = y + 100: item 3 moves from (10,30) to a
    // minimum of (15,130), while the unmarked item 4 stays at y 40.
    device.TransformMarked(AffineMatrix(1, 0, 5, 0, 1, 100));
    EXPECT_FLOAT_EQ(device.FindItem(ObjectHandle(3))->minY, 130);
    EXPECT_FLOAT_EQ(device.FindItem(ObjectHandle(3))->minX, 15);
    EXPECT_FLOAT_EQ(device.FindItem(ObjectHandle(4))->minY, 40);

    device.MarkItem(ObjectHandle(4), true);
    device.MarkItem(ObjectHandle(2), false);
    // The marks are now 3 and 4, with 2 cleared, so removing them leaves 1 and 2 and no marks.
    device.ApplyToMarked(kMarkedRemove, nullptr);
    EXPECT_EQ(ItemHandles(), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(device.MarkedCount(), 0);
}

// A few marks in a long list are followed by handle instead of a walk; the same items must change.
TEST_F(DeviceTest, FewMarksInALongListChangeExactlyTheMarkedItems)
{
    device.BeginBuild(false);
    for (uint64_t h = 1; h <= 200; ++h)
        AddItem(device, h, {Point2d(10, h), Point2d(60, h)});
    device.EndBuild();
    device.MarkItems(Handles({5, 7}));
    // MarkItems drops marks 5 and 7; MarkedCount reports 5, the number of handles given with 20
    // counted twice.
    device.MarkItems(Handles({150, 20, 20, 30, 40}));  // replaces the earlier marks; 20 twice
    EXPECT_EQ(device.MarkedCount(), 5);
    device.MarkItem(ObjectHandle(60), true);
    device.MarkItem(ObjectHandle(30), false);
    device.BeginBuild(false);
    // Rebuilding handle 40 drops its mark, so the marks still in force are 20, 60 and 150.
    AddItem(device, 40, {Point2d(10, 40), Point2d(60, 40)});  // a replaced item comes unmarked
    device.EndBuild();

    // Moves marked items up by 1000; only items whose minY reaches 1000 are counted as moved.
    device.TransformMarked(AffineMatrix(1, 0, 0, 0, 1, 1000));
    std::vector<uint64_t> moved;
    for (int32_t i = 0; i < device.ItemCount(); ++i)
        if (device.ItemAt(i)->minY >= 1000)
            moved.push_back(device.ItemAt(i)->handle.Value());
    EXPECT_EQ(moved, (std::vector<uint64_t>{20, 60, 150}));
    // Item 20 sits at y 20 and moves by one shift to 1020, not two.
    EXPECT_FLOAT_EQ(device.FindItem(ObjectHandle(20))->minY, 1020);  // once, though marked twice

    const int32_t layer = 3;
    device.ApplyToMarked(kMarkedSetLayer, &layer);
    EXPECT_EQ(device.FindItem(ObjectHandle(60))->layerIndex, 3);
    EXPECT_EQ(device.FindItem(ObjectHandle(5))->layerIndex, 0);
    device.ApplyToMarked(kMarkedRemove, nullptr);
    // Removing 20, 60 and 150 from 200 items leaves 197; item 30 was unmarked and is kept.
    EXPECT_EQ(device.ItemCount(), 197);
    EXPECT_EQ(device.FindItem(ObjectHandle(150)), nullptr);
    EXPECT_NE(device.FindItem(ObjectHandle(30)), nullptr);
}

TEST_F(DeviceTest, BackgroundPassRendersAndTheNextPaintCopiesIt)
{
    BuildLines({3});
    // A composition alone leaves no background picture ready.
    ComposeFull();
    EXPECT_FALSE(device.IsBackgroundReady());
    // Returns true once the pass has completed; the new picture then holds the line on row 29.
    EXPECT_TRUE(device.RegenBackground(view.transform, nullptr));
    EXPECT_TRUE(device.IsBackgroundReady());
    EXPECT_TRUE(device.IsBackgroundDone());
    EXPECT_EQ(PixelAt(device.BackgroundBitmap(), 30, 29), kRed);

    // Items change behind the frame's back: the next paint shows the background picture.
    BuildLines({5});
    device.RegenBackground(view.transform, nullptr);
    // The copy uses up the ready picture, so the ready flag is cleared.
    EXPECT_EQ(device.Compose(view.transform, false, nullptr), 0);
    EXPECT_FALSE(device.IsBackgroundReady());
    EXPECT_EQ(PixelAt(device.FrameBitmap(), 30, 49), kRed);
    // With the last pass done and already copied, the next paint owes nothing.
    EXPECT_EQ(device.Compose(view.transform, false, nullptr), 0);  // done: nothing owed
}

// Holds the device's background section on another thread, as a running pass does.
class SectionHolder {
public:
    // The constructor returns only after the thread holds the section, so the test body always
    // runs while the section is taken.
    explicit SectionHolder(GdiDisplayDevice& device)
        : thread_([this, &device] {
              // The section is locked before the holder's own mutex, and it stays held until the
              // thread body ends.
              std::unique_lock section(device.BackgroundSection());
              std::unique_lock lock(mutex_);
              held_ = true;
              changed_.notify_all();
              changed_.wait(lock, [this] { return released_; });
          })
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    // Setting released_ under the mutex and then notifying lets the thread end and drop the
    // section before join returns.
    ~SectionHolder()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    // Declared last so that the mutex, condition variable and flags are constructed before the
    // thread starts using them.
    std::thread thread_;
};

TEST_F(DeviceTest, CompositionNeverWaitsForARunningPass)
{
    BuildLines({3});
    ComposeFull();
    const COLORREF before = PixelAt(device.FrameBitmap(), 30, 29);
    // Leaves a finished background pass holding item 3 only; item 5 is then built after it.
    device.RegenBackground(view.transform, nullptr);
    BuildLines({5});
    {
        SectionHolder pass(device);
        // While the section is held, the paint neither waits nor copies, so item 5 at row 49 stays
        // absent and row 29 keeps its earlier colour.
        EXPECT_EQ(device.Compose(view.transform, false, nullptr), 0);
        EXPECT_EQ(PixelAt(device.FrameBitmap(), 30, 49), kWhite);  // the frame kept its content
        EXPECT_EQ(PixelAt(device.FrameBitmap(), 30, 29), before);
        // A full composition while the section is held still returns at once, and its return says
        // an exact pass is owed.
        EXPECT_EQ(ComposeFull(), 1);  // the raster is drawn quickly, an exact pass is owed
    }
    // With the section released and the last pass finished, nothing is owed.
    EXPECT_EQ(device.Compose(view.transform, false, nullptr), 0);  // the last pass finished

    // No pass has finished and none runs: the composition asks for one.
    GdiDisplayDevice fresh;
    // A new device has never finished a pass and none is running, so it asks for one.
    EXPECT_EQ(fresh.Compose(view.transform, false, nullptr), 1);
    {
        SectionHolder pass(fresh);
        // Holding the section makes the same device report nothing owed.
        EXPECT_EQ(fresh.Compose(view.transform, false, nullptr), 0);
    }
}

TEST_F(DeviceTest, BuildingHoldsOffChangesCompositionsAndQueries)
{
    BuildLines({1});
    device.BeginBuild(false);
    EXPECT_TRUE(device.IsBuilding());
    // Marking is ignored while a build is open, so no item is marked.
    device.MarkItems(Handles({1}));
    EXPECT_EQ(device.MarkedCount(), 0);
    HandleArray out;
    device.CrossingBox(Point2d(0, 0), Point2d(100, 100), 0, view.transform.LayerStates(), out);
    EXPECT_EQ(out.Count(), 0);
    // The pass returns done but draws nothing, so no picture is ready.
    EXPECT_TRUE(device.RegenBackground(view.transform, nullptr));  // draws nothing, still done
    EXPECT_FALSE(device.IsBackgroundReady());
    EXPECT_TRUE(device.IsBackgroundDone());
    device.EndBuild();
    device.CrossingBox(Point2d(0, 0), Point2d(100, 100), 0, view.transform.LayerStates(), out);
    EXPECT_EQ(out.Count(), 1);
}

TEST_F(DeviceTest, TemporaryItemIsDrawnOnTheOverlayOnly)
{
    ComposeFull();
    device.BeginTemp();
    device.SetColor(kGreen);
    const Point2d band[] = {{10, 70}, {90, 70}};
    device.AddPolyline(2, band);
    // Primitives added between BeginTemp and EndTemp are not drawn until EndTemp.
    device.Compose(view.transform, false, nullptr);  // in temporary mode: not drawn yet
    EXPECT_EQ(PixelAt(device.OverlayBitmap(), 50, 69), kWhite);
    device.EndTemp();
    ASSERT_NE(device.TemporaryItem(), nullptr);
    // The temporary item is kept apart from the display list, which stays empty.
    EXPECT_EQ(device.ItemCount(), 0);  // not part of the display list
    device.Compose(view.transform, false, nullptr);
    EXPECT_EQ(PixelAt(device.OverlayBitmap(), 50, 69), kGreen);
    // The temporary item reaches the overlay only; the frame stays white.
    EXPECT_EQ(PixelAt(device.FrameBitmap(), 50, 69), kWhite);
    device.DiscardTemp();
    device.Compose(view.transform, false, nullptr);
    EXPECT_EQ(PixelAt(device.OverlayBitmap(), 50, 69), kWhite);
}

TEST_F(DeviceTest, HotItemIsDrawnWideOnTheOverlay)
{
    BuildLines({5});
    ComposeFull();
    device.SetHotItem(ObjectHandle(5));
    device.Compose(view.transform, false, nullptr);
    const OffscreenDC& overlay = device.OverlayBitmap();
    // The line at world y 50 lands on row 49; rows 50 and 48 are also coloured, giving a width of
    // three pixels.
    EXPECT_NE(PixelAt(overlay, 30, 50), kWhite);  // three pixels wide
    EXPECT_NE(PixelAt(overlay, 30, 48), kWhite);
    EXPECT_EQ(PixelAt(device.FrameBitmap(), 30, 50), kWhite);
    // An empty handle clears the hot item, and the next composition restores white.
    device.SetHotItem(ObjectHandle());
    device.Compose(view.transform, false, nullptr);
    EXPECT_EQ(PixelAt(overlay, 30, 50), kWhite);
}

TEST_F(DeviceTest, DraggedItemsFollowTheDragMatrix)
{
    BuildLines({1});
    device.MarkItems(Handles({1}));
    device.ApplyToMarked(kShowDragged, nullptr);
    ComposeFull();
    // The line at y 10 is shifted to y 50, which lands on row 49 of the overlay.
    const AffineMatrix drag(1, 0, 0, 0, 1, 40);  // up by 40
    device.Compose(view.transform, false, &drag);
    const OffscreenDC& overlay = device.OverlayBitmap();
    // NOTXOR mixes the pen with the pixels beneath, so only a change from white is checked, not an
    // exact colour.
    EXPECT_NE(PixelAt(overlay, 30, 49), kWhite);  // drawn at y = 50 with NOTXOR
    // An item dragged into view from outside is drawn too.
    BuildLines({20});  // y = 200
    device.MarkItems(Handles({20}));
    ComposeFull();
    // Shifting down by 130 brings the line from y 200 to y 70, which is row 69.
    const AffineMatrix down(1, 0, 0, 0, 1, -130);
    device.Compose(view.transform, false, &down);
    EXPECT_NE(PixelAt(overlay, 30, 69), kWhite);
}

TEST_F(DeviceTest, QueriesFollowHandleOrderAndVisibleLayers)
{
    device.BeginBuild(false);
    AddItem(device, 1, {Point2d(10, 10), Point2d(20, 20)});
    AddItem(device, 2, {Point2d(12, 18), Point2d(18, 12)});
    AddItem(device, 3, {Point2d(40, 40), Point2d(50, 50)});
    AddItem(device, 4, {Point2d(14, 10), Point2d(16, 20)}, kRed, Shape::Polyline, 1);
    device.EndBuild();
    LayerStateArray layers;
    layers.Add(ObjectHandle(100), 1, 0);
    layers.Add(ObjectHandle(101), 0, 0);

    HandleArray out;
    // Items 1 and 2 both cross this small box, and item 4 lies on hidden layer 1; the pick returns
    // only handle 2.
    device.CrossingBox(Point2d(14, 14), Point2d(16, 16), 1, layers, out);  // a pick
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{2}));  // the topmost (highest handle) that crosses
    out.Clear();
    device.CrossingBox(Point2d(0, 0), Point2d(30, 30), 0, layers, out);
    // A crossing query appends hits from the highest handle down.
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{2, 1}));  // from the last to the first
    out.Clear();
    // The corners are given in reverse order; inside hits come in ascending handle order, and item
    // 3 lies outside.
    device.InsideBox(Point2d(30, 30), Point2d(0, 0), layers, out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{1, 2}));
    // Showing layer 1 lets item 4, from (14,10) to (16,20), count.
    layers.SetVisible(ObjectHandle(101), 1);
    out.Clear();
    device.InsideBox(Point2d(0, 0), Point2d(30, 30), layers, out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{1, 2, 4}));

    out.Clear();
    device.InsideCircle(Point2d(45, 45), 10, layers, out);
    // The circle of radius 1 at (20,20) touches only the end of item 1, and it is appended after 3
    // from the previous query.
    device.CrossingCircle(Point2d(20, 20), 1, layers, out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{3, 1}));  // appended, not cleared
    out.Clear();
    const Point2d window[] = {{5, 5}, {25, 5}, {25, 25}, {5, 25}};
    device.InsidePolygon(4, window, layers, out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{1, 2, 4}));
    out.Clear();
    // The fence along y = 15 crosses items 1, 2 and 4, which all span that height.
    const Point2d fence[] = {{0, 15}, {100, 15}};
    device.Fence(2, fence, layers, out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{1, 2, 4}));
    out.Clear();
    const Point2d far[] = {{35, 35}, {60, 35}, {60, 60}};
    device.CrossingPolygon(3, far, layers, out);
    EXPECT_EQ(Values(out), (std::vector<uint64_t>{3}));
}

TEST_F(DeviceTest, KeepInsideBoxFiltersAHandleList)
{
    BuildLines({1, 2, 5});
    HandleArray handles = Handles({1, 2, 5, 77});
    // A box 0.5 wide leaves the list unchanged, including 77, which has no item.
    device.KeepInsideBox(Point2d(0, 0), Point2d(0.5, 100), handles);
    EXPECT_EQ(handles.Count(), 4);  // too narrow a box: unchanged
    // Keeps 1 (y 10) and 2 (y 20); 5 at y 50 and 77, which has no item, are dropped.
    device.KeepInsideBox(Point2d(0, 0), Point2d(100, 25), handles);
    EXPECT_EQ(Values(handles), (std::vector<uint64_t>{1, 2}));
}

TEST_F(DeviceTest, ExtentsCoverEveryItem)
{
    // Sentinel outputs show that an empty device writes nothing.
    Point2d lo(-1, -1), hi(-2, -2);
    device.GetExtents(lo, hi, nullptr);
    EXPECT_EQ(lo, Point2d(-1, -1));  // nothing: the outputs stay
    BuildLines({1, 7});
    device.GetExtents(lo, hi, nullptr);
    EXPECT_EQ(lo, Point2d(10, 10));
    EXPECT_EQ(hi, Point2d(60, 70));
}

TEST_F(DeviceTest, BackgroundImageIsDrawnUnderTheItemsAndWidensTheExtents)
{
    RasterImage picture;
    ASSERT_TRUE(picture.Create(4, 2, 24));
    for (int32_t x = 0; x < 4; ++x) {
        // SetPixelRGB takes red, green and blue, so row 0 is blue and row 1 is red.
        picture.SetPixelRGB(x, 0, 0, 0, 255);  // top row blue
        picture.SetPixelRGB(x, 1, 255, 0, 0);  // bottom row red
    }
    // The 4 by 2 picture is stretched over world x 20 to 60 and y 20 to 40.
    device.SetBackgroundImage(Point2d(20, 20), 40, 20, 0, 0, 0, 100, 0, 0, &picture);
    BuildLines({5});
    Point2d lo, hi;
    device.GetExtents(lo, hi, nullptr);
    // The low corner takes x 10 from the line and y 20 from the picture; the high corner takes x
    // 60 from both and y 50 from the line.
    EXPECT_EQ(lo, Point2d(10, 20));
    EXPECT_EQ(hi, Point2d(60, 50));
    ComposeFull();
    const OffscreenDC& frame = device.FrameBitmap();
    EXPECT_EQ(PixelAt(frame, 30, 24), kRed);         // lower half of the picture
    // Blue is 0xFF0000 in COLORREF order.
    EXPECT_EQ(PixelAt(frame, 30, 34), 0xFF0000u);    // upper half, blue
    EXPECT_EQ(PixelAt(frame, 30, 49), kRed);         // the item on top
    // Column 70 lies past the picture's right edge at x 60.
    EXPECT_EQ(PixelAt(frame, 70, 30), kWhite);       // beside the picture
    device.ToggleRaster();
    EXPECT_FALSE(device.IsRasterShown());
    ComposeFull();
    EXPECT_EQ(PixelAt(device.FrameBitmap(), 30, 24), kWhite);
    device.SetBackgroundImage(Point2d(0, 0), 0, 0, 0, 0, 0, 100, 0, 0, nullptr);
}

TEST_F(DeviceTest, RasterItemsAreKeptAndFreedWithTheList)
{
    RasterImage picture;
    ASSERT_TRUE(picture.Create(2, 2, 24));
    device.BeginBuild(false);
    // The raster's handle 3 is found through FindItem below.
    device.BeginItem(4, ObjectHandle(3), 0, nullptr);
    // A 0.5 by 0.5 image at (10,10) ends at x 10.5.
    device.AddImage(Point2d(10, 10), 0.5, 0.5, 0, 0, 0, 100, 0, 0, &picture);
    device.EndItem();
    device.EndBuild();
    const DisplayItem* item = device.FindItem(ObjectHandle(3));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsRaster());
    EXPECT_FLOAT_EQ(item->maxX, 10.5f);
    EXPECT_EQ(device.MainBuilder().RasterCount(), 1);
    ComposeFull();  // below a pixel: the single-pixel shortcut has no colour to write
    device.MarkItems(Handles({3}));
    // Removing the marked raster item also drops the builder's raster count to 0.
    device.ApplyToMarked(kMarkedRemove, nullptr);
    EXPECT_EQ(device.MainBuilder().RasterCount(), 0);
}

// Records begin, end, colour, shapes and pixels as text in call order; width, move, line and
// bitmap calls are ignored.
class RecordingPrinter : public PrintDevice {
public:
    void SetExtent(int32_t, int32_t) override {}
    void Begin() override { calls.push_back("begin"); }
    void End() override { calls.push_back("end"); }
    void SetWidth(int32_t) override {}
    // Only the low 24 bits are kept, so the recorded colour is the plain COLORREF value.
    void SetColor(uint32_t color) override { calls.push_back("color " + std::to_string(color & 0xFFFFFF)); }
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void Polyline(int32_t count, QPoint* points) override { Shape("polyline", count, points); }
    void Polygon(int32_t count, QPoint* points) override { Shape("polygon", count, points); }
    void PolyPolygon(QPoint*, const int32_t*, int32_t rings) override
    {
        calls.push_back("polypolygon " + std::to_string(rings));
    }
    void SetPixel(int32_t x, int32_t y, COLORREF) override
    {
        calls.push_back("pixel " + std::to_string(x) + "," + std::to_string(y));
    }
    void SetDIBits(int32_t, int32_t, const DibView&) override {}
    void StretchDIBits(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                       const DibView&) override
    {
    }
    // Formats the shape name, point count and every point so that each point sent is checked.
    void Shape(const char* name, int32_t count, const QPoint* points)
    {
        std::string text = std::string(name) + " " + std::to_string(count);
        for (int32_t i = 0; i < count; ++i)
            text += " " + std::to_string(points[i].x()) + "," + std::to_string(points[i].y());
        calls.push_back(text);
    }
    std::vector<std::string> calls;
};

TEST_F(DeviceTest, PlotSendsEveryVisibleItemWithAllItsPoints)
{
    device.BeginBuild(false);
    // The second point rounds onto the first, yet all three points are still sent.
    AddItem(device, 1, {Point2d(10, 10), Point2d(10.2, 10.1), Point2d(30, 10)}, kRed);
    // A polygon smaller than a pixel is still sent whole.
    AddItem(device, 2, {Point2d(40, 40), Point2d(40.5, 40), Point2d(40.5, 40.5)}, kGreen, Shape::Polygon);
    // A one-point item is sent as a single pixel.
    AddItem(device, 3, {Point2d(70, 70)}, kRed);
    device.EndBuild();
    RecordingPrinter printer;
    ASSERT_TRUE(device.Plot(view.transform, printer));
    const std::vector<std::string> expected = {
        "begin",
        "color 16777215",
        "polygon 4 0,0 100,0 100,100 0,100",
        "color 255",
        "polyline 3 10,10 10,10 30,10",  // no thinning
        "color 65280",
        "polygon 3 40,40 40,40 40,40",  // filled however small
        "pixel 70,70",
        "end",
    };
    EXPECT_EQ(printer.calls, expected);
}

TEST_F(DeviceTest, OverlayOperationsDrawInWindowPixels)
{
    ComposeFull();
    device.BeginOverlay();
    device.PenColor(kRed);
    // Overlay calls use window pixels with y counting down from the top, unlike the bottom-up rows
    // of PixelAt.
    device.Line(10, 10, 50, 10);  // y down: row 10 from the top
    device.FillRect(60, 60, 70, 70, kGreen);
    device.SetBackColor(kWhite);
    device.HiliteRect(20, 80, 40, 90);
    device.EndOverlay();
    // QImage pixels are 0xAARRGGBB, so red reads back as 0xFF0000 here rather than the COLORREF
    // 0x0000FF.
    const QImage& overlay = *device.OverlayBitmap().Image();
    EXPECT_EQ(overlay.pixel(30, 10) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(overlay.pixel(50, 10) & 0xFFFFFFu, 0xFFFFFFu);  // the end pixel is left out
    EXPECT_EQ(overlay.pixel(65, 65) & 0xFFFFFFu, 0x00FF00u);
    // The filled rectangle's border is drawn with the pen set for the line, so its edge column 60
    // is red.
    EXPECT_EQ(overlay.pixel(60, 65) & 0xFFFFFFu, 0xFF0000u);  // outlined with the current pen
    // The tint masks white with the inverse of 0x003C64: red 0x9B, green 0xC3, blue 0xFF.
    EXPECT_EQ(overlay.pixel(30, 85) & 0xFFFFFFu, 0x9BC3FFu);

    QImage window(100, 100, QImage::Format_RGB32);
    window.fill(Qt::black);
    QPainter painter(&window);
    device.SetWindowDC(&painter);
    // Present copies the overlay into the window painter, so the black fill is replaced by the
    // overlay's white and its red line.
    device.Present();
    painter.end();
    EXPECT_EQ(window.pixel(30, 10) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(window.pixel(5, 5) & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace
