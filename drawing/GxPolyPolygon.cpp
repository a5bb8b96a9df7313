#include "drawing/GxPolyPolygon.h"

#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxLayer.h"
#include "drawing/GxPolyline.h"
#include "drawing/LanguageTable.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "drawing/SnapFeature.h"

#include <string>

GX_IMPLEMENT_OBJECT_CLASS(GxPolyPolygon, GxEntity)

namespace {

// A ring takes its handle from the polyline, ring or record it is made from, so making it must not
// use up a handle of the drawing (a project load in particular consumes none).
std::unique_ptr<GxPolyline> MakeRing()
{
    DrawingDatabase* database = GetCurrentDatabase();
    const ObjectHandle counter = database ? database->NextHandle() : ObjectHandle();
    auto ring = std::make_unique<GxPolyline>();
    if (database)
        database->SetNextHandle(counter);
    return ring;
}

}  // namespace

void GxPolyPolygon::AddRing(GxPolyline& polyline)
{
    std::unique_ptr<GxPolyline> ring = MakeRing();
    ring->GxEntity::CopyFrom(polyline);  // handle, colour, width, block and layer; not the vertices
    // The poly-polygon owns its rings, so a ring's stored owner always resolves when it is read back.
    ring->SetOwner(this);
    ring->TakeVertices(polyline);
    rings_.Add(std::move(ring));
}

void GxPolyPolygon::CopyFrom(const GxObject& source)
{
    GxEntity::CopyFrom(source);
    if (!source.IsKindOf(&classDescriptor) || &source == this)
        return;
    const auto& other = static_cast<const GxPolyPolygon&>(source);
    rings_.RemoveAll();
    for (int32_t i = 0; i < other.RingCount(); ++i) {
        std::unique_ptr<GxPolyline> ring = MakeRing();
        ring->CopyFrom(*other.Ring(i));
        ring->SetOwner(this);
        rings_.Add(std::move(ring));
    }
}

bool GxPolyPolygon::Save(ProjectArchive& archive) const
{
    if (!GxEntity::Save(archive))
        return false;
    for (int32_t i = 0; i < rings_.Count(); ++i) {
        if (!rings_.At(i)->SaveRing(archive))
            return false;
    }
    return true;
}

bool GxPolyPolygon::Load(ProjectArchive& archive)
{
    const uint32_t recordEnd = archive.RecordEnd();
    if (!GxEntity::Load(archive))
        return false;
    rings_.RemoveAll();
    while (archive.Position() < recordEnd) {
        std::unique_ptr<GxPolyline> ring = MakeRing();
        if (!ring->LoadRing(archive, recordEnd))
            return false;  // a ring cut short or running past the record: the record is damaged
        ring->SetOwner(this);
        rings_.Add(std::move(ring));
    }
    return true;
}

bool GxPolyPolygon::Draw(ViewContext& view)
{
    GxEntity::Draw(view);
    DynArray<Point2d> points(256);
    DynArray<int32_t> counts(16);
    for (int32_t i = 0; i < rings_.Count(); ++i) {
        const int32_t before = points.Count();
        rings_.At(i)->AppendOutline(view, points);
        // Each ring ends where it starts: the display list's hit tests walk the rings as open chains,
        // so an edge left implicit could not be picked.
        if (points.Count() - before > 1) {
            const Point2d first = points[before];
            points.Add(first);
        }
        if (points.Count() > before)
            counts.Add(points.Count() - before);
    }
    if (!counts.IsEmpty())
        view.DrawPolyPolygon(counts.Count(), points.Data(), counts.Data());
    return true;
}

void GxPolyPolygon::GetExtents(Point2d& minimum, Point2d& maximum) const
{
    for (int32_t i = 0; i < rings_.Count(); ++i)
        rings_.At(i)->GetExtents(minimum, maximum);
}

void GxPolyPolygon::Transform(const AffineMatrix& matrix)
{
    GxEntity::Transform(matrix);
    for (int32_t i = 0; i < rings_.Count(); ++i)
        rings_.At(i)->Transform(matrix);
}

void GxPolyPolygon::GetGripPoints(PointArray& points) const
{
    for (int32_t i = 0; i < rings_.Count(); ++i)
        rings_.At(i)->GetGripPoints(points);
}

void GxPolyPolygon::MoveCombined(const DynArray<int32_t>& indices, const Point2d& offset)
{
    for (int32_t index : indices) {
        int32_t k = index;
        for (int32_t i = 0; i < rings_.Count() && k >= 0; ++i) {
            GxPolyline& ring = *rings_.At(i);
            if (k < ring.VertexCount()) {
                DynArray<int32_t> one;
                one.Add(k);
                ring.MoveGripPoints(one, offset);
                break;
            }
            k -= ring.VertexCount();
        }
    }
}

void GxPolyPolygon::MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    MoveCombined(indices, offset);
}

void GxPolyPolygon::GetStretchPoints(PointArray& points) const
{
    for (int32_t i = 0; i < rings_.Count(); ++i)
        rings_.At(i)->GetStretchPoints(points);
}

void GxPolyPolygon::MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    MoveCombined(indices, offset);
}

void GxPolyPolygon::GetInfoText(std::string& text) const
{
    text = GetLangString("InfoPolyPolygonType", "图元类型：多义线段", false) + "\n"
        + GetLangString("InfoHandle", "句柄:", false) + Handle().ToHexString() + GetLangString("InfoLayer", ",层:", false)
        + (Layer() ? Layer()->Name() : std::string()) + "\n" + GetLangString("InfoRingCount", "多边形数:", false) + " "
        + std::to_string(rings_.Count());
}

void GxPolyPolygon::GetSnapFeatures(const Point2d* reference, const Point2d& cursor, int32_t unused,
                                    const AffineMatrix& matrix, DynArray<SnapFeature>& features) const
{
    for (int32_t i = 0; i < rings_.Count(); ++i)
        rings_.At(i)->GetSnapFeatures(reference, cursor, unused, matrix, features);
}

void GxPolyPolygon::GetTypeName(std::string& name) const
{
    name = "PolyPolygon";
}
