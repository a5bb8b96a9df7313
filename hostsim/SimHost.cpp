/*
 * Implements the host callbacks as static functions that find the live SimHost through the atomic
 * current_ pointer and act on its SimMachine. Refresh copies the machine's position, queue counts,
 * busy state, mode, offset and soft limits into the four host structures. The callbacks that
 * change the machine, CodeProc and DoButtonProc, refresh at once. Each callback does nothing, or
 * returns 0 or false, when no SimHost exists.
 */
#include "hostsim/SimHost.h"

#include <algorithm>

std::atomic<SimHost*> SimHost::current_{nullptr};

SimHost::SimHost(SimMachine& machine) : machine_(machine)
{
    current_ = this;
    Refresh();
}

SimHost::~SimHost()
{
    SimHost* self = this;
    // Clears current_ only if it still points here, so destroying an older host does not detach a
    // newer one.
    current_.compare_exchange_strong(self, nullptr);
}

void SimHost::Refresh()
{
    const SimPoint p = machine_.MachinePosition();
    const int32_t queued = machine_.MovesQueued();
    const int32_t done = machine_.MovesDone();
    const bool moving = machine_.IsMoving();
    planner_.MachineX = p.x;
    planner_.MachineY = p.y;
    planner_.MachineZ = p.z;
    planner_.queueHead = queued;
    planner_.queueTail = done;
    planner_.PlannerBusy = moving ? 1 : 0;
    engine_.queueHead = queued;
    engine_.queueTail = done;
    setup_.IncrementalMode = machine_.IsIncremental() ? 1 : 0;
    const SimPoint offset = machine_.Offset();
    setup_.AxisOffsetX = offset.x;
    setup_.AxisOffsetY = offset.y;
    // Without soft limits the limit fields keep whatever they held; only SoftLimitsOn says they
    // are off.
    if (machine_.HasSoftLimits()) {
        const SimPoint low = machine_.SoftMinimum();
        const SimPoint high = machine_.SoftMaximum();
        setup_.SoftMinX = low.x;
        setup_.SoftMaxX = high.x;
        setup_.SoftMinY = low.y;
        setup_.SoftMaxY = high.y;
    }
    setup_.SoftLimitsOn = machine_.HasSoftLimits() ? 1 : 0;
}

void SimHost::SetRotation(double radians)
{
    setup_.Rotation = radians;
}

int32_t SimHost::ReserveMenuIds(int32_t count)
{
    std::lock_guard lock(menuMutex_);
    const int32_t first = nextMenuId_;
    // A negative count reserves nothing. For example, reserving 3 first returns 30000, and the
    // next call starts at 30003.
    nextMenuId_ += std::max<int32_t>(count, 0);
    return first;
}

int32_t SimHost::GetMenuRangeProc(int32_t count)
{
    SimHost* host = current_.load();
    return host ? host->ReserveMenuIds(count) : 0;
}

void SimHost::CodeProc(const char* line)
{
    SimHost* host = current_.load();
    if (!host || !line)
        return;
    host->machine_.Execute(line);
    host->Refresh();  // the structures show the new mode and the busy planner at once
}

bool SimHost::GetLedProc(int32_t led)
{
    SimHost* host = current_.load();
    if (!host)
        return false;
    switch (led) {
    case LED_UNITS_INCH:
        return host->machine_.IsInch();
    case LED_MACHINE_MOVING:
        return host->machine_.IsMoving();
    default:
        return false;
    }
}

// LED writes are accepted and dropped.
void SimHost::SetLedProc(int32_t, bool) {}

double SimHost::GetDroProc(int32_t dro)
{
    SimHost* host = current_.load();
    if (!host)
        return 0.0;
    // The read-outs are live, as a machine control's are.
    constexpr double kSecondsPerMinute = 60.0;
    switch (dro) {
    case DRO_WORK_X: return host->machine_.WorkPosition().x;
    case DRO_WORK_Y: return host->machine_.WorkPosition().y;
    case DRO_WORK_Z: return host->machine_.WorkPosition().z;
    // The feed rate is in units per second, so this gives units per minute: 50 gives 3000.
    case DRO_RAPID_RATE: return host->machine_.GetFeedRate() * kSecondsPerMinute;
    case DRO_STOP_COUNT: return host->machine_.StopCount();
    default: return 0.0;
    }
}

void SimHost::SetDroProc(int32_t, double) {}

void SimHost::DoButtonProc(int32_t button)
{
    SimHost* host = current_.load();
    // Every other button is ignored.
    if (!host || button != BUTTON_STOP)
        return;
    host->machine_.Stop();
    host->Refresh();
}
