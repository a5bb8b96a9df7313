/*
 * Keeps what the host hands over in file-wide globals. Each Set export stores one callback, and
 * InitControl stores the four structures and reserves menu ids. ResetHostServices returns all of
 * it to null and 0. The menu range is asked for inside InitControl, so SetGetMenuRange must run
 * before it or the base id stays 0.
 */
#include "scanplugin/HostServices.h"

HostGetMenuRangeProc GetMenuRange = nullptr;
HostCodeProc Code = nullptr;
HostGetLedProc GetLED = nullptr;
HostSetLedProc SetLED = nullptr;
HostGetDroProc GetDRO = nullptr;
HostSetDroProc SetDRO = nullptr;
HostDoButtonProc DoButton = nullptr;

HostEngine* hostEngine = nullptr;
HostSetup* hostSetup = nullptr;
HostPlanner* hostPlanner = nullptr;
HostView* hostView = nullptr;

namespace {
int32_t menuBaseId = 0;
}

QMainWindow* GetHostMainFrame()
{
    return hostView ? hostView->mainFrame : nullptr;
}

bool HostIsIdle()
{
    // Without the structures nothing can be known: count the host as busy.
    if (!hostEngine || !hostPlanner)
        return false;
    // Idle needs the planner not busy and both the planner's and the engine's queues empty, each
    // read with its own relaxed load.
    return hostPlanner->PlannerBusy.load(std::memory_order_relaxed) == 0 &&
           hostPlanner->queueHead.load(std::memory_order_relaxed) ==
               hostPlanner->queueTail.load(std::memory_order_relaxed) &&
           hostEngine->queueHead.load(std::memory_order_relaxed) ==
               hostEngine->queueTail.load(std::memory_order_relaxed);
}

int32_t GetMenuBaseId()
{
    return menuBaseId;
}

void ResetHostServices()
{
    GetMenuRange = nullptr;
    Code = nullptr;
    GetLED = nullptr;
    SetLED = nullptr;
    GetDRO = nullptr;
    SetDRO = nullptr;
    DoButton = nullptr;
    hostEngine = nullptr;
    hostSetup = nullptr;
    hostPlanner = nullptr;
    hostView = nullptr;
    menuBaseId = 0;
}

KESP_EXPORT void SetGetMenuRange(HostGetMenuRangeProc proc)
{
    GetMenuRange = proc;
}

KESP_EXPORT void SetCode(HostCodeProc proc)
{
    Code = proc;
}

KESP_EXPORT void SetGetLED(HostGetLedProc proc)
{
    GetLED = proc;
}

KESP_EXPORT void SetSetLED(HostSetLedProc proc)
{
    SetLED = proc;
}

KESP_EXPORT void SetGetDRO(HostGetDroProc proc)
{
    GetDRO = proc;
}

KESP_EXPORT void SetSetDRO(HostSetDroProc proc)
{
    SetDRO = proc;
}

KESP_EXPORT void SetDoButton(HostDoButtonProc proc)
{
    DoButton = proc;
}

KESP_EXPORT bool InitControl(HostEngine* engine, HostSetup* setup, HostPlanner* planner, HostView* view)
{
    hostEngine = engine;
    hostSetup = setup;
    hostPlanner = planner;
    hostView = view;
    // Two ids are reserved; without the callback the base stays 0.
    menuBaseId = GetMenuRange ? GetMenuRange(2) : 0;
    return true;
}
