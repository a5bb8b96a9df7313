// The built-in command table: every command name in the order it is registered.
#include "engine/CommandCatalog.h"
#include "engine/CommandEngine.h"

namespace {

// The handlers come from the folders that hold the commands (CommandCatalog). A name no folder
// offers a handler for is refused by the registry (CMD_BADARGS), and typing it reports an unknown
// command.
constexpr const char* kBuiltinCommands[] = {
    "quit",
    "new",
    "open",
    "save",
    "qsave",
    "help",
    "print",
    "dist",
    "zoom",
    "pan",
    "regen",
    "redraw",
    "Undo",
    "Redo",
    "Erase",
    "Move",
    "Copy",
    "Rotate",
    "Scale",
    "Explode",
    "Stretch",
    "Break",
    "Trim",
    "Extend",
    "Mirror",
    "Offset",
    "Join",
    "Fillet",
    "Chamfer",
    "ShowLayerCtrl",
    "ShowToolBar",
    "line",
    "l",
    "arc",
    "a",
    "circle",
    "c",
    "gqx",
    "rect",
    "rectangle",
    "rect1",
    "osnap",
    "CADOption",
    "clearcad",
    "setorg",
    "gzqy",
    "qcgzqy",
    "xsgzqy",
    "insertimage",
    "selscanner",
    "acquire",
    "bkinfo",
    "bksize",
    "bkmir",
    "bkflp",
    "bkinv",
    "bkcrop",
    "bkang",
    "bkang2",
    "bkscale",
    "bkfade",
    "_imagetoggle",
    "imagetoggle",  // what typing "_imagetoggle" looks up (a leading "_" is dropped from a typed word)
    "carr",
    "pline",
    "trace",
    "traceset",
    "traceperf",
    "traceparam",
    "rasthreshold",
    "dynamicthreshold",
    "rasterbright",
    "rastercolorreplace",
    "rasfill",
    "rasfilfast",
    "rasfiltertmp",
    "seperatelayers",
    "vectorcount",
    "_update_property",
    "text",
    "_dimaligned",
    "_dimlinear",
    "_dimangular",
    "_dimradius",
    "_dimdiameter",
    "_dimscale",
    "dxfout",
    "about",
};
static_assert(sizeof(kBuiltinCommands) / sizeof(kBuiltinCommands[0]) == 88);

}  // namespace

void CommandEngine::RegisterCommands(const CommandCatalog& catalog)
{
    for (const char* name : kBuiltinCommands)
        commandThread_.AddCommand(name, catalog.Find(name));
}
