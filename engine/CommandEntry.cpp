/*
 * Keeps the command registry as a singly linked list in which each node owns the next.
 * Registration prepends new entries; lookup, removal and running walk from the head, comparing
 * names without regard to ASCII case.
 */
#include "engine/CommandEntry.h"

#include "engine/AsciiCase.h"

#include <new>

CommandEntry::~CommandEntry()
{
    // Each pass frees one node whose next was moved out first, so that node's own destructor has
    // nothing left to free.
    std::unique_ptr<CommandEntry> rest = std::move(next);
    while (rest)
        rest = std::move(rest->next);
}

const CommandEntry* FindCommand(const CommandEntry* head, std::string_view name)
{
    for (const CommandEntry* entry = head; entry; entry = entry->next.get()) {
        if (EqualsIgnoringAsciiCase(entry->name, name))
            return entry;
    }
    return nullptr;
}

CommandResult RegisterCommand(std::unique_ptr<CommandEntry>& head, std::string_view name, CommandHandler handler)
{
    if (name.empty() || !handler)
        return CMD_BADARGS;
    if (FindCommand(head.get(), name))
        return CMD_DUPLICATE;
    // Both allocation failures, of the node and of its name, become CMD_NOMEMORY instead of an
    // exception.
    std::unique_ptr<CommandEntry> entry(new (std::nothrow) CommandEntry);
    if (!entry)
        return CMD_NOMEMORY;
    try {
        entry->name.assign(name);
    } catch (const std::bad_alloc&) {
        return CMD_NOMEMORY;
    }
    entry->handler = handler;
    entry->next = std::move(head);
    head = std::move(entry);
    return CMD_OK;
}

CommandResult UnregisterCommand(std::unique_ptr<CommandEntry>& head, std::string_view name)
{
    // link addresses the owning pointer itself, either head or a node's next, so removing the
    // first node needs no special case.
    for (std::unique_ptr<CommandEntry>* link = &head; *link; link = &(*link)->next) {
        if (EqualsIgnoringAsciiCase((*link)->name, name)) {
            std::unique_ptr<CommandEntry> removed = std::move(*link);
            *link = std::move(removed->next);
            return CMD_OK;
        }
    }
    return CMD_UNKNOWN;
}

CommandResult RunCommandByName(const CommandEntry* head, std::string_view name)
{
    const CommandEntry* entry = FindCommand(head, name);
    return entry ? entry->handler() : CMD_UNKNOWN;
}
