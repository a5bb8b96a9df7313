/*
 * Drives the motion functions against a recording host: G-code lines go to a callback that stores
 * them, LED reads are answered from test fields, and a counting clock stands in for real waiting.
 * SetUp wires these callbacks, hands InitControl the host's engine, setup, planner and view
 * structures, and installs the clock; tests then set fields of setup and planner and check the
 * lines sent. The cases cover unit conversion, restoring the host's distance mode, refusing moves
 * unless rotation is zero, soft-limit reach for moves and whole areas, C-locale numbers and
 * polling of the moving LED.
 */
#include "common/CommaLocale.h"
#include "scanplugin/HostServices.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/WaitClock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A host that records every line and answers the LEDs from fields the test sets.
struct RecordingHost {
    // The host callbacks are plain functions with no context pointer, so what they record lives in
    // static members that SetUp clears before each test.
    static inline std::vector<std::string> lines;
    static inline bool inch = false;
    static inline int movingReadsLeft = 0;  // LED 999 is lit for this many more reads (-1: always)
    static inline int movingReads = 0;

    static void CodeProc(const char* line) { lines.emplace_back(line); }
    static bool LedProc(int32_t led)
    {
        if (led == LED_UNITS_INCH)
            return inch;
        if (led == LED_MACHINE_MOVING) {
            ++movingReads;
            if (movingReadsLeft < 0)
                return true;
            // Post-decrement: with 3 left the reads answer lit, lit, lit, then out.
            return movingReadsLeft-- > 0;
        }
        return false;
    }
};

// SleepMs only advances the clock's own time and counts the call, so polling runs at once and its
// timing can be checked exactly.
class CountingClock : public WaitClock {
public:
    int64_t NowMs() override { return now; }
    void SleepMs(int64_t ms) override
    {
        now += ms;
        ++sleeps;
    }
    int64_t now = 0;
    int sleeps = 0;
};

class MachineMotion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetHostServices();
        RecordingHost::lines.clear();
        RecordingHost::inch = false;
        RecordingHost::movingReadsLeft = 0;
        RecordingHost::movingReads = 0;
        SetCode(&RecordingHost::CodeProc);
        SetGetLED(&RecordingHost::LedProc);
        InitControl(&engine, &setup, &planner, &view);
        SetWaitClock(&clock);
    }
    // The clock is detached before the fixture, and with it the clock, is destroyed.
    void TearDown() override
    {
        SetWaitClock(nullptr);
        ResetHostServices();
    }
    void MakeBusy() { planner.PlannerBusy = 1; }

    HostEngine engine;
    HostSetup setup;
    HostPlanner planner;
    HostView view;
    CountingClock clock;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(MachineMotion, ConvertsBetweenSetupAndHostUnits)
{
    struct Case {
        bool hostInch, setupInch, absolute;
        double x, y;
        const char* line;
    };
    // Setup inch to host mm multiplies by 25.4, the reverse divides; values are written with five
    // decimals, so 1.23456789 rounds to 1.23457 and 0.000004 to 0.00000, and G90 or G91 marks an
    // absolute or relative move.
    const Case cases[] = {
        {false, true, true, 1, 2, "G90 G00 X25.40000 Y50.80000"},      // setup inch, host mm
        {true, false, false, 25.4, 0, "G91 G00 X1.00000 Y0.00000"},    // setup mm, host inch
        {true, true, true, 1.23456789, -2, "G90 G00 X1.23457 Y-2.00000"},
        {false, false, false, -3.5, 0.000004, "G91 G00 X-3.50000 Y0.00000"},
    };
    for (const Case& c : cases) {
        RecordingHost::lines.clear();
        RecordingHost::inch = c.hostInch;
        setup.IncrementalMode = c.absolute ? 0 : 1;  // idle and already in the move's mode: no mode line
        ASSERT_TRUE(RapidMove(c.x, c.y, c.absolute, c.setupInch));
        EXPECT_EQ(RecordingHost::lines, Lines{c.line}) << c.line;
    }
}

TEST_F(MachineMotion, GivesTheHostBackTheDistanceModeItWasIn)
{
    struct Case {
        const char* name;
        bool busy, incremental, absolute;
        Lines lines;
    };
    // A move in another mode than the host's is followed by a line restoring the host's mode; a
    // move in the same mode sends one line.
    const Case cases[] = {
        {"idle incremental, absolute move", false, true, true, {"G90 G00 X1.00000 Y2.00000", "G91"}},
        {"idle incremental, relative move", false, true, false, {"G91 G00 X1.00000 Y2.00000"}},
        {"idle absolute, absolute move", false, false, true, {"G90 G00 X1.00000 Y2.00000"}},
        {"idle absolute, relative move", false, false, false, {"G91 G00 X1.00000 Y2.00000", "G90"}},
        // A busy host is given back its own mode too, not left in G91.
        {"busy absolute, relative move", true, false, false, {"G91 G00 X1.00000 Y2.00000", "G90"}},
        {"busy absolute, absolute move", true, false, true, {"G90 G00 X1.00000 Y2.00000"}},
        {"busy incremental, absolute move", true, true, true, {"G90 G00 X1.00000 Y2.00000", "G91"}},
        {"busy incremental, relative move", true, true, false, {"G91 G00 X1.00000 Y2.00000"}},
    };
    for (const Case& c : cases) {
        RecordingHost::lines.clear();
        planner.PlannerBusy = c.busy ? 1 : 0;
        setup.IncrementalMode = c.incremental ? 1 : 0;
        ASSERT_TRUE(RapidMove(1, 2, c.absolute, false));
        EXPECT_EQ(RecordingHost::lines, c.lines) << c.name;
    }
}

TEST_F(MachineMotion, SendsPositionAndZeroLines)
{
    // 1.27 mm is 0.05 inch on the inch host and is set on both X and Y; the rapid to 0.05 in setup
    // inches needs no conversion and is sent as G0; ZeroAxis maps 0, 1, 2 to X, Y, Z and refuses 3
    // without a line.
    RecordingHost::inch = true;
    ASSERT_TRUE(SetPositionXY(1.27, false));  // 1.27 mm on an inch host
    ASSERT_TRUE(RapidToXY(0.05, true));
    ASSERT_TRUE(ZeroAxis(0));
    ASSERT_TRUE(ZeroAxis(1));
    ASSERT_TRUE(ZeroAxis(2));
    EXPECT_FALSE(ZeroAxis(3));
    EXPECT_EQ(RecordingHost::lines,
              (Lines{"G92 X0.05000 Y0.05000", "G0 X0.05000 Y0.05000", "G92 X0", "G92 Y0", "G92 Z0"}));
}

TEST_F(MachineMotion, RefusesEveryMoveUnlessRotationIsExactlyZero)
{
    // A tiny negative rotation and NaN are refused like 0.5, and none of these calls sends a line.
    for (double rotation : {0.5, -1e-300, std::numeric_limits<double>::quiet_NaN()}) {
        setup.Rotation = rotation;
        EXPECT_FALSE(RapidMove(1, 1, true, true));
        EXPECT_FALSE(RapidMove(1, 1, false, true));
        EXPECT_FALSE(SetPositionXY(1, true));
        EXPECT_FALSE(RapidToXY(1, true));
        EXPECT_FALSE(ZeroAxis(0));
    }
    EXPECT_TRUE(RecordingHost::lines.empty());
    setup.Rotation = -0.0;  // negative zero is zero
    EXPECT_TRUE(ZeroAxis(0));
}

TEST_F(MachineMotion, RefusesMovesTheMachineCannotReach)
{
    // A 400 x 300 mm table; the machine stands at 100, 50 with its work 0,0 at machine 10, 20.
    setup.SoftLimitsOn = 1;
    setup.SoftMinX = 0.0;
    setup.SoftMaxX = 400.0;
    setup.SoftMinY = 0.0;
    setup.SoftMaxY = 300.0;
    setup.AxisOffsetX = 10.0;
    setup.AxisOffsetY = 20.0;
    planner.MachineX = 100.0;
    planner.MachineY = 50.0;
    struct Case {
        double x, y;
        bool absolute, setupInch, sent;
    };
    // Relative ends are machine position plus distance: 100 + 300 = 400 and 50 + 250 = 300 lie on
    // the limits and pass, 400.001 and -0.001 do not; absolute ends are work plus offset, 390 + 10
    // = 400 and -10 + 10 = 0; 15.8 inches is 401.32 mm, ending at 501.32, while 11.8 is 299.72 mm,
    // ending at 399.72.
    const Case cases[] = {
        {1e9, 0, false, false, false},  // the mistyped distance
        {300, 250, false, false, true},  // to the far corner exactly
        {300.001, 0, false, false, false},
        {-100, -50, false, false, true},
        {0, -50.001, false, false, false},
        {390, 280, true, false, true},   // work 390, 280 is machine 400, 300
        {-10, 0, true, false, true},     // machine 0
        {-10.01, 0, true, false, false},
        {15.8, 0, false, true, false},   // 401.32 mm from X 100
        {11.8, 0, false, true, true},
        {std::numeric_limits<double>::infinity(), 0, false, false, false},
        {std::numeric_limits<double>::quiet_NaN(), 0, true, false, false},
    };
    for (const Case& c : cases) {
        RecordingHost::lines.clear();
        EXPECT_EQ(RapidMove(c.x, c.y, c.absolute, c.setupInch), c.sent) << c.x << " " << c.y;
        EXPECT_EQ(RecordingHost::lines.empty(), !c.sent) << c.x;
        // A refused move records kBeyondReach in LastMoveRefusal, a sent one kNone.
        EXPECT_EQ(LastMoveRefusal(), c.sent ? MoveRefusal::kNone : MoveRefusal::kBeyondReach) << c.x;
    }
    EXPECT_EQ(MoveRefusalText(MoveRefusal::kBeyondReach),
              "The machine cannot reach the end of this move: it travels from X 0 to 400 and from Y 0 to 300 "
              "(machine coordinates).");
    // Without soft limits the host knows no reach: any finite move goes.
    setup.SoftLimitsOn = 0;
    // Infinity is refused even with soft limits off.
    EXPECT_TRUE(RapidMove(1e6, 0, false, false));
    EXPECT_FALSE(RapidMove(std::numeric_limits<double>::infinity(), 0, false, false));
}

// The whole area of a scan against the machine's travel: the part out of reach is named by its sides.
TEST_F(MachineMotion, NamesThePartOfAnAreaBeyondTheMachinesReach)
{
    // A 400 x 300 mm table with the work 0,0 at machine 350, 20.
    setup.SoftLimitsOn = 1;
    setup.SoftMaxX = 400.0;
    setup.SoftMaxY = 300.0;
    setup.AxisOffsetX = 350.0;
    setup.AxisOffsetY = 20.0;
    // Work coordinates shift by 350, 20: 0 to 50 and 0 to 280 land on 350 to 400 and 20 to 300, on
    // the limits; 60 lands at 410; -351, -21 and 290 land at -1, -1 and 310, naming left, below
    // and above in that order; 2 inches is 50.8 mm, ending at 400.8, while 1.9 inches ends at
    // 398.26.
    struct Case {
        double minX, maxX, minY, maxY;
        bool setupInch;
        const char* parts;  // empty: within reach
    } cases[] = {
        {0, 50, 0, 280, false, ""},                     // to the far corner exactly
        {0, 60, 0, 100, false, "right of X 400"},
        {-351, 10, -21, 290, false, "left of X 0, below Y 0, above Y 300"},
        {0, 2, 0, 1, true, "right of X 400"},           // 50.8 mm
        {0, 1.9, 0, 1, true, ""},
    };
    for (const Case& c : cases) {
        std::string why;
        // An empty parts string means the area must be within reach with no explanation; otherwise
        // the explanation opens with the sides out of reach.
        EXPECT_EQ(AreaWithinReach(c.minX, c.maxX, c.minY, c.maxY, c.setupInch, why), *c.parts == 0) << c.parts;
        if (*c.parts == 0)
            EXPECT_EQ(why, "") << c.maxX;
        else
            EXPECT_TRUE(why.starts_with(std::string("Part of the area lies beyond the machine's reach: ") + c.parts +
                                        ".\n"))
                << why;
    }
    std::string why;
    ASSERT_FALSE(AreaWithinReach(0, 60, 0, 100, false, why));
    // The explanation also gives the area's machine span, 0 to 60 and 0 to 100 shifted by 350, 20,
    // beside the reach in millimetres.
    EXPECT_NE(why.find("The camera would travel over machine X 350 to 410, Y 20 to 120; the machine reaches X 0 to "
                       "400, Y 0 to 300 (mm)."),
              std::string::npos)
        << why;
    // Without soft limits the host knows no reach.
    setup.SoftLimitsOn = 0;
    EXPECT_TRUE(AreaWithinReach(0, 1e6, 0, 1e6, false, why));
}

TEST_F(MachineMotion, WritesNumbersInTheCLocale)
{
    {
        // The move is sent while the CommaLocale object is alive and the line checked after it is
        // gone; the numbers must still use a decimal point.
        CommaLocale locale;
        if (!locale.Active())
            GTEST_SKIP() << "no locale with a decimal comma is installed";
        ASSERT_TRUE(RapidMove(1.5, 2.25, true, false));
    }
    EXPECT_EQ(RecordingHost::lines.front(), "G90 G00 X1.50000 Y2.25000");
}

TEST_F(MachineMotion, PollsTheMovingLedEvery200MsUntilItGoesOut)
{
    // The LED answers lit three times, then out: four reads, a 200 ms sleep after each lit read,
    // 600 ms in all; no sleep follows the read that finds it out.
    RecordingHost::movingReadsLeft = 3;
    EXPECT_TRUE(WaitMachineStopped(10));
    EXPECT_EQ(RecordingHost::movingReads, 4);
    EXPECT_EQ(clock.sleeps, 3);
    EXPECT_EQ(clock.now, 600);
}

TEST_F(MachineMotion, TimesOutAfterTheSleepsOnly)
{
    // With the LED always lit, each read is followed by a sleep and the time-out is checked only
    // after it, so the read at 10000 ms still happens and the sleep to 10200 ends the wait with
    // false.
    RecordingHost::movingReadsLeft = -1;
    EXPECT_FALSE(PollMachineStopped(10));
    EXPECT_EQ(RecordingHost::movingReads, 51);  // elapsed 0, 200, ..., 10000
    EXPECT_EQ(clock.sleeps, 51);
    EXPECT_FALSE(PollMachineStopped(0));  // read once at 0, slept once, then too late
    // Polling sends no G-code.
    EXPECT_TRUE(RecordingHost::lines.empty());
}

TEST_F(MachineMotion, ConvertsInchesAndMillimetres)
{
    EXPECT_DOUBLE_EQ(InchToMm(1.0), 25.4);
    EXPECT_DOUBLE_EQ(MmToInch(50.8), 2.0);
    // HostUnitsAreInch reads the host's inch LED through the callback.
    EXPECT_FALSE(HostUnitsAreInch());
    RecordingHost::inch = true;
    EXPECT_TRUE(HostUnitsAreInch());
}
