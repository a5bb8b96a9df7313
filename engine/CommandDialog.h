// A dialog that a command runs through CmdDoModal.
//
// Widgets live only on the UI thread, so the command never creates one: it fills the dialog object's
// plain settings, hands the object over, and DoModal runs on the UI thread, where it creates the
// widgets, runs them modally, copies the results back into the plain settings and destroys them. The
// object belongs to the command.
#pragma once

#include <cstdint>

class CommandDialog {
public:
    virtual ~CommandDialog() = default;
    // Runs on the UI thread; the dialog's result (1 OK, 2 cancel, or a dialog's own code).
    virtual int32_t DoModal() = 0;
};
