// Message boxes of the tracing engine.
//
// The engine never opens windows itself: it hands the text of a message box (OK button only) to
// the installed handler. The shell installs one that shows a real message box on the GUI thread;
// without a handler the text goes to standard error, so the engine runs headless.
#pragma once

#include <functional>
#include <string>

using TraceMessageHandler = std::function<void(const std::string& text)>;

// Installs the handler and answers the one it replaces (empty: the standard-error default).
TraceMessageHandler SetTraceMessageHandler(TraceMessageHandler handler);

// Shows a message box with an OK button.
void ShowTraceMessage(const std::string& text);
