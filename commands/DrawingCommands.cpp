#include "commands/DrawingCommands.h"

#include "commands/EditCommands.h"
#include "commands/LineCommand.h"
#include "engine/CommandCatalog.h"

void RegisterDrawingCommands(CommandCatalog& catalog)
{
    catalog.Add("line", &LineCommand);
    catalog.Add("l", &LineCommand);
    catalog.Add("Erase", &EraseCommand);
    catalog.Add("Move", &MoveCommand);
    catalog.Add("Copy", &CopyCommand);
    catalog.Add("Rotate", &RotateCommand);
    catalog.Add("Scale", &ScaleCommand);
    catalog.Add("Explode", &ExplodeCommand);
}
