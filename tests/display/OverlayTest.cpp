// The overlays' geometry on a device that records the overlay calls as text.
#include "display/OriginMarker.h"
#include "display/RubberBandJig.h"
#include "display/SnapOverlay.h"
#include "display/ViewTransform.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"
#include "drawing/RecordingDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each overlay call as a short text token, with points written as x,y, so tests can look
// for exact primitives. MeasureText draws nothing and reports 8 pixels per character and a height
// of 12, and the tooltip sizes below follow from these numbers.
class OverlayDevice : public RecordingDevice {
public:
    std::vector<std::string> ops;

    void Record(const std::string& op) { ops.push_back(op); }
    static std::string Xy(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

    void XorOn() override { Record("Xor"); }
    void RopRestore() override { Record("Rop"); }
    void PenStyle(uint8_t style) override { Record(style ? "Dotted" : "Solid"); }
    void MoveTo(int32_t x, int32_t y) override { Record("M " + Xy(x, y)); }
    void LineTo(int32_t x, int32_t y) override { Record("L " + Xy(x, y)); }
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override { Record("Line " + Xy(x1, y1) + " " + Xy(x2, y2)); }
    void Circle(int32_t x, int32_t y, int32_t r) override { Record("Circle " + Xy(x, y) + " " + std::to_string(r)); }
    void HiliteRect(int32_t l, int32_t t, int32_t r, int32_t b) override { Record("HiliteRect " + Xy(l, t) + " " + Xy(r, b)); }
    void HiliteCircle(int32_t x, int32_t y, int32_t r) override
    {
        Record("HiliteCircle " + Xy(x, y) + " " + std::to_string(r));
    }
    void HilitePolygon(const QPoint*, int32_t count) override { Record("HilitePolygon " + std::to_string(count)); }
    void MaskRect(int32_t l, int32_t t, int32_t r, int32_t b, COLORREF) override { Record("Mask " + Xy(l, t) + " " + Xy(r, b)); }
    void MeasureText(const std::string& text, int32_t, int32_t& width, int32_t& height) override
    {
        width = static_cast<int32_t>(text.size()) * 8;
        height = 12;
    }
    void DrawText(const std::string& text, const QRect&, uint32_t) override { Record("Text " + text); }

    bool Has(const std::string& op) const { return std::find(ops.begin(), ops.end(), op) != ops.end(); }
};

class Overlays : public ::testing::Test {
protected:
    // Loads the language entries the overlays look up and saves CursorSize, because the tests
    // change this shared preference and the destructor restores it.
    Overlays()
    {
        GetLanguageTable().ParseLine("Intersection = Intersection");
        GetLanguageTable().ParseLine("OR = or");
        GetLanguageTable().ParseLine("ORS = or");
        // With this window, world y maps to pixel 600 - y at one pixel per unit, so world (100,
        // 500) becomes pixel (100, 100).
        view_.ZoomWindow(Point2d(0, 0), Point2d(800, 600));
        saved_ = GetPreference().CursorSize;
    }
    ~Overlays() override { GetPreference().CursorSize = saved_; }

    ViewTransform view_;
    OverlayDevice device_;
    int16_t saved_ = 10;
};

TEST_F(Overlays, CursorArmsAndNothingBeforeTheNames)
{
    SnapOverlay overlay;
    overlay.cursorX = 100;
    overlay.cursorY = 200;
    overlay.cursorMode = 1;
    // Before LoadNames the overlay draws nothing, even with a cursor mode set.
    overlay.Draw(view_, device_);
    EXPECT_TRUE(device_.ops.empty());

    overlay.LoadNames();
    // With CursorSize 10 each arm reaches 40 pixels from the cursor (160 to 240 and 60 to 140); at
    // 100 the arms reach 800 pixels, past both edges of the viewport.
    GetPreference().CursorSize = 10;
    overlay.Draw(view_, device_);
    EXPECT_TRUE(device_.Has("Line 100,160 100,240"));
    EXPECT_TRUE(device_.Has("Line 60,200 140,200"));
    device_.ops.clear();
    GetPreference().CursorSize = 100;
    overlay.Draw(view_, device_);
    EXPECT_TRUE(device_.Has("Line 100,-600 100,1000"));

    // Snap aperture only while object snap is on.
    device_.ops.clear();
    overlay.cursorMode = 4;
    const uint32_t modes = GetPreference().OSnapMode;
    // With these bits in OSnapMode no aperture corner at 95,195 appears; the old modes are put
    // back afterwards because the preference is shared.
    GetPreference().OSnapMode = 0x25 | 0x4000;
    overlay.Draw(view_, device_);
    EXPECT_FALSE(device_.Has("M 95,195"));
    GetPreference().OSnapMode = modes;
}

TEST_F(Overlays, SnapMarkerAndTooltip)
{
    SnapOverlay overlay;
    overlay.LoadNames();
    overlay.cursorMode = 0;
    overlay.snapMode = 32;
    overlay.snapPoint = Point2d(100, 500);  // pixel (100, 100)
    overlay.Draw(view_, device_);
    // Each diagonal of the cross starts 6 pixels before the snap pixel and ends 7 pixels after it:
    // 94 to 107 about 100.
    const std::vector<std::string> cross = {"M 94,94", "L 107,107", "M 106,94", "L 93,107"};
    EXPECT_NE(std::search(device_.ops.begin(), device_.ops.end(), cross.begin(), cross.end()), device_.ops.end());
    EXPECT_TRUE(device_.Has("Text Intersection"));
    // Drawing this marker shows its name through the device while markerLabel stays empty.
    EXPECT_TRUE(overlay.markerLabel.empty());

    device_.ops.clear();
    overlay.snapMode = 3;  // two bits: no marker, no label
    overlay.Draw(view_, device_);
    EXPECT_FALSE(device_.Has("Text Intersection"));

    // The options part of a prompt never shows; "[" at the start keeps the text whole.
    overlay.SetTooltipText("Specify second point or [Undo]");
    EXPECT_EQ(overlay.prompt, "Specify second point or ");
    overlay.SetTooltipText("Select [Window]");
    EXPECT_EQ(overlay.prompt, "Select ");
    overlay.SetTooltipText("[All]");
    EXPECT_EQ(overlay.prompt, "[All]");

    // At the right edge the tooltip moves left to end 2 pixels inside the viewport.
    device_.ops.clear();
    overlay.snapMode = 0;
    overlay.SetTooltipText("Point");
    // "Point" measures 5 * 8 = 40 by 12, and the mask is 44 x 16. With its right edge at 798, two
    // pixels inside the viewport, its left edge is at 754. Its top sits 7 pixels below the cursor,
    // at 107.
    overlay.cursorX = 790;
    overlay.cursorY = 100;
    overlay.Draw(view_, device_);
    EXPECT_TRUE(device_.Has("Mask 754,107 798,123"));
}

TEST_F(Overlays, RubberBands)
{
    RubberBandJig band;
    band.base = Point2d(100, 500);  // pixel (100, 100)
    band.mode = 5;
    band.Draw(view_, device_);
    EXPECT_TRUE(device_.ops.empty());  // hidden until the cursor moves

    // SetPosition takes pixels; dragging right of the base draws a solid rectangle, and dragging
    // left of it, to x 50, switches the pen to dotted.
    band.SetPosition(150, 130);
    band.Draw(view_, device_);
    EXPECT_TRUE(device_.Has("Solid"));
    EXPECT_TRUE(device_.Has("HiliteRect 100,100 150,130"));
    device_.ops.clear();
    band.SetPosition(50, 130);
    band.Draw(view_, device_);
    EXPECT_TRUE(device_.Has("Dotted"));

    device_.ops.clear();
    band.mode = 11;
    // The circle is centred on the base, and its radius is the distance to the cursor: the offset
    // (3, 4) gives 5.
    band.SetPosition(103, 104);
    band.Draw(view_, device_);
    EXPECT_TRUE(device_.Has("HiliteCircle 100,100 5"));

    device_.ops.clear();
    band.mode = 9;
    // Three added points give a polygon of four.
    band.AddPoint(0, 0);
    band.AddPoint(10, 0);
    band.AddPoint(10, 10);
    band.Draw(view_, device_);
    EXPECT_TRUE(device_.Has("HilitePolygon 4"));

    device_.ops.clear();
    band.mode = 13;
    band.Draw(view_, device_);
    // Mode 13 draws nothing between switching xor on and restoring the raster operation.
    EXPECT_EQ(device_.ops, (std::vector<std::string>{"Xor", "Rop"}));
}

TEST_F(Overlays, OriginMarker)
{
    DrawingDatabase database;
    database.New();
    database.SetExtents(Point2d(100, 100), Point2d(300, 200));
    database.SetWorkAreaCentre(Point2d(200, 150));  // pixel (200, 450)
    OriginMarker marker;
    marker.SetDatabase(&database);
    marker.Draw(view_, device_);
    // e = 60: the x axis reaches 60 pixels right of the centre; its head is 12 pixels long.
    EXPECT_TRUE(device_.Has("M 188,450"));
    EXPECT_TRUE(device_.Has("L 260,450"));
    // The arrow head starts 12 pixels back from the tip at 260 and 6 pixels off the axis, at
    // 248,444.
    EXPECT_TRUE(device_.Has("M 248,444"));
    EXPECT_TRUE(device_.Has("Text DXF Origin"));
    // The frame: bottom edge of the work area at pixel y 500.
    EXPECT_TRUE(device_.Has("Line 100,500 300,500"));

    // A centre outside the viewport draws no marker.
    device_.ops.clear();
    // This centre maps to pixel (1100, -450), beyond the 800-pixel width and above the top edge.
    database.SetWorkAreaCentre(Point2d(1100, 1050));
    marker.Draw(view_, device_);
    EXPECT_FALSE(device_.Has("Text DXF Origin"));
}

}  // namespace
