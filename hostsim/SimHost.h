// The host side of the plug-in interface in the simulator: the callbacks a plug-in receives (menu
// range, G-code line, LEDs, the read-outs of the work position, the rapid rate and the stops, and the
// STOP button; the DRO writes and the other buttons do nothing) and the four host structures, kept up to date from the simulated machine.
//
// The callbacks are plain C functions, so they reach the one current SimHost through a static
// pointer; only one SimHost exists at a time.
#pragma once

#include "hostsim/SimMachine.h"
#include "scanplugin/HostServices.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class SimHost {
public:
    static constexpr int32_t kFirstMenuId = 30000;

    explicit SimHost(SimMachine& machine);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // Copies the machine's state (position, mode, queues, busy) into the host structures.
    void Refresh();
    // The host's coordinate rotation; the plug-in refuses to move unless it is 0.
    void SetRotation(double radians);
    // Reserves `count` consecutive menu command ids and returns the first.
    int32_t ReserveMenuIds(int32_t count);

    SimMachine& Machine() { return machine_; }
    HostEngine& Engine() { return engine_; }
    HostSetup& Setup() { return setup_; }
    HostPlanner& Planner() { return planner_; }
    HostView& View() { return view_; }

    // The callbacks, as handed to a plug-in's Set exports.
    static int32_t GetMenuRangeProc(int32_t count);
    static void CodeProc(const char* line);
    static bool GetLedProc(int32_t led);
    static void SetLedProc(int32_t led, bool on);
    static double GetDroProc(int32_t dro);
    static void SetDroProc(int32_t dro, double value);
    static void DoButtonProc(int32_t button);

private:
    static std::atomic<SimHost*> current_;

    SimMachine& machine_;
    HostEngine engine_;
    HostSetup setup_;
    HostPlanner planner_;
    HostView view_;
    std::mutex menuMutex_;
    int32_t nextMenuId_ = kFirstMenuId;
};
