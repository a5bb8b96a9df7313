// The few user-interface calls that core code makes: a beep, a wait cursor, a folder choice, a
// choice from a list, a message to the user.
//
// Core libraries (drawing, display, engine, commands, raster, trace, the plug-in's scan logic) link
// no widget library, so they never open a window themselves. The program's shell (and the plug-in's
// UI layer) installs an implementation at start-up; until then, and in tests, a headless default
// answers: no sound, no cursor, every choice cancelled, messages to the Qt warning log.
//
// Threads: any thread may call. An implementation that shows widgets runs them on the GUI thread
// and, when called from another thread, hands the call over and waits for it.
#pragma once

#include <string>
#include <vector>

class UiServices {
public:
    virtual ~UiServices() = default;

    // The warning sound (a zoom limit reached, a refused key).
    virtual void Beep();
    // Shows the busy cursor while a long operation runs on the GUI thread; calls nest. Calls from
    // other threads change nothing (the GUI thread's own cursor is not theirs to set).
    virtual void BeginWaitCursor();
    virtual void EndWaitCursor();
    // Lets the user pick a folder, starting at `path`; true with the chosen folder in `path`.
    virtual bool BrowseForFolder(const std::string& title, std::string& path);
    // Lets the user pick one of `items`, starting at `chosen`; true with the picked index in `chosen`.
    virtual bool ChooseItem(const std::string& title, const std::string& label,
                            const std::vector<std::string>& items, int& chosen);
    // Tells the user something that needs no answer (an error of a background operation).
    virtual void ShowMessage(const std::string& text);
};

// The installed services, or the headless default.
UiServices& GetUiServices();
// Installs `services` (not owned; null restores the headless default) and returns the previous ones.
UiServices* InstallUiServices(UiServices* services);

// Shows the wait cursor for the lifetime of the guard.
class WaitCursorGuard {
public:
    WaitCursorGuard() { GetUiServices().BeginWaitCursor(); }
    ~WaitCursorGuard() { GetUiServices().EndWaitCursor(); }
    WaitCursorGuard(const WaitCursorGuard&) = delete;
    WaitCursorGuard& operator=(const WaitCursorGuard&) = delete;
};
