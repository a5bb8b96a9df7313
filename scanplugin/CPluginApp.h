// The plug-in's outer shell: the entry points the host calls, in its order (the Set callbacks and
// InitControl live with the host services), the two entries of the host's "PlugIn Control" menu and
// their dispatch to the scope tool and the scan wizard.
#pragma once

#include "scanplugin/HostServices.h"

#include <cstdint>
#include <string>

// What SetProName answers after the module's name.
const char* GetPluginVersionText();
// The profile name the host passed (the path of its profile file).
const std::string& GetProfileName();
// Forgets the profile name and that the menu entries were added (tests; a host that loads us again).
void ResetPluginShell();

// Keeps the profile name and opens and closes the host's profile once; answers the display name.
KESP_EXPORT const char* SetProName(const char* profileName);
// Adds the two menu entries, once per load.
KESP_EXPORT void PostInitControl();
// A menu command: the base id opens the scope tool, base + 1 the scan wizard.
KESP_EXPORT void Notify(int32_t id);
KESP_EXPORT void Update();
KESP_EXPORT void Config();
KESP_EXPORT void StopPlug();
KESP_EXPORT void DoDwell(double seconds);
KESP_EXPORT void Reset();
KESP_EXPORT void JogOn(int32_t axis, int32_t direction, double speed);
KESP_EXPORT void JogOff(int32_t axis);
KESP_EXPORT void Purge(int32_t flags);
KESP_EXPORT void Probe();
KESP_EXPORT void Home(int32_t axis);
