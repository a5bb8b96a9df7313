// The dimension commands: "_dimaligned", "_dimlinear", "_dimangular", "_dimradius", "_dimdiameter"
// collect the definition points of a dimension (typed, clicked or taken from a picked entity), show the
// dimension under the cursor while the user places it, and add it on the layer "dim" as one undo step;
// "_dimscale" sets the scale of every dimension size. They speak in fixed English prompts, print no
// command name and name their undo steps in lower case. Every handler returns CMD_OK.
#pragma once

#include "drawing/ObjectHandle.h"
#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

// A line's start and end, an arc's start and end point; false for anything else (or no entity).
bool GetCurveEndpoints(ObjectHandle handle, Point2d& start, Point2d& end);

CommandResult DimScaleCommand();
CommandResult DimAlignedCommand();
CommandResult DimLinearCommand();
CommandResult DimAngularCommand();
CommandResult DimRadiusCommand();
CommandResult DimDiameterCommand();
