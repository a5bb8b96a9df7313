// The message boxes of the plug-in's dialogs. Tests answer them through a handler instead of showing.
#pragma once

#include <functional>
#include <string>

class QWidget;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum class ScanBoxButtons { Ok, YesNo };
enum class ScanBoxIcon { None, Information, Question, Stop };

// Shows the text and answers IDOK, IDYES or IDNO. An empty caption shows the program's name.
int ScanMessageBox(QWidget* parent, const std::string& text, ScanBoxButtons buttons = ScanBoxButtons::Ok,
                   ScanBoxIcon icon = ScanBoxIcon::None, const std::string& caption = {});

// Answers every box instead of showing it; an empty handler shows the boxes again. Returns the
// handler it replaces.
using ScanMessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, ScanBoxButtons buttons)>;
ScanMessageBoxHandler SetScanMessageBoxHandler(ScanMessageBoxHandler handler);
