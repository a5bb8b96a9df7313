/*
 * Exercises the line track bar. It first checks the free functions that convert between slider
 * positions and x and give the window width. It then drives a control on a page with a buddy line
 * edit whose text mirrors the position. A counter records the change callback, which SetPos and
 * drags report but a press does not. The drawn thumb, track and ticks are then read pixel by
 * pixel.
 */
#include "ControlsTestSupport.h"
#include "controls/CLineTrackBarCtrl.h"
#include "controls/DialogControls.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {
// Builds a bare slider description for the layout functions; only min, max and step are set.
TrackSlider Slider(int32_t min, int32_t max, int32_t step)
{
    TrackSlider slider;
    slider.min = min;
    slider.max = max;
    slider.step = step;
    return slider;
}

void CountChange(void* context, CLineTrackBarCtrl*)
{
    ++*static_cast<int*>(context);
}

constexpr int kBuddyId = 1201;

// A page with the brightness slider and its buddy edit.
struct TrackBarPage {
    QWidget page;
    QLineEdit* buddy = new QLineEdit(&page);
    CLineTrackBarCtrl* bar = new CLineTrackBarCtrl(&page);
    int changes = 0;

    explicit TrackBarPage(int buddyId = kBuddyId, int32_t focusBuddy = 1)
    {
        // The edit always carries kBuddyId, but the slider gets buddyId, so passing -1 leaves the
        // slider without a buddy.
        SetDlgCtrlID(buddy, kBuddyId);
        // The values -100, 0, 100 and 1 give the range, start position and step that the later
        // numbers rely on; AddSlider is expected to return 1.
        EXPECT_EQ(bar->AddSlider(buddyId, MakeColorRef(150, 0, 0), -100, 0, 100, 1, focusBuddy, 0), 1);
        bar->changeContext = &changes;
        bar->changeCallback = CountChange;
    }
};
}  // namespace

TEST(LineTrackBarCtrl, PositionsAndWidthFromTheEdgeList)
{
    const TrackSlider brightness = Slider(-100, 100, 1);
    // The numbers fit width = (max - min) × step + 11 and x = 5 + (position - min) × step. That
    // gives 200 × 1 + 11 = 211 here, and for the coarse slider 10 × 3 + 11 = 41, with position 12
    // at 5 + 2 × 3 = 11.
    EXPECT_EQ(TrackBarWindowWidth(brightness), 211);
    struct Case { int x; int32_t position; };
    for (const Case c : {Case{5, -100}, Case{105, 0}, Case{205, 100}, Case{300, 100}, Case{0, -100}})
        EXPECT_EQ(TrackBarPositionAtX(brightness, c.x), c.position) << "x " << c.x;
    EXPECT_EQ(TrackBarXOfPosition(brightness, 0), 105);

    const TrackSlider coarse = Slider(10, 20, 3);
    EXPECT_EQ(TrackBarWindowWidth(coarse), 41);
    // Going back, (x - 5) / step is truncated toward zero. For example, (9 - 5) / 3 = 1 gives 11,
    // (7 - 5) / 3 = 0 gives 10, and (3 - 5) / 3 = 0 also lands on min.
    EXPECT_EQ(TrackBarPositionAtX(coarse, 9), 11);
    EXPECT_EQ(TrackBarPositionAtX(coarse, 7), 10) << "truncated toward zero";
    EXPECT_EQ(TrackBarPositionAtX(coarse, 3), 10) << "left of the track truncates to min";
    EXPECT_EQ(TrackBarXOfPosition(coarse, 12), 11);
}

TEST(LineTrackBarCtrl, AddSliderSizesTheWindowAndWritesTheBuddy)
{
    TrackBarPage p;
    EXPECT_EQ(p.bar->size(), QSize(211, 15));
    EXPECT_EQ(p.bar->GetPos(), 0);
    EXPECT_EQ(p.buddy->text(), "0");
    EXPECT_EQ(p.bar->CurrentSlider()->buddy, p.buddy);

    CLineTrackBarCtrl zeroStep(&p.page);
    zeroStep.AddSlider(-1, 0, 0, 5, 10, 0, 0, 0);
    // With the step raised to 1, the width over the range 0..10 is 10 × 1 + 11 = 21.
    EXPECT_EQ(zeroStep.CurrentSlider()->step, 1) << "a step of 0 becomes 1";
    EXPECT_EQ(zeroStep.size(), QSize(21, 15));
}

TEST(LineTrackBarCtrl, SetPosClampsAndReportsOnlyChanges)
{
    TrackBarPage p;
    // 250 is clamped to max 100; the buddy text and one callback follow.
    p.bar->SetPos(250);
    EXPECT_EQ(p.bar->GetPos(), 100);
    EXPECT_EQ(p.buddy->text(), "100");
    EXPECT_EQ(p.changes, 1);
    p.bar->SetPos(100);
    EXPECT_EQ(p.changes, 1) << "an equal position does nothing";
    p.bar->SetPos(-7);
    EXPECT_EQ(p.buddy->text(), "-7");
    EXPECT_EQ(p.changes, 2);
}

TEST(LineTrackBarCtrl, PressMovesSilentlyAndTheDragReports)
{
    TrackBarPage p;
    // x 55 is 50 pixels into the track, so the position is -100 + 50 = -50. The buddy updates, but
    // no callback runs.
    Press(p.bar, QPoint(55, 7));
    EXPECT_EQ(p.bar->GetPos(), -50);
    EXPECT_EQ(p.buddy->text(), "-50");
    EXPECT_EQ(p.changes, 0) << "a press calls no callback";

    MoveHeld(p.bar, QPoint(65, 7));
    EXPECT_EQ(p.bar->GetPos(), -40);
    EXPECT_EQ(p.changes, 1);
    // The left button is held but Shift is down, so this move is not treated as a drag.
    SendMouse(p.bar, QEvent::MouseMove, QPoint(75, 7), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(p.bar->GetPos(), -40) << "only the left button alone drags";
    Release(p.bar, QPoint(65, 7));
    SendMouse(p.bar, QEvent::MouseMove, QPoint(85, 7), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(p.bar->GetPos(), -40);
}

TEST(LineTrackBarCtrl, PressGivesTheFocusToTheBuddy)
{
    TrackBarPage p;
    p.page.show();
    p.page.activateWindow();
    QApplication::setActiveWindow(&p.page);
    Press(p.bar, QPoint(105, 7));
    EXPECT_TRUE(p.buddy->hasFocus());
}

TEST(LineTrackBarCtrl, WithoutBuddyPositionsShowOnlyInThePicture)
{
    TrackBarPage p(-1);
    EXPECT_EQ(p.bar->CurrentSlider()->buddy, nullptr);
    EXPECT_EQ(p.buddy->text(), "");
    p.bar->SetPos(40);
    EXPECT_EQ(p.buddy->text(), "");

    const QImage& picture = p.bar->Picture();
    const QColor pen(150, 0, 0);
    // Position 40 is 140 steps above min -100, so the thumb's tip sits at x 145.
    const int x0 = 5 + 140;
    EXPECT_EQ(picture.pixelColor(x0, 6), pen) << "the thumb's tip";
    EXPECT_EQ(picture.pixelColor(x0 - 5, 11), pen);
    EXPECT_EQ(picture.pixelColor(x0, 9), picture.pixelColor(0, 14)) << "an unfilled thumb";
    EXPECT_EQ(picture.pixelColor(50, 5), pen) << "the track";
    // Ticks mark min, zero and max at x 5, 105 and 205.
    for (int tick : {5, 105, 205})
        EXPECT_EQ(picture.pixelColor(tick, 1), pen) << "tick at " << tick;
    EXPECT_EQ(Rendered(p.bar).pixelColor(x0, 6), pen);
}

TEST(LineTrackBarCtrl, NoBuddyTextKeepsTheBuddyUntouched)
{
    QWidget page;
    auto* buddy = new QLineEdit("typed", &page);
    SetDlgCtrlID(buddy, kBuddyId);
    auto* bar = new CLineTrackBarCtrl(&page);
    // Range 0..10 with step 2 and start 5, so the press at x 7 gives (7 - 5) / 2 = 1. The buddy's
    // typed text is still left alone.
    bar->AddSlider(kBuddyId, 0, 0, 5, 10, 2, 0, 1);
    bar->SetPos(8);
    Press(bar, QPoint(7, 7));
    EXPECT_EQ(bar->GetPos(), 1);
    EXPECT_EQ(buddy->text(), "typed");
}
