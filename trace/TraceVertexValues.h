// A polyline's vertices as plain values, for the passes that cut polylines at a crossing and put
// the pieces together anew (the crossing mends): the pieces are gathered as values, then each
// polyline is built again from them.
#pragma once

#include "trace/TracePolyline.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TraceVertexValues {
    double x, y, startWidth, endWidth, bulge;
};

inline std::vector<TraceVertexValues> VertexValuesOf(const TracePolyline& polyline)
{
    std::vector<TraceVertexValues> values;
    values.reserve(static_cast<size_t>(polyline.GetVertexCount()));
    const TraceVertex* v = polyline.First();
    for (int32_t i = 0; i < polyline.GetVertexCount(); ++i, v = v->next)
        values.push_back({v->x, v->y, v->startWidth, v->endWidth, v->bulge});
    return values;
}

// The place of the polyline's vertex among those values.
inline size_t VertexIndexOf(const TracePolyline& polyline, const TraceVertex* vertex)
{
    size_t index = 0;
    for (const TraceVertex* v = polyline.First(); v != vertex; v = v->next)
        ++index;
    return index;
}

// The length of the path through the points, chord by chord.
inline double VertexPathLength(const std::vector<TraceVertexValues>& values)
{
    double length = 0.0;
    for (size_t i = 1; i < values.size(); ++i)
        length += std::hypot(values[i].x - values[i - 1].x, values[i].y - values[i - 1].y);
    return length;
}

// What lay past the turns of two polylines cut at a crossing, as one piece across the crossing's
// ink: b's values up to its vertex `atB` (none where that is its first), then a's from its vertex
// `atA` on (none where that is its last). What lay past one turn alone goes when it is shorter than
// `shortestAlone`: the end of a run that thinning bent into the crossing's ink.
inline std::vector<TraceVertexValues> ValuesPastTurns(const std::vector<TraceVertexValues>& valuesA, size_t atA,
                                                      const std::vector<TraceVertexValues>& valuesB, size_t atB,
                                                      double shortestAlone)
{
    std::vector<TraceVertexValues> beyond;
    if (atB > 0) {
        beyond.assign(valuesB.begin(), valuesB.begin() + static_cast<std::ptrdiff_t>(atB) + 1);
        beyond.back().startWidth = valuesB[atB - 1].startWidth;
        beyond.back().bulge = 0.0;
    }
    const bool pastBoth = atB > 0 && atA + 1 < valuesA.size();
    if (atA + 1 < valuesA.size())
        beyond.insert(beyond.end(), valuesA.begin() + static_cast<std::ptrdiff_t>(atA), valuesA.end());
    if (!pastBoth && VertexPathLength(beyond) < shortestAlone)
        beyond.clear();
    return beyond;
}

// The polyline built anew, open, from the values (a point repeated is left out; the last vertex
// starts no segment); none leaves it empty.
inline void RebuildFromValues(TracePolyline& polyline, const std::vector<TraceVertexValues>& values)
{
    polyline.RemoveAllVertices();
    polyline.closed = false;
    polyline.ringCircle = TraceRingCircle();
    bool straight = true;
    for (size_t i = 0; i < values.size(); ++i) {
        const TraceVertexValues& v = values[i];
        const int32_t before = polyline.GetVertexCount();
        polyline.AddPoint(v.x, v.y, v.startWidth);
        if (polyline.GetVertexCount() == before)
            continue; // the same point again
        TraceVertex* added = polyline.Last();
        added->endWidth = v.endWidth;
        added->bulge = i + 1 < values.size() ? v.bulge : 0.0;
        straight = straight && added->StartsStraight();
    }
    polyline.allStraight = straight;
}
