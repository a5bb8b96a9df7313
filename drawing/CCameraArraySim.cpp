/*
 * Draws and stores a camera-array simulation anchored at the origin. Draw derives the field of
 * view and step from camera size, resolution and FOV percent, then takes the straight path at
 * angle 0 and the rotated path otherwise. Both paths write the column and row counts that
 * GetInfoText reports. IsWithinBounds, which Save and Load apply, and the drawing use the same
 * limit through PositionCount and HasFewPositions. The single grip turns the angle within ±40
 * degrees; extents, stretch points and transforms add nothing beyond the base entity.
 */
#include "drawing/CCameraArraySim.h"

#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/Geometry.h"
#include "drawing/Intersections.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <string>

GX_IMPLEMENT_OBJECT_CLASS(CCameraArraySim, GxEntity)

namespace {

constexpr COLORREF kFieldOfViewColor = 0xC8C8C8;  // grey
constexpr COLORREF kStepCellColor = 0x327832;     // green
constexpr COLORREF kTileColor = 0x3232B4;         // red
constexpr COLORREF kAngleLineColor = 0x965050;    // blue
// The grip's angle limit: 40 degrees in radians, about 0.698.
constexpr double kGripLimit = 40.0 * kDegreesToRadians;

// A rectangle of four corners as a closed five-point polyline in the colour.
void DrawRectangle(ViewContext& view, COLORREF color, const Point2d (&corners)[4], const Point2d& shift = Point2d())
{
    view.SetColor(color);
    Point2d points[5];
    for (int i = 0; i < 5; ++i)
        points[i] = Point2d(corners[i % 4].x + shift.x, corners[i % 4].y + shift.y);
    view.DrawPolyline(5, points);
}

// Lower-left, upper-left, upper-right, lower-right of the box.
void BoxCorners(double x, double y, double width, double height, Point2d (&corners)[4])
{
    corners[0] = Point2d(x, y);
    corners[1] = Point2d(x, y + height);
    corners[2] = Point2d(x + width, y + height);
    corners[3] = Point2d(x + width, y);
}

// Where the line through P with the direction meets the line through A and B; P when they are parallel.
Point2d Meet(const Point2d& p, double dx, double dy, const Point2d& a, const Point2d& b)
{
    Point2d out = p;
    IntersectLines(p, Point2d(p.x + dx, p.y + dy), a, b, kLinesUnlimited, out);
    return out;
}

// A count of positions that covers the length; 0 for an empty or endless division.
uint32_t PositionCount(double length, double step)
{
    // Example with the defaults: fovW = 640 / 200 = 3.2 and stepW = 3.2 × 0.9 = 2.88, so an area
    // width of 3.0 gives ceil(1.04) = 2 columns. A zero step gives infinity and a NaN or negative
    // ratio fails the tests, so all of them give 0; the upper bound keeps the cast within
    // uint32_t.
    const double count = std::ceil(length / step);
    return std::isfinite(count) && count > 0.0 && count < 4294967295.0 ? uint32_t(count) : 0;
}

bool HasFewPositions(uint32_t columns, uint32_t rows)
{
    // The product is taken in 64 bits, so two large counts cannot wrap around to a value below the
    // limit.
    return uint64_t(columns) * rows <= CCameraArraySim::kMaxPositions;
}

}  // namespace

void CCameraArraySim::CopyFrom(const GxObject& source)
{
    GxEntity::CopyFrom(source);
    // A source of another class contributes only its base fields.
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& other = static_cast<const CCameraArraySim&>(source);
    areaWidth = other.areaWidth;
    areaHeight = other.areaHeight;
    cameraWidth = other.cameraWidth;
    cameraHeight = other.cameraHeight;
    resolution = other.resolution;
    fovPercent = other.fovPercent;
    spareFactor = other.spareFactor;
    angle = other.angle;
    columns = other.columns;
    rows = other.rows;
}

bool CCameraArraySim::Save(ProjectArchive& archive) const
{
    // The reader refuses an array beyond its bounds, so none is written.
    if (!IsWithinBounds())
        return archive.Refuse("The camera array asks for more than " + std::to_string(kMaxPositions)
                              + " camera positions");
    // The field order here must match the reads in Load; the spare value is not written.
    return GxEntity::Save(archive) && archive.WriteF64(areaWidth) && archive.WriteF64(areaHeight)
        && archive.WriteU32(cameraWidth) && archive.WriteU32(cameraHeight) && archive.WriteU32(resolution)
        && archive.WriteF64(fovPercent) && archive.WriteF64(spareFactor) && archive.WriteF64(angle);
}

bool CCameraArraySim::Load(ProjectArchive& archive)
{
    if (!GxEntity::Load(archive))
        return false;
    // Files of the base record only end here.
    if (archive.Position() >= archive.RecordEnd())
        return archive.CheckOlderFormEnd();
    // Any failed read stops at once with false; the bounds test then runs on the values just read,
    // the same test Save applies before writing.
    if (!archive.ReadF64(areaWidth) || !archive.ReadF64(areaHeight) || !archive.ReadU32(cameraWidth)
        || !archive.ReadU32(cameraHeight) || !archive.ReadU32(resolution) || !archive.ReadF64(fovPercent)
        || !archive.ReadF64(spareFactor) || !archive.ReadF64(angle))
        return false;
    return IsWithinBounds()
        || archive.Refuse("The camera array asks for more than " + std::to_string(kMaxPositions) + " camera positions");
}

bool CCameraArraySim::IsWithinBounds() const
{
    // spareFactor is not tested; the counts below use steps derived the same way Draw derives
    // them.
    const bool finite = std::isfinite(areaWidth) && std::isfinite(areaHeight) && std::isfinite(fovPercent)
        && std::isfinite(angle);
    if (!finite)
        return false;
    // A zero or negative FOV percent, like an empty camera size or resolution, gives no grid in
    // Draw, so such arrays count as within bounds.
    if (cameraWidth == 0 || cameraHeight == 0 || resolution == 0 || !(fovPercent > 0.0))
        return true;  // draws nothing
    const double stepW = double(cameraWidth) / resolution * fovPercent;
    const double stepH = double(cameraHeight) / resolution * fovPercent;
    return HasFewPositions(PositionCount(areaWidth, stepW), PositionCount(areaHeight, stepH));
}

bool CCameraArraySim::Draw(ViewContext& view)
{
    GxEntity::Draw(view);
    // The base drawing runs first, so the colour is set even when nothing of the array follows.
    if (cameraWidth == 0 || cameraHeight == 0 || resolution == 0)
        return false;
    const double fovW = double(cameraWidth) / resolution;
    const double fovH = double(cameraHeight) / resolution;
    const double stepW = fovW * fovPercent;
    const double stepH = fovH * fovPercent;
    // The negated comparison also rejects NaN steps, such as those from a NaN FOV percent.
    if (!(stepW > 0.0) || !(stepH > 0.0))
        return false;
    if (angle == 0.0)
        DrawStraight(view, stepW, stepH, fovW, fovH);
    else
        DrawRotated(view, stepW, stepH, fovW, fovH);
    DrawAngleLine(view);
    return true;
}

void CCameraArraySim::DrawStraight(ViewContext& view, double stepW, double stepH, double fovW, double fovH)
{
    // The counts land in the members, so GetInfoText shows what was last drawn.
    columns = PositionCount(areaWidth, stepW);
    rows = PositionCount(areaHeight, stepH);
    if (!HasFewPositions(columns, rows))
        columns = rows = 0;
    Point2d corners[4];
    for (uint32_t i = 0; i < columns; ++i) {
        for (uint32_t j = 0; j < rows; ++j) {
            // Each field-of-view box is centred on its step cell. With fovW 3.2 and stepW 2.88 it
            // reaches 0.16 past the cell on each side and overlaps its neighbour by 0.32.
            const double cx = i * stepW + stepW / 2.0;
            const double cy = j * stepH + stepH / 2.0;
            BoxCorners(cx - fovW / 2.0, cy - fovH / 2.0, fovW, fovH, corners);
            DrawRectangle(view, kFieldOfViewColor, corners);
        }
    }
    for (uint32_t k = 0; k < columns; ++k) {
        // The last column is trimmed to the area: with width 3.0, two columns and step 2.88 it is
        // 3.0 − 2.88 = 0.12 wide; the last row is trimmed the same way.
        const double width = k + 1 == columns ? areaWidth - (columns - 1) * stepW : stepW;
        for (uint32_t l = 0; l < rows; ++l) {
            const double height = l + 1 == rows ? areaHeight - (rows - 1) * stepH : stepH;
            BoxCorners(k * stepW, l * stepH, width, height, corners);
            // The entity's own RGB field, not its resolved colour.
            DrawRectangle(view, Rgb(), corners);
        }
    }
}

void CCameraArraySim::DrawRotated(ViewContext& view, double stepW, double stepH, double fovW, double fovH)
{
    // The tile: the rectangle inside one step cell turned by -angle, found corner by corner.
    const Point2d p0(0, 0), p1(0, stepH), p2(stepW, stepH), p3(stepW, 0);
    Point2d t0, t1, t2, t3;
    // Each corner is where a line from the previous corner, in a direction turned by the angle,
    // meets the next side of the step cell. Successive directions are perpendicular, so the tile
    // is a rectangle. The sign picks the starting corner, so the cosine and sine are always taken
    // of a positive angle.
    if (angle > 0.0) {
        const double c = std::cos(angle), s = std::sin(angle);
        t0 = Meet(p3, -c, s, p0, p1);
        t1 = Meet(t0, -s, -c, p1, p2);
        t2 = Meet(t1, c, -s, p2, p3);
        t3 = Meet(t2, -s, -c, p3, t0);
    } else {
        const double c = std::cos(-angle), s = std::sin(-angle);
        t3 = Meet(p0, c, s, p2, p3);
        t2 = Meet(t3, s, -c, p1, p2);
        t1 = Meet(t2, -c, -s, p0, p1);
        t0 = Meet(t1, s, -c, p0, t3);
    }
    Point2d centre;
    // The tile's centre is where its diagonals cross; when they are parallel, nothing is drawn.
    if (!IntersectLines(t0, t2, t1, t3, kLinesUnlimited, centre))
        return;
    // The tile's sides set the grid spacing, so columns and rows count tiles of w × h rather than
    // step cells.
    const double w = PointDistance(t0, t3);
    const double h = PointDistance(t0, t1);
    columns = PositionCount(areaWidth, w);
    rows = PositionCount(areaHeight, h);
    if (!HasFewPositions(columns, rows))
        columns = rows = 0;

    // Turns the tile about its centre into the axis-parallel rectangle (0, 0)-(w, h).
    AffineMatrix placement, shift;
    placement.SetRotationAbout(centre.x, centre.y, angle);
    shift.SetTranslation(w / 2.0 - centre.x, h / 2.0 - centre.y);
    placement.Append(shift);
    // How far the field of view exceeds the step on each side; with the defaults (3.2 − 2.88) / 2
    // = 0.16.
    const double mW = (fovW - stepW) / 2.0;
    const double mH = (fovH - stepH) / 2.0;
    Point2d fov[4] = {{-mW, -mH}, {-mW, stepH + mH}, {stepW + mW, stepH + mH}, {stepW + mW, -mH}};
    Point2d cell[4] = {p0, p1, p2, p3};
    Point2d tile[4] = {t0, t1, t2, t3};
    // The same placement turns the field of view and the step cell together with the tile. The
    // tile ends up axis-parallel, and the other two appear turned against it.
    for (int k = 0; k < 4; ++k) {
        fov[k].Transform(placement);
        cell[k].Transform(placement);
        tile[k].Transform(placement);
    }
    // Three passes draw every field-of-view box, then every step cell, then every tile, each kind
    // after the one before.
    for (uint32_t i = 0; i < columns; ++i) {
        for (uint32_t j = 0; j < rows; ++j)
            DrawRectangle(view, kFieldOfViewColor, fov, Point2d(i * w, j * h));
    }
    for (uint32_t i = 0; i < columns; ++i) {
        for (uint32_t j = 0; j < rows; ++j)
            DrawRectangle(view, kStepCellColor, cell, Point2d(i * w, j * h));
    }
    for (uint32_t i = 0; i < columns; ++i) {
        for (uint32_t j = 0; j < rows; ++j) {
            // Each tile is shifted by whole tile sizes. The clamps below treat corner 1 as
            // top-left, 2 as top-right and 3 as bottom-right, and leave corner 0 unclamped.
            Point2d placed[4];
            for (int k = 0; k < 4; ++k)
                placed[k] = Point2d(tile[k].x + i * w, tile[k].y + j * h);
            // The last tiles end at the area's edge.
            placed[1].y = std::min(placed[1].y, areaHeight);
            placed[2].x = std::min(placed[2].x, areaWidth);
            placed[2].y = std::min(placed[2].y, areaHeight);
            placed[3].x = std::min(placed[3].x, areaWidth);
            DrawRectangle(view, kTileColor, placed);
        }
    }
}

void CCameraArraySim::DrawAngleLine(ViewContext& view) const
{
    view.SetColor(kAngleLineColor);
    // The line runs from the origin to the grip point, area width / 4 long in the camera's
    // direction.
    const Point2d line[2] = {Point2d(0, 0), PointOnCircle(Point2d(0, 0), areaWidth / 4.0, angle)};
    view.DrawPolyline(2, line);
}

// Leaves both points untouched, so the array never adds to the extents.
void CCameraArraySim::GetExtents(Point2d&, Point2d&) const {}

void CCameraArraySim::Transform(const AffineMatrix& matrix)
{
    GxEntity::Transform(matrix);
}

void CCameraArraySim::GetGripPoints(PointArray& points) const
{
    points.Add(PointOnCircle(Point2d(0, 0), areaWidth / 4.0, angle));
}

void CCameraArraySim::MoveGripPoints(const DynArray<int32_t>&, const Point2d& offset)
{
    // Example: a grip dragged to 350 degrees gives 6.109 rad, above 2π − 0.698 = 5.585, so the
    // angle becomes −0.175 rad (−10 degrees). A direction of exactly 0, or one from 40 to 320
    // degrees, keeps the old angle.
    const Point2d grip = PointOnCircle(Point2d(0, 0), areaWidth / 4.0, angle);
    const double direction = VectorAngle(Point2d(0, 0), Point2d(grip.x + offset.x, grip.y + offset.y));
    if (direction > 0.0 && direction < kGripLimit)
        angle = direction;
    else if (direction > kTwoPi - kGripLimit && direction < kTwoPi)
        angle = direction - kTwoPi;
}

void CCameraArraySim::GetStretchPoints(PointArray&) const {}

void CCameraArraySim::MoveStretchPoints(const DynArray<int32_t>&, const Point2d&) {}

void CCameraArraySim::GetInfoText(std::string& text) const
{
    // The unsigned fields go through int for the %d conversions; columns and rows are the values
    // the last Draw stored.
    text = NumberText::Printf("Scanned area[w=%.4f, h=%.4f]\nCamera[w=%d, h=%d, res=%d DPI]\nFOVpercent=%.2f\n"
                              "Camera angle=%.4f\nArray[%d , %d]",
                              areaWidth, areaHeight, int(cameraWidth), int(cameraHeight),
                              int(std::floor(resolution + 0.5)), fovPercent, angle, int(columns), int(rows));
}

void CCameraArraySim::GetTypeName(std::string& name) const
{
    name = "CameraSim";
}
