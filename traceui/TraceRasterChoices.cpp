/*
 * Each raster choice calls its test handler when one is set and otherwise runs the real dialog.
 * Handlers live in statics inside functions, and each Set function returns the handler it replaced
 * so that a caller can restore it.
 */
#include "traceui/TraceRasterChoices.h"

#include "controls/CSelectColorDlg.h"
#include "raster/CRasterProcessDlg.h"
#include "raster/CRasterThreshPage.h"
#include "raster/CSelectRasterAreaDlg.h"
#include "raster/RasterImage.h"
#include "raster/RasterProcessDialogs.h"
#include "traceui/TraceUiText.h"

#include <utility>

namespace {

// Each distinct handler type gets its own static, so the three handlers never share storage.
template <class Handler>
Handler& Stored()
{
    static Handler handler;
    return handler;
}

} // namespace

bool SelectPreviewArea(QWidget* parent, const RasterImage& raster, QRect& area)
{
    if (Stored<PreviewAreaHandler>())
        return Stored<PreviewAreaHandler>()(raster, area);
    // The dialog works on a copy, so a Cancel leaves area untouched; only the chosen top-left is
    // moved back, which keeps the caller's width and height.
    QRect chosen = area;
    if (!SelectRasterArea(raster, chosen, parent))
        return false;
    area.moveTo(chosen.topLeft());
    return true;
}

PreviewAreaHandler SetPreviewAreaHandler(PreviewAreaHandler handler)
{
    return std::exchange(Stored<PreviewAreaHandler>(), std::move(handler));
}

bool ChooseThreshold(QWidget* parent, RasterImage& raster, int32_t& threshold, bool& automatic)
{
    if (Stored<ThresholdChoiceHandler>())
        return Stored<ThresholdChoiceHandler>()(raster, threshold, automatic);
    ThresholdProcess values;
    values.threshold = threshold;
    values.automatic = automatic;
    CRasterThreshPage page(&values);
    CRasterProcessDlg dialog(&raster, parent);
    dialog.SetPage(UiText("ThresholdDlgCaption", "Thresholding"), kThresholdPageId, &page, false);
    // Only a result of 1 counts as OK, and only then are the values copied back to the caller.
    if (dialog.DoModal() != 1)
        return false;
    threshold = values.threshold;
    automatic = values.automatic;
    return true;
}

ThresholdChoiceHandler SetThresholdChoiceHandler(ThresholdChoiceHandler handler)
{
    return std::exchange(Stored<ThresholdChoiceHandler>(), std::move(handler));
}

int32_t PickTraceColorIndex(QWidget* parent, int32_t index, bool byLayerAllowed)
{
    if (Stored<ColorIndexHandler>())
        return Stored<ColorIndexHandler>()(index, byLayerAllowed);
    // The index is narrowed to 16 bits for the colour dialog.
    return PickColorIndex(static_cast<int16_t>(index), byLayerAllowed, parent);
}

ColorIndexHandler SetColorIndexHandler(ColorIndexHandler handler)
{
    return std::exchange(Stored<ColorIndexHandler>(), std::move(handler));
}
