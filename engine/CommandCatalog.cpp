/*
 * Keeps the offered handlers as name and handler pairs in a vector, searched in order and compared
 * without ASCII case; Add overwrites an existing name in place, so each name is stored once, in
 * the spelling first offered.
 */
#include "engine/CommandCatalog.h"

#include "engine/AsciiCase.h"

#include <algorithm>

void CommandCatalog::Add(std::string_view name, CommandHandler handler)
{
    auto same = [&](const auto& entry) { return EqualsIgnoringAsciiCase(entry.first, name); };
    auto found = std::find_if(handlers_.begin(), handlers_.end(), same);
    if (found != handlers_.end())
        found->second = handler;
    else
        handlers_.emplace_back(std::string(name), handler);
}

CommandHandler CommandCatalog::Find(std::string_view name) const
{
    for (const auto& [offered, handler] : handlers_)
        if (EqualsIgnoringAsciiCase(offered, name))
            return handler;
    return nullptr;
}
