// What the plug-in uses of its machine-control host: the callbacks the host hands over through the
// Set exports, and four host structures whose pointers arrive through InitControl.
//
// The structures are our own: the host fills them, the plug-in only reads them. Their fields are read
// by the scan thread while the host's machine thread changes them, hence atomics (relaxed loads).
// The exports have C linkage so a host finds them with dlsym.
#pragma once

#include <atomic>
#include <cstdint>

class QMainWindow;

#define KESP_EXPORT extern "C" __attribute__((visibility("default")))

// LEDs the plug-in reads.
constexpr int32_t LED_UNITS_INCH = 801;       // the host works in inches
constexpr int32_t LED_MACHINE_MOVING = 999;   // the machine moves

// Read-outs the plug-in reads through GetDRO. The work position, host units:
constexpr int32_t DRO_WORK_X = 800;
constexpr int32_t DRO_WORK_Y = 801;
constexpr int32_t DRO_WORK_Z = 802;
// The rate a rapid move (G0) travels at, host units per minute, as the control shows it.
constexpr int32_t DRO_RAPID_RATE = 810;
// How many times motion was stopped at the control (its STOP, a feed hold) since the host started:
// a stop shows here even when nothing was moving, so a plug-in learns of it whenever it comes.
constexpr int32_t DRO_STOP_COUNT = 811;

// Host buttons the plug-in presses through DoButton.
constexpr int32_t BUTTON_STOP = 1003;  // ends every motion and drops the queued moves

// The host's motion engine: its queue is empty when both indices are equal.
struct HostEngine {
    std::atomic<int32_t> queueHead{0};
    std::atomic<int32_t> queueTail{0};
};

// The host's interpreter setup (`_setup`).
struct HostSetup {
    std::atomic<int32_t> IncrementalMode{0};  // nonzero in incremental (G91) mode
    std::atomic<double> Rotation{0.0};        // every plug-in move is refused unless exactly 0
    // The G92 axis offsets, host units: machine position = work position + offset.
    std::atomic<double> AxisOffsetX{0.0};
    std::atomic<double> AxisOffsetY{0.0};
    // The machine's reach: with SoftLimitsOn nonzero, X and Y machine positions (host units) outside
    // these are refused by the host and never asked for by the plug-in.
    std::atomic<int32_t> SoftLimitsOn{0};
    std::atomic<double> SoftMinX{0.0};
    std::atomic<double> SoftMaxX{0.0};
    std::atomic<double> SoftMinY{0.0};
    std::atomic<double> SoftMaxY{0.0};
};

// The host's trajectory planner.
struct HostPlanner {
    std::atomic<int32_t> queueHead{0};
    std::atomic<int32_t> queueTail{0};
    std::atomic<int32_t> PlannerBusy{0};  // nonzero while the planner works
    std::atomic<double> MachineX{0.0};    // machine position in host units
    std::atomic<double> MachineY{0.0};
    std::atomic<double> MachineZ{0.0};
};

// The host's view: its main frame window, owner of the menu the plug-in's entries go into.
struct HostView {
    QMainWindow* mainFrame = nullptr;
};

using HostGetMenuRangeProc = int32_t (*)(int32_t count);
using HostCodeProc = void (*)(const char* line);
using HostGetLedProc = bool (*)(int32_t led);
using HostSetLedProc = void (*)(int32_t led, bool on);
using HostGetDroProc = double (*)(int32_t dro);
using HostSetDroProc = void (*)(int32_t dro, double value);
using HostDoButtonProc = void (*)(int32_t button);

// The stored callbacks (null until the host sets them).
extern HostGetMenuRangeProc GetMenuRange;
extern HostCodeProc Code;
extern HostGetLedProc GetLED;
extern HostSetLedProc SetLED;
extern HostGetDroProc GetDRO;
extern HostSetDroProc SetDRO;
extern HostDoButtonProc DoButton;

// The structures handed to InitControl (null before it).
extern HostEngine* hostEngine;
extern HostSetup* hostSetup;
extern HostPlanner* hostPlanner;
extern HostView* hostView;

// The host's main frame window; null before InitControl.
QMainWindow* GetHostMainFrame();
// The planner is not busy and both queues are empty.
bool HostIsIdle();
// The first of the two menu command ids reserved in InitControl.
int32_t GetMenuBaseId();
// Forgets every callback and structure (for a host that unloads the plug-in, and for tests).
void ResetHostServices();

KESP_EXPORT void SetGetMenuRange(HostGetMenuRangeProc proc);
KESP_EXPORT void SetCode(HostCodeProc proc);
KESP_EXPORT void SetGetLED(HostGetLedProc proc);
KESP_EXPORT void SetSetLED(HostSetLedProc proc);
KESP_EXPORT void SetGetDRO(HostGetDroProc proc);
KESP_EXPORT void SetSetDRO(HostSetDroProc proc);
KESP_EXPORT void SetDoButton(HostDoButtonProc proc);
// Keeps the four host structures for the life of the plug-in and reserves the plug-in's two menu ids.
KESP_EXPORT bool InitControl(HostEngine* engine, HostSetup* setup, HostPlanner* planner, HostView* view);
