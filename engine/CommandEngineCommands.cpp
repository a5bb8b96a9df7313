// The built-in command table.
#include "engine/CommandEngine.h"

#include "commands/LineCommand.h"

namespace {

struct BuiltinCommand {
    const char* name;
    CommandHandler handler;
};

// Registered in this order. A command whose handler is not part of the program yet has none: the
// registry refuses it (CMD_BADARGS) and typing its name reports an unknown command.
constexpr BuiltinCommand kBuiltinCommands[] = {
    {"quit", nullptr},
    {"new", nullptr},
    {"open", nullptr},
    {"save", nullptr},
    {"qsave", nullptr},
    {"help", nullptr},
    {"print", nullptr},
    {"dist", nullptr},
    {"zoom", nullptr},
    {"pan", nullptr},
    {"regen", nullptr},
    {"redraw", nullptr},
    {"Undo", nullptr},
    {"Redo", nullptr},
    {"Erase", nullptr},
    {"Move", nullptr},
    {"Copy", nullptr},
    {"Rotate", nullptr},
    {"Scale", nullptr},
    {"Explode", nullptr},
    {"Stretch", nullptr},
    {"Break", nullptr},
    {"Trim", nullptr},
    {"Extend", nullptr},
    {"Mirror", nullptr},
    {"Offset", nullptr},
    {"Join", nullptr},
    {"Fillet", nullptr},
    {"Chamfer", nullptr},
    {"ShowLayerCtrl", nullptr},
    {"ShowToolBar", nullptr},
    {"line", &LineCommand},
    {"l", &LineCommand},
    {"arc", nullptr},
    {"a", nullptr},
    {"circle", nullptr},
    {"c", nullptr},
    {"gqx", nullptr},
    {"rect", nullptr},
    {"rectangle", nullptr},
    {"rect1", nullptr},
    {"osnap", nullptr},
    {"CADOption", nullptr},
    {"clearcad", nullptr},
    {"setorg", nullptr},
    {"gzqy", nullptr},
    {"qcgzqy", nullptr},
    {"xsgzqy", nullptr},
    {"insertimage", nullptr},
    {"selscanner", nullptr},
    {"acquire", nullptr},
    {"bkinfo", nullptr},
    {"bksize", nullptr},
    {"bkmir", nullptr},
    {"bkflp", nullptr},
    {"bkinv", nullptr},
    {"bkcrop", nullptr},
    {"bkang", nullptr},
    {"bkang2", nullptr},
    {"bkscale", nullptr},
    {"bkfade", nullptr},
    {"_imagetoggle", nullptr},
    {"carr", nullptr},
    {"pline", nullptr},
    {"trace", nullptr},
    {"traceset", nullptr},
    {"traceperf", nullptr},
    {"traceparam", nullptr},
    {"rasthreshold", nullptr},
    {"dynamicthreshold", nullptr},
    {"rasterbright", nullptr},
    {"rastercolorreplace", nullptr},
    {"rasfill", nullptr},
    {"rasfilfast", nullptr},
    {"rasfiltertmp", nullptr},
    {"seperatelayers", nullptr},
    {"vectorcount", nullptr},
    {"_update_property", nullptr},
    {"text", nullptr},
    {"_dimaligned", nullptr},
    {"_dimlinear", nullptr},
    {"_dimangular", nullptr},
    {"_dimradius", nullptr},
    {"_dimdiameter", nullptr},
    {"_dimscale", nullptr},
    {"dxfout", nullptr},
    {"about", nullptr},
};
static_assert(sizeof(kBuiltinCommands) / sizeof(kBuiltinCommands[0]) == 87);

}  // namespace

void CommandEngine::RegisterCommands()
{
    for (const BuiltinCommand& command : kBuiltinCommands)
        commandThread_.AddCommand(command.name, command.handler);
}
