/*
 * Implements the dimension commands (aligned, linear, angular, radius and diameter) and the
 * DIMSCALE setting. Each command collects its points by typing them or by picking an entity, then
 * fills a DimensionPreview's geometry with definition points and hands it to PlaceDimension.
 * PlaceDimension shows the preview through PreviewLink while the location is asked for. It then
 * writes the location into the geometry, regenerates it and adds a GxDimension carrying that
 * geometry, with one named undo step. DimScaleCommand changes only the style's scale value.
 */
#include "commands/DimensionCommands.h"

#include "commands/CommandSteps.h"
#include "commands/DimensionPreview.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxDimStyle.h"
#include "drawing/GxDimension.h"
#include "drawing/GxLine.h"
#include "drawing/Intersections.h"
#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/CommandThread.h"
#include "engine/Selection.h"
#include "engine/SelectionFilter.h"
#include "platform/NumberText.h"

#include <memory>
#include <string>
#include <utility>

namespace {

// The layer name AddNewEntity looks up; a drawing without that layer keeps the dimension on the
// current layer.
constexpr const char* kDimensionLayer = "dim";
// The smallest DIMSCALE accepted; anything below it is refused, zero and negative values included.
constexpr double kSmallestScale = 1e-10;

GxEntity* FindModelEntity(ObjectHandle handle)
{
    // Uses the current database rather than one passed in; a null at any step gives null.
    DrawingDatabase* database = GetCurrentDatabase();
    GxBlock* model = database ? database->CurrentBlock() : nullptr;
    return model ? model->FindEntity(handle) : nullptr;
}

// One entity of the filter's classes under the pick box, anywhere and on locked layers too.
CommandResult PickOf(const char* prompt, EntityFilter& filter, Point2d& point, ObjectHandle& handle)
{
    std::string text;
    return CmdPickFilteredEntity(prompt, point, &filter, false, true, handle, text);
}

// The preview as the view's dimension preview while the location is asked for. The end of the request
// drops it; should the request never reach the view (the engine closing), it is dropped here.
class PreviewLink {
public:
    PreviewLink(DrawingDatabase& database, DimensionPreview& preview) : database_(database), preview_(preview)
    {
        // Set before the view gets the preview, so its first paint sees the cursor code and the
        // dirty flag.
        preview_.cursorCode = DimensionGeometry::kFirstDefPointCode;
        preview_.dirty = 1;
        OnViewThread(database_, [this](ViewContext& view) { view.SetDimensionPreview(&preview_); });
    }
    ~PreviewLink()
    {
        // Clears the view's preview only if it is still this one, so a preview set elsewhere in
        // the meantime stays in place.
        auto drop = [this](ViewContext& view) {
            if (view.GetDimensionPreview() == &preview_)
                view.SetDimensionPreview(nullptr);
        };
        CommandEngine* engine = database_.Engine();
        // While the command thread is closing, the view is changed directly rather than on the UI
        // thread, as JigLink also does.
        if (engine && engine->GetCommandThread().IsClosing())
            drop(database_.View());
        else
            OnViewThread(database_, drop);
    }
    PreviewLink(const PreviewLink&) = delete;
    PreviewLink& operator=(const PreviewLink&) = delete;

private:
    DrawingDatabase& database_;
    DimensionPreview& preview_;
};

// Asks for the dimension's location with the preview under the cursor; the location becomes point 10
// and the dimension goes on the layer "dim" as one undo step under the name.
void PlaceDimension(DrawingDatabase& database, DimensionPreview& preview, const Point2d& base, const char* undoName)
{
    Point2d location;
    {
        PreviewLink link(database, preview);
        std::string text;
        if (CmdGetPoint(&base, "Specify dimension line location:", location, text) != CMD_OK)
            return;
    }
    preview.geometry.SetDefPoint(DimensionGeometry::kFirstDefPointCode, location);
    // Regenerated after the location is written, so the copy made below holds geometry for the
    // final location.
    preview.geometry.Generate(DimensionGeometry::kFirstDefPointCode);

    auto dimension = std::make_unique<GxDimension>();
    // The new entity takes the geometry through Assign; the preview itself remains the caller's
    // object.
    dimension->geometry.Assign(preview.geometry);
    auto undo = std::make_unique<EntityUndoRecord>();
    // Without a Model block the entity is dropped, and the still empty undo record is discarded
    // when this function returns.
    if (!AddNewEntity(database, *undo, std::move(dimension), kDimensionLayer))
        return;
    PushUndoStep(database, std::move(undo), undoName);
    RefreshView(database, true);
}

// The two origins of a linear dimension: typed or clicked, or the ends of a picked line or arc.
bool GetExtensionOrigins(Point2d& first, Point2d& second)
{
    std::string text;
    const CommandResult result =
        CmdGetPoint(nullptr, "Specify first extension line origin or <select object>:", first, text);
    // Enter at the first prompt switches to picking a line or arc, whose ends become the two
    // origins.
    if (result == CMD_NONE) {
        EntityFilter filter;
        filter.AddClassName("GxLine");
        filter.AddClassName("GxArc");
        Point2d pick;
        ObjectHandle handle;
        return PickOf("Select object to dimension:", filter, pick, handle) == CMD_OK
            && GetCurveEndpoints(handle, first, second);
    }
    // Any other result of the first prompt ends without points. The second point is asked with the
    // first one as its base.
    return result == CMD_OK && CmdGetPoint(&first, "Specify second extension line origin:", second, text) == CMD_OK;
}

CommandResult LinearDimension(int32_t kind, const char* undoName)
{
    DrawingDatabase* database = GetCurrentDatabase();
    Point2d first, second;
    if (!database || !GetExtensionOrigins(first, second))
        return CMD_OK;
    DimensionPreview preview;
    preview.geometry.kind = kind;
    // Point 10 starts at the second origin and is replaced by the location in PlaceDimension; 13
    // and 14 hold the first and second origins.
    preview.geometry.SetDefPoint(10, second);
    preview.geometry.SetDefPoint(13, first);
    preview.geometry.SetDefPoint(14, second);
    PlaceDimension(*database, preview, second, undoName);
    return CMD_OK;
}

// Two lines, line 1 from a1 to b1 and line 2 from a2 to b2.
struct LinePair {
    Point2d a1, b1, a2, b2;
};

// Ends sorted so that a1 and a2 are the near ends at the vertex, lines ordered so that the
// counter-clockwise angle from line 1 to line 2 is at most pi. False (and the message) for parallel lines.
bool OrderLines(LinePair& lines)
{
    Point2d vertex;
    // The lines are intersected as unlimited lines, so the vertex may lie beyond both segments.
    if (!IntersectLines(lines.a2, lines.b2, lines.a1, lines.b1, kLinesUnlimited, vertex)) {
        CmdPrint("Lines are parallel.");
        return false;
    }
    // After these swaps b1 and b2 are the far ends, whose directions from the vertex define the
    // measured angle.
    if (PointDistance(vertex, lines.a1) > PointDistance(vertex, lines.b1))
        std::swap(lines.a1, lines.b1);
    if (PointDistance(vertex, lines.a2) > PointDistance(vertex, lines.b2))
        std::swap(lines.a2, lines.b2);
    double sweep = VectorAngle(vertex, lines.b2) - VectorAngle(vertex, lines.b1);
    // The loops bring the difference into the range from 0 to kTwoPi, with kGeometryTolerance of
    // slack at both ends.
    while (sweep < -kGeometryTolerance)
        sweep += kTwoPi;
    while (sweep > kTwoPi + kGeometryTolerance)
        sweep -= kTwoPi;
    if (sweep > kPi) {
        std::swap(lines.a1, lines.a2);
        std::swap(lines.b1, lines.b2);
    }
    return true;
}

// The lines of an angular dimension from picked entities: an arc (its sweep, not reordered) or two lines.
bool PickAngularLines(LinePair& lines)
{
    EntityFilter filter;
    filter.AddClassName("GxLine");
    filter.AddClassName("GxArc");
    Point2d pick;
    ObjectHandle handle;
    if (PickOf("Select 1st object to dimension:", filter, pick, handle) != CMD_OK)
        return false;
    GxEntity* entity = FindModelEntity(handle);
    // An arc gives both lines, from its centre to its start and end points, and these skip
    // OrderLines.
    if (auto* arc = dynamic_cast<GxArc*>(entity)) {
        lines.a1 = lines.a2 = arc->Centre();
        lines.b1 = PointOnCircle(arc->Centre(), arc->Radius(), arc->StartAngle());
        lines.b2 = PointOnCircle(arc->Centre(), arc->Radius(), arc->EndAngle());
        return true;
    }
    auto* line = dynamic_cast<GxLine*>(entity);
    if (!line)
        return false;
    lines.a2 = line->Start();
    lines.b2 = line->End();
    // The second pick accepts only lines.
    filter.Clear();
    filter.AddClassName("GxLine");
    if (PickOf("Select second object to dimension:", filter, pick, handle) != CMD_OK)
        return false;
    auto* second = dynamic_cast<GxLine*>(FindModelEntity(handle));
    if (!second)
        return false;
    lines.a1 = second->Start();
    lines.b1 = second->End();
    return OrderLines(lines);
}

// A circle or arc picked for a radial dimension: its centre, radius and the pick point.
bool PickCircle(Point2d& centre, double& radius, Point2d& pick)
{
    EntityFilter filter;
    filter.AddClassName("GxCircle");
    filter.AddClassName("GxArc");
    ObjectHandle handle;
    if (PickOf("Select arc or circle to dimension:", filter, pick, handle) != CMD_OK)
        return false;
    // An arc is a circle too.
    auto* circle = dynamic_cast<GxCircle*>(FindModelEntity(handle));
    if (!circle)
        return false;
    centre = circle->Centre();
    radius = circle->Radius();
    return true;
}

}  // namespace

bool GetCurveEndpoints(ObjectHandle handle, Point2d& start, Point2d& end)
{
    // Lines are checked before arcs; an unknown handle gives null and therefore false.
    GxEntity* entity = FindModelEntity(handle);
    if (auto* line = dynamic_cast<GxLine*>(entity)) {
        start = line->Start();
        end = line->End();
        return true;
    }
    if (auto* arc = dynamic_cast<GxArc*>(entity)) {
        start = arc->StartPoint();
        end = arc->EndPoint();
        return true;
    }
    return false;
}

CommandResult DimScaleCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    GxDimStyle* style = database ? database->DimStyle() : nullptr;
    if (!style)
        return CMD_OK;
    const std::string prompt = NumberText::Printf("Enter new value for DIMSCALE <%.4f>", style->dimScale);
    double scale = 0.0;
    std::string text;
    // A cancelled or empty reply leaves the scale unchanged.
    if (CmdGetDistance(nullptr, prompt.c_str(), scale, text) != CMD_OK)
        return CMD_OK;
    if (scale < kSmallestScale) {
        CmdPrint("Cannot set DIMSCALE to that value.");
        return CMD_OK;
    }
    style->dimScale = scale;
    CmdPrint("It needs to use command 'Regen' to update all DIMENSION entities.");
    return CMD_OK;
}

CommandResult DimAlignedCommand()
{
    return LinearDimension(DimensionGeometry::kAligned, "dimaligned");
}

CommandResult DimLinearCommand()
{
    return LinearDimension(DimensionGeometry::kRotated, "dimlinear");
}

CommandResult DimAngularCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    LinePair lines;
    std::string text;
    const CommandResult first = CmdGetPoint(nullptr, "Specify first endpoint, first line:", lines.a1, text);
    // Enter at the first prompt switches to picking; any result other than CMD_OK or CMD_NONE ends
    // the command.
    if (first == CMD_NONE) {
        if (!PickAngularLines(lines))
            return CMD_OK;
    } else if (first == CMD_OK) {
        if (CmdGetPoint(&lines.a1, "Specify second endpoint, first line:", lines.b1, text) != CMD_OK
            || CmdGetPoint(nullptr, "Specify first endpoint, second line", lines.a2, text) != CMD_OK
            || CmdGetPoint(&lines.a2, "Specify second endpoint, second line", lines.b2, text) != CMD_OK
            || !OrderLines(lines))
            return CMD_OK;
    } else {
        return CMD_OK;
    }
    DimensionPreview preview;
    DimensionGeometry& g = preview.geometry;
    g.kind = DimensionGeometry::kAngular;
    // Definition points from the ordered lines: 13 and 14 take the near ends a1 and a2, 15 and 12
    // the far ends b1 and b2, and 10 starts at b2 until the location replaces it.
    g.SetDefPoint(12, lines.b2);
    g.SetDefPoint(13, lines.a1);
    g.SetDefPoint(14, lines.a2);
    g.SetDefPoint(15, lines.b1);
    g.SetDefPoint(10, lines.b2);
    // Generated once before placing, so the preview already holds generated geometry when it is
    // first shown.
    g.Generate(10);
    PlaceDimension(*database, preview, lines.a2, "dimangular");
    return CMD_OK;
}

CommandResult DimRadiusCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    Point2d centre, pick;
    double radius = 0.0;
    if (!database || !PickCircle(centre, radius, pick))
        return CMD_OK;
    DimensionPreview preview;
    DimensionGeometry& g = preview.geometry;
    g.kind = DimensionGeometry::kRadial;
    g.SetDefPoint(10, pick);
    g.SetDefPoint(13, centre);
    // Point 14 lies on the circle in the direction from the centre to the pick. Example: centre
    // (0,0), radius 2 and pick (3,4) give (1.2, 1.6).
    g.SetDefPoint(14, PointOnCircle(centre, radius, VectorAngle(centre, pick)));
    // The measured value is set here from the radius.
    g.value = radius;
    PlaceDimension(*database, preview, centre, "dimradial");
    return CMD_OK;
}

CommandResult DimDiameterCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    Point2d centre, pick;
    double radius = 0.0;
    if (!database || !PickCircle(centre, radius, pick))
        return CMD_OK;
    DimensionPreview preview;
    DimensionGeometry& g = preview.geometry;
    g.kind = DimensionGeometry::kDiameter;
    g.SetDefPoint(10, pick);
    g.SetDefPoint(13, centre);
    // The diameter takes twice the radius, and no point 14 is set.
    g.value = 2.0 * radius;
    PlaceDimension(*database, preview, centre, "dimdiameter");
    return CMD_OK;
}
