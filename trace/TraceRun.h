// The entry into automatic tracing: binarise the background image (one undo step), run the whole
// trace in the progress dialog (the traced entities are a second undo step), redraw them.
//
// Runs on the command thread between the caller's DrawingDatabase::BeginModify and the
// EndModify that RunTrace itself makes before it returns; the dialog, and with it the trace, runs
// on the UI thread through CmdDoModal while the command thread waits.
#pragma once

#include <cstdint>

class DrawingDatabase;
class GxImage;
class TraceProgressDialog;

// The result of a trace run that failed (out of memory, cancelled, binarisation impossible).
constexpr int32_t kTraceRunFailed = -5001;

// CMD_OK, or kTraceRunFailed with the reason on the command line. A run that fails or is
// cancelled leaves the drawing and the background raster as they were, with no undo step.
int32_t RunTrace(DrawingDatabase& database, GxImage& image);

// The number of steps the dialog will show, from the method and the options of TraceSettings.
void CountTraceSteps(TraceProgressDialog& dialog);
