// The drawing on the synthetic machine table, known to the millimetre: pen strokes (lines, a circle,
// an arc and two letter-like marks) painted into the table picture the camera films, and the
// distances that hold traced entities to it.
#pragma once

#include "drawing/GxArc.h"
#include "drawing/GxCircle.h"
#include "drawing/GxEntity.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/Point2d.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// One pen stroke along its centre line, in table millimetres (x right, y up): a segment from `a` to
// `b`, or an arc counter-clockwise from `start` to `end` (radians) around `centre`.
struct Stroke {
    bool isArc = false;
    Point2d a, b;
    Point2d centre;
    double radius = 0, start = 0, end = 0;

    static Stroke Segment(Point2d from, Point2d to) { return {false, from, to, {}, 0, 0, 0}; }
    static Stroke Arc(Point2d centre, double radius, double start, double end)
    {
        return {true, {}, {}, centre, radius, start, end};
    }

    Point2d At(double t) const  // t from 0 to 1 along the stroke
    {
        if (!isArc)
            return Point2d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        const double angle = start + (end - start) * t;
        return Point2d(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    double Length() const { return isArc ? radius * (end - start) : std::hypot(b.x - a.x, b.y - a.y); }

    double DistanceTo(const Point2d& p) const
    {
        if (!isArc) {
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
        }
        double angle = std::atan2(p.y - centre.y, p.x - centre.x);
        while (angle < start)
            angle += 2 * std::numbers::pi;
        if (angle <= end)
            return std::abs(std::hypot(p.x - centre.x, p.y - centre.y) - radius);
        const auto distance = [&p](const Point2d& q) { return std::hypot(p.x - q.x, p.y - q.y); };
        return std::min(distance(At(0)), distance(At(1)));
    }
};

struct TableDrawing {
    // The table picture reaches beyond every picture the scan takes, so the camera sees paper only.
    static constexpr double kWidth = 140, kHeight = 110;  // mm
    static constexpr double kPixelsPerMm = 20;
    static constexpr double kPenWidth = 0.6;             // mm, a fine felt pen
    static constexpr Point2d kCircleCentre{22, 30};
    static constexpr double kCircleRadius = 8;
    static constexpr Point2d kArcCentre{42, 28};
    static constexpr double kArcRadius = 6;

    std::vector<Stroke> strokes = {
        Stroke::Segment({10, 10}, {50, 10}),  // a 40 mm line
        Stroke::Segment({58, 14}, {58, 44}),  // a 30 mm line
        Stroke::Arc(kCircleCentre, kCircleRadius, 0, 2 * std::numbers::pi),
        Stroke::Arc(kArcCentre, kArcRadius, 0, std::numbers::pi),  // the upper half
        Stroke::Segment({28, 48}, {36, 48}),  // "T": an 8 mm bar on a 6 mm stem
        Stroke::Segment({32, 48}, {32, 42}),
        Stroke::Segment({42, 48}, {42, 42}),  // "L": 6 mm up, 5 mm across
        Stroke::Segment({42, 42}, {47, 42}),
    };

    // Dark ink with round pen ends on white paper; row 0 is the table's far (upper) edge.
    QImage Paint() const
    {
        QImage picture(int(kWidth * kPixelsPerMm), int(kHeight * kPixelsPerMm), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(25, 25, 25), kPenWidth * kPixelsPerMm, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const Stroke& stroke : strokes) {
            QPainterPath path(ToPixels(stroke.At(0)));
            const int steps = stroke.isArc ? 720 : 1;
            for (int i = 1; i <= steps; ++i)
                path.lineTo(ToPixels(stroke.At(double(i) / steps)));
            painter.drawPath(path);
        }
        return picture;
    }

    double DistanceTo(const Point2d& p) const
    {
        double nearest = 1e300;
        for (const Stroke& stroke : strokes)
            nearest = std::min(nearest, stroke.DistanceTo(p));
        return nearest;
    }

    // A straight stroke's length as measured on traced paths (table mm): the extent along its
    // direction of the samples that lie within `reach` of it and nearer to it than to any other
    // stroke; 0 when no sample does.
    double MeasureLength(size_t index, const std::vector<Point2d>& samples, double reach) const
    {
        const Stroke& stroke = strokes[index];
        const double dx = stroke.b.x - stroke.a.x, dy = stroke.b.y - stroke.a.y, length = std::hypot(dx, dy);
        double low = 1e300, high = -1e300;
        for (const Point2d& p : samples) {
            const double distance = stroke.DistanceTo(p);
            if (distance > reach || distance > DistanceTo(p))
                continue;
            const double along = ((p.x - stroke.a.x) * dx + (p.y - stroke.a.y) * dy) / length;
            low = std::min(low, along);
            high = std::max(high, along);
        }
        return high > low ? high - low : 0;
    }

private:
    static QPointF ToPixels(const Point2d& p) { return QPointF(p.x * kPixelsPerMm, (kHeight - p.y) * kPixelsPerMm); }
};

// Points along an entity's path, at most `step` apart: lines, arcs, circles, polylines with their
// bulges and the rings of poly-polygons. Other entities give none.
inline void SamplePath(const GxEntity& entity, double step, std::vector<Point2d>& out)
{
    const auto along = [&](const Point2d& a, const Point2d& b) {
        const int n = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / step)));
        for (int i = 0; i <= n; ++i)
            out.emplace_back(a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n);
    };
    const auto arc = [&](const Point2d& c, double r, double from, double sweep) {
        const int n = std::max(1, int(std::ceil(std::abs(sweep) * r / step)));
        for (int i = 0; i <= n; ++i) {
            const double angle = from + sweep * i / n;
            out.emplace_back(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
        }
    };
    if (const auto* a = dynamic_cast<const GxArc*>(&entity)) {
        double sweep = a->EndAngle() - a->StartAngle();
        while (sweep <= 0)
            sweep += 2 * std::numbers::pi;
        arc(a->Centre(), a->Radius(), a->StartAngle(), sweep);
    } else if (const auto* c = dynamic_cast<const GxCircle*>(&entity)) {
        arc(c->Centre(), c->Radius(), 0, 2 * std::numbers::pi);
    } else if (const auto* l = dynamic_cast<const GxLine*>(&entity)) {
        along(l->Start(), l->End());
    } else if (const auto* p = dynamic_cast<const GxPolyline*>(&entity)) {
        const int32_t count = p->VertexCount();
        for (int32_t i = 0; i + 1 < count || (p->IsClosed() && i < count && count > 1); ++i) {
            const PolylineVertex& v = *p->Vertex(i);
            const Point2d& next = *p->Vertex((i + 1) % count);
            if (std::abs(v.bulge) <= 1e-7) {
                along(v, next);
                continue;
            }
            // The arc through both vertices whose sweep is 4 atan(bulge), counter-clockwise when positive.
            const double sweep = 4 * std::atan(v.bulge);
            const double chord = std::hypot(next.x - v.x, next.y - v.y);
            const double radius = chord / (2 * std::sin(std::abs(sweep) / 2));
            const double toCentre = std::sqrt(std::max(0.0, radius * radius - chord * chord / 4));
            const double side = (std::abs(sweep) < std::numbers::pi) == (sweep > 0) ? 1 : -1;
            const Point2d mid((v.x + next.x) / 2, (v.y + next.y) / 2);
            const Point2d centre(mid.x - side * toCentre * (next.y - v.y) / chord,
                                 mid.y + side * toCentre * (next.x - v.x) / chord);
            arc(centre, radius, std::atan2(v.y - centre.y, v.x - centre.x), sweep);
        }
    } else if (const auto* pp = dynamic_cast<const GxPolyPolygon*>(&entity)) {
        for (int32_t i = 0; i < pp->RingCount(); ++i)
            SamplePath(*pp->Ring(i), step, out);
    }
}
