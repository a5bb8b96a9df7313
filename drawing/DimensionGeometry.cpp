/*
 * Builds, draws, edits and stores one dimension from its definition points. Generate dispatches by
 * kind to a placement routine, which moves the dependent points and refills the primitive list
 * through AddLine, AddArrow and AddText. EmitPrimitives walks that list into a view or a DXF sink
 * and regenerates an empty list first, so Transform, Assign and Load only need to empty it. Every
 * generation reads its sizes from the current database's dimension style and does nothing when
 * there is none.
 */
#include "drawing/DimensionGeometry.h"

#include "display/TextStyle.h"
#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/DxfEntitySink.h"
#include "drawing/Geometry.h"
#include "drawing/GxDimStyle.h"
#include "drawing/Intersections.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "drawing/SnapFeature.h"
#include "drawing/StringHelpers.h"

#include <cmath>

namespace {

// The diameter sign (U+00D8), which the program's main shape font carries as character 216.
constexpr const char* kDiameterSign = "\xC3\x98";
// Only fixes a second point of the rotated kind's dimension line.
constexpr double kHelperLength = 100.0;
// End point, midpoint, intersection, perpendicular, nearest.
constexpr uint32_t kDimensionLineSnapModes = 0x2A3;
constexpr uint32_t kNodeSnapMode = 0x008;

// The point `distance` away from `from` in direction `angle` (radians): from (1, 1), 2 at pi/2
// gives (1, 3) up to rounding.
Point2d Along(const Point2d& from, double distance, double angle)
{
    return Point2d(from.x + distance * std::cos(angle), from.y + distance * std::sin(angle));
}

// A text in this direction would be read upside down: it points left, or straight down.
bool ReadsUpsideDown(double angle)
{
    // Example: angle pi has cos -1, so it reads upside down; 3pi/2 has cos near 0 and sin -1, also
    // upside down; pi/2 reads upright.
    const double across = std::cos(angle);
    return across < -kGeometryTolerance || (across <= kGeometryTolerance && std::sin(angle) < 0.0);
}

// The grips of each kind as group codes, in grip order.
int32_t GripCodes(int32_t kind, const int16_t*& codes)
{
    // The returned count is the length of the array that `codes` points to; an unknown kind gives
    // 0 and null, so the callers' loops run zero times.
    static constexpr int16_t kLinear[] = {10, 11, 13, 14, 15};
    static constexpr int16_t kRadial[] = {10, 13, 14};
    static constexpr int16_t kAngular[] = {10, 11, 13, 14, 15, 12};
    static constexpr int16_t kDiameterGrips[] = {10, 14, 15};
    switch (kind) {
    case DimensionGeometry::kRotated:
    case DimensionGeometry::kAligned:
        codes = kLinear;
        return 5;
    case DimensionGeometry::kRadial:
        codes = kRadial;
        return 3;
    case DimensionGeometry::kAngular:
        codes = kAngular;
        return 6;
    case DimensionGeometry::kDiameter:
        codes = kDiameterGrips;
        return 3;
    default:
        codes = nullptr;
        return 0;
    }
}

}  // namespace

void DimensionGeometry::Assign(const DimensionGeometry& other)
{
    // Emptying the list at the end makes the next Draw regenerate from the copied points.
    for (int i = 0; i < 6; ++i)
        points[i] = other.points[i];
    kind = other.kind;
    text = other.text;
    value = other.value;
    primitives.RemoveAll();
}

bool DimensionGeometry::SetDefPoint(int16_t code, const Point2d& point)
{
    // Codes outside 10 to 15 would index past the six points, so they are refused before DefPoint
    // is used.
    if (code < kFirstDefPointCode || code > kLastDefPointCode)
        return false;
    DefPoint(code) = point;
    return true;
}

bool DimensionGeometry::GetDefPoint(int16_t code, Point2d& point) const
{
    if (code < kFirstDefPointCode || code > kLastDefPointCode)
        return false;
    point = DefPoint(code);
    return true;
}

bool DimensionGeometry::CurrentSizes(Sizes& sizes)
{
    // Each size is the style's value times dimScale: text height 2.5 at scale 4 gives h = 10. The
    // arrow width ratio stays unscaled.
    DrawingDatabase* database = GetCurrentDatabase();
    const GxDimStyle* style = database ? database->DimStyle() : nullptr;
    if (!style)
        return false;
    const double s = style->dimScale;
    sizes.h = style->textHeight * s;
    sizes.g = style->textGap * s;
    sizes.e = style->extBeyond * s;
    sizes.o = style->extOffset * s;
    sizes.a = style->arrowSize * s;
    sizes.widthRatio = style->arrowWidthRatio;
    return true;
}

void DimensionGeometry::Generate(int16_t code)
{
    Sizes s;
    // Without a database or style, the points and primitives stay as they were.
    if (!CurrentSizes(s))
        return;
    switch (kind) {
    case kRotated:
        GenerateRotated(code, s);
        break;
    case kAligned:
        GenerateAligned(code, s, true);
        break;
    case kRadial:
        GenerateRadial(code, s);
        break;
    case kAngular:
        GenerateAngular(code, s);
        break;
    case kDiameter:
        GenerateDiameter(code, s);
        break;
    default:
        break;
    }
}

void DimensionGeometry::Regenerate()
{
    Sizes s;
    if (!CurrentSizes(s))
        return;
    // Only the aligned placement moves its dimension line past the picked point; the other kinds
    // leave a stored point 10 where it is.
    if (kind == kAligned)
        GenerateAligned(kFirstDefPointCode, s, false);
    else
        Generate(kFirstDefPointCode);
}

// ---- Linear kinds ----

void DimensionGeometry::GenerateAligned(int16_t code, const Sizes& s, bool placing)
{
    const Point2d& p13 = DefPoint(13);
    const Point2d& p14 = DefPoint(14);
    // The direction is refreshed from 13 to 14 when an origin moved or nothing has been generated
    // yet; otherwise the stored value keeps the line's direction.
    if (code == 13 || code == 14 || primitives.IsEmpty())
        value = VectorAngle(p13, p14);
    double t = value;
    double d;
    // A moved text centre sets the distance: the text sits h/2 + g outside the line, so that much
    // is taken off.
    if (code == 11) {
        const Point2d& p11 = DefPoint(11);
        // When PointSideOfLine reports -1, the perpendicular is flipped by pi, so the dimension
        // line goes to the side the reference point is on.
        if (PointSideOfLine(p11, p13, p14) == -1)
            t += kPi;
        d = PointLineDistance(p11, p13, p14) - s.g - s.h / 2.0;
    } else {
        // Any code other than 11 and 15 takes its distance from point 10.
        const Point2d& reference = code == 15 ? DefPoint(15) : DefPoint(10);
        d = PointLineDistance(reference, p13, p14);
        if (PointSideOfLine(reference, p13, p14) == -1)
            t += kPi;
    }
    // A picked location puts the dimension line one extension-line offset farther out; a stored
    // point 10 already lies on it.
    const double distance = placing ? s.o + d : d;
    DefPoint(10) = Along(p14, distance, t + kHalfPi);
    DefPoint(15) = Along(p13, distance, t + kHalfPi);
    Point2d middle;
    Midpoint(DefPoint(10), DefPoint(15), middle);
    // The text centre lies h/2 + g beyond the midpoint, which undoes the amount taken off when
    // code 11 is handled.
    DefPoint(11) = Along(middle, s.h / 2.0 + s.g, t + kHalfPi);
    BuildLinearPrimitives(s);
}

void DimensionGeometry::GenerateRotated(int16_t code, const Sizes& s)
{
    Point2d& p10 = DefPoint(10);
    Point2d& p15 = DefPoint(15);
    // A moved text centre is turned back into a point 10 on the dimension line, h/2 + g away along
    // value - pi/2, and is then handled as a move of 10.
    if (code == 11) {
        p10 = Along(DefPoint(11), s.h / 2.0 + s.g, value - kHalfPi);
        code = 10;
    }
    // Unless keepAngle is set, the side of the 13–14 box where point 10 lies picks the direction.
    // Left or right gives a vertical line, above or below a horizontal one; any other result keeps
    // the previous value.
    if (!keepAngle && code == 10) {
        switch (ClassifyPointToBox(p10, DefPoint(13), DefPoint(14))) {
        case kBoxLeft:
            value = kHalfPi;
            break;
        case kBoxRight:
            value = 3.0 * kHalfPi;
            break;
        case kBoxAbove:
            value = 0.0;
            break;
        case kBoxBelow:
            value = kPi;
            break;
        default:
            break;
        }
    }
    // A second point kHelperLength along the direction gives a two-point line to intersect with.
    // The end that is recomputed is the one the user did not move.
    if (code == 10)
        p15 = Along(p10, kHelperLength, kPi + value);
    else
        p10 = Along(p15, kHelperLength, value);
    // Both ends are found on the dimension line as it stands now: had the second search used the new
    // point 15, a point 10 right above or beside the first origin would leave a line of two equal
    // points and a dimension of length 0.
    const Point2d lineStart = p10;
    const Point2d lineEnd = p15;
    Point2d crossing;
    const Point2d& p13 = DefPoint(13);
    // Each origin's extension line, perpendicular to the direction, is cut with the unlimited
    // dimension line: 13's crossing becomes 15 and 14's becomes 10. When IntersectLines finds no
    // crossing, that end keeps its helper position.
    if (IntersectLines(p13, Along(p13, kHelperLength, value + kHalfPi), lineStart, lineEnd, kLinesUnlimited, crossing))
        p15 = crossing;
    const Point2d& p14 = DefPoint(14);
    if (IntersectLines(p14, Along(p14, kHelperLength, value + kHalfPi), lineStart, lineEnd, kLinesUnlimited, crossing))
        p10 = crossing;
    Point2d middle;
    Midpoint(p10, p15, middle);
    DefPoint(11) = Along(middle, s.h / 2.0 + s.g, value + kHalfPi);
    BuildLinearPrimitives(s);
}

void DimensionGeometry::BuildLinearPrimitives(const Sizes& s)
{
    // The list is rebuilt in a fixed order: two extension lines, the dimension line, two
    // zero-length lines at the origins, two arrows, then the text.
    primitives.RemoveAll();
    const Point2d& p10 = DefPoint(10);
    const Point2d& p11 = DefPoint(11);
    const Point2d& p13 = DefPoint(13);
    const Point2d& p14 = DefPoint(14);
    const Point2d& p15 = DefPoint(15);
    const double a1 = VectorAngle(p13, p15);
    const double a2 = VectorAngle(p14, p10);
    // Each extension line starts o beyond its origin and runs e past the dimension line's end,
    // along the direction from the origin to that end.
    AddLine(Along(p13, s.o, a1), Along(p15, s.e, a1));
    AddLine(Along(p14, s.o, a2), Along(p10, s.e, a2));
    const double a3 = VectorAngle(p10, p15);
    // The dimension line is shortened by the arrow size a at each end, so it stops at the arrow
    // bases.
    AddLine(Along(p10, s.a, a3), Along(p15, s.a, a3 + kPi));
    // A line from a point to itself is emitted as a two-point polyline of length zero at each
    // origin.
    AddLine(p13, p13);
    AddLine(p14, p14);
    AddArrow(p10, a3);
    AddArrow(p15, a3 + kPi);
    // The text runs from 15 to 10 when point 11 is on side 1 of that line, and from 10 to 15
    // otherwise; AddText then turns it upright if needed.
    const double angle = PointSideOfLine(p11, p15, p10) == 1 ? VectorAngle(p15, p10) : VectorAngle(p10, p15);
    AddText(p11, s.h, angle, true);
    // Ends 12.5 apart give the text "12.5", since trailing zeros of the four decimals are trimmed.
    text = FormatRealTrimmed(PointDistance(p10, p15), 4);
}

// ---- Radial kinds ----

void DimensionGeometry::MeasureRadialText(const char* prefix, double number, double height)
{
    // An existing text is kept while the list holds primitives. Once Transform, Assign or Load has
    // emptied the list, the text is rebuilt from the value.
    if (!text.empty() && !primitives.IsEmpty())
        return;
    text = prefix + FormatRealTrimmed(number, 4);
    Point2d extent;
    if (DrawingDatabase* database = GetCurrentDatabase())
        database->GetTextStyle()->GetTextExtent(text.c_str(), height, extent);
    // The extent is stored in point 12, and the radial kinds read its x back as the text width tw.
    DefPoint(12) = extent;
}

void DimensionGeometry::GenerateRadial(int16_t code, const Sizes& s)
{
    Point2d& p10 = DefPoint(10);
    const Point2d& p13 = DefPoint(13);
    // A text point on the centre gives no direction, so nothing is generated and the old
    // primitives stay.
    if (ArePointsClose(p10, p13))
        return;
    MeasureRadialText("R", value, s.h);
    const double tw = DefPoint(12).x;
    primitives.RemoveAll();
    // The direction follows the point that moved: the text point 10 for code 10, otherwise the
    // circle point 14.
    const double t = VectorAngle(p13, code == 10 ? p10 : DefPoint(14));
    double r = PointDistance(p13, p10);
    // Dragging 14 moves the text point onto the new direction at its old distance r.
    if (code == 14)
        p10 = Along(p13, r, t);
    // Point 14 is put on the circle, value (the radius) away from the centre.
    DefPoint(14) = Along(p13, value, t);
    AddLine(p13, p13);
    const double radius = value;
    Point2d& p15 = DefPoint(15);
    // Inside the circle, the text is pulled inward when the text, extension, arrow and offset do
    // not fit between r and the radius. Example: radius 10, tw 3, e 1, a 2, o 1 and r 8 give 10 <
    // 15, so 10 moves to distance 4 and r becomes 3.
    if (r < radius) {
        if (radius < r + tw + s.e + s.a + s.o) {
            p10 = Along(p13, radius - tw - s.e - s.a, t);
            r = radius - tw - s.e - s.a - s.o;
        }
        p15 = Along(p13, r, t);
        AddLine(p15, DefPoint(14));
        AddArrow(DefPoint(14), t - kPi);
    } else {
        // Outside the circle, a text point less than a + e beyond the circle is pushed out to
        // radius + e + a, and the leader is run from the centre to past the text.
        if (radius > r - (s.a + s.e)) {
            p10 = Along(p13, radius + s.e + s.a, t);
            r = radius + tw + s.e + s.a + s.o;
        } else {
            r = r + s.o + tw;
        }
        p15 = Along(p13, r, t);
        AddLine(p13, p15);
        AddArrow(DefPoint(14), t);
    }
    // Point 15 is overwritten with the text's start, g along the direction and g across it from
    // point 10.
    p15 = Along(Along(p10, s.g, t), s.g, t + kHalfPi);
    AddText(p15, s.h, t, false, tw);
}

void DimensionGeometry::GenerateDiameter(int16_t code, const Sizes& s)
{
    Point2d& p10 = DefPoint(10);
    const Point2d& p13 = DefPoint(13);
    if (ArePointsClose(p10, p13))
        return;
    MeasureRadialText(kDiameterSign, value, s.h);
    const double tw = DefPoint(12).x;
    primitives.RemoveAll();
    // Here value holds the diameter, so the layout works with half of it.
    const double radius = value / 2.0;
    // Any code but the two circle points follows the text point.
    const Point2d& towards = code == 14 ? DefPoint(14) : code == 15 ? DefPoint(15) : p10;
    const double t = VectorAngle(p13, towards);
    double r = PointDistance(p13, p10);
    // Points 14 and 15 sit on the circle, at opposite ends of the direction.
    DefPoint(14) = Along(p13, radius, t);
    DefPoint(15) = Along(p13, radius, t + kPi);
    // The fitting is the same as for the radial kind; outside the circle, the line starts e + a
    // beyond 15 and both circle points get arrows.
    if (r < radius) {
        if (radius < r + tw + s.e + s.a + s.o) {
            p10 = Along(p13, radius - tw - s.e - s.a, t);
            r = radius - tw - s.e - s.a - s.o;
        }
        AddLine(Along(p13, r, t), DefPoint(14));
        AddArrow(DefPoint(14), t - kPi);
    } else {
        if (radius > r - (s.a + s.e)) {
            p10 = Along(p13, radius + s.e + s.a, t);
            r = radius + tw + s.e + s.a + s.o;
        } else {
            r = r + s.o + tw;
        }
        AddLine(Along(DefPoint(15), s.e + s.a, t + kPi), Along(p13, r, t));
        AddArrow(DefPoint(14), t);
        AddArrow(DefPoint(15), t - kPi);
    }
    AddText(Along(Along(p10, s.g, t), s.g, t + kHalfPi), s.h, t, false, tw);
}

// ---- Emission ----

namespace {

// The view's drawing calls under the names the export's sink uses, so one walk serves both.
class ViewPrimitiveSink {
public:
    explicit ViewPrimitiveSink(ViewContext& view) : view_(view) {}
    void AddPolyline(int32_t count, const Point2d* points) { view_.DrawPolyline(count, points); }
    void AddPolygon(int32_t count, const Point2d* points) { view_.DrawPolygon(count, points); }
    void AddArc(const Point2d& centre, double radius, double start, double end)
    {
        view_.DrawArc(centre, radius, start, end);
    }
    void AddText(const Point2d& at, double height, double angle, const char* text, bool centred, TextStyle* style)
    {
        view_.DrawText(at, height, angle, text, centred, style);
    }

private:
    ViewContext& view_;
};

}  // namespace

// Draw and WriteDxf instantiate this walk here, one with a view sink and one with a DXF sink.
template <typename Sink>
bool DimensionGeometry::EmitPrimitives(Sink& sink)
{
    DrawingDatabase* database = GetCurrentDatabase();
    Sizes s;
    if (!database || !CurrentSizes(s))
        return false;
    // A list emptied by Transform, Assign or Load is refilled here from the stored points without
    // moving them.
    if (primitives.IsEmpty())
        Regenerate();
    for (const DimPrimitive& primitive : primitives) {
        switch (primitive.type) {
        case DimPrimitive::kLine: {
            // A line's end point is packed into d1 and d2.
            const Point2d line[2] = {primitive.p, Point2d(primitive.d1, primitive.d2)};
            sink.AddPolyline(2, line);
            break;
        }
        case DimPrimitive::kArc:
            sink.AddArc(primitive.p, primitive.d3, primitive.d1, primitive.d2);
            break;
        case DimPrimitive::kArrow: {
            // The arrowhead is a triangle with its tip at p and its base a back along d3, w on
            // each side. With a = 2.5 and ratio 0.2, the base is 1 wide.
            const Point2d base = Along(primitive.p, s.a, primitive.d3);
            const double w = s.a * s.widthRatio;
            const Point2d arrow[3] = {primitive.p, Along(base, w, primitive.d3 - kHalfPi),
                                      Along(base, w, primitive.d3 + kHalfPi)};
            sink.AddPolygon(3, arrow);
            break;
        }
        case DimPrimitive::kText:
            // Every text primitive draws the one dimension text with the database's text style; d2
            // > 0 marks it as centred.
            sink.AddText(primitive.p, primitive.d3, primitive.d1, text.c_str(), primitive.d2 > 0.0,
                         database->GetTextStyle());
            break;
        default:
            break;
        }
    }
    return true;
}

bool DimensionGeometry::Draw(ViewContext& view)
{
    ViewPrimitiveSink sink(view);
    return EmitPrimitives(sink);
}

bool DimensionGeometry::WriteDxf(DxfEntitySink& sink)
{
    return EmitPrimitives(sink);
}

// ---- Editing ----

void DimensionGeometry::Transform(const AffineMatrix& matrix)
{
    // Point 12 is transformed only for the non-radial kinds below, because the radial kinds hold a
    // text extent in it.
    for (int16_t code : {10, 11, 13, 14, 15})
        DefPoint(code).Transform(matrix);
    if (kind == kRadial || kind == kDiameter) {
        // The radial kinds scale the stored radius or diameter with the matrix.
        value = matrix.TransformLength(value);
    } else {
        // The other kinds take their direction from the transformed line, 15 to 10, which matches
        // how GenerateRotated places 10 from 15.
        value = VectorAngle(DefPoint(15), DefPoint(10));
        DefPoint(12).Transform(matrix);
    }
    // Emptying the list makes the next Draw regenerate from the moved points.
    primitives.RemoveAll();
}

void DimensionGeometry::GetGripPoints(PointArray& grips) const
{
    const int16_t* codes = nullptr;
    // Grip index i maps to codes[i], the same order that MoveGripPoints uses.
    const int32_t count = GripCodes(kind, codes);
    for (int32_t i = 0; i < count; ++i)
        grips.Add(DefPoint(codes[i]));
}

int32_t DimensionGeometry::MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    const int16_t* codes = nullptr;
    const int32_t count = GripCodes(kind, codes);
    for (int32_t index : indices) {
        // Indices outside the kind's grip list are skipped, yet the return value still counts
        // them.
        if (index < 0 || index >= count)
            continue;
        Point2d& point = DefPoint(codes[index]);
        point.x += offset.x;
        point.y += offset.y;
        // Each grip regenerates at once, so with several indices the later ones see points already
        // moved by the earlier generations.
        Generate(codes[index]);
    }
    return indices.Count();
}

void DimensionGeometry::GetSnapFeatures(const AffineMatrix& matrix, DynArray<SnapFeature>& features) const
{
    if (kind != kRotated && kind != kAligned)
        return;
    Sizes s;
    if (!CurrentSizes(s))
        return;
    auto addLine = [&](const Point2d& start, const Point2d& end) {
        SnapFeature feature;
        feature.type = SnapFeature::kLine;
        feature.modes = kDimensionLineSnapModes;
        feature.start = start;
        feature.start.Transform(matrix);
        feature.end = end;
        feature.end.Transform(matrix);
        features.Add(feature);
    };
    // The extension lines run from each origin to e beyond the dimension line's end, perpendicular
    // to value; every feature is mapped through the matrix.
    addLine(DefPoint(13), Along(DefPoint(15), s.e, value + kHalfPi));
    addLine(DefPoint(14), Along(DefPoint(10), s.e, value + kHalfPi));
    addLine(DefPoint(10), DefPoint(15));
    SnapFeature node;
    node.type = SnapFeature::kPoint;
    node.modes = kNodeSnapMode;
    // The text centre is offered as a node point.
    node.point = DefPoint(11);
    node.point.Transform(matrix);
    features.Add(node);
}

bool DimensionGeometry::Save(ProjectArchive& archive) const
{
    // The fields are written in order: kind, x and y of points 10 to 15, value, then text; Load
    // reads them back in the same order.
    if (!archive.WriteI32(kind))
        return false;
    for (const Point2d& point : points) {
        if (!archive.WriteF64(point.x) || !archive.WriteF64(point.y))
            return false;
    }
    return archive.WriteF64(value) && archive.WriteString(text);
}

bool DimensionGeometry::Load(ProjectArchive& archive)
{
    if (!archive.ReadI32(kind))
        return false;
    for (Point2d& point : points) {
        if (!archive.ReadF64(point.x) || !archive.ReadF64(point.y))
            return false;
    }
    // The list is emptied before value and text are read, so a load that fails there still leaves
    // no old primitives.
    primitives.RemoveAll();
    return archive.ReadF64(value) && archive.ReadString(text);
}

void DimensionGeometry::GetTypeText(std::string& out) const
{
    static constexpr const char* kTypeTexts[] = {"Type : Rotated", "Type : Aligned", "Type : Radial",
                                                 "Type : Angular", "Type : Arc"};
    // kind indexes the five texts directly, and the check keeps it inside the array; any other
    // kind appends nothing.
    if (kind >= kRotated && kind <= kArcKind)
        out += kTypeTexts[kind];
}

// ---- Primitive list ----

void DimensionGeometry::AddLine(const Point2d& start, const Point2d& end)
{
    // When AddNew gives null, nothing is added.
    if (DimPrimitive* primitive = primitives.AddNew()) {
        primitive->type = DimPrimitive::kLine;
        primitive->p = start;
        primitive->d1 = end.x;
        primitive->d2 = end.y;
    }
}

void DimensionGeometry::AddArc(const Point2d& centre, double radius, double start, double end)
{
    if (DimPrimitive* primitive = primitives.AddNew()) {
        primitive->type = DimPrimitive::kArc;
        primitive->p = centre;
        primitive->d1 = start;
        primitive->d2 = end;
        primitive->d3 = radius;
    }
}

void DimensionGeometry::AddArrow(const Point2d& tip, double direction)
{
    if (DimPrimitive* primitive = primitives.AddNew()) {
        primitive->type = DimPrimitive::kArrow;
        primitive->p = tip;
        // An arrow leaves d1 and d2 at zero; EmitPrimitives reads only p and d3.
        primitive->d3 = direction;
    }
}

void DimensionGeometry::AddText(const Point2d& at, double height, double angle, bool centred, double width)
{
    // Turned half round about the middle of its box, the text covers the same place and reads upright;
    // a text that starts at its point then starts at the box's opposite corner.
    Point2d insertion = at;
    // Example: at angle pi with width 10 and height 2, a text starting at (0, 0) moves to (-10,
    // -2), and its angle becomes 2pi, normalised.
    if (ReadsUpsideDown(angle)) {
        if (!centred)
            insertion = Along(Along(at, width, angle), height, angle + kHalfPi);
        angle += kPi;
        NormalizeAngle(angle);
    }
    if (DimPrimitive* primitive = primitives.AddNew()) {
        primitive->type = DimPrimitive::kText;
        primitive->p = insertion;
        primitive->d1 = angle;
        // The centred flag travels as the sign of d2, which is read back as d2 > 0.
        primitive->d2 = centred ? 1.0 : -1.0;
        primitive->d3 = height;
    }
}
