#include "trace/TracePreviewDoc.h"

#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/HandleArray.h"
#include "raster/RasterImage.h"
#include "trace/ChainStraightener.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyline.h"
#include "trace/TraceResult.h"
#include "trace/Tracer.h"

#include <algorithm>

TracePreviewDoc::TracePreviewDoc() = default;

TracePreviewDoc::~TracePreviewDoc() = default;

void TracePreviewDoc::Reset()
{
    View().Clear();
    View().ClearGrips();
    ClearExtents();
    SetWorkAreaCentre(Point2d());
    CreateModelBlock();
    GxLayerList& layers = CreateEmptyLayerList();
    GxLayer* layer = layers.GetOrCreateLayer(kLayerName);
    if (layer) {
        layer->SetColor(kLayerColor);
        layer->SetVisible(true);
    }
    SetCurrentLayer(layer);
    layers.FillLayerStates(View().Transform().LayerStates());
}

namespace {

// Whole dots per inch from pixels per metre, as the width measurement expects them.
double DotsPerInch(const RasterImage& raster)
{
    int32_t pixelsPerMetre = 0;
    raster.GetResolution(pixelsPerMetre);
    const float inches = static_cast<float>(pixelsPerMetre / 100.0 * 2.54);
    return static_cast<int32_t>(inches + 0.5);
}

} // namespace

PreviewTraceResult TracePreviewRaster(RasterImage& preview, const RasterImage& source, bool centreLine, bool outline,
                                      TracePreviewDoc& document, HandleArray& entities,
                                      const TraceWorldMapping& mapping)
{
    Tracer tracer(&preview);
    const bool traced = centreLine ? tracer.TraceCenterLine(nullptr) : tracer.TraceOutline(nullptr, nullptr);
    if (!traced)
        return PreviewTraceResult::kFailed;
    if (tracer.chains.empty())
        return PreviewTraceResult::kNothingTraced;

    const double dotsPerInch = DotsPerInch(source);
    TraceResult result;
    for (const TraceChain& chain : tracer.chains) {
        TracePolyline* polyline = nullptr;
        if (ConvertChainToPolyline(&chain, &preview, polyline, dotsPerInch) == kChainNoMemory)
            return PreviewTraceResult::kNoMemory;
        result.AddPrimitive(polyline);
    }
    if (!outline) {
        result.PostProcess(nullptr, preview);
    } else if (TraceSettings.outline.b_RecogniseCirArc) {
        result.CountPrimitives();
        result.RecognizeCircles(nullptr, std::max(preview.Width(), preview.Height()), 2);
    }
    result.AddToDrawing(document, entities, TracePreviewDoc::kLayerName, mapping);
    return PreviewTraceResult::kTraced;
}
