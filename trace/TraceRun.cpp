#include "trace/TraceRun.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "drawing/HandleArray.h"
#include "drawing/ImageUndoRecord.h"
#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/CommandResult.h"
#include "raster/RasterImage.h"
#include "trace/TraceOptions.h"
#include "trace/TraceProgressDialog.h"
#include "trace/TraceText.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

namespace {

// The change kind of an image undo record whose pixels change.
constexpr int32_t kImagePixelsChange = 2;

void Say(const char* key, const char* defaultText)
{
    CmdPrint(TraceText(key, defaultText));
}

// Takes the binarisation back: the grey raster returns and the step leaves the history.
void UndoBinarisation(DrawingDatabase& database, UndoRecord* record)
{
    record->Undo(database);
    if (database.Undo().Current() == record)
        database.Undo().DropLast();
}

// Binarises the raster into a new 1-bit bitmap, the old one going to `previous`. When it cannot,
// the raster stays as it was and the answer is why, for the command line; empty on success. The
// thresholding runs in bands that allocate, and a failure there ends the trace before it starts.
std::string Binarise(RasterImage& raster, ProgressSink* progress, RasterImage& previous)
{
    const uint32_t threshold = TraceSettings.b_AutoGray ? raster.GetAutoThreshold() : TraceSettings.i_Gray;
    try {
        if (raster.Threshold(threshold, progress, &previous))
            return {};
    } catch (const std::bad_alloc&) {
        return TraceText("TraceNoMemoryMsg", "Tracing ran out of memory; the drawing is unchanged.");
    } catch (const std::exception&) {
    }
    return TraceText("TraceBinariseFailMsg", "The background image could not be binarised.");
}

} // namespace

void CountTraceSteps(TraceProgressDialog& dialog)
{
    const TraceOptions& o = TraceSettings;
    dialog.ResetStepCount();
    int steps = 0;
    switch (o.i_AutoTraceWhat) {
    case TraceOptions::kCenterLine:
        // Thinning (two steps), junction marking, following, polyline generation, line width.
        steps = 6 + (o.b_Connect ? 1 : 0) + (o.b_RecogniseCirArc ? 1 : 0) + (o.GetTolerance() > 0.0 ? 1 : 0)
                + (o.b_ForceOrtho ? 1 : 0) + (o.b_CalcWidth && o.s_WidthSeries.Count() > 0 ? 1 : 0);
        break;
    case TraceOptions::kOutline:
        steps = 2 + (o.outline.b_RecogniseCirArc ? 1 : 0);
        if (o.outline.b_Fill)
            steps += o.outline.i_FillType == 2 ? 2 : 1;
        break;
    case TraceOptions::kFillPattern: steps = o.fillPattern.i_FillType == 2 ? 2 : 1; break;
    default: break;
    }
    for (int i = 0; i < steps; ++i)
        dialog.AddStep();
}

int32_t RunTrace(DrawingDatabase& database, GxImage& image)
{
    RasterImage& raster = image.Raster();
    auto undo = std::make_unique<ImageUndoRecord>();
    // The way back costs no copy of the pixels: a 1-bit raster keeps them (binarising leaves it as
    // it is and the trace fades only its ink's palette entry), and any other raster is replaced by
    // a new 1-bit bitmap, the old one going to the undo record as it is.
    if (raster.IsEmpty() || raster.BitsPerPixel() != 1) {
        RasterImage previous;
        if (const std::string failure = Binarise(raster, database.Progress(), previous); !failure.empty()) {
            database.EndModify(true);
            CmdPrint(failure);
            return kTraceRunFailed;
        }
        if (!undo->CaptureHeld(image, kImagePixelsChange, previous)) {
            previous.MoveTo(&raster);
            database.EndModify(true);
            Say("TraceNoUndoMsg", "The background image cannot be kept for undo; nothing was traced.");
            return kTraceRunFailed;
        }
    } else if (!undo->CapturePalette(image, kImagePixelsChange)) {
        // Without a way back the raster must not change.
        database.EndModify(true);
        Say("TraceNoUndoMsg", "The background image cannot be kept for undo; nothing was traced.");
        return kTraceRunFailed;
    }
    undo->label = TraceText("BinariseUndo", "二值化光栅");
    HandleArray handles;

    UndoRecord* binarisation = undo.get();
    database.PushUndo(undo.release());

    std::unique_ptr<TraceProgressDialog> dialog = MakeTraceProgressDialog();
    CountTraceSteps(*dialog);
    dialog->document = &database;
    dialog->sourceRaster = &raster;
    dialog->entityRecord = &handles;
    const int32_t answer = CmdDoModal(*dialog);

    using Outcome = TraceRunProcess::Outcome;
    const Outcome outcome = dialog->outcome;
    const bool failed = answer != TraceProgressDialog::kOk || outcome == Outcome::kCancelled
                        || outcome == Outcome::kNoMemory || outcome == Outcome::kFailed
                        || outcome == Outcome::kNotRun;
    if (failed) {
        UndoBinarisation(database, binarisation);
        database.EndModify(true);
        if (outcome == Outcome::kCancelled)
            Say("TraceCancelledMsg", "Tracing cancelled; the drawing is unchanged.");
        else if (outcome == Outcome::kNoMemory)
            Say("TraceNoMemoryMsg", "Tracing ran out of memory; the drawing is unchanged.");
        else
            Say("TraceFailedMsg", "Tracing failed; the drawing is unchanged.");
        return kTraceRunFailed;
    }

    database.EndModify(true);
    if (outcome == Outcome::kDisplayOnly)
        Say("TraceFillPatternMsg", "Fill pattern drawn on the display; no entities were made.");
    else if (outcome == Outcome::kNothingTraced)
        Say("TraceNoInkMsg", "No ink found to trace.");
    else
        CmdPrintf("%d %s", handles.Count(), TraceText("TraceEntitiesMsg", "entities traced.").c_str());
    if (handles.Count() > 0)
        database.RedrawEntities(handles);
    // New entities, or a fill pattern over the faded picture, are to be seen.
    if (handles.Count() > 0 || outcome == Outcome::kDisplayOnly) {
        if (CommandEngine* engine = database.Engine())
            engine->RefreshView(true);
    }
    return CMD_OK;
}
