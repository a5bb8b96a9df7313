// The whole trace of a small raster into a drawing (TraceRunProcess, pixel units), and what came
// out of it in raster terms: the entity kinds and the traced geometry sampled every half pixel.
#pragma once

#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/HandleArray.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "raster/RasterImage.h"
#include "trace/TraceOptions.h"
#include "trace/TraceRunProcess.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// A sample of traced output already flipped into raster terms, so tests can compare it directly
// with pixel columns and rows.
struct TracedPoint {
    double x, y; // column and row, y downwards
};

struct TracedCircle {
    double x, y, radius; // in raster terms
};

// Filled by FigureTracer::Collect from the entities of one trace; the counts, samples and rings
// all start empty for each call of Trace.
struct TracedFigures {
    // Stays kNotRun when the raster copy fails, and then every other field stays empty too.
    TraceRunProcess::Outcome outcome = TraceRunProcess::Outcome::kNotRun;
    int entities = 0;
    int arcs = 0;            // arc entities
    int bulgedSegments = 0;  // polyline segments with a bulge
    int straightSegments = 0;
    std::vector<TracedCircle> circles;
    std::vector<TracedPoint> points; // every half pixel along the output
    std::vector<TracedPoint> vertices;
    std::vector<std::vector<TracedPoint>> rings; // closed polylines and circles, sampled in order
    std::vector<const GxPolyPolygon*> polygons;

    // Whether the point lies inside the rings (even-odd).
    bool Covers(double x, double y) const
    {
        // Even-odd counting across all rings, so a point inside both an outer ring and a hole ring
        // counts as outside.
        bool inside = false;
        for (const std::vector<TracedPoint>& ring : rings) {
            // Pairs each sample with the one before it, and the first with the last, so the ring
            // is closed. An empty ring does no steps, because the test i < 0 fails at once.
            for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const TracedPoint& a = ring[i];
                const TracedPoint& b = ring[j];
                // Casts a ray towards +x and flips on each edge that crosses row y. The division
                // only runs when a.y and b.y lie on opposite sides of y, so the two never match
                // there.
                if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
                    inside = !inside;
            }
        }
        return inside;
    }

    bool HasCurves() const { return !circles.empty() || arcs > 0 || bulgedSegments > 0; }

    // The largest distance of the output from the nearest of the given points.
    double FarthestFrom(const std::vector<TracedPoint>& truth) const
    {
        // Returns 0 when there are no output samples.
        double farthest = 0;
        for (const TracedPoint& p : points)
            farthest = std::max(farthest, NearestDistance(truth, p));
        return farthest;
    }

    static double NearestDistance(const std::vector<TracedPoint>& among, const TracedPoint& p)
    {
        // Stays 1e300 when the list is empty, so an empty truth list makes any output look far
        // off.
        double nearest = 1e300;
        for (const TracedPoint& q : among)
            nearest = std::min(nearest, std::hypot(q.x - p.x, q.y - p.y));
        return nearest;
    }
};

class FigureTracer {
public:
    // engine_ is declared before previous_, so the engine exists before its context is bound to
    // the thread. The destructor puts back the context that was bound before.
    FigureTracer() : previous_(SetThreadSessionContext(&engine_.Context())) { engine_.Database().New(); }
    ~FigureTracer() { SetThreadSessionContext(previous_); }
    FigureTracer(const FigureTracer&) = delete;
    FigureTracer& operator=(const FigureTracer&) = delete;

    DrawingDatabase& Database() { return engine_.Database(); }

    // Traces a copy of the 1-bit raster by the method (1 centre line, 2 outline) with the live
    // settings, which take the method.
    TracedFigures Trace(const RasterImage& raster, int32_t method)
    {
        // Writes the shared live settings, so the method stays set after Trace returns.
        TraceSettings.i_AutoTraceWhat = method;
        // Starts a fresh drawing, so each call collects only the entities of its own trace.
        engine_.Database().New();
        RasterImage work;
        TracedFigures out;
        if (!work.CopyFrom(&raster))
            return out;
        work.SetResolution(3937); // 100 dpi
        HandleArray handles;
        TraceRunProcess process;
        process.Setup(nullptr, &engine_.Database(), &handles, &work, nullptr, method);
        process.Run();
        out.outcome = process.LastOutcome();
        // Must be set before Collect, because Row uses it to flip every sample.
        height_ = raster.Height();
        for (GxEntity* e : engine_.Database().CurrentBlock()->Entities())
            Collect(out, e);
        return out;
    }

private:
    // Turns drawing y (upwards) into a raster row (downwards). With height 10, y = 2 gives row 7.
    double Row(double y) const { return height_ - 1 - y; }

    // Each entity counts once in entities. A kind that none of the casts match adds nothing else.
    void Collect(TracedFigures& out, const GxEntity* e)
    {
        ++out.entities;
        if (const auto* line = dynamic_cast<const GxLine*>(e)) {
            ++out.straightSegments;
            AddStraight(out, line->Start().x, line->Start().y, line->End().x, line->End().y);
        } else if (const auto* arc = dynamic_cast<const GxArc*>(e)) {
            ++out.arcs;
            AddArc(out, arc->Centre().x, arc->Centre().y, arc->Radius(), arc->StartAngle(),
                   arc->EndAngle() - arc->StartAngle());
        } else if (const auto* circle = dynamic_cast<const GxCircle*>(e)) {
            // Only the centre is flipped. The radius is a length and needs no change.
            out.circles.push_back({circle->Centre().x, Row(circle->Centre().y), circle->Radius()});
            const size_t start = out.points.size();
            AddArc(out, circle->Centre().x, circle->Centre().y, circle->Radius(), 0, 2 * std::numbers::pi);
            // The circle's own samples, from start to the end of points, become one closed ring.
            out.rings.emplace_back(out.points.begin() + static_cast<std::ptrdiff_t>(start), out.points.end());
        } else if (const auto* polyline = dynamic_cast<const GxPolyline*>(e)) {
            AddPolyline(out, *polyline);
        } else if (const auto* polygon = dynamic_cast<const GxPolyPolygon*>(e)) {
            // Keeps pointers into the tracer's own drawing database rather than copies.
            out.polygons.push_back(polygon);
            for (int32_t i = 0; i < polygon->RingCount(); ++i)
                AddPolyline(out, *polygon->Ring(i));
        }
    }

    // Takes n as twice the length, with at least 1, so a line of length 3 gives n = 6 and 7
    // samples half a unit apart. The end point repeats as the start of the next segment.
    void AddStraight(TracedFigures& out, double x0, double y0, double x1, double y1)
    {
        const int n = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 2));
        for (int i = 0; i <= n; ++i)
            out.points.push_back({x0 + (x1 - x0) * i / n, Row(y0 + (y1 - y0) * i / n)});
    }

    void AddArc(TracedFigures& out, double cx, double cy, double r, double a0, double sweep)
    {
        // n is twice the arc length, with at least 8. A full circle of radius 2 gives 2π·2·2 ≈ 25
        // steps.
        const int n = std::max(8, static_cast<int>(std::fabs(sweep) * r * 2));
        for (int i = 0; i <= n; ++i) {
            const double a = a0 + sweep * i / n;
            out.points.push_back({cx + r * std::cos(a), Row(cy + r * std::sin(a))});
        }
    }

    void AddPolyline(TracedFigures& out, const GxPolyline& p)
    {
        const int32_t n = p.VertexCount();
        for (int32_t i = 0; i < n; ++i)
            out.vertices.push_back({p.Vertex(i)->x, Row(p.Vertex(i)->y)});
        // A closed polyline has one more segment, from the last vertex back to vertex 0 through (i
        // + 1) % n. An open polyline with no vertices gets −1 segments and no steps.
        const int32_t segments = p.IsClosed() ? n : n - 1;
        const size_t start = out.points.size();
        for (int32_t i = 0; i < segments; ++i) {
            const PolylineVertex* v = p.Vertex(i);
            const PolylineVertex* w = p.Vertex((i + 1) % n);
            if (std::fabs(v->bulge) < 1e-5) {
                ++out.straightSegments;
                AddStraight(out, v->x, v->y, w->x, w->y);
                continue;
            }
            ++out.bulgedSegments;
            // The bulge is tan(θ/4), so θ is the arc's included angle, and its sign gives the
            // turning direction.
            const double theta = 4 * std::atan(v->bulge);
            const double dx = w->x - v->x, dy = w->y - v->y;
            const double chord = std::hypot(dx, dy);
            // Coincident vertices give no direction for the centre, so the segment adds no
            // samples.
            if (chord < 1e-9)
                continue;
            // The centre's distance from the chord midpoint. A bulge of 1 gives θ = π and tan(π/2)
            // is huge, so the offset is about 0 and the semicircle centres on the midpoint.
            const double offset = chord / 2 / std::tan(theta / 2);
            // Moves along the left normal (−dy, dx) of the chord, scaled to unit length.
            const double cx = (v->x + w->x) / 2 - dy / chord * offset;
            const double cy = (v->y + w->y) / 2 + dx / chord * offset;
            // The arc starts at v's angle round the centre and sweeps θ, so it ends at w.
            AddArc(out, cx, cy, std::hypot(v->x - cx, v->y - cy), std::atan2(v->y - cy, v->x - cx), theta);
        }
        // A closed polyline whose segments gave no samples adds no ring.
        if (p.IsClosed() && out.points.size() > start)
            out.rings.emplace_back(out.points.begin() + static_cast<std::ptrdiff_t>(start), out.points.end());
    }

    CommandEngine engine_;
    SessionContext* previous_;
    int32_t height_ = 0;
};
