// The result of every command handler, of the command API's input functions and of the command
// registry.
#pragma once

#include <cstdint>

using CommandResult = int32_t;

constexpr CommandResult CMD_OK = 5100;        // done; the asked-for value is delivered
constexpr CommandResult CMD_NONE = 5000;      // nothing entered where empty input is allowed
constexpr CommandResult CMD_TEXT = 5005;      // free text entered where the request accepts text
constexpr CommandResult CMD_KEYWORD = -5005;  // a keyword of the current list was entered
constexpr CommandResult CMD_CANCEL = -5002;   // the request was cancelled (Esc, "^C")
constexpr CommandResult CMD_FAILED = -5001;   // raster and tracing commands without a background image
constexpr CommandResult CMD_UNKNOWN = 1;      // no command of that name
constexpr CommandResult CMD_NOMEMORY = 2;     // a registry entry could not be allocated
constexpr CommandResult CMD_BADARGS = 3;      // empty command name or no handler
constexpr CommandResult CMD_DUPLICATE = 4;    // the name is registered already
constexpr CommandResult CMD_BUSY = 5;         // a command runs, or the command thread is not idle

// A command: a function without arguments, run on the command thread.
using CommandHandler = CommandResult (*)();
