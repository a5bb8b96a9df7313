// The handlers that the folders holding commands offer to the engine, by name.
//
// The engine knows the names of all its commands and registers them in a fixed order; it includes
// no command code. Each folder with commands (commands/, and later raster/, traceui/, shell/) has a
// registration function that adds its handlers to a catalog; the program and the test frame call
// those functions, then hand the catalog to CommandEngine::RegisterCommands.
#pragma once

#include "engine/CommandResult.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CommandCatalog {
public:
    // Offers the handler under that name (ASCII case ignored); a later offer of the name replaces it.
    void Add(std::string_view name, CommandHandler handler);
    // The handler offered under that name, or null.
    CommandHandler Find(std::string_view name) const;

private:
    std::vector<std::pair<std::string, CommandHandler>> handlers_;
};

// A folder's registration function.
using CommandRegistration = void (*)(CommandCatalog& catalog);
