/*
 * Resets the preview document to an empty model block with one visible current layer, and traces a
 * preview raster into it. TracePreviewRaster gives the trace a sink that only remembers the posted
 * result code and turns thrown exceptions into results. TraceIntoPreview runs the tracer, converts
 * each chain to a polyline, then either post-processes the centre lines or fits circles to the
 * outlines. Only when every step succeeds does it add the entities to the document.
 */
#include "trace/TracePreviewDoc.h"

#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/HandleArray.h"
#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "shell/ProgressSink.h"
#include "trace/ChainStraightener.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyline.h"
#include "trace/TraceResult.h"
#include "trace/Tracer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

TracePreviewDoc::TracePreviewDoc() = default;

TracePreviewDoc::~TracePreviewDoc() = default;

void TracePreviewDoc::Reset()
{
    View().Clear();
    View().ClearGrips();
    ClearExtents();
    SetWorkAreaCentre(Point2d());
    CreateModelBlock();
    // The layer list is made after the model block, and the layer states are copied into the view
    // only after the layer is coloured and made visible, so the view sees the finished layer.
    GxLayerList& layers = CreateEmptyLayerList();
    GxLayer* layer = layers.GetOrCreateLayer(kLayerName);
    if (layer) {
        layer->SetColor(kLayerColor);
        layer->SetVisible(true);
    }
    // If GetOrCreateLayer answers null, the current layer is set to null as well.
    SetCurrentLayer(layer);
    layers.FillLayerStates(View().Transform().LayerStates());
}

namespace {

// Whole dots per inch from pixels per metre, as the width measurement expects them.
double DotsPerInch(const RasterImage& raster)
{
    int32_t pixelsPerMetre = 0;
    raster.GetResolution(pixelsPerMetre);
    // Pixels per metre divided by 100 gives pixels per centimetre, and times 2.54 gives pixels per
    // inch. For example, 11811 gives 118.11 × 2.54 ≈ 299.99, and the + 0.5 rounds it to 300.
    const float inches = static_cast<float>(pixelsPerMetre / 100.0 * 2.54);
    return static_cast<int32_t>(inches + 0.5);
}

} // namespace

namespace {

// Keeps the result code that a step of the trace posts when it gives up: the preview has no
// window to post it to and shows no progress.
class PreviewSink : public ProgressSink {
public:
    // Tells running out of memory apart from any other failure once a step has posted its result
    // code.
    bool OutOfMemory() const { return code_ == PROCESS_RESULT_NO_MEMORY; }

    // The preview is never cancelled, so a trace runs to its end or until a step gives up.
    bool IsCancelled() override { return false; }
    void ReservedPair(int32_t, int32_t) override {}
    void ReservedSingle(int32_t) override {}
    void SendMsg(uint32_t, uintptr_t, intptr_t) override {}
    void PostMsg(uint32_t message, uintptr_t wParam, intptr_t) override
    {
        // Only the result message is kept, and a later result overwrites an earlier one.
        if (message == WM_CAD_PROCESS_RESULT)
            code_ = wParam;
    }
    void BeginStep(const char*, int32_t) override {}
    void StepTo(const char*, int32_t) override {}
    void SetPos(int32_t) override {}
    void StepIt(int32_t) override {}
    void EndStep(const char*) override {}

private:
    std::atomic<uintptr_t> code_{PROCESS_RESULT_OK};
};

PreviewTraceResult TraceIntoPreview(RasterImage& preview, const RasterImage& source, bool centreLine, bool outline,
                                    TracePreviewDoc& document, HandleArray& entities,
                                    const TraceWorldMapping& mapping, PreviewSink& sink)
{
    // Answers kNoMemory when the last posted code was PROCESS_RESULT_NO_MEMORY, otherwise kFailed.
    const auto gaveUp = [&sink] { return sink.OutOfMemory() ? PreviewTraceResult::kNoMemory : PreviewTraceResult::kFailed; };
    Tracer tracer(&preview);
    const bool traced = centreLine ? tracer.TraceCenterLine(&sink) : tracer.TraceOutline(&sink, nullptr);
    if (!traced)
        return gaveUp();
    // An empty trace returns before anything is measured or added to the document.
    if (tracer.chains.empty())
        return PreviewTraceResult::kNothingTraced;

    const double dotsPerInch = DotsPerInch(source);
    TraceResult result;
    for (const TraceChain& chain : tracer.chains) {
        TracePolyline* polyline = nullptr;
        // Stops at the first chain that runs out of memory. Nothing has reached the document at
        // this point.
        if (ConvertChainToPolyline(&chain, &preview, polyline, dotsPerInch) == kChainNoMemory)
            return PreviewTraceResult::kNoMemory;
        result.AddPrimitive(polyline);
    }
    // Centre-line output is post-processed. Outline output only gets circle and arc fitting when
    // the live option asks for it, and otherwise goes out as it was traced.
    if (!outline) {
        if (!result.PostProcess(&sink, preview))
            return gaveUp();
    } else if (TraceSettings.outline.b_RecogniseCirArc) {
        result.CountPrimitives();
        if (!result.RecognizeCircles(&sink, std::max(preview.Width(), preview.Height()), 2))
            return gaveUp();
    }
    // Reached only when every step succeeded, so a failed or empty trace appends no handles to
    // `entities`.
    result.AddToDrawing(document, entities, TracePreviewDoc::kLayerName, mapping);
    return PreviewTraceResult::kTraced;
}

} // namespace

PreviewTraceResult TracePreviewRaster(RasterImage& preview, const RasterImage& source, bool centreLine, bool outline,
                                      TracePreviewDoc& document, HandleArray& entities,
                                      const TraceWorldMapping& mapping)
{
    PreviewSink sink;
    try {
        return TraceIntoPreview(preview, source, centreLine, outline, document, entities, mapping, sink);
    } catch (const std::bad_alloc&) {
        return PreviewTraceResult::kNoMemory;
    } catch (const std::exception&) {
        return PreviewTraceResult::kFailed;
    }
}
