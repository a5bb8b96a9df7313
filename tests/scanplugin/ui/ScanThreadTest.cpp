#include "scanplugin/ScanTestRig.h"

#include "common/FileSizeLimit.h"
#include "common/ScratchDir.h"
#include "drawing/KsiFile.h"
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/QtMessageTarget.h"
#include "platform/SafeFileWriter.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/ScanPlan.h"
#include "scanplugin/ScanThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

struct Status {
    uintptr_t code;
    intptr_t index;
    bool operator==(const Status&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Status& s)
{
    return out << "{" << s.code << ", " << s.index << "}";
}

size_t FileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? size_t(in.tellg()) : 0;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The rapid rate the host's control shows (units per minute), whatever its machine really does: for a
// machine that does not travel as its control says (a stalled axis).
std::atomic<double> shownRapidRate{0.0};
double ReadOutsShowingRapidRate(int32_t dro)
{
    return dro == DRO_RAPID_RATE ? shownRapidRate.load() : SimHost::GetDroProc(dro);
}

// A machine in millimetres at `feed` mm a second over a table of 200 x 100 mm, with a camera of 1 mm a
// pixel: a plan of 120 x 60 mm has 3 pictures a row, and its row return is 150 mm long.
ScanBench::Options SlowMillimetreMachine(double feed)
{
    ScanBench::Options options;
    options.hostInch = false;
    options.feed = feed;
    options.tablePixelsPerUnit = 2;
    options.tableWidth = 200;
    options.tableHeight = 100;
    options.cameraScale = 1.0;
    return options;
}

// The scanning side of a test: a plan over the bench's table, a scan thread and the statuses it reports.
class ScanThreadTest : public ::testing::Test {
protected:
    void MakeBench(const ScanBench::Options& options)
    {
        bench.reset();  // the old bench unhooks the host and the camera factory: before the new one hooks them
        bench = std::make_unique<ScanBench>(options);
    }

    // Area width x depth in the setup unit; the camera's setup values follow the bench.
    void MakePlan(double width, double depth, bool setupInch = true, double angle = 0.0)
    {
        const ScanBench::Options& o = bench->GetOptions();
        const double unitFactor = setupInch == o.hostInch ? 1.0 : (setupInch ? 1.0 / 25.4 : 25.4);
        ScanSetup& s = plan.GetSetup();
        s.SetPath(dir.File("scan.ksi"));
        s.SetInch(setupInch);
        s.SetWidth(width);
        s.SetDepth(depth);
        s.SetCameraWidth(o.cameraWidth);
        s.SetCameraHeight(o.cameraHeight);
        s.SetScale(o.cameraScale * unitFactor);
        s.SetFovPercent(90);
        s.SetAngle(angle);
        s.SetResolution(0.005);
        s.SetPixelsPerRes(3.2);
        ASSERT_TRUE(plan.Build()) << plan.GetError();
    }

    // Starts the scan and pumps the GUI until the thread has ended.
    void RunScan()
    {
        thread.SetPlan(&plan);
        thread.SetSettingsPath(dir.File("kesptools.ini"));
        thread.SetNotifyWindow(&window);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(WaitUntil([&] { return thread.IsFinished(); }, 60000)) << "the scan did not end";
        thread.Wait();
        QCoreApplication::processEvents();  // the last posted statuses
    }

    std::vector<uintptr_t> Codes() const
    {
        std::vector<uintptr_t> codes;
        for (const Status& s : statuses)
            codes.push_back(s.code);
        return codes;
    }

    intptr_t OnStatus(uintptr_t code, intptr_t index)
    {
        statuses.push_back({code, index});
        if (code == SCAN_STATUS_GRABBING) {
            const SimPoint p = bench->Machine().MachinePosition();
            grabPositions.push_back(Point2d(p.x, p.y));
        }
        if (onStatus)
            onStatus(code, index);
        return 0;
    }

    // The partial file of the last run holds its first `taken` pictures, each the camera's view at the
    // picture's planned place, and blank pictures after them.
    void ExpectPartialFileHolds(int taken)
    {
        ASSERT_FALSE(thread.GetPartialPath().empty());
        KsiFile file;
        ASSERT_TRUE(file.ReadHeader(thread.GetPartialPath())) << file.GetLastError();
        ASSERT_EQ(file.GetPictureCount(), plan.GetPictureCount());
        std::vector<uint8_t> picture;
        for (int i = 0; i < plan.GetPictureCount(); ++i) {
            ASSERT_TRUE(file.ReadPicture(picture)) << i << file.GetLastError();
            Point2d centre;
            ASSERT_TRUE(plan.GetPictureCentre(i % plan.GetColumnCount(), i / plan.GetColumnCount(), centre));
            if (i < taken)
                EXPECT_TRUE(picture == ExpectedPicture(centre, file.GetPictureWidth(), file.GetPictureHeight()))
                    << "picture " << i;
            else
                EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint8_t b) { return b == 0xFF; })) << i;
        }
    }

    // The picture the camera sees at a machine position, cut to the usable field of view as the
    // scan stores it.
    std::vector<uint8_t> ExpectedPicture(const Point2d& position, int fovWidth, int fovHeight)
    {
        const SyntheticCameraRig& rig = bench->Rig();
        SyntheticCamera camera(rig);
        std::string error;
        EXPECT_TRUE(camera.Connect(error));
        const size_t frameStride = (size_t(rig.width) * 3 + 3) & ~size_t(3);
        std::vector<uint8_t> frame(frameStride * size_t(rig.height));
        camera.Render(position, frame.data());
        const int left = (rig.width - fovWidth) / 2;
        const int top = (rig.height - fovHeight) / 2;
        const size_t stride = KsiFile::RowBytes(fovWidth);
        std::vector<uint8_t> picture(stride * size_t(fovHeight), 0);
        for (int v = 0; v < fovHeight; ++v) {
            const uint8_t* from = frame.data() + size_t(rig.height - 1 - (v + top)) * frameStride + size_t(left) * 3;
            std::copy(from, from + size_t(fovWidth) * 3, picture.data() + size_t(fovHeight - 1 - v) * stride);
        }
        return picture;
    }

    ScratchDir dir;
    std::unique_ptr<ScanBench> bench;
    ScanPlan plan;
    std::vector<Status> statuses;
    std::vector<Point2d> grabPositions;
    std::function<void(uintptr_t, intptr_t)> onStatus;
    QtMessageTarget window{[this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
        return msg == WM_SCAN_STATUS ? OnStatus(w, l) : 0;
    }};
    ScanThread thread;  // declared last: it stops and joins before the rest goes
};

}  // namespace

TEST_F(ScanThreadTest, WholeScanWritesEveryPictureInOrder)
{
    MakeBench({});
    MakePlan(1.0, 0.5);  // scan 1.1 x 0.6 inch with steps 0.576 x 0.432: 2 x 2 pictures
    ASSERT_EQ(plan.GetColumnCount(), 2);
    ASSERT_EQ(plan.GetRowCount(), 2);
    ASSERT_TRUE(bench->OpenCamera());
    RunScan();

    const std::vector<Status> expected = {
        {9, 0}, {1, 0}, {6, 0}, {8, 0},                          // to the origin
        {6, 0}, {8, 0},                                          // row 0
        {3, 0}, {8, 0}, {8, 0}, {7, 0}, {4, 0},                  // picture 0: half a step first
        {3, 1}, {8, 1}, {7, 1}, {4, 1},                          // picture 1
        {6, 2}, {8, 2},                                          // row 1
        {3, 2}, {8, 2}, {8, 2}, {7, 2}, {4, 2}, {3, 3}, {8, 3}, {7, 3}, {4, 3},
        {5, 0}, {0, 0},
    };
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(thread.GetExitCode(), 0);

    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(dir.File("scan.ksi"))) << file.GetLastError();
    EXPECT_EQ(file.GetVersion(), 1);
    EXPECT_EQ(file.GetCountX(), 2);
    EXPECT_EQ(file.GetCountY(), 2);
    EXPECT_EQ(file.GetPictureWidth(), 57);  // 90 % of 64 x 48
    EXPECT_EQ(file.GetPictureHeight(), 43);
    EXPECT_DOUBLE_EQ(file.GetStepX(), plan.GetStepX());
    EXPECT_DOUBLE_EQ(file.GetStepY(), plan.GetStepY());
    EXPECT_DOUBLE_EQ(file.GetScale(), 0.01);
    EXPECT_DOUBLE_EQ(file.GetFovPercent(), 90.0);
    EXPECT_EQ(file.GetCameraWidth(), 64);
    EXPECT_EQ(file.GetCameraHeight(), 48);
    EXPECT_DOUBLE_EQ(file.GetDesiredResolution(), 0.005);
    EXPECT_DOUBLE_EQ(file.GetPixelsPerResolution(), 3.2);
    EXPECT_EQ(file.GetCameraAngle(), 0.0);
    EXPECT_TRUE(file.IsInch());
    EXPECT_TRUE(file.GetMatrix().IsEqual(AffineMatrix()));

    // Each picture is the camera's view at the position of its grab, and that position is the plan's.
    ASSERT_EQ(grabPositions.size(), 4u);
    std::vector<uint8_t> picture;
    for (int i = 0; i < 4; ++i) {
        Point2d centre;
        ASSERT_TRUE(plan.GetPictureCentre(i % 2, i / 2, centre));
        EXPECT_NEAR(grabPositions[size_t(i)].x, plan.GetStepX() / 2 + (i % 2) * plan.GetStepX(), 2e-5) << i;
        EXPECT_NEAR(grabPositions[size_t(i)].y, centre.y, 1e-5) << i;
        ASSERT_TRUE(file.ReadPicture(picture)) << file.GetLastError();
        EXPECT_TRUE(picture == ExpectedPicture(grabPositions[size_t(i)], 57, 43)) << "picture " << i;
    }
    EXPECT_FALSE(file.ReadPicture(picture));
    EXPECT_TRUE(bench->Machine().Errors().empty());
}

// The pictures of a turned camera, placed the way the reader of the file places them (cell point to
// picture point through the inverse of the header's matrix), show the table where it really is.
TEST_F(ScanThreadTest, TurnedCameraPicturesFitTheirCells)
{
    ScanBench::Options options;
    options.cameraAngle = 0.1;
    MakeBench(options);
    MakePlan(1.0, 0.5, true, 0.1);
    ASSERT_TRUE(bench->OpenCamera());
    RunScan();
    ASSERT_EQ(Codes().back(), uintptr_t(SCAN_STATUS_COMPLETE));

    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(dir.File("scan.ksi"))) << file.GetLastError();
    EXPECT_DOUBLE_EQ(file.GetCameraAngle(), 0.1);
    AffineMatrix inverse;
    ASSERT_TRUE(file.GetMatrix().Invert(inverse));
    const double scale = file.GetScale();
    const int w = file.GetPictureWidth(), h = file.GetPictureHeight();
    const double fovCentreX = w * scale / 2, fovCentreY = h * scale / 2;
    SyntheticCamera table(bench->Rig());
    std::string error;
    ASSERT_TRUE(table.Connect(error));

    std::vector<uint8_t> picture;
    for (int i = 0; i < plan.GetPictureCount(); ++i) {
        ASSERT_TRUE(file.ReadPicture(picture));
        // Where the reader puts the picture's field-of-view centre inside its cell, and so the
        // cell's lower-left corner on the table.
        Point2d fovCentreInCell(fovCentreX, fovCentreY);
        fovCentreInCell.Transform(file.GetMatrix());
        const Point2d cellOrigin(grabPositions[size_t(i)].x - fovCentreInCell.x,
                                 grabPositions[size_t(i)].y - fovCentreInCell.y);
        int same = 0, total = 0;
        for (double qy = 0.02; qy < file.GetStepY() - 0.02; qy += 0.013) {
            for (double qx = 0.02; qx < file.GetStepX() - 0.02; qx += 0.013, ++total) {
                Point2d p(qx, qy);
                p.Transform(inverse);
                const int column = int(p.x / scale);
                const int rowFromTop = h - int(p.y / scale) - 1;
                ASSERT_TRUE(column >= 0 && column < w && rowFromTop >= 0 && rowFromTop < h);
                const uint8_t* px = picture.data() + size_t(h - 1 - rowFromTop) * KsiFile::RowBytes(w) + size_t(column) * 3;
                uint8_t bgr[3];
                table.SampleTable(cellOrigin.x + qx, cellOrigin.y + qy, bgr);
                same += std::abs(px[0] - bgr[0]) + std::abs(px[1] - bgr[1]) + std::abs(px[2] - bgr[2]) < 30;
            }
        }
        EXPECT_GT(same, total * 85 / 100) << "picture " << i << ": " << same << " of " << total;
    }
}

TEST_F(ScanThreadTest, MillimetreSetupOnAnInchHost)
{
    MakeBench({});
    MakePlan(25.4, 12.7, false);  // the same area in millimetres
    ASSERT_TRUE(bench->OpenCamera());
    RunScan();
    ASSERT_EQ(Codes().back(), uintptr_t(SCAN_STATUS_COMPLETE));
    EXPECT_EQ(grabPositions.size(), size_t(plan.GetPictureCount()));
    // The machine, working in inches, stood at the plan's millimetre positions divided by 25.4.
    Point2d first;
    ASSERT_TRUE(plan.GetPictureCentre(0, 0, first));
    EXPECT_NEAR(grabPositions[0].x, plan.GetStepX() / 2 / 25.4, 2e-5);
    EXPECT_NEAR(grabPositions[0].y, first.y / 25.4, 2e-5);
    const std::vector<std::string> lines = bench->Machine().ReceivedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "G90 G00 X0.00000 Y0.00000");
    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(dir.File("scan.ksi")));
    EXPECT_FALSE(file.IsInch());
    EXPECT_NEAR(file.GetScale(), 0.254, 1e-12);
}

TEST_F(ScanThreadTest, SinglePictureRowsMoveHalfAStepOnly)
{
    MakeBench({});
    MakePlan(0.3, 0.5);  // scan width 0.4 < one step of 0.576
    ASSERT_EQ(plan.GetColumnCount(), 1);
    ASSERT_TRUE(bench->OpenCamera());
    RunScan();
    Point2d row1;
    ASSERT_TRUE(plan.GetPictureCentre(0, 1, row1));
    const std::string half = NumberText::Printf("G91 G00 X%.5f Y0.00000", plan.GetStepX() / 2);
    const std::vector<std::string> expected = {
        "G90 G00 X0.00000 Y0.00000",
        NumberText::Printf("G90 G00 X0.00000 Y%.5f", plan.GetStart().y), half, "G90",
        NumberText::Printf("G90 G00 X0.00000 Y%.5f", row1.y), half, "G90",
    };
    EXPECT_EQ(bench->Machine().ReceivedLines(), expected);
}

TEST_F(ScanThreadTest, RefusedRotationEndsWithAnErrorAndLeavesTheOldFile)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    ASSERT_TRUE(bench->OpenCamera());
    ASSERT_TRUE(SafeFileWriter::WriteFile(dir.File("scan.ksi"), "an earlier scan"));
    bench->Host().SetRotation(0.5);
    RunScan();
    EXPECT_EQ(statuses, (std::vector<Status>{{9, 0}, {1, 0}, {6, 0}, {2, 0}}));
    // No picture was taken: the old file stays and no partial file is made.
    EXPECT_EQ(FileSize(dir.File("scan.ksi")), std::string("an earlier scan").size());
    EXPECT_EQ(thread.GetPartialPath(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.File("scan-partial.ksi")));
    EXPECT_TRUE(bench->Machine().ReceivedLines().empty());
}

// The operator stops the machine (the pendant's stop) or jogs it while the scan runs: the scan learns
// of the stop or sees the machine elsewhere than it sent it, ends, says where the machine is and where
// it should be, and keeps the pictures taken before in the partial file; the file that was there stays
// as it was.
TEST_F(ScanThreadTest, MachineStoppedOrJoggedMidScanEndsItKeepingThePicturesTaken)
{
    struct Case {
        const char* name;
        bool atGrab;         // the operator acts as picture 1 is grabbed; otherwise on the way there
        bool jog;            // a jog of 0.05 inch along X; otherwise the stop
        size_t grabs;        // pictures grabbed before the scan ended
        ScanStatus end;      // the status that ends the scan
        const char* where;   // where the machine is (work coordinates, inch)
    } cases[] = {
        // The move to picture 1 (0.576 inch at 2 inch a second) is stopped 200 ms after it began.
        {"stop on the way to picture 1", false, false, 1, SCAN_STATUS_STOPPED_AT_CONTROL,
         "The machine was stopped at its control (STOP or feed hold): it stands at X 0.6880 Y 0.2160"},
        {"jog on the way to picture 1", false, true, 1, SCAN_STATUS_OFF_POSITION, "stands at X 0.9140 Y 0.2160"},
        // The picture taken as the jog begins is left out.
        {"jog as picture 1 is taken", true, true, 2, SCAN_STATUS_OFF_POSITION, "is moving, now at X 0.8640 Y 0.2160"},
    };
    const std::string earlier = "an earlier scan";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeBench({});
        MakePlan(1.0, 0.5);
        ASSERT_TRUE(bench->OpenCamera());
        ASSERT_TRUE(SafeFileWriter::WriteFile(dir.File("scan.ksi"), earlier));
        statuses.clear();
        grabPositions.clear();
        std::atomic<bool> acted{false};
        const auto act = [&] {
            acted = true;
            if (c.jog)
                bench->Machine().Jog(0.05, 0.0);
            else
                bench->Machine().Stop();
        };
        // On the way: at the first sleep of the move to picture 1, on the scan thread, so the time is
        // certain. The grab is sent, not posted: the scan waits while the operator acts.
        const std::function<void()> deliver = bench->Clock().onSleep;
        bench->Clock().onSleep = [&, deliver] {
            if (!c.atGrab && !acted && bench->Machine().IsMoving() && bench->Machine().MachinePosition().x > 0.3)
                act();
            deliver();
        };
        onStatus = [&](uintptr_t code, intptr_t index) {
            if (c.atGrab && !acted && code == SCAN_STATUS_GRABBING && index == 1)
                act();
        };
        RunScan();
        onStatus = nullptr;
        ASSERT_TRUE(acted);
        EXPECT_EQ(statuses.back(), (Status{c.end, 1})) << ::testing::PrintToString(statuses);
        EXPECT_EQ(grabPositions.size(), c.grabs);
        const std::string& text = thread.GetFailureText();
        EXPECT_NE(text.find(c.where), std::string::npos) << text;
        EXPECT_NE(text.find("but the scan sent it to X 0.8640 Y 0.2160 (work coordinates, inch)"), std::string::npos)
            << text;

        EXPECT_EQ(FileSize(dir.File("scan.ksi")), earlier.size());
        ASSERT_EQ(thread.GetPartialPath(), dir.File("scan-partial.ksi"));
        KsiFile file;
        ASSERT_TRUE(file.ReadHeader(thread.GetPartialPath())) << file.GetLastError();
        ASSERT_EQ(file.GetPictureCount(), 4);
        std::vector<uint8_t> picture;
        ASSERT_TRUE(file.ReadPicture(picture)) << file.GetLastError();
        EXPECT_TRUE(picture == ExpectedPicture(Point2d(0.288, 0.216), 57, 43)) << "picture 0";
        for (int i = 1; i < 4; ++i) {
            ASSERT_TRUE(file.ReadPicture(picture)) << i << file.GetLastError();
            EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint8_t b) { return b == 0xFF; })) << i;
        }
        std::filesystem::remove(thread.GetPartialPath());
    }
}

// The operator stops the machine while it stands (the pendant's STOP or Pause, as the pendant gives
// it): just after START, and while a picture settles. The scan ends at once with the stop and never
// moves the machine again; the pictures taken are kept at their places in the partial file and the
// file that was there stays as it was.
TEST_F(ScanThreadTest, StopWhileTheMachineStandsEndsTheScanThere)
{
    struct Case {
        const char* name;
        ScanStatus when;  // the status at which the operator stops
        intptr_t index;
        int taken;        // pictures kept
        const char* text;
    } cases[] = {
        {"just after START", SCAN_STATUS_HEADER_WRITTEN, 0, 0,
         "The machine was stopped at its control (STOP or feed hold): it stands at X 0.3000 Y 0.1000 (work "
         "coordinates, inch). The scan ended there and moves the machine no further."},
        {"while picture 1 settles", SCAN_STATUS_SETTLING, 1, 1,
         "The machine was stopped at its control (STOP or feed hold): it stands at X 0.8640 Y 0.2160 (work "
         "coordinates, inch). The scan ended there and moves the machine no further."},
    };
    const std::string earlier = "an earlier scan";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeBench({});
        bench->Machine().Teleport({0.3, 0.1, 0.0});  // the scan's first move would take it to 0, 0
        MakePlan(1.0, 0.5);
        ASSERT_TRUE(bench->OpenCamera());
        ASSERT_TRUE(SafeFileWriter::WriteFile(dir.File("scan.ksi"), earlier));
        statuses.clear();
        size_t linesAtStop = 0;
        SimPoint stoppedAt;
        bool stopped = false;
        onStatus = [&](uintptr_t code, intptr_t index) {
            if (stopped || code != c.when || index != c.index)
                return;
            stopped = true;
            ASSERT_FALSE(bench->Machine().IsMoving());
            bench->Machine().Stop();
            bench->Host().Refresh();
            linesAtStop = bench->Machine().ReceivedLines().size();
            stoppedAt = bench->Machine().MachinePosition();
        };
        RunScan();
        onStatus = nullptr;
        ASSERT_TRUE(stopped);
        EXPECT_EQ(statuses.back(), (Status{SCAN_STATUS_STOPPED_AT_CONTROL, c.index}))
            << ::testing::PrintToString(statuses);
        EXPECT_EQ(thread.GetFailureText(), c.text);
        // Nothing was sent after the stop, and the machine stays where it stood.
        EXPECT_TRUE(bench->Machine().ReceivedSince(linesAtStop).empty());
        bench->Clock().now += 60000;
        EXPECT_FALSE(bench->Machine().IsMoving());
        EXPECT_EQ(bench->Machine().MachinePosition().x, stoppedAt.x);
        EXPECT_EQ(bench->Machine().MachinePosition().y, stoppedAt.y);

        EXPECT_EQ(FileText(dir.File("scan.ksi")), earlier);
        if (c.taken == 0) {
            EXPECT_EQ(thread.GetPartialPath(), "");
            EXPECT_FALSE(std::filesystem::exists(dir.File("scan-partial.ksi")));
        } else {
            EXPECT_EQ(thread.GetPartialPath(), dir.File("scan-partial.ksi"));
            ExpectPartialFileHolds(c.taken);
            std::filesystem::remove(thread.GetPartialPath());
        }
    }
}

// A jog away and back (0.04 inch, about 1 mm, as the pendant's Ctrl+Shift+Right and Left give it)
// between the capture of a picture's frame and its reading: the machine stands at its place before
// and after, but the frame shows the table 0.04 inch off. That picture is left out and the scan ends;
// the pictures before it are kept at their places.
TEST_F(ScanThreadTest, PictureOfAMachineJoggedAwayAndBackIsLeftOut)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    ASSERT_TRUE(bench->OpenCamera());
    const auto jogAndArrive = [this](double dx) {
        EXPECT_TRUE(bench->Machine().Jog(dx, 0.0));
        bench->Host().Refresh();
        bench->Clock().now += 100;  // 0.04 inch at 2 inch a second takes 20 ms
        EXPECT_FALSE(bench->Machine().IsMoving());
    };
    bool jogged = false;
    onStatus = [&](uintptr_t code, intptr_t index) {
        // The grabbing status is sent: the scan reads its frame once this returns.
        if (jogged || code != SCAN_STATUS_GRABBING || index != 1)
            return;
        jogged = true;
        jogAndArrive(0.04);
        bench->View().DeliverFrame();  // the newest frame, captured away from the picture's place
        jogAndArrive(-0.04);
    };
    RunScan();
    ASSERT_TRUE(jogged);
    EXPECT_EQ(statuses.back(), (Status{SCAN_STATUS_OFF_POSITION, 1})) << ::testing::PrintToString(statuses);
    EXPECT_EQ(thread.GetFailureText(), "The machine was moved while a picture was taken and came back to X 0.8640 "
                                       "Y 0.2160 (work coordinates, inch): the picture was left out.");
    ExpectPartialFileHolds(1);
}

// A plan that takes the camera beyond the machine's travel is refused before anything moves or any
// file is made, with the part of the area that is out of reach.
TEST_F(ScanThreadTest, PlanBeyondTheMachinesReachMovesNothing)
{
    MakeBench({});  // a table of 3 x 2 inch
    bench->Machine().SetSoftLimits(0.0, 3.0, 0.0, 2.0);
    bench->Machine().Teleport({2.8, 0.1, 0.0});
    ASSERT_TRUE(SetPositionXY(0.05, true));  // the start point here, the work origin 0.05 left of and below
    bench->Host().Refresh();
    MakePlan(1.0, 0.5);  // the last picture's centre at work 0.864, 0.648: machine X 3.614
    ASSERT_TRUE(bench->OpenCamera());
    const size_t sent = bench->Machine().ReceivedLines().size();
    RunScan();
    EXPECT_EQ(statuses, (std::vector<Status>{{SCAN_STATUS_OUT_OF_REACH, 0}}));
    EXPECT_TRUE(bench->Machine().ReceivedSince(sent).empty());
    EXPECT_FALSE(bench->Machine().IsMoving());
    EXPECT_FALSE(std::filesystem::exists(dir.File("scan.ksi")));
    EXPECT_EQ(thread.GetPartialPath(), "");
    const std::string& text = thread.GetFailureText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "Part of the area lies beyond the machine's reach: right of X 3.")
        << text;
    EXPECT_NE(text.find("machine X 2.75 to 3.614, Y 0.05 to 0.698; the machine reaches X 0 to 3, Y 0 to 2 (inch)"),
              std::string::npos) << text;

    // Within reach, the same plan runs.
    bench->Machine().Teleport({1.0, 0.1, 0.0});
    ASSERT_TRUE(SetPositionXY(0.05, true));
    bench->Host().Refresh();
    statuses.clear();
    RunScan();
    EXPECT_EQ(Codes().back(), uintptr_t(SCAN_STATUS_COMPLETE));
}

// A machine that does not travel as fast as its control shows (a stalled axis) does not reach its place
// within twice the move's time at the rate shown, and never less than 10 s: the scan stops it through
// the host's STOP button and says so; a host without the button is named as one to stop by hand.
TEST_F(ScanThreadTest, MoveThatDoesNotEndInTimeIsStopped)
{
    struct Case {
        const char* name;
        ScanBench::Options options;
        double width, depth;
        bool inch;
        double shownRate;  // units per minute
        bool hostHasStop;
        intptr_t index;    // the picture on the way to which the scan gave up
        int seconds;       // how long it waited
        bool alongY;       // the move it gave up runs along Y, from `from` to `to`; else along X
        double from, to;
    };
    ScanBench::Options inchMachine;
    inchMachine.feed = 0.02;  // row 0 at Y 0.216 takes 10.8 s; the control shows ten times the rate
    const Case cases[] = {
        {"a short move, with the host's stop", inchMachine, 1.0, 0.5, true, 12.0, true, 0, 10, true, 0.0, 0.216},
        {"a short move, without it", inchMachine, 1.0, 0.5, true, 12.0, false, 0, 10, true, 0.0, 0.216},
        // 57.6 mm to picture 1 shown at 10 mm a second, travelled at 4.
        {"a long move", SlowMillimetreMachine(4.0), 120.0, 60.0, false, 600.0, true, 1, 12, false, 28.8, 86.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeBench(c.options);
        MakePlan(c.width, c.depth, c.inch);
        ASSERT_TRUE(bench->OpenCamera());
        shownRapidRate = c.shownRate;
        SetGetDRO(&ReadOutsShowingRapidRate);
        if (!c.hostHasStop)
            SetDoButton(nullptr);
        statuses.clear();
        RunScan();
        EXPECT_EQ(statuses.back(), (Status{SCAN_STATUS_TIME_OUT, c.index})) << ::testing::PrintToString(statuses);
        const std::string reached =
            NumberText::Printf("The machine did not reach its position within %d seconds. ", c.seconds);
        const std::string stopped = c.hostHasStop ? "It was stopped." : "It could not be stopped from here: stop it "
                                                                        "at the machine.";
        EXPECT_EQ(thread.GetFailureText(), reached + stopped);
        EXPECT_EQ(bench->Machine().IsMoving(), !c.hostHasStop);
        if (c.hostHasStop) {
            const SimPoint p = bench->Machine().MachinePosition();
            const double stoppedAt = c.alongY ? p.y : p.x;
            EXPECT_GT(stoppedAt, c.from);
            EXPECT_LT(stoppedAt, c.to - 0.005);
            bench->Clock().now += 5000;
            const SimPoint later = bench->Machine().MachinePosition();
            EXPECT_EQ(c.alongY ? later.y : later.x, stoppedAt);
        }
    }
}

// A slow machine (5 mm a second, as a small machine's rapid of 300 mm a minute): the row return of
// 150 mm takes 30 s, and the scan waits for it as the rate the control shows says; every picture is
// taken at its place.
TEST_F(ScanThreadTest, LongRowReturnOnASlowMachineCompletes)
{
    MakeBench(SlowMillimetreMachine(5.0));
    MakePlan(120.0, 60.0, false);
    ASSERT_EQ(plan.GetColumnCount(), 3);
    ASSERT_EQ(plan.GetRowCount(), 2);
    Point2d rowEnd, nextRow;
    ASSERT_TRUE(plan.GetPictureCentre(2, 0, rowEnd));
    ASSERT_TRUE(plan.GetPictureCentre(0, 1, nextRow));
    ASSERT_GE(std::hypot(rowEnd.x, nextRow.y - rowEnd.y), 150.0);  // back to X 0 and up a row
    ASSERT_TRUE(bench->OpenCamera());
    RunScan();
    EXPECT_EQ(Codes().back(), uintptr_t(SCAN_STATUS_COMPLETE)) << ::testing::PrintToString(statuses);
    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(dir.File("scan.ksi"))) << file.GetLastError();
    ASSERT_EQ(file.GetPictureCount(), 6);
    std::vector<uint8_t> picture;
    for (int i = 0; i < 6; ++i) {
        Point2d centre;
        ASSERT_TRUE(plan.GetPictureCentre(i % 3, i / 3, centre));
        ASSERT_TRUE(file.ReadPicture(picture)) << file.GetLastError();
        EXPECT_TRUE(picture == ExpectedPicture(centre, file.GetPictureWidth(), file.GetPictureHeight()))
            << "picture " << i;
    }
}

// A camera whose frames reach the program 800 ms late (a queue of frames): right after each stop the
// newest frame still shows where the machine was before, and two such frames may look alike, so a
// steady picture alone proves nothing. Each picture still shows the table at its planned place.
TEST_F(ScanThreadTest, PicturesComeOnlyFromFramesCapturedAfterTheMachineStopped)
{
    ScanBench::Options options;
    options.frameDelayMs = 800;
    MakeBench(options);
    MakePlan(1.0, 0.5);
    ASSERT_TRUE(bench->OpenCamera());
    RunScan();
    ASSERT_EQ(Codes().back(), uintptr_t(SCAN_STATUS_COMPLETE)) << ::testing::PrintToString(statuses);
    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(dir.File("scan.ksi"))) << file.GetLastError();
    ASSERT_EQ(file.GetPictureCount(), 4);
    std::vector<uint8_t> picture;
    for (int i = 0; i < 4; ++i) {
        Point2d centre;
        ASSERT_TRUE(plan.GetPictureCentre(i % 2, i / 2, centre));
        ASSERT_TRUE(file.ReadPicture(picture)) << file.GetLastError();
        EXPECT_TRUE(picture == ExpectedPicture(centre, 57, 43)) << "picture " << i;
    }
}

TEST_F(ScanThreadTest, StopDuringAPictureKeepsThatPictureAndEndsBeforeTheNextMove)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    ASSERT_TRUE(bench->OpenCamera());
    // The grabbing status is sent, not posted: the stop is certain to arrive while picture 1 is
    // being taken (a posted status could be handled before or after the thread's next stop check).
    onStatus = [this](uintptr_t code, intptr_t index) {
        if (code == SCAN_STATUS_GRABBING && index == 1)
            thread.RequestStop();
    };
    const std::string earlier = "an earlier scan";
    ASSERT_TRUE(SafeFileWriter::WriteFile(dir.File("scan.ksi"), earlier));
    RunScan();
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses.back(), (Status{4, 1})) << ::testing::PrintToString(statuses);  // picture 1 was still taken; nothing after it
    // The file that was there is untouched; the two pictures taken went into a partial file of
    // their own, completed with blank pictures so that it reads as a whole scan.
    EXPECT_EQ(FileSize(dir.File("scan.ksi")), earlier.size());
    EXPECT_EQ(thread.GetPartialPath(), dir.File("scan-partial.ksi"));
    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(dir.File("scan-partial.ksi"))) << file.GetLastError();
    ASSERT_EQ(file.GetPictureCount(), 4);
    std::vector<uint8_t> picture;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(file.ReadPicture(picture)) << i << file.GetLastError();
        const bool blank = std::all_of(picture.begin(), picture.end(), [](uint8_t b) { return b == 0xFF; });
        EXPECT_EQ(blank, i >= 2) << i;
    }
    EXPECT_EQ(picture.size(), file.PictureRawLength());
    EXPECT_FALSE(file.ReadPicture(picture));

    // A stopped thread ends at the first stop check of every later start.
    statuses.clear();
    RunScan();
    EXPECT_EQ(statuses, (std::vector<Status>{{9, 0}}));
}

TEST_F(ScanThreadTest, SuspendedScanPausesAtItsNextReportAndGoesOn)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    ASSERT_TRUE(bench->OpenCamera());
    bool rowTwoReached = false;
    onStatus = [&](uintptr_t code, intptr_t index) { rowTwoReached |= code == SCAN_STATUS_WAIT_STOP && index == 2; };
    thread.SetPlan(&plan);
    thread.SetSettingsPath(dir.File("kesptools.ini"));
    thread.SetNotifyWindow(&window);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(WaitUntil([&] { return rowTwoReached; }));

    // As the scanning dialog does while it asks whether to quit: suspend, wait, resume.
    EXPECT_EQ(thread.Suspend(), 0);
    ASSERT_TRUE(WaitUntil([&] { return thread.WaitUntilPaused(0); }));
    QCoreApplication::processEvents();  // what it posted before it paused
    const size_t seen = statuses.size();
    const int64_t clockAtPause = bench->Clock().NowMs();
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(statuses.size(), seen);  // nothing reported while paused
    EXPECT_EQ(bench->Clock().NowMs(), clockAtPause);
    EXPECT_EQ(thread.Resume(), 1);

    ASSERT_TRUE(WaitUntil([&] { return thread.IsFinished(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Codes().back(), uintptr_t(SCAN_STATUS_COMPLETE));
    EXPECT_EQ(grabPositions.size(), 4u);
}

TEST_F(ScanThreadTest, WithoutALivePreviewTheScanDoesNotStart)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    RunScan();  // no camera view was ever opened
    EXPECT_EQ(thread.GetExitCode(), -1);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(FileSize(dir.File("scan.ksi")), 0u);
}

TEST_F(ScanThreadTest, CameraThatFailedToOpenEndsTheScanAtOnce)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    SetCameraSourceFactory([] { return std::unique_ptr<CameraSource>(); });
    EXPECT_FALSE(bench->OpenCamera());  // the dialog shows its message and still offers Start
    RunScan();
    EXPECT_EQ(statuses, (std::vector<Status>{{SCAN_STATUS_NO_PICTURE, 0}}));
    EXPECT_EQ(FileSize(dir.File("scan.ksi")), 0u);  // no file that could pass for a scan
}

TEST_F(ScanThreadTest, MissedFrameIsTakenAgain)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    ASSERT_TRUE(bench->OpenCamera());
    onStatus = [this](uintptr_t code, intptr_t index) {
        if (code == SCAN_STATUS_GRABBING && index == 2)
            CaptureStatusProc(&bench->View(), IDS_CAP_END, "");  // the frame is gone for a moment
    };
    RunScan();
    EXPECT_EQ(Codes().back(), uintptr_t(SCAN_STATUS_COMPLETE));
    KsiFile file;
    ASSERT_TRUE(file.ReadHeader(dir.File("scan.ksi")));
    std::vector<uint8_t> picture;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(file.ReadPicture(picture)) << i;
}

TEST_F(ScanThreadTest, CameraLostDuringTheScanStopsItWithAnError)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    ASSERT_TRUE(bench->OpenCamera());
    onStatus = [this](uintptr_t code, intptr_t index) {
        if (code == SCAN_STATUS_SETTLING && index == 1)
            bench->View().Close();  // the preview goes away
    };
    RunScan();
    EXPECT_EQ(statuses.back(), (Status{SCAN_STATUS_NO_PICTURE, 1}));
    for (const Status& s : statuses)
        EXPECT_NE(s.code, uintptr_t(SCAN_STATUS_COMPLETE));
    // The picture was tried for timeOut seconds (2) before the scan gave up.
    EXPECT_EQ(thread.GetTimeOut(), 2.0);
}

TEST_F(ScanThreadTest, PreviewDestroyedMidScanEndsItWithAnError)
{
    // The dialog that owns the preview goes away while the thread settles (a posted status: the
    // thread reads the picture meanwhile) or right before it grabs (the grabbing status is sent).
    for (const uintptr_t when : {uintptr_t(SCAN_STATUS_SETTLING), uintptr_t(SCAN_STATUS_GRABBING)}) {
        MakeBench({});
        MakePlan(1.0, 0.5);
        ASSERT_TRUE(bench->OpenCamera());
        statuses.clear();
        onStatus = [this, when](uintptr_t code, intptr_t index) {
            if (code == when && index == 1)
                bench->DestroyView();
        };
        RunScan();
        EXPECT_EQ(statuses.back(), (Status{SCAN_STATUS_NO_PICTURE, 1})) << when;
        // Picture 0 was taken before the view went: it is kept in a partial file of its own, the
        // second run's under the next free name.
        const std::string partial = dir.File(when == SCAN_STATUS_SETTLING ? "scan-partial.ksi" : "scan-partial-2.ksi");
        EXPECT_EQ(thread.GetPartialPath(), partial);
        EXPECT_FALSE(std::filesystem::exists(dir.File("scan.ksi")));
        KsiFile file;
        ASSERT_TRUE(file.ReadHeader(partial)) << file.GetLastError();
        std::vector<uint8_t> picture;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(file.ReadPicture(picture)) << when << " " << i;
    }
}

TEST_F(ScanThreadTest, FileThatCannotBeCreatedEndsTheScan)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    plan.GetSetup().SetPath(dir.File("no/such/folder/scan.ksi"));
    ASSERT_TRUE(bench->OpenCamera());
    RunScan();
    EXPECT_EQ(statuses, (std::vector<Status>{{SCAN_STATUS_CREATE_FAILED, 0}}));
}

TEST_F(ScanThreadTest, AFileThatCannotBeWrittenSaysWhyAndKeepsThePicturesTaken)
{
    MakeBench({});
    MakePlan(1.0, 0.5);
    ASSERT_TRUE(bench->OpenCamera());
    RunScan();  // a whole scan first: where its picture records end
    std::ifstream in(dir.File("scan.ksi"), std::ios::binary);
    const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<size_t> ends;
    for (size_t at = KsiFile::kHeaderBytesVersion1; at + 8 <= whole.size();) {
        const uint32_t packed = whole[at + 4] | whole[at + 5] << 8 | whole[at + 6] << 16 | uint32_t(whole[at + 7]) << 24;
        at += 8 + packed;
        ends.push_back(at);
    }
    ASSERT_EQ(ends.size(), 4u);
    ASSERT_TRUE(std::filesystem::remove(dir.File("scan.ksi")));

    // Room for all but the last byte of the last picture: the file grows too large. The blank picture
    // that completes the partial file takes less room than a taken one.
    statuses.clear();
    {
        FileSizeLimit limit(ends[3] - 1);
        RunScan();
    }
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back().code, uintptr_t(SCAN_STATUS_APPEND_FAILED));
    EXPECT_EQ(thread.GetFileError(), "The picture could not be written to the scan image file: File too large.");
    EXPECT_FALSE(std::filesystem::exists(dir.File("scan.ksi")));
    ASSERT_EQ(thread.GetPartialPath(), dir.File("scan-partial.ksi"));
    KsiFile partial;
    KsiFile reference;
    ASSERT_TRUE(partial.ReadHeader(thread.GetPartialPath())) << partial.GetLastError();
    std::ofstream(dir.File("whole.ksi"), std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(whole.size()));
    ASSERT_TRUE(reference.ReadHeader(dir.File("whole.ksi"))) << reference.GetLastError();
    std::vector<uint8_t> taken;
    std::vector<uint8_t> read;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(reference.ReadPicture(taken)) << i << reference.GetLastError();
        ASSERT_TRUE(partial.ReadPicture(read)) << i << partial.GetLastError();
        EXPECT_EQ(read, i < 3 ? taken : std::vector<uint8_t>(taken.size(), 0xFF)) << i;
    }
}

TEST_F(ScanThreadTest, RestlessPictureIsTakenAfterTheTimeOut)
{
    MakeBench({});
    // The view jumps back and forth every reading, so the mean grey never settles.
    bench->Rig().position = [this] {
        const SimPoint p = bench->Machine().MachinePosition();
        const bool odd = (bench->Clock().NowMs() / 200) % 2 != 0;
        return Point2d(p.x + (odd ? 0.3 : 0.0), p.y);
    };
    MakePlan(0.3, 0.1);  // one picture
    ASSERT_EQ(plan.GetPictureCount(), 1);
    ASSERT_TRUE(bench->OpenCamera());
    int64_t settleStarted = 0, grabbed = 0;
    onStatus = [&](uintptr_t code, intptr_t) {
        if (code == SCAN_STATUS_SETTLING)
            settleStarted = bench->Clock().NowMs();
        if (code == SCAN_STATUS_GRABBING)
            grabbed = bench->Clock().NowMs();
    };
    RunScan();
    EXPECT_EQ(Codes().back(), uintptr_t(SCAN_STATUS_COMPLETE));
    // Readings every 200 ms until more than 2 s have passed, then 100 ms more.
    EXPECT_GE(grabbed - settleStarted, 2000 + 100);
    EXPECT_LE(grabbed - settleStarted, 2000 + 200 + 100);
}

TEST_F(ScanThreadTest, SettingsFileValuesAndTheirLimits)
{
    struct Case {
        const char* text;  // null: no file
        double errorForBright, timeOut;
    };
    const Case cases[] = {
        {nullptr, 0.1, 2},
        {"errorForBright=5\ntimeOut=0.5\n", 0.1, 2},
        {"errorForBright=0.5\ntimeOut=10\n", 0.5, 10},
        {"errorForBright=0.0001\ntimeOut=1\n", 0.0001, 1},
        {"errorForBright=0.00009\ntimeOut=10.5\n", 0.1, 2},
        {"timeOut=3abc\n", 0.1, 3},
        {"// timeOut=5\n", 0.1, 2},
    };
    MakeBench({});
    MakePlan(1.0, 0.5);
    ASSERT_TRUE(bench->OpenCamera());
    bench->Host().SetRotation(1.0);  // each run ends at its first move
    for (const Case& c : cases) {
        std::remove(dir.File("kesptools.ini").c_str());
        if (c.text)
            std::ofstream(dir.File("kesptools.ini")) << c.text;
        RunScan();
        EXPECT_DOUBLE_EQ(thread.GetErrorForBright(), c.errorForBright) << (c.text ? c.text : "no file");
        EXPECT_DOUBLE_EQ(thread.GetTimeOut(), c.timeOut) << (c.text ? c.text : "no file");
    }
}

TEST(ScanThreadSettings, SettingsFileLivesBelowTheHostProgramFolder)
{
    EXPECT_EQ(GetHostProgramFolder("/opt/mach/Mach3"), "/opt/mach/");
    EXPECT_EQ(GetHostProgramFolder("/Mach3"), "/");
    EXPECT_EQ(GetHostProgramFolder("Mach3"), "");
    const std::string path = PluginSettingsPath();
    EXPECT_EQ(path, QCoreApplication::applicationDirPath().toStdString() + "/PlugIns/kesptools.ini");
    EXPECT_EQ(path.front(), '/');  // never relative to whatever the current folder is
}
