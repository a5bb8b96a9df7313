// The message boxes of the tracing dialogs. Tests replace the box by an answer.
#pragma once

#include <functional>
#include <string>

class QWidget;

inline constexpr int kTraceBoxOk = 1;
inline constexpr int kTraceBoxYes = 6;
inline constexpr int kTraceBoxNo = 7;

// Shows the text with OK, or with Yes and No; answers kTraceBoxOk, kTraceBoxYes or kTraceBoxNo.
int TraceMessageBox(QWidget* parent, const std::string& text, bool yesNo);

// Answers every box instead of showing it (the handler gets the text and whether Yes/No was asked);
// an empty handler shows the boxes again. Answers the handler it replaces.
using TraceMessageBoxHandler = std::function<int(const std::string& text, bool yesNo)>;
TraceMessageBoxHandler SetTraceMessageBoxHandler(TraceMessageBoxHandler handler);
