/*
 * Tests the drawing database's defaults, New and Clear, extents and work area, and how the current
 * database is found through session contexts. A context can be set for a thread and as a
 * process-wide default. GetCurrentDatabase uses the thread's own context when one is set and the
 * default otherwise. The SessionContextTest fixture empties both for each test and restores the
 * earlier ones afterwards. A new GxObject takes its handle from the current database's counter, so
 * a thread with its own context counts in its own drawing.
 */
#include "CurrentDrawing.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxObject.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
// Restores the process-wide default context and the test thread's own when the test ends.
class SessionContextTest : public ::testing::Test {
protected:
    // Each setter returns the context it replaced; these are kept so the destructor can put them
    // back.
    SessionContextTest()
        : previousDefault_(SetDefaultSessionContext(nullptr)), previousThread_(SetThreadSessionContext(nullptr))
    {
    }
    ~SessionContextTest() override
    {
        SetDefaultSessionContext(previousDefault_);
        SetThreadSessionContext(previousThread_);
    }

private:
    SessionContext* previousDefault_;
    SessionContext* previousThread_;
};
}

TEST(DrawingDatabase, ConstructedEmpty)
{
    const DrawingDatabase database;
    EXPECT_EQ(database.NextHandle().Value(), 1u);
    EXPECT_EQ(database.Engine(), nullptr);
    EXPECT_EQ(database.Settings(), CommandSettings());
    EXPECT_EQ(database.UnitSize(), 25.4);
    EXPECT_EQ(database.UnitName(), "Inch");
    EXPECT_FALSE(database.HasFile());
    EXPECT_FALSE(database.IsModified());
    EXPECT_EQ(database.Path(), "");
    Point2d minimum(9, 9);
    Point2d maximum(9, 9);
    // The corners are preset to (9, 9) so that a constructed database can be seen to overwrite
    // both with zeros.
    database.GetExtents(minimum, maximum);
    EXPECT_EQ(minimum, Point2d(0, 0));
    EXPECT_EQ(maximum, Point2d(0, 0));
    EXPECT_EQ(database.WorkAreaCentre(), Point2d(0, 0));
    EXPECT_EQ(database.CommandParameter1(), 0);
    EXPECT_EQ(database.CommandParameter2(), 0);
}

TEST(DrawingDatabase, CommandSettingsDefaults)
{
    const CommandSettings settings;
    EXPECT_EQ(settings.chamferDistance1, 0.5);
    EXPECT_EQ(settings.chamferDistance2, 0.5);
    EXPECT_EQ(settings.chamferLength, 1.0);
    EXPECT_EQ(settings.chamferAngle, 0.0);
    EXPECT_EQ(settings.chamferMethod, 0);
    EXPECT_EQ(settings.trimMode, 1);
    EXPECT_EQ(settings.circleRadius, 0.0);
    EXPECT_EQ(settings.filletRadius, 5.0);
}

TEST(DrawingDatabase, NewResetsTheDrawing)
{
    DrawingDatabase database;
    // Two handles are taken and the unit, settings and extents changed, so that New can be seen to
    // restore each one.
    database.TakeNextHandle();
    database.TakeNextHandle();
    database.SetUnit(1.0, "MM");
    database.Settings().filletRadius = 2;
    database.Settings().trimMode = 0;
    database.SetExtents({0, 0}, {10, 10});
    database.New();
    EXPECT_EQ(database.NextHandle().Value(), 1u);
    EXPECT_EQ(database.UnitSize(), 25.4);
    EXPECT_EQ(database.UnitName(), "Inch");
    EXPECT_EQ(database.Settings(), CommandSettings());
    Point2d minimum;
    Point2d maximum;
    database.GetExtents(minimum, maximum);
    EXPECT_EQ(maximum, Point2d(0, 0));
    EXPECT_FALSE(database.HasFile());
    EXPECT_FALSE(database.IsModified());
}

TEST(DrawingDatabase, ClearRestartsTheCounterAndIsRepeatable)
{
    DrawingDatabase database;
    database.SetUnit(1.0, "MM");
    database.TakeNextHandle();
    database.Clear();
    database.Clear();
    EXPECT_EQ(database.NextHandle().Value(), 1u);
    EXPECT_EQ(database.UnitName(), "MM");  // Clear leaves the unit to New and the loaders
}

TEST(DrawingDatabase, SetExtents)
{
    struct Case {
        Point2d p1;
        Point2d p2;
        Point2d minimum;
        Point2d maximum;
    };
    // A span below 1 on either axis leaves the extents untouched; otherwise the corners are
    // sorted, so (10, 0) and (0, 10) give (0, 0)-(10, 10).
    const Case cases[] = {
        {{0, 0}, {0.5, 10}, {}, {}},    // x span below 1: no change
        {{0, 0}, {10, 0.999}, {}, {}},  // y span below 1: no change
        {{10, 0}, {0, 10}, {0, 0}, {10, 10}},
        {{-3, 7}, {5, -1}, {-3, -1}, {5, 7}},
        {{0, 0}, {1, 1}, {0, 0}, {1, 1}},  // exactly 1 is enough
    };
    for (const Case& c : cases) {
        DrawingDatabase database;
        // The centre is set before the extents so the test can show SetExtents leaves it alone.
        database.SetWorkAreaCentre({7, -2});
        database.SetExtents(c.p1, c.p2);
        Point2d minimum;
        Point2d maximum;
        database.GetExtents(minimum, maximum);
        EXPECT_EQ(minimum, c.minimum) << c.p1.x << "," << c.p1.y << " " << c.p2.x << "," << c.p2.y;
        EXPECT_EQ(maximum, c.maximum);
        // The export's origin point is setorg's: a work area does not move it.
        EXPECT_EQ(database.WorkAreaCentre(), Point2d(7, -2));
    }
}

TEST(DrawingDatabase, IsCentreInExtents)
{
    DrawingDatabase database;
    EXPECT_TRUE(database.IsCentreInExtents());  // an empty work area
    database.SetExtents({0, 0}, {10, 4});
    EXPECT_TRUE(database.IsCentreInExtents());
}

TEST_F(SessionContextTest, NoContextMeansNoDatabase)
{
    EXPECT_EQ(CurrentSessionContext(), nullptr);
    EXPECT_EQ(GetCommandEngine(), nullptr);
    EXPECT_EQ(GetCurrentDatabase(), nullptr);
}

TEST_F(SessionContextTest, GetCurrentDatabasePerThread)
{
    CommandEngine frameEngine;
    CommandEngine commandThreadEngine;
    // Each engine's database refers back to the engine that owns it.
    EXPECT_EQ(frameEngine.Database().Engine(), &frameEngine);
    SetDefaultSessionContext(&frameEngine.Context());
    EXPECT_EQ(GetCommandEngine(), &frameEngine);
    EXPECT_EQ(GetCurrentDatabase(), &frameEngine.Database());

    DrawingDatabase* seenWithoutOwnContext = nullptr;
    DrawingDatabase* seenWithOwnContext = nullptr;
    DrawingDatabase* seenAfterRemoving = nullptr;
    ObjectHandle handleMadeThere;
    // The thread first sees the default, then its own context once set, and the default again
    // after setting nullptr.
    std::thread commandThread([&] {
        seenWithoutOwnContext = GetCurrentDatabase();
        SetThreadSessionContext(&commandThreadEngine.Context());
        seenWithOwnContext = GetCurrentDatabase();
        GxObject object;
        // The object is made while the thread's own context is current, so it takes handle 1 from
        // that engine's counter.
        handleMadeThere = object.Handle();
        SetThreadSessionContext(nullptr);
        seenAfterRemoving = GetCurrentDatabase();
    });
    // Joined before the captured pointers and handle are read.
    commandThread.join();

    EXPECT_EQ(seenWithoutOwnContext, &frameEngine.Database());
    EXPECT_EQ(seenWithOwnContext, &commandThreadEngine.Database());
    EXPECT_EQ(seenAfterRemoving, &frameEngine.Database());
    EXPECT_EQ(handleMadeThere.Value(), 1u);
    EXPECT_EQ(commandThreadEngine.Database().NextHandle().Value(), 2u);  // the thread's own drawing counted
    EXPECT_EQ(frameEngine.Database().NextHandle().Value(), 1u);
    EXPECT_EQ(GetCurrentDatabase(), &frameEngine.Database());  // this thread never saw the other context
}

TEST_F(SessionContextTest, DestroyedEngineIsNoLongerCurrent)
{
    {
        CommandEngine engine;
        SetDefaultSessionContext(&engine.Context());
        SetThreadSessionContext(&engine.Context());
        EXPECT_EQ(GetCurrentDatabase(), &engine.Database());
    }
    // Destroying an engine that is current clears it from both the default and this thread's
    // context, so the current database becomes null.
    EXPECT_EQ(CurrentSessionContext(), nullptr);
    EXPECT_EQ(GetCurrentDatabase(), nullptr);

    CommandEngine survivor;
    SetDefaultSessionContext(&survivor.Context());
    {
        CommandEngine other;  // never made current: leaves the default alone
    }
    EXPECT_EQ(GetCurrentDatabase(), &survivor.Database());
}
