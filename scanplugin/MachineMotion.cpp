#include "scanplugin/MachineMotion.h"

#include "platform/NumberText.h"
#include "scanplugin/HostServices.h"
#include "scanplugin/WaitClock.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

std::string LineNumber(double value)
{
    return NumberText::Printf("%.5f", value);
}

double Load(const std::atomic<double>& v)
{
    return v.load(std::memory_order_relaxed);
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
    double tx = x + (absolute ? Load(hostSetup->AxisOffsetX) : hostPlanner ? Load(hostPlanner->MachineX) : 0.0);
    double ty = y + (absolute ? Load(hostSetup->AxisOffsetY) : hostPlanner ? Load(hostPlanner->MachineY) : 0.0);
    // The lines carry five decimals: the end is checked as the host will read it.
    constexpr double kSlack = 1e-5;
    return tx >= Load(hostSetup->SoftMinX) - kSlack && tx <= Load(hostSetup->SoftMaxX) + kSlack &&
           ty >= Load(hostSetup->SoftMinY) - kSlack && ty <= Load(hostSetup->SoftMaxY) + kSlack;
}

// The sides of the machine's reach that the machine rectangle (host units) oversteps, as the user
// reads them ("right of X 400"); empty when it lies within.
std::string PartsBeyondReach(double minX, double maxX, double minY, double maxY)
{
    constexpr double kSlack = 1e-5;
    std::string parts;
    const auto add = [&parts](const char* side, char axis, double limit) {
        parts += (parts.empty() ? "" : ", ") + NumberText::Printf("%s %c %g", side, axis, limit);
    };
    if (minX < Load(hostSetup->SoftMinX) - kSlack)
        add("left of", 'X', Load(hostSetup->SoftMinX));
    if (maxX > Load(hostSetup->SoftMaxX) + kSlack)
        add("right of", 'X', Load(hostSetup->SoftMaxX));
    if (minY < Load(hostSetup->SoftMinY) - kSlack)
        add("below", 'Y', Load(hostSetup->SoftMinY));
    if (maxY > Load(hostSetup->SoftMaxY) + kSlack)
        add("above", 'Y', Load(hostSetup->SoftMaxY));
    return parts;
}

}  // namespace

MoveRefusal LastMoveRefusal()
{
    return lastRefusal;
}

std::string MoveRefusalText(MoveRefusal why)
{
    if (why != MoveRefusal::kBeyondReach) {
        constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;
        const double rotation = hostSetup ? Load(hostSetup->Rotation) * kRadiansToDegrees : 0.0;
        // The rotation is set in the machine control's window, which the open wizard holds blocked.
        return NumberText::Printf("The machine control turns its coordinates by %g degrees. The camera moves only "
                                  "along the machine's own axes: close the scan wizard, set the rotation to 0 in the "
                                  "machine control, then start the wizard again.",
                                  rotation);
    }
    return NumberText::Printf("The machine cannot reach the end of this move: it travels from X %g to %g and from "
                              "Y %g to %g (machine coordinates).",
                              Load(hostSetup->SoftMinX), Load(hostSetup->SoftMaxX), Load(hostSetup->SoftMinY),
                              Load(hostSetup->SoftMaxY));
}

bool AreaWithinReach(double minX, double maxX, double minY, double maxY, bool setupIsInch, std::string& why)
{
    why.clear();
    if (!hostSetup || hostSetup->SoftLimitsOn.load(std::memory_order_relaxed) == 0)
        return true;
    const double offsetX = Load(hostSetup->AxisOffsetX);
    const double offsetY = Load(hostSetup->AxisOffsetY);
    const double x0 = HostLineValue(minX, setupIsInch) + offsetX, x1 = HostLineValue(maxX, setupIsInch) + offsetX;
    const double y0 = HostLineValue(minY, setupIsInch) + offsetY, y1 = HostLineValue(maxY, setupIsInch) + offsetY;
    const std::string parts = PartsBeyondReach(x0, x1, y0, y1);
    if (parts.empty())
        return true;
    why = NumberText::Printf("Part of the area lies beyond the machine's reach: %s.\n\nThe camera would travel "
                             "over machine X %g to %g, Y %g to %g; the machine reaches X %g to %g, Y %g to %g (%s).\n\n"
                             "Set a start point that leaves room for the whole area, or scan a smaller area.",
                             parts.c_str(), x0, x1, y0, y1, Load(hostSetup->SoftMinX), Load(hostSetup->SoftMaxX),
                             Load(hostSetup->SoftMinY), Load(hostSetup->SoftMaxY), HostUnitName());
    return false;
}

bool HostUnitsAreInch()
{
    return GetLED && GetLED(LED_UNITS_INCH);
}

const char* HostUnitName()
{
    return HostUnitsAreInch() ? "inch" : "mm";
}

double SetupToHostUnit(double value, bool setupIsInch)
{
    const bool hostIsInch = HostUnitsAreInch();
    if (hostIsInch == setupIsInch)
        return value;
    return hostIsInch ? MmToInch(value) : InchToMm(value);
}

double HostLineValue(double value, bool setupIsInch)
{
    const double hostValue = SetupToHostUnit(value, setupIsInch);
    return NumberText::ParseDouble(LineNumber(hostValue)).value_or(hostValue);
}

bool RapidMove(double x, double y, bool absolute, bool setupIsInch)
{
    lastRefusal = MoveRefusal::kNone;
    if (!MotionAllowed())
        return Refuse(MoveRefusal::kRotation);
    // The mode the host is in now is the one to give back, whether or not it is busy.
    const bool wasIncremental = HostIsIncremental();
    const double hx = SetupToHostUnit(x, setupIsInch);
    const double hy = SetupToHostUnit(y, setupIsInch);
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
    const double v = SetupToHostUnit(value, setupIsInch);
    SendLine(NumberText::Printf("G92 X%.5f Y%.5f", v, v));
    return true;
}

bool RapidToXY(double value, bool setupIsInch)
{
    lastRefusal = MoveRefusal::kNone;
    if (!MotionAllowed())
        return Refuse(MoveRefusal::kRotation);
    const double v = SetupToHostUnit(value, setupIsInch);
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

bool PressStopButton()
{
    if (!DoButton)
        return false;
    DoButton(BUTTON_STOP);
    return true;
}

bool ReadWorkPosition(double& x, double& y)
{
    if (!GetDRO)
        return false;
    x = GetDRO(DRO_WORK_X);
    y = GetDRO(DRO_WORK_Y);
    return true;
}

bool ReadStopCount(double& count)
{
    if (!GetDRO)
        return false;
    count = GetDRO(DRO_STOP_COUNT);
    return true;
}

bool ReadPlannerQueueHead(int32_t& head)
{
    if (!hostPlanner)
        return false;
    head = hostPlanner->queueHead.load(std::memory_order_relaxed);
    return true;
}

int MoveTimeLimitSeconds(double length, int minimumSeconds)
{
    // A move takes longer than its length at the rapid rate: the machine speeds up and slows down at
    // its ends, and the control may run rapids below their rate. Twice that time leaves room for both;
    // a machine that has not arrived by then does not move as its control says.
    constexpr double kTimeMargin = 2.0;
    constexpr double kSecondsPerMinute = 60.0;
    const double unitsPerMinute = GetDRO ? GetDRO(DRO_RAPID_RATE) : 0.0;
    if (!(unitsPerMinute > 0.0) || !std::isfinite(unitsPerMinute) || !std::isfinite(length))
        return minimumSeconds;
    const double seconds = std::ceil(std::fabs(length) / unitsPerMinute * kSecondsPerMinute * kTimeMargin);
    const double longest = double(std::numeric_limits<int>::max());
    return std::max(minimumSeconds, int(std::min(seconds, longest)));
}
