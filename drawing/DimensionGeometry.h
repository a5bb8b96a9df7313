// The measuring and drawing core of one dimension: its six definition points, kind, text and one
// kind-dependent value, and the short list of primitives (lines, arcs, filled arrowheads, one text)
// generated from them with the sizes of the drawing's dimension style. Embedded in the dimension entity
// and in the dimension commands' preview; the primitives are drawn into a view or written to the DXF
// output, never stored.
//
// Points are named by the DXF group code of their x coordinate (10 to 15); their meaning by kind:
//   rotated (0), aligned (1): 10 end of the dimension line on the second extension line (the point the
//     user drags), 11 text centre, 13 and 14 the extension-line origins, 15 end of the dimension line
//     on the first extension line;
//   radial (2), diameter (5): 10 text point, 12 the text's extent (width, height), 13 centre, 14 the
//     circle point of the leader, 15 working point (radial) or the opposite circle point (diameter);
//   angular (3): 10 point on the dimension arc, 11 text centre, 13 and 15 near and far end of the first
//     line, 14 and 12 near and far end of the second.
//
// Generate(code) is the placement: `code` names the point the user just moved, and a dragged aligned
// dimension line lies the extension-line offset beyond the picked point. Regenerating a stored dimension
// (Draw and WriteDxf on an empty list, after Recompute, Transform, Assign or loading) keeps every point
// where it is, so a dimension never creeps when the drawing is regenerated, reopened or moved.
//
// Every generation and emission asks GetCurrentDatabase for the dimension style and the text style;
// without a database or style nothing happens. Number texts are "%.4f" (lengths) or "%.2f" (angles),
// trimmed of trailing zeros and a trailing point.
#pragma once

#include "drawing/DynArray.h"
#include "drawing/Point2d.h"
#include "drawing/SimpleList.h"

#include <cstdint>
#include <string>

class AffineMatrix;
class DxfEntitySink;
class GxDimStyle;
class PointArray;
class ProjectArchive;
class SnapFeature;
class ViewContext;

// One generated primitive:
//   line (0): p start, (d1, d2) end;
//   arc (1): p centre, d1 start angle, d2 end angle, d3 radius;
//   arrow (2): p tip, d3 direction of the arrow's body from the tip;
//   text (3): p insertion point, d1 angle, d2 > 0 centred (else starting at p), d3 height.
struct DimPrimitive {
    enum Type : int32_t { kLine = 0, kArc = 1, kArrow = 2, kText = 3 };

    int32_t type = kLine;
    Point2d p;
    double d1 = 0.0;
    double d2 = 0.0;
    double d3 = 0.0;
};

class DimensionGeometry {
public:
    enum Kind : int32_t { kRotated = 0, kAligned = 1, kRadial = 2, kAngular = 3, kArcKind = 4, kDiameter = 5 };
    static constexpr int16_t kFirstDefPointCode = 10;
    static constexpr int16_t kLastDefPointCode = 15;

    DimensionGeometry() = default;
    DimensionGeometry(const DimensionGeometry&) = delete;
    DimensionGeometry& operator=(const DimensionGeometry&) = delete;

    // Copies the points, kind, text and value (not keepAngle, not pos) and empties the primitive list.
    void Assign(const DimensionGeometry& other);

    // Stores the point under group code 10 to 15; any other code stores nothing and returns false.
    bool SetDefPoint(int16_t code, const Point2d& point);
    bool GetDefPoint(int16_t code, Point2d& point) const;
    Point2d& DefPoint(int16_t code) { return points[code - kFirstDefPointCode]; }
    const Point2d& DefPoint(int16_t code) const { return points[code - kFirstDefPointCode]; }

    // Rebuilds the primitives after the definition point `code` moved (11: the text was moved).
    void Generate(int16_t code);
    // Rebuilds the primitives from the stored points without moving the dimension.
    void Regenerate();
    // Emits the primitives, regenerating an empty list first; false without a database or style.
    bool Draw(ViewContext& view);
    bool WriteDxf(DxfEntitySink& sink);
    // Dimensions never enlarge the drawing's extents.
    void GetExtents(Point2d&, Point2d&) const {}
    // Transforms the points (not the extent in point 12 of the radial kinds, whose value scales
    // instead) and empties the list.
    void Transform(const AffineMatrix& matrix);
    // Rotated, aligned: 10, 11, 13, 14, 15; radial: 10, 13, 14; angular: 10, 11, 13, 14, 15, 12;
    // diameter: 10, 14, 15.
    void GetGripPoints(PointArray& points) const;
    // Moves the point of each listed grip by the offset and generates for it; the number of indices.
    int32_t MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset);
    // Rotated and aligned only: the two extension lines and the dimension line (end point, midpoint,
    // intersection, perpendicular, nearest) and the text centre as a node.
    void GetSnapFeatures(const AffineMatrix& matrix, DynArray<SnapFeature>& features) const;
    // Kind (i32), points 10 to 15 (x, y as f64), value (f64), text (bytes and a zero byte).
    bool Save(ProjectArchive& archive) const;
    bool Load(ProjectArchive& archive);
    // "Type : Rotated" ... "Type : Arc" appended for kinds 0 to 4.
    void GetTypeText(std::string& out) const;

    SimpleList<DimPrimitive> primitives;
    uint8_t keepAngle = 0;  // the rotated kind keeps `value` instead of following point 10
    Point2d points[6];      // group codes 10 to 15
    int32_t kind = kAligned;
    std::string text;
    // Rotated, aligned: direction of the dimension line; radial: radius; diameter: diameter.
    double value = 0.0;
    int32_t pos = 0;        // angular: the placement case 1 to 4 of the last generation

private:
    template <typename Sink>
    bool EmitPrimitives(Sink& sink);
    // The style's sizes times its scale.
    struct Sizes {
        double h, g, e, o, a, widthRatio;
    };
    static bool CurrentSizes(Sizes& sizes);

    void GenerateAligned(int16_t code, const Sizes& s, bool placing);
    void GenerateRotated(int16_t code, const Sizes& s);
    void BuildLinearPrimitives(const Sizes& s);
    void GenerateRadial(int16_t code, const Sizes& s);
    void GenerateDiameter(int16_t code, const Sizes& s);
    void GenerateAngular(int16_t code, const Sizes& s);
    // The text and its extent for the radial kinds, rebuilt when the text or the list is empty.
    void MeasureRadialText(const char* prefix, double number, double height);

    void AddLine(const Point2d& start, const Point2d& end);
    void AddArc(const Point2d& centre, double radius, double start, double end);
    void AddArrow(const Point2d& tip, double direction);
    // A text whose direction points left or straight down is turned half round so that it reads
    // upright; `width` is its extent along the direction, needed when it is not centred.
    void AddText(const Point2d& at, double height, double angle, bool centred, double width = 0.0);
};
