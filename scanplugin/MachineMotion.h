// Machine motion through the host: single G-code lines handed to the host's Code callback, and the
// wait for the host's "moving" LED to go out.
//
// Lengths are in the unit of the caller's scan setup (inches when `setupIsInch`) and are converted to
// the host's unit. Every coordinate is written with "%.5f" in the C locale. Every sending operation is
// refused, sending nothing, unless the host's Rotation is exactly 0; a move is refused as well when its
// end lies beyond the machine's reach (the host's soft limits) or is not a finite number.
#pragma once

#include <cstdint>
#include <string>

// Why the last move of this thread was refused.
enum class MoveRefusal { kNone, kRotation, kBeyondReach };
MoveRefusal LastMoveRefusal();
// The text the user reads for a refusal: the rotation rule, or the machine's reach.
std::string MoveRefusalText(MoveRefusal why);

// Whether the machine can reach every work position of the rectangle from (minX, minY) to (maxX, maxY)
// (setup unit), as the host's soft limits say; always without them. When it cannot, `why` names the
// part of the area that lies beyond its reach.
bool AreaWithinReach(double minX, double maxX, double minY, double maxY, bool setupIsInch, std::string& why);

// A rapid move to (x, y) (absolute) or by (x, y) (relative). Afterwards the host is back in the
// distance mode (G90/G91) it was in before. False when refused.
bool RapidMove(double x, double y, bool absolute, bool setupIsInch);
// Declares the current position as (value, value) with G92.
bool SetPositionXY(double value, bool setupIsInch);
// A rapid move to (value, value) in the host's current distance mode.
bool RapidToXY(double value, bool setupIsInch);
// Declares the current position of one axis (0 X, 1 Y, 2 Z) as 0.
bool ZeroAxis(int axis);
// The host works in inches (LED 801).
bool HostUnitsAreInch();
// Polls the "moving" LED every 200 ms; true once it is out, false after more than `timeoutSeconds`
// of sleeps.
bool PollMachineStopped(int timeoutSeconds);
bool WaitMachineStopped(int timeoutSeconds);
// Presses the host's STOP button (every motion ends); false when the host gave no button callback.
bool PressStopButton();

// The work position the host's read-outs show, host units; false when the host gave no read-outs.
bool ReadWorkPosition(double& x, double& y);
// How many times motion was stopped at the host's control (its STOP, a feed hold), as its read-out
// shows; false when the host gave no read-outs.
bool ReadStopCount(double& count);
// The head index of the host's planner queue: every move the host takes (a line, a jog) advances it.
// False before the host handed over its structures.
bool ReadPlannerQueueHead(int32_t& head);
// How long to wait for a rapid move of `length` (host units): twice its time at the rapid rate the
// host shows, and never less than `minimumSeconds`, which is also the answer when the host shows no
// rate.
int MoveTimeLimitSeconds(double length, int minimumSeconds);
// A setup length in the host's unit, as a move's line carries it (five decimals): what the host moves by.
double HostLineValue(double value, bool setupIsInch);
// A setup length in the host's unit.
double SetupToHostUnit(double value, bool setupIsInch);
// "inch" or "mm", the host's unit.
const char* HostUnitName();

constexpr double InchToMm(double value)
{
    return value * 25.4;
}
constexpr double MmToInch(double value)
{
    return value / 25.4;
}
