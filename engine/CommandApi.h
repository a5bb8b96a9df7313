// The command API: how a command handler, running on the command thread, talks to the user.
//
// Every function finds the engine through the calling thread's session context, so handlers take no
// arguments. An input function fills the pending request, sends WM_CAD_INPUT_REQUEST to the frame
// and, unless a queued token answered at once, waits until the UI thread stored the user's answer;
// then it maps the answer to a CommandResult:
//   CMD_OK       the asked-for value (out parameters filled)
//   CMD_NONE     nothing entered
//   CMD_TEXT     free text where the request accepts text (kInputAcceptText), in `text`
//   CMD_KEYWORD  a keyword of the list, the full keyword in `text`
//   CMD_CANCEL   Esc or "^C" (also when there is no engine or frame to ask, the engine is closing, or
//                the function was called on the UI thread, which would wait for itself)
// Refused input never returns: the request prints its message and keeps waiting. The options set by
// CmdSetInputOptions hold for the next request only.
#pragma once

#include "drawing/Point2d.h"
#include "engine/CommandResult.h"
#include "engine/InputRequest.h"

#include <cstdint>
#include <string>

class CommandDialog;

// Flags and keyword list (blank-separated; null is empty) of the next request.
void CmdSetInputOptions(InputFlags flags, const char* keywords);

// A point; with a base point the rubber band runs from it. `text`: the typed text (empty for a click).
CommandResult CmdGetPoint(const Point2d* base, const char* prompt, Point2d& point, std::string& text);
// The opposite corner of a rectangle from the first corner.
CommandResult CmdGetCorner(const Point2d& firstCorner, const char* prompt, Point2d& point, std::string& text);
// A number, or two points (the first is the base when none is given), or a click.
CommandResult CmdGetDistance(const Point2d* base, const char* prompt, double& distance, std::string& text);
// Degrees typed, or the direction of a point from the base; 0 <= radians < 2 pi.
CommandResult CmdGetAngle(const Point2d* base, const char* prompt, double& radians, std::string& text);
CommandResult CmdGetReal(const char* prompt, double& number, std::string& text);
// Blanks typed are part of the text; an empty text is CMD_OK unless kInputRefuseEmpty refuses it.
CommandResult CmdGetString(const char* prompt, std::string& text);
// One of the keywords set by CmdSetInputOptions: the full keyword in both out parameters.
CommandResult CmdGetKeyword(const char* prompt, std::string& keyword, std::string& text);
// A pick point for the selection, which sets prompt, cursor, rubber band and pick filter itself.
CommandResult CmdGetSelectionPoint(int32_t& keyFlags, Point2d& point, std::string& text);

// The prompt shown again; a line in the command history; printf formatting (C locale).
void CmdShowPrompt(const char* text);
void CmdPrint(const char* text);
void CmdPrint(const std::string& text);
void CmdPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CmdBeep();
void CmdBeepPrint(const char* text);
// A message box on the UI thread; the id of the pressed button (0 without a frame).
int32_t CmdMessageBox(const char* text, uint32_t type, uint32_t helpId);
// Runs the dialog modally on the UI thread; its result (0 without a frame).
int32_t CmdDoModal(CommandDialog& dialog);
// Calls function(argument) on the UI thread; its result (0 without a frame).
intptr_t CmdCallOnUIThread(intptr_t (*function)(uintptr_t), uintptr_t argument);
// The cancel flag of the calling thread's session (Esc or Ctrl+Pause while the command runs without a
// request); false when there is none.
bool CmdIsCancelled();
