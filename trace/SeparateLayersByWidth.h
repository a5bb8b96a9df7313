// Sorting the drawing's lines, polylines, arcs, circles and poly-polygons onto layers by line width:
// one layer per width of a width series ("0_5000" for 0.5) and "other" for every width the series
// lacks. The layer table is rebuilt from those layers; whatever else referred to a layer that goes
// (texts, dimensions, images, entities on locked layers, the current layer) moves to "other". The
// whole separation is one undo step.
#pragma once

#include "engine/CommandResult.h"

#include <cstdint>
#include <string>

class DrawingDatabase;
class RasterImage;
class WidthSeries;

class SeparateLayersByWidth {
public:
    // Asks for the width series (CSelectLayerBasisDlg) and separates the current drawing's entities.
    static void Separate(DrawingDatabase& database);

    // CreateWidthLayers, then AssignLayers with the raster's resolution; true when the layers changed.
    static bool Run(DrawingDatabase& database, const RasterImage& raster, const WidthSeries& series);
    // Rebuilds the layer table from the series' widths; false (nothing changes) for an empty series.
    static bool CreateWidthLayers(DrawingDatabase& database, const WidthSeries& series);
    // Puts each examined entity on the layer of its width, or on "other"; always true.
    static bool AssignLayers(DrawingDatabase& database, const WidthSeries& series, int32_t pixelsPerMetre);

    // "%-.4f" with the first "." replaced by "_".
    static std::string WidthLayerName(double width);
    // The width a width layer's name stands for.
    static double LayerNameWidth(const std::string& name);

    static constexpr const char* kOtherLayer = "other";
};

// The command "seperatelayers".
CommandResult SeparateLayersCommand();
