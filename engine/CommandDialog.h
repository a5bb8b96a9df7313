// A dialog that a command runs through CmdDoModal.
//
// Widgets live only on the UI thread, so the command never creates one: it fills the dialog object's
// plain settings, hands the object over, and DoModal runs on the UI thread, where it creates the
// widgets, runs them modally, copies the results back into the plain settings and destroys them. The
// object belongs to the command.
//
// Dialogs of the UI libraries (the shell's settings dialogs, for example) reach the commands through a
// factory by name: the UI library registers a maker for each at start-up, and a command asks for the
// dialog by name. Core code thus names a dialog without including any widget code.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class CommandDialog {
public:
    virtual ~CommandDialog() = default;
    // Runs on the UI thread; the dialog's result (1 OK, 2 cancel, or a dialog's own code).
    virtual int32_t DoModal() = 0;
};

// Makes a new dialog object; it creates no widget before DoModal.
using CommandDialogMaker = std::unique_ptr<CommandDialog> (*)();

// Any thread. Registers the maker under the name (exact); a later registration replaces it, a null
// maker removes it.
void RegisterCommandDialog(std::string_view name, CommandDialogMaker maker);
// Any thread. A new dialog of the name, or null when no library registered one.
std::unique_ptr<CommandDialog> MakeCommandDialog(std::string_view name);

// Any thread. The registered dialog of the name when it is a T (the plain settings class a command
// fills), otherwise a plain T, whose own DoModal answers without a window.
template <class T>
std::unique_ptr<T> MakeCommandDialogAs(std::string_view name)
{
    std::unique_ptr<CommandDialog> made = MakeCommandDialog(name);
    if (auto* typed = dynamic_cast<T*>(made.get())) {
        made.release();
        return std::unique_ptr<T>(typed);
    }
    return std::make_unique<T>();
}
