// How a running command obtains the entities it works on: a set by pre-selection (the gripped
// entities), by an explicit mode, or interactively (picks, windows, polygons, circles, fences,
// keywords, removal); one entity by a pick; and the shape the user drew last.
//
// Everything runs on the command thread and reaches the user only through the command API. The
// queries go through the view's display list (its item grid), so only displayed entities on
// visible layers can be found.
#pragma once

#include "drawing/HandleArray.h"
#include "drawing/Point2d.h"
#include "engine/CommandResult.h"

#include <cstdint>
#include <string>

class CommandEngine;
class PointArray;
class SelectionFilter;

// Mode text: null, "J" (the grips), "X" (all), a mode name ("W", "C", "WP", "CP", "WC", "CC", "P",
// "F") with points, or a prompt for the interactive selection. Returns CMD_OK with a non-empty set,
// CMD_NONE with an empty one, or how the interactive selection ended (CMD_CANCEL, CMD_TEXT).
CommandResult CmdSelectObjects(const char* mode, const Point2d* points, int32_t count, SelectionFilter* chain,
                               bool workAreaOnly, bool allowLocked, HandleArray& out);

// The shape and points of the last adding step of the current command's last interactive
// selection; kShapeNone with no points when that selection drew none (also when it was answered
// from the grips).
int32_t CmdGetSelectionPolygon(PointArray& points);

// One entity under the pick box: CMD_OK with its handle, CMD_NONE when none qualifies or Enter was
// pressed, otherwise the point request's result (keyword or text in `text`, cancel).
CommandResult CmdPickEntity(const char* prompt, Point2d& point, bool workAreaOnly, bool allowLocked,
                            ObjectHandle& handle, std::string& text);
// As CmdPickEntity, the entity must pass the chain; a null chain is CmdPickEntity.
CommandResult CmdPickFilteredEntity(const char* prompt, Point2d& point, SelectionFilter* chain, bool workAreaOnly,
                                    bool allowLocked, ObjectHandle& handle, std::string& text);

// The interactive selection of CmdSelectObjects.
CommandResult InteractiveSelect(const char* prompt, SelectionFilter* chain, HandleArray& out);
// Filters one step's set in place (with a chain: locked layers, then the chain) and prints its
// count line.
void ApplySelectionFilters(HandleArray& step, SelectionFilter* chain, CommandEngine& engine);
