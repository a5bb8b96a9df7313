// A drawing device that records what the view hands it: the items built (one per entity, with their
// primitives and colours), the temporary items, the marks and the calls that the tests look for.
#pragma once

#include "display/DisplayDevice.h"
#include "display/LayerStateArray.h"
#include "display/ViewTransform.h"

#include <algorithm>
#include <string>
#include <vector>

// Each override either records its call or does nothing. The built items, the temporary items and
// the marks live only in this object.
class RecordingDevice : public DisplayDevice {
public:
    // Points are copied from the caller's array, and the colour is the one last given to SetColor.
    struct Primitive {
        enum Kind { kPolyline, kPolygon, kPolyPolygon } kind;
        COLORREF color;
        std::vector<Point2d> points;
    };
    // Each item keeps its handle's raw value, so lookups compare against ObjectHandle::Value().
    struct Item {
        uint64_t handle = 0;
        int32_t layerIndex = 0;
        uint16_t mode = 0;
        bool temporary = false;
        std::vector<Primitive> primitives;
    };

    // The built items by handle (the latest build of each), and the current temporary item.
    std::vector<Item> items;
    // Only DiscardTemp empties this list, and each BeginTemp adds one more item.
    std::vector<Item> temporary;
    // Call names in call order. ApplyToMarked entries carry their operation number, and
    // SetBackgroundImage gets a "(raster)" suffix when a source image is given.
    std::vector<std::string> calls;
    HandleArray marked;
    // Counts BeginBuild calls. The building flag is true from BeginBuild until EndBuild.
    int builds = 0;
    bool building = false;
    // Set when the last BeginBuild asked to clear everything, which also empties items.
    bool lastClearAll = false;
    int composes = 0;
    // True when the last Compose scope was anything but kComposeKeep.
    bool lastFull = false;
    bool lastComposeHadDrag = false;
    int presents = 0;
    // Every Compose returns this value, so a test can choose the result.
    int composeResult = 0;
    // GetExtents hands these corners back unchanged, whatever layer states it is given.
    Point2d extentsMin;
    Point2d extentsMax;
    std::vector<ObjectHandle> crossing;  // what CrossingBox answers, in order

    const Item* Find(ObjectHandle handle) const
    {
        for (const Item& item : items) {
            if (item.handle == handle.Value())
                return &item;
        }
        return nullptr;
    }
    // Only whole entries match, so "ApplyToMarked" matches none of the "ApplyToMarked(n)" entries.
    int CountCalls(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }

    void ToggleRaster() override {}
    bool IsRasterShown() const override { return true; }
    void BeginBuild(bool clearAll) override
    {
        ++builds;
        building = true;
        lastClearAll = clearAll;
        if (clearAll)
            items.clear();
        calls.push_back("BeginBuild");
    }
    // In temporary mode the item is added to temporary. Otherwise any earlier item with the same
    // handle is removed first, so items holds only the latest build. The new item receives
    // primitives until EndItem.
    void BeginItem(uint16_t mode, ObjectHandle handle, int32_t layerIndex, const Point2d*) override
    {
        Item item;
        item.handle = handle.Value();
        item.layerIndex = layerIndex;
        item.mode = mode;
        item.temporary = tempMode_;
        if (tempMode_) {
            temporary.push_back(item);
            current_ = &temporary.back();
        } else {
            items.erase(std::remove_if(items.begin(), items.end(), [&](const Item& i) { return i.handle == item.handle; }),
                        items.end());
            items.push_back(item);
            current_ = &items.back();
        }
    }
    void SetColor(COLORREF color) override { color_ = color; }
    void SetLineWidth(int32_t) override {}
    void AddPolyline(int32_t count, const Point2d* points) override { Add(Primitive::kPolyline, count, points); }
    void AddPolygon(int32_t count, const Point2d* points) override { Add(Primitive::kPolygon, count, points); }
    // The rings are stored as one flat primitive of all their points, so ring sizes {4, 3} give
    // one primitive with 7 points and no ring boundaries.
    void AddPolyPolygon(int32_t ringCount, const Point2d* points, const int32_t* ringCounts) override
    {
        int32_t total = 0;
        for (int32_t i = 0; i < ringCount; ++i)
            total += ringCounts[i];
        Add(Primitive::kPolyPolygon, total, points);
    }
    void AddImage(const Point2d&, double, double, double, double, double, double, uint8_t, int32_t,
                  const RasterImage*) override
    {
        calls.push_back("AddImage");
    }
    void SetBackgroundImage(const Point2d&, double, double, double, double, double, double, uint8_t, int32_t,
                            const RasterImage* source) override
    {
        calls.push_back(source ? "SetBackgroundImage(raster)" : "SetBackgroundImage");
    }
    void EndItem() override { current_ = nullptr; }
    void EndBuild() override
    {
        building = false;
        calls.push_back("EndBuild");
    }
    // The flag is set before BeginItem, so the preview item, with a default handle, goes into
    // temporary.
    void BeginTemp() override
    {
        tempMode_ = true;
        calls.push_back("BeginTemp");
        // While previewing, drawing goes into one temporary item.
        BeginItem(0, ObjectHandle(), 0, nullptr);
    }
    // Clearing current_ means later primitives are dropped until the next BeginItem.
    void EndTemp() override
    {
        tempMode_ = false;
        current_ = nullptr;
        calls.push_back("EndTemp");
    }
    void DiscardTemp() override
    {
        temporary.clear();
        calls.push_back("DiscardTemp");
    }
    void Reserved1(int32_t) override {}
    void Reserved2() override {}
    void Reserved3() override {}

    // Only records the scope, whether a drag matrix was given, and the call; nothing is drawn.
    int Compose(ViewTransform&, int32_t scope, const AffineMatrix* drag) override
    {
        ++composes;
        lastFull = scope != kComposeKeep;
        lastComposeHadDrag = drag != nullptr;
        calls.push_back("Compose");
        return composeResult;
    }
    bool RegenBackground(ViewTransform&, RedrawThread*) override { return true; }
    bool Plot(ViewTransform&, PrintDevice&) override { return true; }
    void Present() override
    {
        ++presents;
        calls.push_back("Present");
    }
    void SetWindowDC(QPainter*) override {}
    void Resize(int32_t, int32_t) override {}
    void SetBackColor(COLORREF) override {}
    void GetExtents(Point2d& minimum, Point2d& maximum, const LayerStateArray*) override
    {
        minimum = extentsMin;
        maximum = extentsMax;
    }

    void BeginOverlay() override { calls.push_back("BeginOverlay"); }
    void EndOverlay() override { calls.push_back("EndOverlay"); }
    void XorOn() override {}
    void RopRestore() override {}
    void PenStyle(uint8_t) override {}
    void PenWidth(int32_t) override {}
    void PenColor(COLORREF) override { calls.push_back("PenColor"); }
    void BrushColor(COLORREF) override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void Line(int32_t, int32_t, int32_t, int32_t) override {}
    void FillPolygon(const QPoint*, int32_t, COLORREF) override {}
    void Reserved4(int32_t, int32_t, int32_t, int32_t) override {}
    void FillRect(int32_t, int32_t, int32_t, int32_t, COLORREF) override { calls.push_back("FillRect"); }
    void Rectangle(int32_t, int32_t, int32_t, int32_t) override { calls.push_back("Rectangle"); }
    void HiliteRect(int32_t, int32_t, int32_t, int32_t) override {}
    void MaskRect(int32_t, int32_t, int32_t, int32_t, COLORREF) override {}
    void BlendRect(int32_t, int32_t, int32_t, int32_t, COLORREF, int32_t, bool, COLORREF) override {}
    void HilitePolygon(const QPoint*, int32_t) override {}
    void HiliteCircle(int32_t, int32_t, int32_t) override {}
    void Circle(int32_t, int32_t, int32_t) override {}
    void Arc(int32_t, int32_t, int32_t, float, float) override {}
    void SetFont(const std::string&, int32_t) override {}
    void TextColor(COLORREF) override {}
    void MeasureText(const std::string&, int32_t, int32_t& width, int32_t& height) override { width = height = 0; }
    void DrawText(const std::string&, const QRect&, uint32_t) override {}
    void DrawBitmapTransparent(const QImage&, int32_t, int32_t, COLORREF) override {}
    void DrawBitmap(const QImage&, int32_t, int32_t) override {}

    void ClearItems() override
    {
        items.clear();
        calls.push_back("ClearItems");
    }
    void MarkItems(const HandleArray& handles) override { marked.Copy(handles); }
    void KeepInsideBox(const Point2d&, const Point2d&, HandleArray&) override {}
    // Counts marked handles that still have a built item, so removed or never-built handles count
    // nothing.
    int MarkedCount() const override
    {
        int n = 0;
        for (ObjectHandle h : marked)
            n += Find(h) ? 1 : 0;
        return n;
    }
    // Every operation is recorded, but only kMarkedRemove changes state: it erases each marked
    // handle's item.
    void ApplyToMarked(int32_t operation, const int32_t*) override
    {
        calls.push_back("ApplyToMarked(" + std::to_string(operation) + ")");
        if (operation != kMarkedRemove)
            return;
        for (ObjectHandle h : marked)
            items.erase(std::remove_if(items.begin(), items.end(), [&](const Item& i) { return i.handle == h.Value(); }),
                        items.end());
    }
    // Moves the stored points of marked built items in place. Temporary items are not touched.
    void TransformMarked(const AffineMatrix& matrix) override
    {
        for (Item& item : items) {
            if (std::find(marked.begin(), marked.end(), ObjectHandle(item.handle)) == marked.end())
                continue;
            for (Primitive& p : item.primitives)
                for (Point2d& point : p.points)
                    point.Transform(matrix);
        }
    }
    void SetHotItem(ObjectHandle) override { calls.push_back("SetHotItem"); }
    void InsideBox(const Point2d&, const Point2d&, const LayerStateArray&, HandleArray&) override {}
    // Stores the box with sorted corners: c1 (5,1) and c2 (2,4) give min (2,1) and max (5,4). It
    // then appends the crossing handles in order, stopping once out holds limit entries when limit
    // is positive. A limit of 0 or less adds all of them.
    void CrossingBox(const Point2d& c1, const Point2d& c2, int32_t limit, const LayerStateArray&, HandleArray& out) override
    {
        lastBoxMin = Point2d(std::min(c1.x, c2.x), std::min(c1.y, c2.y));
        lastBoxMax = Point2d(std::max(c1.x, c2.x), std::max(c1.y, c2.y));
        lastLimit = limit;
        for (ObjectHandle h : crossing) {
            if (limit > 0 && out.Count() >= limit)
                break;
            out.Add(h);
        }
    }
    void InsideCircle(const Point2d&, double, const LayerStateArray&, HandleArray&) override {}
    void CrossingCircle(const Point2d&, double, const LayerStateArray&, HandleArray&) override {}
    void InsidePolygon(int32_t, const Point2d*, const LayerStateArray&, HandleArray&) override {}
    void CrossingPolygon(int32_t, const Point2d*, const LayerStateArray&, HandleArray&) override {}
    void Fence(int32_t, const Point2d*, const LayerStateArray&, HandleArray&) override {}

    // These hold the last CrossingBox arguments; lastLimit is -1 until the first call.
    Point2d lastBoxMin;
    Point2d lastBoxMax;
    int32_t lastLimit = -1;

private:
    // With no current item the primitive is dropped; otherwise count points are copied with the
    // current colour.
    void Add(Primitive::Kind kind, int32_t count, const Point2d* points)
    {
        if (!current_)
            return;
        current_->primitives.push_back(Primitive{kind, color_, std::vector<Point2d>(points, points + count)});
    }

    Item* current_ = nullptr;
    bool tempMode_ = false;
    // The colour persists across items until the next SetColor.
    COLORREF color_ = 0;
};
