/*
 * Picks one entity of the given class names under a clicked or typed point. The point is read, the
 * view thread collects the handles that cross a square box around it, and the first candidate in
 * the current block that matches any name is returned.
 */
#include "commands/EntityPickSeam.h"

#include "commands/CommandSteps.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/HandleArray.h"
#include "drawing/Preference.h"
#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <string>

CommandResult PickEntityOfClasses(const char* prompt, std::initializer_list<const char*> classNames,
                                  ObjectHandle& handle)
{
    DrawingDatabase* database = GetCurrentDatabase();
    CommandEngine* engine = GetCommandEngine();
    if (!database || !engine)
        return CMD_CANCEL;
    // The pick request shows the request's prompt; the selection sets it itself once it is built.
    engine->Input().Request().prompt = prompt ? prompt : "";
    int32_t keyFlags = 0;
    Point2d point;
    std::string text;
    const CommandResult result = CmdGetSelectionPoint(keyFlags, point, text);
    if (result != CMD_OK)
        return result;

    HandleArray candidates;
    OnViewThread(*database, [&](ViewContext& view) {
        double half = 0.0;
        // The half box width is a pixel preference converted to world units by the view's
        // transform; a half width of h gives a square of side 2h centred on the point.
        view.Transform().PixelsToWorld(GetPreference().HalfSelBoxWidth, half);
        view.GetCrossingHandles(Point2d(point.x - half, point.y - half), Point2d(point.x + half, point.y + half),
                                candidates);
    });
    GxBlock* model = database->CurrentBlock();
    // Candidates are tried in the order the view returned them, and the class names in list order
    // within each candidate.
    for (ObjectHandle candidate : candidates) {
        GxEntity* entity = model ? model->FindEntity(candidate) : nullptr;
        if (!entity)
            continue;
        for (const char* className : classNames) {
            if (entity->IsKindOfName(className)) {
                handle = candidate;
                return CMD_OK;
            }
        }
    }
    return CMD_NONE;
}
