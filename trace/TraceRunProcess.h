// One whole trace: the binarised raster is traced into chains or regions (by centre line or by
// outline) or hatched (fill pattern), the chains become primitives, the centre-line primitives are
// post-processed, and everything is written into the drawing as one undo step, placed on the
// background image at its true size.
//
// Options in (TraceSettings), a progress sink, entities out. A run that fails, runs out of memory
// or is cancelled writes nothing into the drawing and says why: its outcome, and the result code
// posted to the sink as WM_CAD_PROCESS_RESULT (2 out of memory, 10 cancelled, 20 failed). A run
// that finds no ink writes nothing and posts nothing.
#pragma once

#include "display/PatternOverlay.h"
#include "trace/TraceProcess.h"
#include "trace/TraceResult.h"

#include <cstdint>
#include <vector>

class DrawingDatabase;
class HandleArray;
class ProgressSink;
class RasterImage;

class TraceRunProcess : public TraceProcess {
public:
    enum class Outcome {
        kNotRun,        // no document
        kNothingTraced, // no ink: no chains
        kEntities,      // the output step ran (it may have made no entity)
        kDisplayOnly,   // fill pattern: hatch lines on the display, no entities
        kCancelled,
        kNoMemory,
        kFailed,
    };

    TraceRunProcess() = default;

    // The sink (may be null), the drawing, the array that receives the new handles, the binarised
    // raster, the owner window of the step messages and the method (1 centre line, 2 outline,
    // 3 fill pattern).
    void Setup(ProgressSink* sink, DrawingDatabase* document, HandleArray* handles, RasterImage* source,
               MessageTarget* window, int32_t method);
    // The trace; always 0 (the outcome tells what happened).
    int Run() override;

    Outcome LastOutcome() const { return outcome_; }
    // The result code the run posted last (0, 2, 10, 20), or -1 when it posted none.
    int32_t LastPostedCode() const { return postedCode_; }

    // Where the pixels of the raster lie in the drawing: the background image's placement when the
    // raster is the background's, else pixel units.
    static TraceWorldMapping MappingFor(const DrawingDatabase& document, const RasterImage& raster);

private:
    class RunSink;
    Outcome Trace(RunSink& sink);
    // Places the fill-pattern lines (traced pixel coordinates) on the picture and shows them over
    // the drawing until the next regeneration.
    void ShowPattern(std::vector<PatternLine>& lines) const;

    ProgressSink* sink_ = nullptr;
    DrawingDatabase* document_ = nullptr;
    HandleArray* handles_ = nullptr;
    RasterImage* source_ = nullptr;
    int32_t method_ = 1;
    Outcome outcome_ = Outcome::kNotRun;
    int32_t postedCode_ = -1;
};
