// The last step of a trace: the primitives of a result become lines, polylines, circles, arcs and
// poly-polygons of the drawing, in one undo step.
#include "trace/TraceResult.h"
#include "trace/TraceText.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/HandleArray.h"
#include "trace/TraceArc.h"
#include "trace/TraceCircle.h"
#include "trace/TracePolyPolygon.h"
#include "trace/TracePolyline.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

Point2d ToWorld(const TraceWorldMapping& mapping, double x, double y)
{
    return Point2d(mapping.X(x), mapping.Y(y));
}

std::unique_ptr<GxEntity> MakeEntity(TracePrimitive* p, const TraceWorldMapping& mapping)
{
    switch (p->type) {
    case TracePrimitive::kLine: {
        Point3d start;
        Point3d end;
        p->GetStartPoint(start);
        p->GetEndPoint(end);
        return std::make_unique<GxLine>(ToWorld(mapping, start.x, start.y), ToWorld(mapping, end.x, end.y));
    }
    case TracePrimitive::kPolyline: {
        auto entity = std::make_unique<GxPolyline>();
        TraceResult::CopyPolylineToEntity(static_cast<TracePolyline*>(p), *entity, mapping);
        return entity;
    }
    case TracePrimitive::kCircle: {
        const auto* circle = static_cast<TraceCircle*>(p);
        return std::make_unique<GxCircle>(ToWorld(mapping, circle->centre.x, circle->centre.y),
                                          mapping.Length(circle->radius));
    }
    case TracePrimitive::kArc: {
        const auto* arc = static_cast<TraceArc*>(p);
        auto entity = std::make_unique<GxArc>(ToWorld(mapping, arc->centre.x, arc->centre.y),
                                              mapping.Length(arc->radius), arc->startAngle, arc->endAngle);
        entity->NormalizeAngles();
        return entity;
    }
    case TracePrimitive::kPolyPolygon: {
        const auto* polygon = static_cast<TracePolyPolygon*>(p);
        TracePolyline* outer = polygon->FirstRing();
        if (!outer)
            return nullptr;
        auto entity = std::make_unique<GxPolyPolygon>();
        // The holes first, in ring order, the outer ring last.
        for (auto* ring = static_cast<TracePolyline*>(outer->next); ring && ring != outer;
             ring = static_cast<TracePolyline*>(ring->next)) {
            GxPolyline polyline;
            TraceResult::CopyPolylineToEntity(ring, polyline, mapping);
            entity->AddRing(polyline);
        }
        GxPolyline polyline;
        TraceResult::CopyPolylineToEntity(outer, polyline, mapping);
        entity->AddRing(polyline);
        return entity;
    }
    default:
        return nullptr;
    }
}

} // namespace

bool TraceResult::CopyPolylineToEntity(const TracePolyline* polyline, GxPolyline& entity,
                                       const TraceWorldMapping& mapping)
{
    if (!polyline)
        return false;
    const TraceVertex* first = polyline->First();
    if (first) {
        const TraceVertex* v = first;
        do {
            // The drawing ends a segment with the end width of its last vertex: give it the width of
            // the segment that arrives there, so a traced segment keeps one width along its length.
            const TraceVertex* arriving = v == first && !polyline->closed ? v : v->prev;
            entity.AddVertex(PolylineVertex(ToWorld(mapping, v->x, v->y), v->bulge, mapping.Length(v->startWidth),
                                            mapping.Length(arriving->startWidth)));
            v = v->next;
        } while (v != first);
    }
    entity.SetClosed(polyline->closed);
    return true;
}

void TraceResult::AddToDrawing(DrawingDatabase& database, HandleArray& handles, const std::string& layerName,
                               const TraceWorldMapping& mapping)
{
    GxBlock* block = database.CurrentBlock();
    if (!block)
        return;
    auto record = std::make_unique<EntityUndoRecord>();
    record->label = TraceText("TraceUndo", "绘制多义线段");
    GxLayer* named = database.LayerList() ? database.LayerList()->FindLayer(layerName) : nullptr;
    const int32_t handlesBefore = handles.Count();
    try {
        for (TracePrimitive* p = first_; p; p = p->next) {
            std::unique_ptr<GxEntity> entity = MakeEntity(p, mapping);
            if (!entity)
                continue;
            database.AssignCurrentLayer(entity.get());
            if (named)
                entity->SetLayer(named);
            // The handle is listed before the block takes the entity, so that a failure after it
            // finds every entity the block holds.
            if (!handles.Add(entity->Handle()))
                throw std::bad_alloc();
            if (!block->AddEntity(entity.get())) {
                handles.SetSize(handles.Count() - 1);
                if (entity->Handle().IsNull() || block->FindEntity(entity->Handle()))
                    throw std::logic_error("A traced entity has no handle of its own.");
                throw std::bad_alloc();
            }
            const GxEntity* added = entity.release();
            record->AddEntity(added, EntityUndoRecord::kAdded);
        }
    } catch (...) {
        // All or nothing: a trace that stops half way must not leave some of its entities behind
        // with no undo step, nor lose others without a word.
        for (int32_t i = handlesBefore; i < handles.Count(); ++i)
            block->DeleteEntity(handles[i]);
        handles.SetSize(handlesBefore);
        throw;
    }
    if (handles.Count() > handlesBefore)
        database.PushUndo(record.release());
}
