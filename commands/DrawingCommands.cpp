/*
 * Fills the command catalog with the drawing, view, editing, dimension and export commands, each
 * under the name the user types; several handlers are added under more than one name.
 */
#include "commands/DrawingCommands.h"

#include "commands/ArcCommand.h"
#include "commands/DimensionCommands.h"
#include "commands/DxfOutCommand.h"
#include "commands/EditCommands.h"
#include "commands/LineCommand.h"
#include "commands/RectangleCommand.h"
#include "commands/SettingsCommands.h"
#include "commands/ViewCommands.h"
#include "commands/WorkAreaCommands.h"
#include "engine/CommandCatalog.h"

// Each Add pairs a typed name with its handler. A handler added twice (line and l, arc and a, rect
// and rectangle) answers to either spelling. The six names starting with an underscore are the
// dimension commands, and dxfout is the DXF export.
void RegisterDrawingCommands(CommandCatalog& catalog)
{
    catalog.Add("dist", &DistCommand);
    catalog.Add("zoom", &ZoomCommand);
    catalog.Add("pan", &PanCommand);
    catalog.Add("regen", &RegenCommand);
    catalog.Add("redraw", &RedrawCommand);
    catalog.Add("Undo", &UndoCommand);
    catalog.Add("Redo", &RedoCommand);
    catalog.Add("line", &LineCommand);
    catalog.Add("l", &LineCommand);
    catalog.Add("arc", &ArcCommand);
    catalog.Add("a", &ArcCommand);
    catalog.Add("rect", &RectangleCommand);
    catalog.Add("rectangle", &RectangleCommand);
    catalog.Add("rect1", &RectFromCircleCommand);
    catalog.Add("setorg", &SetOriginCommand);
    catalog.Add("gzqy", &WorkAreaCommand);
    catalog.Add("qcgzqy", &ClearWorkAreaCommand);
    catalog.Add("xsgzqy", &ShowWorkAreaCommand);
    catalog.Add("ShowToolBar", &ShowToolBarCommand);
    catalog.Add("ShowLayerCtrl", &ShowLayerCtrlCommand);
    catalog.Add("osnap", &OsnapCommand);
    catalog.Add("CADOption", &CadOptionCommand);
    catalog.Add("clearcad", &ClearCadCommand);
    catalog.Add("_update_property", &UpdatePropertyCommand);
    catalog.Add("Erase", &EraseCommand);
    catalog.Add("Move", &MoveCommand);
    catalog.Add("Copy", &CopyCommand);
    catalog.Add("Rotate", &RotateCommand);
    catalog.Add("Scale", &ScaleCommand);
    catalog.Add("Explode", &ExplodeCommand);
    catalog.Add("_dimaligned", &DimAlignedCommand);
    catalog.Add("_dimlinear", &DimLinearCommand);
    catalog.Add("_dimangular", &DimAngularCommand);
    catalog.Add("_dimradius", &DimRadiusCommand);
    catalog.Add("_dimdiameter", &DimDiameterCommand);
    catalog.Add("_dimscale", &DimScaleCommand);
    catalog.Add("dxfout", &DxfOutCommand);
}
