// Something the main frame tells about engine events (the property panel): the selection changed, a
// command started or ended. Observers are called in order until one returns false.
#pragma once

#include <cstdint>

// Events (the wParam of WM_CAD_NOTIFY_OBSERVERS).
constexpr uintptr_t kEngineSelectionChanged = 4;  // lParam: the view's selection (const HandleArray*)
constexpr uintptr_t kEngineCommandStarted = 5;
constexpr uintptr_t kEngineCommandEnded = 6;

class EngineObserver {
public:
    virtual ~EngineObserver() = default;
    // UI thread. False stops the notification of the observers after this one.
    virtual bool OnEngineEvent(uintptr_t event, intptr_t data) = 0;
};
