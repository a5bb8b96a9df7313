// Entities placed straight into the headless frame's drawing and shown in its view, with a zoom of
// one drawing unit per pixel, for the selection, mouse and editing tests.
#pragma once

#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "engine/HeadlessTestSupport.h"

#include <memory>

// Adds entities on the UI thread and returns their handles, so tests can compare them with what
// the commands record.
class DrawingFrameTest : public HeadlessFrameTest {
protected:
    DrawingFrameTest()
    {
        // The viewport 0..800 x 0..600 shows the world 0..800 x 0..600.
        Frame().RunOnUiThread(
            [&] { Database().View().Transform().ZoomWindow(Point2d(0, 0), Point2d(800, 600)); });
    }

    // First gives the entity the current layer, then the named layer if one exists; an unknown
    // name keeps the current layer. The handle is read before AddEntity. The pointer is released
    // only if AddEntity succeeds, so on failure unique_ptr frees the entity and the handle is
    // still returned.
    template <class Entity>
    ObjectHandle Add(std::unique_ptr<Entity> entity, const char* layer = "0")
    {
        ObjectHandle handle;
        Frame().RunOnUiThread([&] {
            Database().AssignCurrentLayer(entity.get());
            if (GxLayer* named = Database().LayerList()->FindLayer(layer))
                entity->SetLayer(named);
            handle = entity->Handle();
            if (Database().CurrentBlock()->AddEntity(entity.get()))
                entity.release();
            // Redraws the new entity so that view-based picking can find it.
            Database().RedrawEntity(handle);
        });
        return handle;
    }
    ObjectHandle AddLine(const Point2d& a, const Point2d& b, const char* layer = "0")
    {
        return Add(std::make_unique<GxLine>(a, b), layer);
    }
    ObjectHandle AddArc(const Point2d& centre, double radius, double start, double end)
    {
        return Add(std::make_unique<GxArc>(centre, radius, start, end));
    }
    // Sets both the layer's own flag and the view's layer state. The layer must exist, because
    // FindLayer's result is used directly.
    void LockLayer(const char* name, bool locked = true)
    {
        Frame().RunOnUiThread([&] {
            GxLayer* layer = Database().LayerList()->FindLayer(name);
            layer->SetLocked(locked);
            Database().View().Transform().LayerStates().SetLocked(layer->Handle(), locked ? 1 : 0);
        });
    }
    // The count is read on the UI thread, like every other access to the drawing here.
    int EntityCount()
    {
        int count = 0;
        Frame().RunOnUiThread([&] { count = static_cast<int>(Database().CurrentBlock()->Entities().Count()); });
        return count;
    }
};
