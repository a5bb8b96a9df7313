// The private document of the Set Parameter dialog's preview: the entities of a trace of the previewed
// part of the background image go here, never into the user's drawing.
#pragma once

#include "drawing/ColorRef.h"
#include "drawing/DrawingDatabase.h"

#include <cstdint>

class HandleArray;
class RasterImage;
struct TraceWorldMapping;

class TracePreviewDoc : public DrawingDatabase {
public:
    static constexpr const char* kLayerName = "sLAYER_0";
    static constexpr COLORREF kLayerColor = 0xFF6464;

    TracePreviewDoc();
    ~TracePreviewDoc() override;

    // Empties the view and the extents and leaves exactly the block "Model" and the visible layer
    // "sLAYER_0", both current.
    void Reset();
};

// How a preview trace ended.
enum class PreviewTraceResult { kTraced, kFailed, kNothingTraced, kNoMemory };

// Traces the thresholded preview raster with the live settings, without progress: the centre line when
// `centreLine` (the centre-line method is chosen), otherwise the outlines, which the fill-pattern method
// previews too. The centre-line post-processing runs unless `outline`; the outline method only fits
// circles and arcs when its option says so. The entities go into the document's current block on
// "sLAYER_0", placed by the mapping, and their handles are appended to `entities`. The resolution of the
// widths is that of the source raster. kNoMemory when a step ran out of memory, kFailed when one
// gave up otherwise or threw.
PreviewTraceResult TracePreviewRaster(RasterImage& preview, const RasterImage& source, bool centreLine, bool outline,
                                      TracePreviewDoc& document, HandleArray& entities,
                                      const TraceWorldMapping& mapping);
