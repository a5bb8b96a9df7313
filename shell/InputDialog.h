// The input dialog as a command sees it, and the two questions for a number built on it.
//
// InputDoubleDialog and InputIntDialog run on the command thread: they fill the plain dialog, show it
// on the UI thread through CmdDoModal (the shell registers the window, CInputDlg, under
// kInputDialog) and ask again until the text is a number or the user cancels. Numbers are read and
// shown with "." as the decimal point whatever the user's locale.
#pragma once

#include "engine/CommandDialog.h"

#include <cstdint>
#include <string>

// The factory name under which the shell registers the window.
inline constexpr const char* kInputDialog = "CInputDlg";

// One line of text under a prompt. Without the shell's window the plain dialog answers Cancel.
class InputDialog : public CommandDialog {
public:
    int32_t DoModal() override { return 2; }

    std::string value;    // the text of the edit, in and out
    std::string prompt;   // the label above the edit
    bool hiddenInput = false;  // the edit shows "*" for every character
    std::string caption;  // the window title
};

// Results of the two questions.
inline constexpr int32_t kNumberEntered = 1;
inline constexpr int32_t kNumberCancelled = 2;

// Command thread. Asks for a real number starting from `value`; kNumberEntered with the number in
// `value`, or kNumberCancelled with `value` unchanged.
int32_t InputDoubleDialog(const std::string& caption, const std::string& prompt, double& value);
// The same for a decimal integer.
int32_t InputIntDialog(const std::string& caption, const std::string& prompt, int32_t& value);
