/*
 * Implements the polyline entity: a list of vertices, each with a position, a bulge for the
 * segment leaving it and start and end widths, plus a closed flag. Draw walks the segments in
 * order and flattens bulged ones through AppendBulgeArc. It feeds a RunCollector that joins
 * consecutive wide segments into one filled polygon and consecutive thin ones into one polyline,
 * flushing when the kind changes. AppendOutline flattens the same segments into one chain for a
 * poly-polygon. The standalone record adds a closed byte to the shared vertex record; the ring
 * record has none and loads as closed.
 */
#include "drawing/GxPolyline.h"

#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/Angle.h"
#include "drawing/Geometry.h"
#include "drawing/GxLayer.h"
#include "drawing/LanguageTable.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "drawing/SnapFeature.h"

#include <algorithm>
#include <cmath>
#include <string>

GX_IMPLEMENT_OBJECT_CLASS(GxPolyline, GxEntity)

namespace {

// Five f64 per vertex in a record.
constexpr uint64_t kVertexRecordBytes = 5 * 8;

// The points collected while drawing (grow step 16).
using PointBuffer = DynArray<Point2d>;

// Widths at or below the tolerance count as thin, so a zero width never builds a band.
bool IsWide(double width)
{
    return width > kGeometryTolerance;
}

// Either sign counts; the bulge belongs to the segment that leaves the vertex.
bool IsArc(double bulge)
{
    return std::fabs(bulge) > kGeometryTolerance;
}

// A negative distance moves to the opposite side, which is how the right-hand sides are built.
Point2d Offset(const Point2d& point, double distance, double angle)
{
    return Point2d(point.x + distance * std::cos(angle), point.y + distance * std::sin(angle));
}

void WidenBox(const Point2d& point, Point2d& minimum, Point2d& maximum)
{
    minimum.x = std::min(minimum.x, point.x);
    minimum.y = std::min(minimum.y, point.y);
    maximum.x = std::max(maximum.x, point.x);
    maximum.y = std::max(maximum.y, point.y);
}

// The runs of one Draw: the left and right sides of the pending wide run or the pending thin run.
class RunCollector {
public:
    explicit RunCollector(ViewContext& view) : view_(view) {}

    // Set by Draw before each segment's points are added; Flush reads it to choose which buffers
    // to send.
    bool wide = false;  // the kind of the pending run
    // Wide segments fill left and right; thin segments add their start point or flattened arc to
    // thin.
    PointBuffer left{16}, right{16}, thin{16};

    // Sends the pending run: a wide run as one polygon out along the left side and back along the
    // right; a thin run, after `last` is appended, as one polyline.
    void Flush(const Point2d& last)
    {
        // With left L0 L1 L2 and right R0 R1 R2, the polygon is L0 L1 L2 R2 R1 R0; `last` is not
        // needed because the band already holds the run's end.
        if (wide) {
            std::reverse(right.begin(), right.end());
            left.Append(right);
            view_.DrawPolygon(left.Count(), left.Data());
            // Emptied so that the next run starts fresh.
            left.SetSize(0);
            right.SetSize(0);
        } else {
            // thin holds start points only, so the run's end point is supplied here.
            thin.Add(last);
            view_.DrawPolyline(thin.Count(), thin.Data());
            thin.SetSize(0);
        }
    }

    // The band of a wide arc: the half width runs linearly from h0 at the first arc point to
    // endWidth / 2 at the last.
    void AddWideArc(const PointBuffer& q, double startWidth, double endWidth)
    {
        // q needs at least two points (q[1], q[m - 2]). With widths 2 and 6 and m = 5, h0 = 1 and
        // step = 0.5, giving half widths 1, 1.5, 2, 2.5 and 3.
        const int32_t m = q.Count();
        const double h0 = startWidth / 2.0;
        const double step = m > 1 ? (endWidth - startWidth) / (m - 1) * 0.5 : 0.0;
        const double first = VectorAngle(q[0], q[1]) + kHalfPi;
        left.Add(Offset(q[0], h0, first));
        right.Add(Offset(q[0], -h0, first));
        for (int32_t j = 1; j < m - 1; ++j) {
            Point2d l, r;
            // Each interior point is given its neighbours and the half widths at all three points.
            OffsetCorner(q[j - 1], q[j], q[j + 1], h0 + (j - 1) * step, h0 + j * step, h0 + (j + 1) * step, l, r);
            left.Add(l);
            right.Add(r);
        }
        const double last = VectorAngle(q[m - 2], q[m - 1]) + kHalfPi;
        left.Add(Offset(q[m - 1], endWidth / 2.0, last));
        right.Add(Offset(q[m - 1], -endWidth / 2.0, last));
    }

    // A wide straight segment adds its own two points per side; consecutive ones are not mitred.
    void AddWideSegment(const PolylineVertex& v, const PolylineVertex& w)
    {
        // The band starts with the leaving vertex's start width and ends with the arriving
        // vertex's end width, matching the test in Draw.
        const double normal = VectorAngle(v, w) + kHalfPi;
        left.Add(Offset(v, v.startWidth / 2.0, normal));
        left.Add(Offset(w, w.endWidth / 2.0, normal));
        right.Add(Offset(v, -v.startWidth / 2.0, normal));
        right.Add(Offset(w, -w.endWidth / 2.0, normal));
    }

private:
    ViewContext& view_;
};

}  // namespace

const PolylineVertex* GxPolyline::Vertex(int32_t index) const
{
    // Null outside the list, which lets MoveVertices skip bad indices.
    return index >= 0 && index < vertices_.Count() ? &vertices_[index] : nullptr;
}

PolylineVertex* GxPolyline::Vertex(int32_t index)
{
    return index >= 0 && index < vertices_.Count() ? &vertices_[index] : nullptr;
}

void GxPolyline::TakeVertices(GxPolyline& other)
{
    // Without this check, moving a list onto itself would lose it.
    if (&other == this)
        return;
    vertices_ = std::move(other.vertices_);
    closed_ = other.closed_;
}

void GxPolyline::CopyFrom(const GxObject& source)
{
    GxEntity::CopyFrom(source);
    // Without the self check, Clear would empty the source before it is copied.
    if (!source.IsKindOf(&classDescriptor) || &source == this)
        return;
    const auto& polyline = static_cast<const GxPolyline&>(source);
    vertices_.Clear();
    // Vertices are copied only when the storage could be sized; the closed flag is copied either
    // way.
    if (vertices_.SetSize(polyline.vertices_.Count()))
        std::copy(polyline.vertices_.begin(), polyline.vertices_.end(), vertices_.begin());
    closed_ = polyline.closed_;
}

bool GxPolyline::SaveVertices(ProjectArchive& archive) const
{
    if (!archive.WriteU32(static_cast<uint32_t>(vertices_.Count())))
        return false;
    for (const PolylineVertex& v : vertices_) {
        if (!archive.WriteF64(v.x) || !archive.WriteF64(v.y) || !archive.WriteF64(v.bulge)
            || !archive.WriteF64(v.startWidth) || !archive.WriteF64(v.endWidth))
            return false;
    }
    return true;
}

bool GxPolyline::LoadVertices(ProjectArchive& archive, uint32_t recordEnd)
{
    uint32_t count = 0;
    if (!archive.ReadU32(count))
        return false;
    // The count comes from the file: the vertices must fit in what is left of the record.
    const uint64_t available = recordEnd > archive.Position() ? recordEnd - archive.Position() : 0;
    // A drawing holds hundreds of thousands of short polylines, and few of them grow after loading:
    // room for their own vertices only.
    if (uint64_t(count) * kVertexRecordBytes > available || !vertices_.SetSizeExactly(static_cast<int32_t>(count)))
        return false;
    // A failed read leaves the vertices read so far in place.
    for (PolylineVertex& v : vertices_) {
        if (!archive.ReadF64(v.x) || !archive.ReadF64(v.y) || !archive.ReadF64(v.bulge)
            || !archive.ReadF64(v.startWidth) || !archive.ReadF64(v.endWidth))
            return false;
    }
    return true;
}

bool GxPolyline::Save(ProjectArchive& archive) const
{
    return GxEntity::Save(archive) && SaveVertices(archive) && archive.WriteU8(closed_);
}

bool GxPolyline::Load(ProjectArchive& archive)
{
    const uint32_t recordEnd = archive.RecordEnd();
    if (!GxEntity::Load(archive) || !LoadVertices(archive, recordEnd))
        return false;
    // A record written before the flag existed ends here: the polyline keeps its state (open).
    if (archive.Position() >= recordEnd)
        return archive.CheckOlderFormEnd();
    uint8_t closed = 0;
    if (!archive.ReadU8(closed))
        return false;
    // Any non-zero byte becomes 1.
    closed_ = closed != 0 ? 1 : 0;
    return true;
}

bool GxPolyline::SaveRing(ProjectArchive& archive) const
{
    // No closed byte: the poly-polygon reader takes rings until the record's end.
    return GxEntity::Save(archive) && SaveVertices(archive);
}

bool GxPolyline::LoadRing(ProjectArchive& archive, uint32_t recordEnd)
{
    if (!GxEntity::Load(archive) || !LoadVertices(archive, recordEnd))
        return false;
    // A ring record has no flag, so every loaded ring is closed.
    closed_ = 1;
    return true;
}

bool GxPolyline::AppendBulgeArc(const ViewContext& view, const Point2d& from, const Point2d& to, double bulge,
                                DynArray<Point2d>& points)
{
    Point2d centre;
    double radius = 0.0;
    // When no arc can be built, nothing is appended and the caller draws a straight segment.
    if (!ArcFromBulge(from, to, bulge, centre, &radius))
        return false;
    double a1 = VectorAngle(centre, from);
    double a2 = VectorAngle(centre, to);
    // The swap makes the sweep run counter-clockwise from a1 to a2 for either sign.
    if (bulge < 0.0)
        std::swap(a1, a2);
    // For example, a1 = 3π/2 and a2 = π/2 become a1 = -π/2, a sweep of π.
    while (a2 < a1)
        a1 -= kTwoPi;
    const int32_t first = points.Count();
    // Points are appended after those already present; first marks where this arc starts, for the
    // reversal.
    view.TessellateArcToBuffer(centre, radius, a1, a2, points);
    if (bulge < 0.0)
        std::reverse(points.begin() + first, points.end());  // clockwise: from `from` to `to`
    return true;
}

bool GxPolyline::Draw(ViewContext& view)
{
    GxEntity::Draw(view);
    const int32_t n = vertices_.Count();
    if (n == 0)
        return true;
    RunCollector runs(view);
    PointBuffer arc(16);
    for (int32_t i = 0; i < n; ++i) {
        const PolylineVertex& v = vertices_[i];
        // For an open polyline the last vertex begins no segment; it ends the pending run here.
        if (i == n - 1 && !closed_) {
            runs.Flush(v);
            return true;
        }
        // The closing segment of a closed polyline wraps to vertex 0.
        const PolylineVertex& w = vertices_[i == n - 1 ? 0 : i + 1];
        const bool wide = IsWide(v.startWidth) || IsWide(w.endWidth);
        // At i = 0 nothing is pending; a change of kind sends the previous run, ending it at v.
        if (i > 0 && wide != runs.wide)
            runs.Flush(v);
        runs.wide = wide;

        arc.SetSize(0);
        // An arc that cannot be built falls through to the straight branches.
        if (IsArc(v.bulge) && AppendBulgeArc(view, v, w, v.bulge, arc)) {
            if (wide)
                runs.AddWideArc(arc, v.startWidth, w.endWidth);
            else
                runs.thin.Append(arc);
        } else if (wide) {
            runs.AddWideSegment(v, w);
        } else {
            // Only the start point is added; the end comes from the next segment or from Flush.
            runs.thin.Add(v);
        }
    }
    // For a wide run the argument is not used.
    runs.Flush(vertices_[0]);  // closed: the thin run ends back at the first vertex
    return true;
}

void GxPolyline::AppendOutline(const ViewContext& view, DynArray<Point2d>& points) const
{
    const int32_t n = vertices_.Count();
    // Three vertices give two segments when open and three when closed.
    const int32_t segments = closed_ ? n : n - 1;
    for (int32_t i = 0; i < segments; ++i) {
        const PolylineVertex& v = vertices_[i];
        const PolylineVertex& w = vertices_[(i + 1) % n];
        // The arc's end point is dropped so that the next segment's start is not added twice.
        if (IsArc(v.bulge) && AppendBulgeArc(view, v, w, v.bulge, points))
            points.SetSize(points.Count() - 1);  // the end point starts the next segment
        else
            points.Add(v);
    }
    // A closed chain gets no end point here; GxPolyPolygon::Draw repeats the first point itself.
    if (!closed_ && n > 0)
        points.Add(vertices_[n - 1]);
}

void GxPolyline::GetExtents(Point2d& minimum, Point2d& maximum) const
{
    // Only the vertices widen the caller's box.
    for (const PolylineVertex& v : vertices_)
        WidenBox(v, minimum, maximum);
}

void GxPolyline::Transform(const AffineMatrix& matrix)
{
    GxEntity::Transform(matrix);
    for (PolylineVertex& v : vertices_)
        v.Transform(matrix);
}

void GxPolyline::GetGripPoints(PointArray& points) const
{
    // Grip i is vertex i.
    for (const PolylineVertex& v : vertices_)
        points.Add(v);
}

void GxPolyline::MoveVertices(const DynArray<int32_t>& indices, const Point2d& offset)
{
    for (int32_t index : indices) {
        // An index outside the list is skipped, and a repeated index moves its vertex once per
        // occurrence.
        if (PolylineVertex* v = Vertex(index)) {
            v->x += offset.x;
            v->y += offset.y;
        }
    }
}

void GxPolyline::MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    MoveVertices(indices, offset);
}

void GxPolyline::GetStretchPoints(PointArray& points) const
{
    // Stretch points are the grip points, so both use the same vertex indices.
    GetGripPoints(points);
}

void GxPolyline::MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    MoveVertices(indices, offset);
}

void GxPolyline::GetInfoText(std::string& text) const
{
    // Each label comes from GetLangString with a key and fallback text; the layer part is empty
    // when there is no layer.
    text = GetLangString("InfoPolylineType", "图元类型：多义线段", false) + "\n"
        + GetLangString("InfoHandle", "句柄:", false) + Handle().ToHexString() + GetLangString("InfoLayer", ",层:", false)
        + (Layer() ? Layer()->Name() : std::string()) + "\n" + GetLangString("InfoVertexCount", "顶点数:", false) + " "
        + std::to_string(vertices_.Count());
}

void GxPolyline::GetSnapFeatures(const Point2d*, const Point2d&, int32_t, const AffineMatrix& matrix,
                                 DynArray<SnapFeature>& features) const
{
    // n vertices give n - 1 line records, from vertex i - 1 to vertex i; the bulge and closed flag
    // are not consulted.
    for (int32_t i = 1; i < vertices_.Count(); ++i) {
        SnapFeature feature;
        feature.type = SnapFeature::kLine;
        feature.modes = kSnapModesOfLine;
        feature.handle = Handle();
        feature.start = vertices_[i - 1];
        feature.start.Transform(matrix);
        feature.end = vertices_[i];
        feature.end.Transform(matrix);
        features.Add(feature);
    }
}

void GxPolyline::GetTypeName(std::string& name) const
{
    name = "Polyline";
}
