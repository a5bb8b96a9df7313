// The polyline entity: a chain of straight and circular segments with a width at each end of every
// segment. The tracer makes most of them (centre lines with varying widths and bulges); commands make
// them too.
//
// Drawing splits the chain into runs: consecutive thin segments become one polyline through their
// vertices and arc points, consecutive wide segments one filled polygon that goes out along their
// left side and back along their right side, the width running linearly along each segment.
//
// Record: the entity record, u32 vertex count, per vertex five f64 (x, y, bulge, start width, end
// width), then one byte for the closed flag. Older records end after the vertices; the flag is read
// only when the record extends beyond them, so those polylines load open as before, and older
// readers, which seek every record through the file's index, skip the byte. A record that ends after
// the vertices where the file's next record does not begin is damaged, not older.
#pragma once

#include "drawing/DynArray.h"
#include "drawing/GxEntity.h"
#include "drawing/PolylineVertex.h"

#include <cstdint>

using VertexArray = DynArray<PolylineVertex>;

class GxPolyline : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(GxPolyline)
public:
    GxPolyline() = default;

    void AddVertex(const PolylineVertex& vertex) { vertices_.Add(vertex); }
    int32_t VertexCount() const { return vertices_.Count(); }
    // Null for an index outside 0 .. count - 1.
    const PolylineVertex* Vertex(int32_t index) const;
    PolylineVertex* Vertex(int32_t index);
    const VertexArray& Vertices() const { return vertices_; }
    bool IsClosed() const { return closed_ != 0; }
    void SetClosed(bool closed) { closed_ = closed ? 1 : 0; }
    // Takes the other polyline's vertex storage and closed flag; the other is left without vertices.
    void TakeVertices(GxPolyline& other);

    // Base fields; from a polyline also every vertex and the closed flag.
    void CopyFrom(const GxObject& source) override;
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;
    // The record of a ring of a poly-polygon: the entity record, the count and the vertices, without
    // the closed flag (rings are always closed).
    bool SaveRing(ProjectArchive& archive) const;
    // Reads a ring record that must end by `recordEnd`; the ring is closed.
    bool LoadRing(ProjectArchive& archive, uint32_t recordEnd);

    bool Draw(ViewContext& view) override;
    // The vertex points; bulges and widths are not considered.
    void GetExtents(Point2d& minimum, Point2d& maximum) const override;
    // Width as every entity, then every vertex point; bulges and vertex widths stay (so a mirrored
    // polyline's arcs bend the other way relative to its chords).
    void Transform(const AffineMatrix& matrix) override;
    // Every vertex point, grip i = vertex i.
    void GetGripPoints(PointArray& points) const override;
    void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    void GetStretchPoints(PointArray& points) const override;
    void MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    void GetInfoText(std::string& text) const override;
    // One line record per segment between consecutive vertices (the chord of an arc); the closing
    // segment of a closed polyline gives none.
    void GetSnapFeatures(const Point2d* reference, const Point2d& cursor, int32_t unused, const AffineMatrix& matrix,
                         DynArray<SnapFeature>& features) const override;
    void GetTypeName(std::string& name) const override;

    // The outline as one point list for a filled area: each segment adds its points but its end
    // point, arcs flattened for the view's zoom; the closing segment too when the polyline is closed.
    void AppendOutline(const ViewContext& view, DynArray<Point2d>& points) const;
    // The points of the arc of a bulge segment from `from` to `to`, both ends included, in that
    // direction. False (nothing appended) when the segment is too short or too flat to be an arc.
    static bool AppendBulgeArc(const ViewContext& view, const Point2d& from, const Point2d& to, double bulge,
                               DynArray<Point2d>& points);

private:
    bool SaveVertices(ProjectArchive& archive) const;
    bool LoadVertices(ProjectArchive& archive, uint32_t recordEnd);
    void MoveVertices(const DynArray<int32_t>& indices, const Point2d& offset);

    VertexArray vertices_{16};
    uint8_t closed_ = 0;
};
