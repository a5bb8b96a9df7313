#include "EntityDrawing.h"

#include "common/ScratchDir.h"
#include "drawing/Angle.h"
#include "drawing/CCameraArraySim.h"
#include "drawing/Geometry.h"
#include "drawing/GxBlock.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "platform/SafeFileWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool NearValue(double a, double b, double tolerance = 1e-9)
{
    return std::fabs(a - b) <= tolerance;
}

// Writes the drawing to the path as it would be written if the writer took the camera array as it is:
// saved with the array's numbers inside the bound, then its record given the real ones.
bool WritePastTheBound(DrawingDatabase& database, CCameraArraySim& camera, const std::string& path)
{
    constexpr double kMarker = 1234.0625;
    const double width = camera.areaWidth;
    const double height = camera.areaHeight;
    const uint32_t sizes[3] = {camera.cameraWidth, camera.cameraHeight, camera.resolution};
    camera.areaWidth = kMarker;
    camera.cameraWidth = camera.cameraHeight = 0;  // an array of no positions
    const bool saved = database.SaveProjectFile(path) == kProjectOk;
    camera.areaWidth = width;
    camera.cameraWidth = sizes[0];
    camera.cameraHeight = sizes[1];
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&kMarker), sizeof kMarker));
    if (!saved || at == std::string::npos)
        return false;
    // Area width and height (f64), then camera width, camera height and resolution (u32).
    bytes.replace(at, 8, reinterpret_cast<const char*>(&width), 8);
    bytes.replace(at + 8, 8, reinterpret_cast<const char*>(&height), 8);
    bytes.replace(at + 16, sizeof sizes, reinterpret_cast<const char*>(sizes), sizeof sizes);
    return SafeFileWriter::WriteFile(path, bytes);
}

constexpr COLORREF kGrey = 0xC8C8C8;
constexpr COLORREF kGreen = 0x327832;
constexpr COLORREF kRed = 0x3232B4;
constexpr COLORREF kBlue = 0x965050;

class CameraArraySim : public EntityDrawingTest {
protected:
    CameraArraySim() { Database().New(); }

    // The rectangles of one colour, as their four corners.
    static std::vector<std::vector<Point2d>> Rectangles(const std::vector<RecordingDevice::Primitive>& drawn,
                                                        COLORREF color)
    {
        std::vector<std::vector<Point2d>> rectangles;
        for (const RecordingDevice::Primitive& primitive : drawn) {
            if (primitive.color == color && primitive.points.size() == 5) {
                EXPECT_EQ(primitive.points.front(), primitive.points.back());
                rectangles.emplace_back(primitive.points.begin(), primitive.points.end() - 1);
            }
        }
        return rectangles;
    }
    static void DragGripTo(CCameraArraySim& camera, double degrees)
    {
        PointArray grips;
        camera.GetGripPoints(grips);
        const Point2d target = PointOnCircle(Point2d(0, 0), 1.0, degrees * kDegreesToRadians);
        DynArray<int32_t> indices;
        indices.Add(0);
        camera.MoveGripPoints(indices, Point2d(target.x - grips[0].x, target.y - grips[0].y));
    }
};

TEST_F(CameraArraySim, StraightArrayOfTheDefaults)
{
    CCameraArraySim camera;
    camera.SetRgb(0x123456);
    std::string info;
    camera.GetInfoText(info);
    EXPECT_EQ(info, "Scanned area[w=3.0000, h=2.5000]\nCamera[w=640, h=480, res=200 DPI]\nFOVpercent=0.90\n"
                    "Camera angle=0.0000\nArray[0 , 0]");
    const auto drawn = Draw(camera);
    EXPECT_EQ(camera.columns, 2u);
    EXPECT_EQ(camera.rows, 2u);

    // Fields of view of 3.2 x 2.4 about the position centres, a step of 2.88 x 2.16 apart.
    const auto fields = Rectangles(drawn, kGrey);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_TRUE(Near(fields[0][0], {1.44 - 1.6, 1.08 - 1.2}));
    EXPECT_TRUE(Near(fields[0][2], {1.44 + 1.6, 1.08 + 1.2}));
    EXPECT_TRUE(Near(fields[3][0], {2.88 + 1.44 - 1.6, 2.16 + 1.08 - 1.2}));

    // Step cells in the entity's own RGB field; the last column 0.12 wide, the last row 0.34 high.
    const auto cells = Rectangles(drawn, 0x123456);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_TRUE(Near(cells[0][0], {0, 0}));
    EXPECT_TRUE(Near(cells[0][2], {2.88, 2.16}));
    EXPECT_TRUE(Near(cells[3][0], {2.88, 2.16}));
    EXPECT_TRUE(Near(cells[3][2], {3.0, 2.5}));
    EXPECT_TRUE(Near(cells[1][1], {0, 2.5}));  // lower-left, upper-left, upper-right, lower-right

    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().color, kBlue);
    EXPECT_TRUE(Near(drawn.back().points[1], {0.75, 0}));
    camera.GetInfoText(info);
    EXPECT_NE(info.find("Array[2 , 2]"), std::string::npos);
}

TEST_F(CameraArraySim, TurnedArrayTilesTheAreaWithAxisParallelTiles)
{
    for (double degrees : {20.0, -20.0}) {
        CCameraArraySim camera;
        camera.angle = degrees * kDegreesToRadians;
        const auto drawn = Draw(camera);
        const size_t positions = size_t(camera.columns) * camera.rows;
        ASSERT_GT(positions, 0u);
        EXPECT_EQ(Rectangles(drawn, kGrey).size(), positions);
        EXPECT_EQ(Rectangles(drawn, kGreen).size(), positions);
        const auto tiles = Rectangles(drawn, kRed);
        ASSERT_EQ(tiles.size(), positions);
        // The first tile is the axis-parallel rectangle from the origin; every tile ends inside the area.
        const std::vector<Point2d>& first = tiles[0];
        EXPECT_TRUE(Near(first[0], {0, 0}, 1e-9)) << degrees;
        EXPECT_TRUE(NearValue(first[1].x, 0)) << degrees;
        EXPECT_TRUE(NearValue(first[3].y, 0)) << degrees;
        for (const auto& tile : tiles) {
            EXPECT_LE(tile[2].x, camera.areaWidth + 1e-12);
            EXPECT_LE(tile[2].y, camera.areaHeight + 1e-12);
        }
        // The cells are turned by the angle: their first side runs along it.
        const auto cells = Rectangles(drawn, kGreen);
        const double side = std::atan2(cells[0][3].y - cells[0][0].y, cells[0][3].x - cells[0][0].x);
        EXPECT_TRUE(NearValue(side, camera.angle)) << degrees;
        EXPECT_TRUE(Near(drawn.back().points[1], PointOnCircle({0, 0}, 0.75, camera.angle)));
    }
}

TEST_F(CameraArraySim, TheGripTurnsTheCameraWithinFortyDegrees)
{
    struct Case {
        double degrees;
        double expected;  // the angle afterwards, degrees
    };
    const Case cases[] = {{45, 0}, {30, 30}, {330, -30}, {0, 0}, {180, 0}, {39.9, 39.9}};
    for (const Case& c : cases) {
        CCameraArraySim camera;
        DragGripTo(camera, c.degrees);
        EXPECT_NEAR(camera.angle * kRadiansToDegrees, c.expected, 1e-9) << c.degrees;
    }
    CCameraArraySim turned;
    DragGripTo(turned, 30);
    DragGripTo(turned, 100);  // out of range: keeps 30
    EXPECT_NEAR(turned.angle * kRadiansToDegrees, 30, 1e-9);
}

TEST_F(CameraArraySim, NothingIsDrawnWithoutCameraOrResolution)
{
    CCameraArraySim camera;
    Draw(camera);
    camera.cameraWidth = 0;
    View().BeginRegen(true);
    ASSERT_TRUE(View().BeginEntity(camera.ClassName(), camera.Handle(), "", ObjectHandle(), 0, 0, {}, {}, 0, nullptr));
    EXPECT_FALSE(camera.Draw(View()));
    View().EndEntity();
    View().EndRegen();
    EXPECT_EQ(camera.columns, 2u);  // the last drawing's counts stay
    camera.cameraWidth = 640;
    camera.resolution = 0;
    EXPECT_FALSE(camera.Draw(View()));
    camera.resolution = 200;
    camera.fovPercent = 0;
    EXPECT_FALSE(camera.Draw(View()));
}

TEST_F(CameraArraySim, ItsFieldsSurviveASaveAndReopen)
{
    auto* camera = new CCameraArraySim();
    camera->areaWidth = 12.5;
    camera->areaHeight = 7.25;
    camera->cameraWidth = 1280;
    camera->cameraHeight = 1024;
    camera->resolution = 300;
    camera->fovPercent = 0.8;
    camera->angle = 0.25;
    ASSERT_TRUE(Database().CurrentBlock()->AddEntity(camera));
    ScratchDir dir;
    const std::string path = dir.File("camera.ksp");
    ASSERT_EQ(Database().SaveProjectFile(path), kProjectOk);
    ASSERT_EQ(Database().LoadProjectFile(path), kProjectOk);
    ASSERT_EQ(Database().CurrentBlock()->Entities().Count(), 1);
    auto* loaded = dynamic_cast<CCameraArraySim*>(Database().CurrentBlock()->Entities().At(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->areaWidth, 12.5);
    EXPECT_EQ(loaded->areaHeight, 7.25);
    EXPECT_EQ(loaded->cameraWidth, 1280u);
    EXPECT_EQ(loaded->cameraHeight, 1024u);
    EXPECT_EQ(loaded->resolution, 300u);
    EXPECT_EQ(loaded->fovPercent, 0.8);
    EXPECT_EQ(loaded->angle, 0.25);

    // A record of the entity part alone (as older files hold) gives the defaults, with a resolution.
    CCameraArraySim old;
    ProjectArchive archive(&Database());
    archive.OpenMemoryForWriting();
    ASSERT_TRUE(old.GxEntity::Save(archive));
    std::vector<uint8_t> bytes = archive.Bytes();
    archive.OpenMemoryForReading(bytes);
    CCameraArraySim read;
    read.areaWidth = 99;
    ASSERT_TRUE(read.Load(archive));
    EXPECT_EQ(read.areaWidth, 99);  // untouched: nothing more in the record
    EXPECT_EQ(read.resolution, CCameraArraySim::kDefaultResolution);
    EXPECT_TRUE(Draw(read).size() > 0);
}

TEST_F(CameraArraySim, ArraysOfTooManyPositionsAreRefusedQuickly)
{
    // What a project file can ask for: each array beyond the bound (area 3000 took 20 s and 463 MB to
    // draw, area 10000 never finished) is refused on load; the drawing keeps none of it. The program
    // writes no such file, so the arrays are written as their records are.
    struct Case {
        const char* what;
        double area;
        uint32_t camera, resolution;
        double angle;
    };
    const Case cases[] = {
        {"area 3000", 3000, 640, 200, 0.0},
        {"area 10000", 10000, 640, 200, 0.0},
        {"area 10000 turned", 10000, 640, 200, 0.3},
        {"a one-pixel camera", 400, 1, 200, 0.0},
        {"a resolution of 4 billion", 5, 640, 4000000000u, 0.0},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        Database().New();
        auto* camera = new CCameraArraySim();
        camera->areaWidth = camera->areaHeight = c.area;
        camera->cameraWidth = camera->cameraHeight = c.camera;
        camera->resolution = c.resolution;
        camera->angle = c.angle;
        EXPECT_FALSE(camera->IsWithinBounds()) << c.what;
        ASSERT_TRUE(Database().CurrentBlock()->AddEntity(camera));
        const std::string path = dir.File("camera.ksp");
        EXPECT_EQ(Database().SaveProjectFile(path), kProjectWriteFailed) << c.what;
        ASSERT_TRUE(WritePastTheBound(Database(), *camera, path)) << c.what;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Database().LoadProjectFile(path), kProjectPartial) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << c.what;
        EXPECT_EQ(Database().CurrentBlock()->Entities().Count(), 0) << c.what;

        // However an array grew that large (a scale, an edit), drawing it makes no grid.
        CCameraArraySim grown;
        grown.areaWidth = grown.areaHeight = c.area;
        grown.cameraWidth = grown.cameraHeight = c.camera;
        grown.resolution = c.resolution;
        grown.angle = c.angle;
        const auto drawn = Draw(grown);
        EXPECT_EQ(uint64_t(grown.columns) * grown.rows, 0u) << c.what;
        EXPECT_LT(drawn.size(), 10u) << c.what;
    }
    // At the bound an array still loads and draws.
    CCameraArraySim most;
    most.areaWidth = 2.88 * 100 - 0.01;
    most.areaHeight = 2.16 * 100 - 0.01;
    EXPECT_TRUE(most.IsWithinBounds());
    Draw(most);
    EXPECT_EQ(most.columns * most.rows, CCameraArraySim::kMaxPositions);
}

}  // namespace
