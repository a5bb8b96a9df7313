// A current drawing whose view draws into a RecordingDevice, for the tests of entities, the database
// and undo.
#pragma once

#include "CurrentDrawing.h"
#include "RecordingDevice.h"

#include "display/ViewContext.h"
#include "drawing/GxEntity.h"
#include "drawing/PropertyList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class EntityDrawingTest : public CurrentDrawingTest {
protected:
    EntityDrawingTest()
    {
        auto device = std::make_unique<RecordingDevice>();
        device_ = device.get();
        Database().View().SetDevice(std::move(device));
    }

    ViewContext& View() { return Database().View(); }
    RecordingDevice& Device() { return *device_; }

    // The primitives the entity draws into an item of its own.
    std::vector<RecordingDevice::Primitive> Draw(GxEntity& entity)
    {
        View().BeginRegen(true);
        EXPECT_TRUE(View().BeginEntity(entity.ClassName(), entity.Handle(), "", ObjectHandle(), 0, 0, {}, {}, 0,
                                       nullptr));
        EXPECT_TRUE(entity.Draw(View()));
        View().EndEntity();
        View().EndRegen();
        const RecordingDevice::Item* item = Device().Find(entity.Handle());
        return item ? item->primitives : std::vector<RecordingDevice::Primitive>();
    }

    // The segment angle of the view's flattening at this radius (0.2 pixel chord sagitta).
    double SegmentAngle(double radius)
    {
        const double s = View().Transform().PixelsToWorldExact(0.2);
        return s >= radius ? 0.0 : 4.0 * std::atan(s / std::sqrt(2.0 * radius * s - s * s));
    }

    static std::vector<const PropertyItem*> Items(const PropertyList& list)
    {
        std::vector<const PropertyItem*> items;
        for (const PropertyItem& item : list.items)
            items.push_back(&item);
        return items;
    }

private:
    RecordingDevice* device_ = nullptr;
};

inline ::testing::AssertionResult Near(const Point2d& actual, const Point2d& expected, double tolerance = 1e-9)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}
