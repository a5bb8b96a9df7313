#include "hostsim/SimMachine.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class SimMachineTest : public ::testing::Test {
protected:
    SimMachineTest() : machine([this] { return now.load(); }) { machine.SetFeedRate(5.0); }

    void ExpectWork(double x, double y, double z = 0.0)
    {
        const SimPoint p = machine.WorkPosition();
        EXPECT_NEAR(p.x, x, 1e-9);
        EXPECT_NEAR(p.y, y, 1e-9);
        EXPECT_NEAR(p.z, z, 1e-9);
    }
    void Finish() { now += 1'000'000; }

    std::atomic<int64_t> now{0};
    SimMachine machine;
};

}  // namespace

TEST_F(SimMachineTest, RapidMovesInAbsoluteAndIncrementalMode)
{
    struct Step {
        const char* line;
        double x, y, z;
        bool incremental;
    };
    const Step steps[] = {
        {"G90 G00 X1.5 Y-2", 1.5, -2, 0, false},
        {"G91 G00 X1 Y1", 2.5, -1, 0, true},
        {"G00 X1", 3.5, -1, 0, true},           // mode stays incremental
        {"G90", 3.5, -1, 0, false},              // a mode line alone moves nothing
        {"X0 Y0 Z4", 0, 0, 4, false},            // axis words alone: the modal rapid move
        {"g91 g0 z-1", 0, 0, 3, true},           // case does not matter, G0 is G00
        {"G90G00X7.25Y0.5", 7.25, 0.5, 3, false},  // words need no spaces
    };
    for (const Step& s : steps) {
        std::string error;
        ASSERT_TRUE(machine.Execute(s.line, &error)) << s.line << ": " << error;
        Finish();
        ExpectWork(s.x, s.y, s.z);
        EXPECT_EQ(machine.IsIncremental(), s.incremental) << s.line;
    }
}

TEST_F(SimMachineTest, G92DeclaresTheCurrentPosition)
{
    ASSERT_TRUE(machine.Execute("G90 G00 X10 Y20"));
    Finish();
    ASSERT_TRUE(machine.Execute("G92 X0.05 Y0.05"));
    ExpectWork(0.05, 0.05);
    EXPECT_NEAR(machine.MachinePosition().x, 10, 1e-12);  // the machine itself did not move
    ASSERT_TRUE(machine.Execute("G90 G00 X1.05 Y0.05"));
    Finish();
    EXPECT_NEAR(machine.MachinePosition().x, 11, 1e-12);
    ASSERT_TRUE(machine.Execute("G92 Z0"));  // one axis only
    ExpectWork(1.05, 0.05, 0);
    ASSERT_TRUE(machine.Execute("G91"));
    ASSERT_TRUE(machine.Execute("G92 X0"));  // G92 values are positions, whatever the mode
    ExpectWork(0, 0.05, 0);
}

TEST_F(SimMachineTest, TravelsAtTheFeedRateWhileMovingIsLit)
{
    EXPECT_FALSE(machine.IsMoving());
    ASSERT_TRUE(machine.Execute("G90 G00 X10 Y0"));  // 2 s at 5 units a second
    EXPECT_TRUE(machine.IsMoving());                  // lit from the moment the line is accepted
    EXPECT_EQ(machine.MovesQueued(), 1);
    EXPECT_EQ(machine.MovesDone(), 0);
    now = 1000;
    EXPECT_NEAR(machine.MachinePosition().x, 5.0, 1e-12);
    ASSERT_TRUE(machine.Execute("G91 G00 Y5"));  // queued behind the first move
    now = 2000;
    EXPECT_NEAR(machine.MachinePosition().x, 10.0, 1e-12);
    EXPECT_NEAR(machine.MachinePosition().y, 0.0, 1e-12);
    EXPECT_TRUE(machine.IsMoving());
    now = 2500;
    EXPECT_NEAR(machine.MachinePosition().y, 2.5, 1e-12);
    now = 3000;
    EXPECT_FALSE(machine.IsMoving());
    EXPECT_EQ(machine.MovesDone(), 2);
    ASSERT_TRUE(machine.Execute("G91 G00 X0 Y0"));  // a null move never lights the LED
    EXPECT_FALSE(machine.IsMoving());
}

TEST_F(SimMachineTest, RefusesWhatItDoesNotUnderstand)
{
    for (const char* line : {"G01 X1", "M3", "X", "G90 (comment)", "F100 X1", "G90 X1 @"}) {
        std::string error;
        EXPECT_FALSE(machine.Execute(line, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    Finish();
    ExpectWork(0, 0);
    EXPECT_FALSE(machine.IsIncremental());
    EXPECT_EQ(machine.Errors().size(), 6u);
    EXPECT_EQ(machine.ReceivedLines().size(), 6u);
    EXPECT_EQ(machine.ReceivedSince(4).size(), 2u);
    machine.ClearHistory();
    EXPECT_TRUE(machine.ReceivedLines().empty());
}

TEST_F(SimMachineTest, UnitsFeedAndTeleport)
{
    EXPECT_FALSE(machine.IsInch());
    machine.SetInch(true);
    EXPECT_TRUE(machine.IsInch());
    machine.SetFeedRate(-1);  // refused
    EXPECT_EQ(machine.GetFeedRate(), 5.0);
    ASSERT_TRUE(machine.Execute("G00 X100"));
    machine.Teleport({1, 2, 3});
    EXPECT_FALSE(machine.IsMoving());
    EXPECT_EQ(machine.MachinePosition().y, 2.0);
}

TEST_F(SimMachineTest, SoftLimitsRefuseAMoveBeyondTheTableAndStopEndsTheTravel)
{
    machine.SetSoftLimits(0, 400, 0, 300);
    // The runaway line typed into the host: refused whole, the carriage stays put.
    std::string error;
    EXPECT_FALSE(machine.Execute("G0 X1e9", &error));
    EXPECT_EQ(error, "\"G0 X1e9\" is refused: it ends at machine X 1000000000.0000 Y 0.0000, beyond the soft "
                     "limits X 0 to 400, Y 0 to 300.");
    EXPECT_FALSE(machine.IsMoving());
    // Relative moves and jogs are checked from where the queued moves end; the edges themselves are in.
    struct Case {
        const char* line;
        bool accepted;
    };
    for (const Case& c : {Case{"G91 G0 X400", true}, Case{"G0 X0.001", false}, Case{"G0 Y-0.001", false},
                          Case{"G90 G0 X0 Y300", true}, Case{"G0 Y300.5", false}}) {
        EXPECT_EQ(machine.Execute(c.line), c.accepted) << c.line;
    }
    EXPECT_FALSE(machine.Jog(0, 1));
    EXPECT_TRUE(machine.Jog(10, -1));
    // G92 moves the work origin, not the limits: they stay on the machine.
    ASSERT_TRUE(machine.Execute("G92 X0 Y0"));
    EXPECT_FALSE(machine.Execute("G0 X-10.001"));
    Finish();
    EXPECT_NEAR(machine.MachinePosition().x, 10, 1e-9);
    EXPECT_NEAR(machine.MachinePosition().y, 299, 1e-9);

    // The stop: the carriage stands where it is, the queued moves are gone.
    ASSERT_TRUE(machine.Execute("G0 X90"));   // machine X 100
    ASSERT_TRUE(machine.Execute("G0 X-10"));  // machine X 0
    now += 2000;  // 10 units at 5 units a second
    machine.Stop();
    EXPECT_FALSE(machine.IsMoving());
    Finish();
    EXPECT_NEAR(machine.MachinePosition().x, 20, 1e-9);
    EXPECT_NEAR(machine.MachinePosition().y, 299, 1e-9);
    EXPECT_EQ(machine.MovesDone(), machine.MovesQueued());
}
