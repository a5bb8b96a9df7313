// The poly-polygon entity: several closed outlines (rings), each a complete polyline, that together
// bound one area; the tracer emits filled regions this way, one ring per outline. Almost every
// operation is forwarded to the rings in ring order.
//
// It is shown as one filled area with holes: the rings, arcs flattened for the zoom, form one
// poly-polygon of the display list filled by the odd-even rule (a point inside an even number of
// rings is outside), so it is drawn, hit-tested and printed like every other entity.
//
// Record: the entity record, then each ring's record (entity record, u32 vertex count, vertices) one
// after the other, with no ring count. A reader takes ring records until the record's extent, known
// from the next record's offset, is used up; rings are closed.
#pragma once

#include "drawing/GxEntity.h"
#include "drawing/PolylineArray.h"

#include <cstdint>

class GxPolyline;

class GxPolyPolygon : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(GxPolyPolygon)
public:
    GxPolyPolygon() = default;

    // Appends a ring made from the polyline: its entity fields are copied, its vertices and closed
    // flag move into the ring, and the polyline is left without vertices. The ring belongs to this
    // poly-polygon.
    void AddRing(GxPolyline& polyline);
    int32_t RingCount() const { return rings_.Count(); }
    // Null outside 0 .. count - 1.
    GxPolyline* Ring(int32_t index) const { return rings_.At(index); }
    void SetFillFlag(int32_t flag) { fillFlag_ = flag; }
    int32_t FillFlag() const { return fillFlag_; }

    // Base fields; from a poly-polygon also a copy of every ring (the fill flag stays).
    void CopyFrom(const GxObject& source) override;
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    bool Draw(ViewContext& view) override;
    void GetExtents(Point2d& minimum, Point2d& maximum) const override;
    void Transform(const AffineMatrix& matrix) override;
    // The rings' grip points one ring after the other; index k names the k-th of that list.
    void GetGripPoints(PointArray& points) const override;
    void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    void GetStretchPoints(PointArray& points) const override;
    void MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    void GetInfoText(std::string& text) const override;
    // Each ring's records, carrying the ring's own handle.
    void GetSnapFeatures(const Point2d* reference, const Point2d& cursor, int32_t unused, const AffineMatrix& matrix,
                         DynArray<SnapFeature>& features) const override;
    void GetTypeName(std::string& name) const override;

private:
    // Each index k moves the vertex that is the k-th point of the rings' combined list.
    void MoveCombined(const DynArray<int32_t>& indices, const Point2d& offset);

    PolylineArray rings_;
    int32_t fillFlag_ = 0;
};
