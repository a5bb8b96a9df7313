/*
 * Runs one whole trace for the progress dialog. Setup stores the sink, drawing, handle array,
 * raster and method; Run wraps the sink in a RunSink and calls Trace, turning any exception into a
 * no-memory or failed outcome. Trace makes the tracer's chains or regions into primitives,
 * post-processes them, writes them into the drawing and shows any fill pattern over the picture.
 * RunSink and Trace share postedCode_: the first result code posted wins, and each failure is read
 * back from it, so a step's own report outranks the run's fallback code.
 */
#include "trace/TraceRunProcess.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "shell/ProgressSink.h"
#include "trace/ChainStraightener.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyPolygon.h"
#include "trace/TracePolyline.h"
#include "trace/TraceRegion.h"
#include "trace/TraceText.h"
#include "trace/Tracer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

// Forwards to the caller's sink (when there is one), answers the process's own cancel flag too and
// remembers the result code posted last, so the run knows how each step ended.
class TraceRunProcess::RunSink : public ProgressSink {
public:
    RunSink(ProgressSink* inner, TraceRunProcess& process) : inner_(inner), process_(process) {}

    bool IsCancelled() override
    {
        // The process's own flag is checked first; a cancel seen on the inner sink is copied into
        // that flag, so from then on either source answers true.
        if (process_.IsProcessCancelled())
            return true;
        if (inner_ && inner_->IsCancelled()) {
            process_.Cancel();
            return true;
        }
        return false;
    }
    void ReservedPair(int32_t a, int32_t b) override
    {
        if (inner_)
            inner_->ReservedPair(a, b);
    }
    void ReservedSingle(int32_t a) override
    {
        if (inner_)
            inner_->ReservedSingle(a);
    }
    void SendMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        if (inner_)
            inner_->SendMsg(message, wParam, lParam);
    }
    void PostMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        // Every result code that passes through is recorded before it is forwarded, whether a
        // tracer step or the run posted it, and it is recorded even without an inner sink.
        if (message == WM_CAD_PROCESS_RESULT)
            process_.postedCode_ = static_cast<int32_t>(wParam);
        if (inner_)
            inner_->PostMsg(message, wParam, lParam);
    }
    void BeginStep(const char* text, int32_t range) override
    {
        if (inner_)
            inner_->BeginStep(text, range);
    }
    void StepTo(const char* text, int32_t position) override
    {
        if (inner_)
            inner_->StepTo(text, position);
    }
    void SetPos(int32_t position) override
    {
        if (inner_)
            inner_->SetPos(position);
    }
    void StepIt(int32_t ignored) override
    {
        if (inner_)
            inner_->StepIt(ignored);
    }
    void EndStep(const char* text) override
    {
        if (inner_)
            inner_->EndStep(text);
    }

    // Posts the code unless a step has already posted one.
    void PostOnce(uintptr_t code)
    {
        // postedCode_ stays -1 until something is posted, so the first code sticks: a step that
        // posted no-memory keeps that answer even when the run then falls back to the exception
        // code.
        if (process_.postedCode_ < 0)
            PostMsg(WM_CAD_PROCESS_RESULT, code, 0);
    }

private:
    ProgressSink* inner_;
    TraceRunProcess& process_;
};

namespace {

TraceRunProcess::Outcome OutcomeOfCode(int32_t code)
{
    switch (code) {
    case PROCESS_RESULT_CANCELLED: return TraceRunProcess::Outcome::kCancelled;
    case PROCESS_RESULT_NO_MEMORY: return TraceRunProcess::Outcome::kNoMemory;
    // Any other code, the exception code among them, counts as a plain failure.
    default: return TraceRunProcess::Outcome::kFailed;
    }
}

// Pixels per inch from the raster's pixels per metre, rounded.
double PixelsPerInch(const RasterImage& raster)
{
    int32_t pixelsPerMetre = 0;
    raster.GetResolution(pixelsPerMetre);
    // Adding 0.5 before truncation rounds the value: 11811 pixels per metre gives 299.9994, plus
    // 0.5, so 300.
    return static_cast<int32_t>(pixelsPerMetre / 100.0 * 2.54 + 0.5);
}

} // namespace

void TraceRunProcess::Setup(ProgressSink* sink, DrawingDatabase* document, HandleArray* handles, RasterImage* source,
                            MessageTarget* window, int32_t method)
{
    SetWindow(window);
    sink_ = sink;
    document_ = document;
    handles_ = handles;
    source_ = source;
    method_ = method;
}

TraceWorldMapping TraceRunProcess::MappingFor(const DrawingDatabase& document, const RasterImage& raster)
{
    TraceWorldMapping mapping;
    const GxImage* image = document.BackgroundImage();
    // Any other raster, or a zero or negative size in pixels or drawing units, keeps the default
    // mapping; these checks also keep the divisions below away from zero.
    if (!image || &image->Raster() != &raster || raster.Width() <= 0 || raster.Height() <= 0 || image->width <= 0.0
        || image->height <= 0.0)
        return mapping;
    mapping.originX = image->insertion.x;
    mapping.originY = image->insertion.y;
    // Drawing units per pixel: an image 200 units wide over a 1000-pixel raster gives 0.2,
    // measured from the image's insertion point.
    mapping.pixelWidth = image->width / raster.Width();
    mapping.pixelHeight = image->height / raster.Height();
    return mapping;
}

void TraceRunProcess::ShowPattern(std::vector<PatternLine>& lines) const
{
    const TraceWorldMapping mapping = MappingFor(*document_, *source_);
    for (PatternLine& line : lines) {
        line.from = Point2d(mapping.X(line.from.x), mapping.Y(line.from.y));
        line.to = Point2d(mapping.X(line.to.x), mapping.Y(line.to.y));
    }
    // The lines are moved into the view's overlay, so the caller's vector no longer holds them
    // afterwards.
    document_->View().Pattern().Set(std::move(lines));
}

int TraceRunProcess::Run()
{
    // Each call starts afresh by resetting the outcome, the posted code and the cancel flag.
    // Without a drawing or a raster, the run stays kNotRun and posts nothing.
    outcome_ = Outcome::kNotRun;
    postedCode_ = -1;
    ClearCancel();
    if (!document_ || !source_)
        return 0;
    RunSink sink(sink_, *this);
    // No exception leaves Run: the outcome is set here directly, and the matching code is posted
    // only if no step has posted one yet.
    try {
        outcome_ = Trace(sink);
    } catch (const std::bad_alloc&) {
        sink.PostOnce(PROCESS_RESULT_NO_MEMORY);
        outcome_ = Outcome::kNoMemory;
    } catch (...) {
        sink.PostOnce(PROCESS_RESULT_EXCEPTION);
        outcome_ = Outcome::kFailed;
    }
    return 0;
}

TraceRunProcess::Outcome TraceRunProcess::Trace(RunSink& sink)
{
    const TraceOptions& o = TraceSettings;
    TraceResult result;
    TraceRegionList regions;
    Tracer tracer(source_);
    std::vector<PatternLine> pattern;
    // Gives up: the code a step posted, or the given one.
    const auto fail = [&](uintptr_t code) {
        // For example, a tracer step that posted the cancel code and then returned false makes
        // fail(PROCESS_RESULT_EXCEPTION) answer kCancelled.
        sink.PostOnce(code);
        return OutcomeOfCode(postedCode_);
    };

    // Fill pattern makes no entities: its lines are only shown, OK is posted and the run ends
    // here.
    if (method_ == TraceOptions::kFillPattern) {
        if (!tracer.Hatch(o.fillPattern.i_FillType, o.fillPattern.d_FillSpace, pattern, &sink))
            return fail(sink.IsCancelled() ? PROCESS_RESULT_CANCELLED : PROCESS_RESULT_EXCEPTION);
        ShowPattern(pattern);
        sink.PostMsg(WM_CAD_PROCESS_RESULT, PROCESS_RESULT_OK, 0);
        return Outcome::kDisplayOnly;
    }

    // Only fill type 3 of the outline mode builds solid polygons from regions; the other fill
    // types hatch after the outline.
    const bool solidFill = method_ == TraceOptions::kOutline && o.outline.b_Fill && o.outline.i_FillType == 3;
    bool traced = false;
    if (method_ == TraceOptions::kCenterLine)
        traced = tracer.TraceCenterLine(&sink);
    else if (method_ == TraceOptions::kOutline)
        traced = tracer.TraceOutline(&sink, solidFill ? &regions : nullptr);
    else
        return Outcome::kNotRun;
    // The tracer may already have posted its own code; the cancel check only chooses the fallback.
    if (!traced)
        return fail(sink.IsCancelled() ? PROCESS_RESULT_CANCELLED : PROCESS_RESULT_EXCEPTION);
    // No chains means no ink, so nothing is posted and nothing is written.
    if (tracer.chains.empty())
        return Outcome::kNothingTraced;

    // Chains (or regions) to primitives.
    const double step = 100.0 / static_cast<double>(tracer.chains.size());
    const std::string title = TraceText("ProcessGeneratePolyline", "Generate polyline");
    SendStepTitle(title.c_str());
    const double pixelsPerInch = PixelsPerInch(*source_);
    // step divides the percentage among the chains, for instance 0.25 per chain for 400 chains,
    // and ringCounter runs on across all regions.
    if (solidFill) {
        int32_t ringCounter = 0;
        for (const TraceRegion& region : regions) {
            TracePolyPolygon* polygon = nullptr;
            if (ConvertRegionToPolyPolygon(&region, source_, polygon, pixelsPerInch, &sink, ringCounter, step)
                == kChainNoMemory)
                return fail(PROCESS_RESULT_NO_MEMORY);
            result.AddPrimitive(polygon);
            if (sink.IsCancelled())
                return fail(PROCESS_RESULT_CANCELLED);
        }
    } else {
        std::vector<const TraceChain*> chains;
        chains.reserve(tracer.chains.size());
        for (const TraceChain& chain : tracer.chains)
            chains.push_back(&chain);
        std::vector<std::unique_ptr<TracePolyline>> polylines;
        // The callback gets the fraction done, from 0 to 1, shows it as a percentage and answers
        // whether to go on; a cancel there returns as kChainStopped.
        const int converted =
            ConvertChainsToPolylines(chains, source_, pixelsPerInch, polylines, [&](double done) {
                SendProgress(static_cast<int32_t>(done * 100.0));
                return !sink.IsCancelled();
            });
        if (converted == kChainNoMemory)
            return fail(PROCESS_RESULT_NO_MEMORY);
        if (converted == kChainStopped)
            return fail(PROCESS_RESULT_CANCELLED);
        for (std::unique_ptr<TracePolyline>& polyline : polylines)
            result.AddPrimitive(polyline.release());
    }
    // The chains are converted: their memory goes back now, where the passes that follow take it
    // again rather than touching new pages for the first time, which costs the system far more
    // than reusing what is there.
    regions.clear();
    tracer.ReleaseChains();
    SendStepDone();

    // Outline primitives may be recognised as circles and hatched, while centre-line primitives go
    // through PostProcess instead.
    if (method_ == TraceOptions::kOutline) {
        if (o.outline.b_RecogniseCirArc) {
            result.CountPrimitives();
            if (!result.RecognizeCircles(&sink, std::max(source_->Width(), source_->Height()), 2))
                return fail(PROCESS_RESULT_EXCEPTION);
        }
        if (o.outline.b_Fill && o.outline.i_FillType != 3) {
            if (!tracer.Hatch(o.outline.i_FillType, o.outline.d_FillSpace, pattern, &sink))
                return fail(sink.IsCancelled() ? PROCESS_RESULT_CANCELLED : PROCESS_RESULT_EXCEPTION);
        }
    } else if (!result.PostProcess(&sink, *source_)) {
        // A pass that gave up has posted why; the drawing stays as it was.
        return fail(PROCESS_RESULT_EXCEPTION);
    }
    // This is the last point where a cancel discards the work; past here the primitives go into
    // the drawing.
    if (sink.IsCancelled())
        return fail(PROCESS_RESULT_CANCELLED);

    result.AddToDrawing(*document_, *handles_, "0", MappingFor(*document_, *source_));
    if (!pattern.empty())
        ShowPattern(pattern);
    if (method_ == TraceOptions::kOutline)
        sink.PostMsg(WM_CAD_PROCESS_RESULT, PROCESS_RESULT_OK, 0);
    return Outcome::kEntities;
}
