#include "commands/DrawingCommands.h"

#include "commands/LineCommand.h"
#include "engine/CommandCatalog.h"

void RegisterDrawingCommands(CommandCatalog& catalog)
{
    catalog.Add("line", &LineCommand);
    catalog.Add("l", &LineCommand);
}
