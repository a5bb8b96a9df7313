// A centre-line trace of a raster stopped before one of its passes, and a result written out in
// full, to compare two ways of running a pass.
#pragma once

#include "raster/RasterImage.h"
#include "trace/ChainStraightener.h"
#include "trace/TraceArc.h"
#include "trace/TraceInk.h"
#include "trace/TracePolyline.h"
#include "trace/TraceResult.h"
#include "trace/Tracer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

enum class TracedPass { kLineWidth, kRecognition, kJoining };

// The chains of the raster as polylines, then the passes before the given one, as a trace runs them.
inline std::unique_ptr<TraceResult> TracedUpTo(RasterImage& raster, TracedPass before)
{
    Tracer tracer(&raster);
    EXPECT_TRUE(tracer.TraceCenterLine(nullptr));
    auto result = std::make_unique<TraceResult>();
    for (const TraceChain& chain : tracer.chains) {
        TracePolyline* polyline = nullptr;
        ConvertChainToPolyline(&chain, &raster, polyline, 300);
        result->AddPrimitive(polyline);
    }
    if (before == TracedPass::kLineWidth)
        return result;
    const TraceInk ink(raster);
    result->CountPrimitives();
    EXPECT_TRUE(result->CalcLineWidth(nullptr, raster));
    result->CountPrimitives();
    EXPECT_TRUE(result->ConnectLines(nullptr, &ink));
    result->DeleteShortLines();
    result->CountPrimitives();
    if (before == TracedPass::kRecognition)
        return result;
    EXPECT_TRUE(result->RecognizeCircles(nullptr, std::max(raster.Width(), raster.Height()), 1));
    return result;
}

// Every primitive of the result in list order, every number in full.
inline std::string Described(const TraceResult& result)
{
    std::ostringstream out;
    out.precision(17);
    for (const TracePrimitive* p = result.First(); p; p = p->next) {
        out << p->type << " width " << p->GetWidth();
        if (p->type == TracePrimitive::kCircle || p->type == TracePrimitive::kArc) {
            const auto* circle = static_cast<const TraceCircle*>(p);
            out << " centre " << circle->centre.x << ' ' << circle->centre.y << " radius " << circle->radius;
        }
        if (p->type == TracePrimitive::kArc) {
            const auto* arc = static_cast<const TraceArc*>(p);
            out << " angles " << arc->startAngle << ' ' << arc->endAngle;
        }
        if (p->type == TracePrimitive::kPolyline) {
            const auto* polyline = static_cast<const TracePolyline*>(p);
            out << (polyline->closed ? " closed" : " open");
            const TraceVertex* v = polyline->First();
            for (int k = 0; k < polyline->GetVertexCount(); ++k, v = v->next)
                out << " (" << v->x << ' ' << v->y << ' ' << v->bulge << ' ' << v->startWidth << ' ' << v->endWidth
                    << ')';
        }
        out << '\n';
    }
    return out.str();
}
