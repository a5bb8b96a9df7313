#include "scanplugin/MachineMotion.h"

#include "platform/NumberText.h"
#include "scanplugin/HostServices.h"
#include "scanplugin/WaitClock.h"

#include <cmath>
#include <string>

namespace {

constexpr int kPollMs = 200;

thread_local MoveRefusal lastRefusal = MoveRefusal::kNone;

bool Refuse(MoveRefusal why)
{
    lastRefusal = why;
    return false;
}

// A move is allowed only while the host's coordinate rotation is exactly 0 (NaN is not 0).
bool MotionAllowed()
{
    return hostSetup && Code && hostSetup->Rotation.load(std::memory_order_relaxed) == 0.0;
}

void SendLine(const std::string& line)
{
    Code(line.c_str());  // the host's result is not reported
}

// A setup length in the host's unit.
double ToHostUnit(double value, bool setupIsInch)
{
    const bool hostIsInch = HostUnitsAreInch();
    if (hostIsInch == setupIsInch)
        return value;
    return hostIsInch ? MmToInch(value) : InchToMm(value);
}

bool HostIsIncremental()
{
    return hostSetup->IncrementalMode.load(std::memory_order_relaxed) != 0;
}

// Whether the machine can reach the move's end (host units; by (x, y) from where it stands, or to the
// work position (x, y)) as the host's soft limits say; always without them. A number that is not
// finite is never sent.
bool WithinReach(double x, double y, bool absolute)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if (hostSetup->SoftLimitsOn.load(std::memory_order_relaxed) == 0)
        return true;
    const auto load = [](const std::atomic<double>& v) { return v.load(std::memory_order_relaxed); };
    double tx = x + (absolute ? load(hostSetup->AxisOffsetX) : hostPlanner ? load(hostPlanner->MachineX) : 0.0);
    double ty = y + (absolute ? load(hostSetup->AxisOffsetY) : hostPlanner ? load(hostPlanner->MachineY) : 0.0);
    // The lines carry five decimals: the end is checked as the host will read it.
    constexpr double kSlack = 1e-5;
    return tx >= load(hostSetup->SoftMinX) - kSlack && tx <= load(hostSetup->SoftMaxX) + kSlack &&
           ty >= load(hostSetup->SoftMinY) - kSlack && ty <= load(hostSetup->SoftMaxY) + kSlack;
}

}  // namespace

MoveRefusal LastMoveRefusal()
{
    return lastRefusal;
}

std::string MoveRefusalText(MoveRefusal why)
{
    if (why != MoveRefusal::kBeyondReach)
        return "_setup->Rotation must be 0";
    const auto load = [](const std::atomic<double>& v) { return v.load(std::memory_order_relaxed); };
    return NumberText::Printf("The machine cannot reach the end of this move: it travels from X %g to %g and from "
                              "Y %g to %g (machine coordinates).",
                              load(hostSetup->SoftMinX), load(hostSetup->SoftMaxX), load(hostSetup->SoftMinY),
                              load(hostSetup->SoftMaxY));
}

bool HostUnitsAreInch()
{
    return GetLED && GetLED(LED_UNITS_INCH);
}

bool RapidMove(double x, double y, bool absolute, bool setupIsInch)
{
    lastRefusal = MoveRefusal::kNone;
    if (!MotionAllowed())
        return Refuse(MoveRefusal::kRotation);
    // The mode the host is in now is the one to give back, whether or not it is busy.
    const bool wasIncremental = HostIsIncremental();
    const double hx = ToHostUnit(x, setupIsInch);
    const double hy = ToHostUnit(y, setupIsInch);
    if (!WithinReach(hx, hy, absolute))
        return Refuse(MoveRefusal::kBeyondReach);
    if (absolute) {
        SendLine(NumberText::Printf("G90 G00 X%.5f Y%.5f", hx, hy));
        if (wasIncremental)
            SendLine("G91");
    } else {
        SendLine(NumberText::Printf("G91 G00 X%.5f Y%.5f", hx, hy));
        if (!wasIncremental)
            SendLine("G90");
    }
    return true;
}

bool SetPositionXY(double value, bool setupIsInch)
{
    if (!MotionAllowed())
        return false;
    const double v = ToHostUnit(value, setupIsInch);
    SendLine(NumberText::Printf("G92 X%.5f Y%.5f", v, v));
    return true;
}

bool RapidToXY(double value, bool setupIsInch)
{
    lastRefusal = MoveRefusal::kNone;
    if (!MotionAllowed())
        return Refuse(MoveRefusal::kRotation);
    const double v = ToHostUnit(value, setupIsInch);
    if (!WithinReach(v, v, !HostIsIncremental()))
        return Refuse(MoveRefusal::kBeyondReach);
    SendLine(NumberText::Printf("G0 X%.5f Y%.5f", v, v));
    return true;
}

bool ZeroAxis(int axis)
{
    if (!MotionAllowed())
        return false;
    static const char* const lines[] = {"G92 X0", "G92 Y0", "G92 Z0"};
    if (axis < 0 || axis > 2)
        return false;
    SendLine(lines[axis]);
    return true;
}

bool PollMachineStopped(int timeoutSeconds)
{
    WaitClock& clock = GetWaitClock();
    // Only the sleeps count, as the host's LED may take any time to answer.
    for (int64_t elapsed = 0; elapsed <= int64_t(timeoutSeconds) * 1000; elapsed += kPollMs) {
        if (!GetLED || !GetLED(LED_MACHINE_MOVING))
            return true;
        clock.SleepMs(kPollMs);
    }
    return false;
}

bool WaitMachineStopped(int timeoutSeconds)
{
    return PollMachineStopped(timeoutSeconds);
}
