// The raster choices that the tracing dialogs ask of the user: the part of the background raster that
// the Set Parameter preview shows, the threshold picked on the threshold page, and a colour index.
//
// They run the raster dialogs' select-area dialog, the raster processing dialog with its threshold page
// and the controls' colour selection dialog. Tests answer them instead (an empty handler shows the
// dialogs).
#pragma once

#include <QRect>

#include <cstdint>
#include <functional>

class QWidget;
class RasterImage;

// Moves the window `area` (raster pixels) over the raster; only its left and top change. True on OK.
bool SelectPreviewArea(QWidget* parent, const RasterImage& raster, QRect& area);
using PreviewAreaHandler = std::function<bool(const RasterImage&, QRect&)>;
PreviewAreaHandler SetPreviewAreaHandler(PreviewAreaHandler handler);

// The threshold and the automatic switch, preset by the caller. True on OK.
bool ChooseThreshold(QWidget* parent, RasterImage& raster, int32_t& threshold, bool& automatic);
using ThresholdChoiceHandler = std::function<bool(RasterImage&, int32_t&, bool&)>;
ThresholdChoiceHandler SetThresholdChoiceHandler(ThresholdChoiceHandler handler);

// A colour index 1-255, or 256 (by layer) when allowed; Cancel gives the index back unchanged.
int32_t PickTraceColorIndex(QWidget* parent, int32_t index, bool byLayerAllowed);
using ColorIndexHandler = std::function<int32_t(int32_t index, bool byLayerAllowed)>;
ColorIndexHandler SetColorIndexHandler(ColorIndexHandler handler);
