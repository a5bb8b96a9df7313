/*
 * Exercises the histogram threshold control. It first checks the free functions that turn a
 * threshold into an x position, an x position into a threshold and a wheel turn into a new
 * threshold. It then drives a live control built by a fixture, pressing, dragging and scrolling it
 * while a counter records each change callback. Pixels read from the control's buffer check the
 * curve, axes, grey ramp and red threshold marker, with and without an attached image and when the
 * control is disabled.
 */
#include "ControlsTestSupport.h"
#include "controls/CHistogramCtrl.h"
#include "raster/RasterImage.h"

#include <gtest/gtest.h>

namespace {
// Change callback for the fixture: context must point to the fixture's int counter, which rises
// once per reported change.
void CountChange(void* context, CHistogramCtrl*)
{
    ++*static_cast<int*>(context);
}

// A histogram control of the usual size with an image of the given depth and a flat histogram.
struct HistogramFixture {
    CHistogramCtrl control;
    RasterImage image;
    int changes = 0;

    explicit HistogramFixture(int bitsPerPixel, bool attachImage = true)
    {
        control.resize(270, 104);
        image.Create(4, 4, bitsPerPixel);
        uint8_t heights[256];
        std::fill(std::begin(heights), std::end(heights), uint8_t(40));
        control.Attach(attachImage ? &image : nullptr);
        control.SetHistogram(heights);
        // Assigned directly before the callback is set, so the fixture starts with changes at 0
        // and the marker at x 5 + 128 = 133.
        control.threshold = 128;
        control.changeContext = &changes;
        control.changeCallback = CountChange;
        control.Redraw();
    }
    QColor Pixel(int x, int y) const { return control.Buffer().GetBitmap().pixelColor(x, y); }
};

const QColor kBackground(250, 250, 250);
const QColor kMarker(200, 50, 50);
}  // namespace

TEST(HistogramCtrl, ValuesAndPositionsOfPressesAndOfTheWheel)
{
    EXPECT_EQ(HistogramXOfValue(0), 5);
    EXPECT_EQ(HistogramXOfValue(255), 260);
    struct Case { int x; int threshold; };
    // The cases fit x - 5 clamped to 0..255: 133 gives 128, 3 gives -2 and so 0, and 300 gives 295
    // and so 255.
    for (const Case c : {Case{3, 0}, Case{5, 0}, Case{133, 128}, Case{260, 255}, Case{300, 255}})
        EXPECT_EQ(HistogramThresholdAtX(c.x), c.threshold) << "x " << c.x;

    struct WheelCase { int threshold; int delta; int after; };
    // Each notch of 120 moves the threshold 5 up or down, clamped to 0..255. A delta of 0 also
    // steps down, taking 100 to 95.
    for (const WheelCase c : {WheelCase{100, 120, 105}, WheelCase{252, 120, 255}, WheelCase{255, 120, 255},
                              WheelCase{100, -120, 95}, WheelCase{3, -120, 0}, WheelCase{0, -120, 0},
                              WheelCase{100, 0, 95}})
        EXPECT_EQ(HistogramWheelThreshold(c.threshold, c.delta), c.after) << c.threshold << " " << c.delta;
}

TEST(HistogramCtrl, PressesAndDragsSetTheThresholdAndReportOnlyChanges)
{
    HistogramFixture h(8);
    // x 133 maps to 128, the threshold already set, so the press starts a drag but reports
    // nothing.
    Press(&h.control, AtClient(&h.control, 133, 50));
    EXPECT_EQ(h.control.threshold, 128);
    EXPECT_EQ(h.changes, 0) << "an unchanged threshold calls nothing";
    EXPECT_TRUE(h.control.IsDragging());

    MoveHeld(&h.control, AtClient(&h.control, 300, 50));
    EXPECT_EQ(h.control.threshold, 255);
    EXPECT_EQ(h.changes, 1);
    Release(&h.control, AtClient(&h.control, 300, 50));
    EXPECT_FALSE(h.control.IsDragging());
    MoveHeld(&h.control, AtClient(&h.control, 50, 50), Qt::NoButton);
    EXPECT_EQ(h.control.threshold, 255) << "moves after the release change nothing";

    Press(&h.control, AtClient(&h.control, 3, 50));
    EXPECT_EQ(h.control.threshold, 0);
    EXPECT_EQ(h.changes, 2);
}

TEST(HistogramCtrl, WheelStepsByFiveToTheEnds)
{
    HistogramFixture h(8);
    // SetThreshold may report a change itself, so the counter is reset after it. A notch up then
    // gives 252 + 5 = 257, clamped to 255.
    h.control.SetThreshold(252);
    h.changes = 0;
    SendWheel(&h.control, QPoint(10, 10), 120);
    EXPECT_EQ(h.control.threshold, 255);
    // At 255 another notch up leaves the threshold as it is and reports nothing, so changes stays
    // at 1.
    SendWheel(&h.control, QPoint(10, 10), 120);
    EXPECT_EQ(h.changes, 1);

    h.control.SetThreshold(3);
    h.changes = 0;
    SendWheel(&h.control, QPoint(10, 10), -120);
    EXPECT_EQ(h.control.threshold, 0);
    SendWheel(&h.control, QPoint(10, 10), -120);
    EXPECT_EQ(h.changes, 1);
}

TEST(HistogramCtrl, WithoutAnImageOnlyTheWheelWorksAndOnlyTheBackgroundShows)
{
    HistogramFixture h(8, false);
    // With no image attached, the press and drag are ignored, yet the wheel still moves 128 to 133
    // and reports it.
    Press(&h.control, AtClient(&h.control, 50, 50));
    MoveHeld(&h.control, AtClient(&h.control, 60, 50));
    EXPECT_EQ(h.control.threshold, 128);
    EXPECT_EQ(h.changes, 0);
    SendWheel(&h.control, QPoint(50, 50), 120);
    EXPECT_EQ(h.control.threshold, 133);
    EXPECT_EQ(h.changes, 1);
    // Without an image these points would otherwise hold the marker (5 + 133), the vertical axis,
    // the ramp row and the curve at height 40.
    for (const QPoint at : {QPoint(138, 50), QPoint(5, 50), QPoint(100, 97), QPoint(100, 48)})
        EXPECT_EQ(h.Pixel(at.x(), at.y()), kBackground) << at.x() << "," << at.y();
}

TEST(HistogramCtrl, PictureShowsCurveAxesRampAndMarker)
{
    HistogramFixture grey(8);
    // A flat height of 40 puts the curve 40 pixels above y 88, just over the horizontal axis at y
    // 89.
    EXPECT_EQ(grey.Pixel(100, 88 - 40), QColor(Qt::black)) << "the curve";
    EXPECT_EQ(grey.Pixel(5, 60), QColor(150, 150, 150)) << "the vertical axis";
    EXPECT_EQ(grey.Pixel(200, 89), QColor(150, 150, 150)) << "the horizontal axis";
    // The ramp shades value v at x 5 + v, so x 82 reads grey 77.
    EXPECT_EQ(grey.Pixel(5 + 77, 97), QColor(77, 77, 77)) << "the ramp";
    EXPECT_EQ(grey.Pixel(133, 60), kMarker) << "the marker line";
    EXPECT_EQ(grey.Pixel(133, 94), kMarker) << "the lower triangle";
    EXPECT_EQ(grey.Pixel(133, 3), kMarker) << "the upper triangle";

    HistogramFixture bilevel(1);
    EXPECT_EQ(bilevel.Pixel(100, 88 - 40), kBackground) << "a 1-bit image has no curve";
    EXPECT_EQ(bilevel.Pixel(5 + 77, 97), QColor(77, 77, 77));
    EXPECT_EQ(bilevel.Pixel(133, 60), kMarker);
}

TEST(HistogramCtrl, DisabledBackgroundAndTheBufferOnScreen)
{
    HistogramFixture h(8);
    // The 270 × 104 control gives a 266 × 100 buffer, four pixels smaller in each direction.
    EXPECT_EQ(h.control.Buffer().GetWidth(), 266);
    EXPECT_EQ(h.control.Buffer().GetHeight(), 100);
    EXPECT_EQ(RenderedClient(&h.control).pixelColor(133, 60), kMarker);
    h.control.setEnabled(false);
    h.control.Redraw();
    EXPECT_EQ(h.Pixel(200, 20), QColor(220, 220, 220));
}
