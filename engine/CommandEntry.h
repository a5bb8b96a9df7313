// The command registry: a singly linked list of named handlers, newest first, held by the command
// thread. Names are unique without regard to ASCII letter case and keep their spelling.
//
// Registration happens on the UI thread at start-up (refused while a command runs, see
// CommandThread::AddCommand); the command thread walks the list without a lock while it runs a command.
#pragma once

#include "engine/CommandResult.h"

#include <memory>
#include <string>
#include <string_view>

struct CommandEntry {
    std::string name;
    CommandHandler handler = nullptr;
    std::unique_ptr<CommandEntry> next;

    // Unlinks the rest of the list one node at a time, so a long list never recurses deeply.
    ~CommandEntry();
};

// Puts a new entry at the head: CMD_BADARGS for an empty name or a null handler, CMD_DUPLICATE when
// the name is present in any case, CMD_NOMEMORY when the entry cannot be made, otherwise CMD_OK.
CommandResult RegisterCommand(std::unique_ptr<CommandEntry>& head, std::string_view name, CommandHandler handler);
// Removes the entry of that name (any case): CMD_OK, or CMD_UNKNOWN when there is none.
CommandResult UnregisterCommand(std::unique_ptr<CommandEntry>& head, std::string_view name);
// The first entry of that name (any case), or null.
const CommandEntry* FindCommand(const CommandEntry* head, std::string_view name);
// Calls the handler of that name and returns its result; CMD_UNKNOWN when there is none.
CommandResult RunCommandByName(const CommandEntry* head, std::string_view name);
