// Shared helpers of the display tests: a view of known scale and items built through a device.
#pragma once

#include "display/GdiDisplayDevice.h"
#include "display/ViewTransform.h"
#include "drawing/Point2d.h"

#include <initializer_list>
#include <vector>

// A view whose window 0..width, 0..height is shown one world unit per pixel.
struct TestView {
    ViewTransform transform;
    explicit TestView(int32_t width = 100, int32_t height = 100)
    {
        transform.SetWindowAndViewport(Point2d(0, 0), Point2d(width, height), width, height);
    }
};

enum class Shape { Polyline, Polygon };

// One item of one primitive, built through the device as an entity's Draw would.
inline void AddItem(DisplayDevice& device, uint64_t handle, std::initializer_list<Point2d> points,
                    COLORREF color = 0x0000FF, Shape shape = Shape::Polyline, int32_t layer = 0)
{
    const std::vector<Point2d> list(points);
    device.BeginItem(0, ObjectHandle(handle), layer, nullptr);
    device.SetColor(color);
    if (shape == Shape::Polyline)
        device.AddPolyline(static_cast<int32_t>(list.size()), list.data());
    else
        device.AddPolygon(static_cast<int32_t>(list.size()), list.data());
    device.EndItem();
}

// The colour of a bitmap pixel at column x of row y counted from the bottom (the rows that item
// pixels are written to). A line at world y of a TestView lands on row y - 1.
inline COLORREF PixelAt(const OffscreenDC& bitmap, int32_t x, int32_t y)
{
    return bitmap.PixelAt(x, y);
}

inline HandleArray Handles(std::initializer_list<uint64_t> values)
{
    HandleArray array;
    for (uint64_t value : values)
        array.Add(ObjectHandle(value));
    return array;
}

inline std::vector<uint64_t> Values(const HandleArray& array)
{
    std::vector<uint64_t> values;
    for (const ObjectHandle& handle : array)
        values.push_back(handle.Value());
    return values;
}
