// The drawing changes its display list while the engine's redraw thread renders background passes
// from it: every change runs inside a halt, so a pass never reads an item being changed or freed.
// (Run under ThreadSanitizer to see races, not only crashes.)
#include "drawing/CurrentDrawing.h"

#include "display/GdiDisplayDevice.h"
#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLine.h"
#include "engine/CommandEngine.h"
#include "engine/RedrawThread.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
class ViewContextThreadTest : public CurrentDrawingTest {};
}

TEST_F(ViewContextThreadTest, ChangesWhileTheRedrawThreadRenders)
{
    DrawingDatabase& db = Database();
    db.New();
    ViewContext& view = db.View();
    view.Transform().SetViewport(0, 320, 0, 200);
    view.Device()->Resize(320, 200);
    view.Transform().ZoomWindow(Point2d(0, 0), Point2d(400, 250));
    RedrawThread& thread = db.Engine()->GetRedrawThread();
    ASSERT_TRUE(thread.Start());

    HandleArray handles;
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < 40; ++i) {
            GxEntity* entity = i % 2 ? static_cast<GxEntity*>(new GxLine(Point2d(i, round), Point2d(i + 30, round + 20)))
                                     : static_cast<GxEntity*>(new GxCircle(Point2d(i * 5, round * 2), 3 + i % 7));
            db.AssignCurrentLayer(entity);
            db.CurrentBlock()->AddEntity(entity);
            if (i % 4 == 0)
                handles.Add(entity->Handle());
        }
        thread.PostThreadMessage(WM_CAD_REGEN_QUIET);
        db.RegenerateDrawing();
        thread.PostThreadMessage(WM_CAD_REGEN_QUIET);
        AffineMatrix shift;
        shift.SetTranslation(0.5, 0.25);
        db.TransformEntities(handles, shift);
        thread.PostThreadMessage(WM_CAD_REGEN_QUIET);
        db.EraseEntities(handles);
        handles.SetSize(0);
        if (round % 10 == 0) {
            db.BeginModify();
            db.EndModify(true);
            view.Clear();
        }
    }
    // Let the last requests finish, then the drawing goes with the engine, which ends the thread.
    thread.PostThreadMessage(WM_CAD_REGEN_QUIET);
    for (int wait = 0; wait < 200 && thread.PassesCompleted() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(thread.PassesStarted(), 0u);
    EXPECT_GT(db.CurrentBlock()->Entities().Count(), 0);
}
