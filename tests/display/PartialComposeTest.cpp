// Compositions that redraw only some places (a highlight change, a pan by whole pixels) against a
// full composition of the same state: the pixels must be the same.
#include "display/GdiDisplayDevice.h"

#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;
constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;
constexpr uint64_t kL = 1;
constexpr uint64_t kArc = 2;
constexpr uint64_t kPatch = 3;
constexpr int kFillers = 5000;  // enough for the item grid to answer the places' queries

// An L, an arc in the first quadrant of its centre, a filled patch under the arc and a lattice of
// short strokes over them all, two world units to the pixel.
class PartialCompose : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.transform.SetWindowAndViewport(Point2d(-50, -30), Point2d(750, 570), kWidth, kHeight);
        scale = view.transform.ScreenToWorldMatrix().a;
        device.Resize(kWidth, kHeight);
        device.BeginBuild(false);
        AddItem(device, kL, {Point2d(20, 20), Point2d(20, 400), Point2d(200, 400)}, kRed);
        std::vector<Point2d> arc;
        for (int i = 0; i <= 40; ++i) {
            const double t = 0.1 + 1.3 * i / 40.0;
            arc.emplace_back(400 + 150 * std::cos(t), 250 + 150 * std::sin(t));
        }
        device.BeginItem(0, ObjectHandle(kArc), 0, nullptr);
        device.SetColor(kGreen);
        device.AddPolyline(static_cast<int32_t>(arc.size()), arc.data());
        device.EndItem();
        AddItem(device, kPatch, {Point2d(480, 300), Point2d(600, 300), Point2d(600, 420), Point2d(480, 420)}, kBlue,
                Shape::Polygon);
        for (int i = 0; i < kFillers; ++i) {
            const double x = -40 + (i % 100) * 7.7;
            const double y = -20 + (i / 100) * 11.9;
            const double length = 3 + (i * 7919 % 13);
            AddItem(device, 10 + i, {Point2d(x, y), Point2d(x + length, y + length / 3)}, i % 3 ? 0x404040 : kRed);
        }
        device.EndBuild();
        ASSERT_TRUE(device.Grid().IsBuilt());
        SettleAsTheProgramDoes();
    }

    // A full composition, the redraw thread's pass and the paint that takes its picture.
    void SettleAsTheProgramDoes()
    {
        device.Compose(view.transform, kComposeFull, nullptr);
        ASSERT_TRUE(device.RegenBackground(view.transform, nullptr));
        device.Compose(view.transform, kComposeKeep, nullptr);
    }
    static QImage Copy(const OffscreenDC& bitmap) { return bitmap.Image()->copy(); }
    // How many pixels differ, and the first of them.
    static std::string Difference(const QImage& got, const QImage& want)
    {
        int count = 0;
        std::string first;
        for (int y = 0; y < want.height(); ++y) {
            for (int x = 0; x < want.width(); ++x) {
                if (got.pixel(x, y) != want.pixel(x, y) && count++ == 0)
                    first = " first at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
        return std::to_string(count) + " pixels differ" + first;
    }
    // The pixels of `got` whose colour `want` has neither there nor at any of the eight neighbours.
    static int PixelsWithoutNeighbour(const QImage& got, const QImage& want)
    {
        int count = 0;
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx)
                        found = want.valid(x + dx, y + dy) && want.pixel(x + dx, y + dy) == got.pixel(x, y);
                count += !found;
            }
        }
        return count;
    }
    void Select(std::initializer_list<uint64_t> handles, int32_t showMode)
    {
        device.MarkItems(Handles(handles));
        device.ApplyToMarked(showMode, nullptr);
    }

    TestView view;
    GdiDisplayDevice device;
    double scale = 1.0;  // world units to the pixel
};

TEST_F(PartialCompose, HighlightChangesRedrawTheirPlacesAsAFullCompositionDrawsThem)
{
    struct Step {
        const char* what;
        std::initializer_list<uint64_t> handles;
        int32_t showMode;
    };
    const Step steps[] = {
        {"the arc picked", {kArc}, kShowHighlighted},
        {"the L added", {kL, kArc}, kShowHighlighted},
        {"the arc dropped", {kL}, kShowHighlighted},
        {"the patch under the arc", {kPatch}, kShowHighlighted},
        {"shown hidden", {kPatch}, 7},
        {"all deselected", {}, kShowPlain},
    };
    const QImage unselected = Copy(device.FrameBitmap());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int32_t partial = device.PartialComposeCount();
        Select(step.handles, step.showMode);
        EXPECT_EQ(device.Compose(view.transform, kComposeKeep, nullptr), 0);  // the background followed
        EXPECT_GT(device.PartialComposeCount(), partial);
        const QImage frame = Copy(device.FrameBitmap());
        const QImage background = Copy(device.BackgroundBitmap());

        SettleAsTheProgramDoes();
        EXPECT_EQ(frame, Copy(device.FrameBitmap())) << Difference(frame, Copy(device.FrameBitmap()));
        EXPECT_EQ(background, Copy(device.BackgroundBitmap()))
            << Difference(background, Copy(device.BackgroundBitmap()));
    }
    EXPECT_EQ(Copy(device.FrameBitmap()), unselected);
}

TEST_F(PartialCompose, WithoutAFinishedPassTheFrameIsRedrawnAndAPassIsOwed)
{
    device.BeginBuild(false);  // a changed item: the background bitmap is out of date until a pass
    AddItem(device, kPatch, {Point2d(480, 300), Point2d(600, 420)}, kBlue);
    device.EndBuild();
    device.Compose(view.transform, kComposeFull, nullptr);
    Select({kArc}, kShowHighlighted);
    EXPECT_EQ(device.Compose(view.transform, kComposeKeep, nullptr), 1);
    const QImage frame = Copy(device.FrameBitmap());
    device.Compose(view.transform, kComposeFull, nullptr);
    EXPECT_EQ(frame, Copy(device.FrameBitmap())) << Difference(frame, Copy(device.FrameBitmap()));

    // Any other change of the items is no place to patch: the next composition is a full one.
    device.ApplyToMarked(kMarkedRemove, nullptr);
    const int32_t partial = device.PartialComposeCount();
    Select({kL}, kShowHighlighted);
    device.Compose(view.transform, kComposeKeep, nullptr);
    EXPECT_EQ(device.PartialComposeCount(), partial);
}

TEST_F(PartialCompose, AWholePixelPanShiftsTheFrameAndDrawsTheUncoveredStrips)
{
    Select({kArc}, kShowHighlighted);
    SettleAsTheProgramDoes();
    struct Pan {
        int32_t dx, dy;  // pixels right and up
        bool shifted;
    };
    const Pan pans[] = {{40, 25, true}, {-13, 7, true}, {0, -30, true}, {kWidth, 0, false},
                        {-kWidth, 0, false}, {17, -3, true}};
    // A window whose size a pan's rounding changes in its last bits, and so the scale.
    view.transform.ZoomWindow(Point2d(-50.3, -30.7), Point2d(750.9, 570.2));
    view.transform.Pan(Point2d(0.3, 0.3), false);
    scale = view.transform.ScreenToWorldMatrix().a;
    SettleAsTheProgramDoes();
    for (const Pan& pan : pans) {
        SCOPED_TRACE(std::to_string(pan.dx) + "," + std::to_string(pan.dy));
        const int32_t partial = device.PartialComposeCount();
        // The drawing moves right and up as the window moves left and down.
        view.transform.Pan(Point2d(-scale * pan.dx, -scale * pan.dy), false);
        EXPECT_EQ(device.Compose(view.transform, kComposeViewMoved, nullptr), 1);  // the exact pass follows
        EXPECT_EQ(device.PartialComposeCount() > partial, pan.shifted);
        const QImage shifted = Copy(device.FrameBitmap());
        device.Compose(view.transform, kComposeFull, nullptr);
        // The moved picture may round a point on a pixel's edge the other way (a lone pixel may then
        // have no twin near it); a wrong or missing strip leaves thousands.
        EXPECT_LE(PixelsWithoutNeighbour(shifted, Copy(device.FrameBitmap())), 4);
        EXPECT_LE(PixelsWithoutNeighbour(Copy(device.FrameBitmap()), shifted), 4);
    }
}

TEST_F(PartialCompose, APaintAfterAPanWhoseMarkAPassTookStillShowsTheMovedView)
{
    const QImage before = Copy(device.FrameBitmap());
    view.transform.Pan(Point2d(-2.0 * 30, 0), false);
    view.transform.SetViewChanged(false);  // a background pass that began after the move takes the mark
    device.Compose(view.transform, kComposeKeep, nullptr);
    const QImage shown = Copy(device.FrameBitmap());
    EXPECT_FALSE(shown == before);
    device.Compose(view.transform, kComposeFull, nullptr);
    EXPECT_LE(PixelsWithoutNeighbour(shown, Copy(device.FrameBitmap())), 4);
}

}  // namespace
