#include "commands/DrawingCommands.h"

#include "commands/ArcCommand.h"
#include "commands/LineCommand.h"
#include "commands/RectangleCommand.h"
#include "engine/CommandCatalog.h"

void RegisterDrawingCommands(CommandCatalog& catalog)
{
    catalog.Add("line", &LineCommand);
    catalog.Add("l", &LineCommand);
    catalog.Add("arc", &ArcCommand);
    catalog.Add("a", &ArcCommand);
    catalog.Add("rect", &RectangleCommand);
    catalog.Add("rectangle", &RectangleCommand);
    catalog.Add("rect1", &RectFromCircleCommand);
}
