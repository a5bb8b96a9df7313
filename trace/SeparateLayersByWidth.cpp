/*
 * Sorts the current block's entities onto layers named for the widths of a chosen width series.
 * Run first rebuilds the layer table with CreateWidthLayers, then AssignLayers scales each layer's
 * width from series units to pixels and compares it with each examined entity's line width;
 * entities that match no width go to "other", as does anything else whose layer left the table.
 * Separate snapshots the table and current layer in one undo record and points the file-scope
 * pendingUndo at it while Run runs, so each move is recorded. It pushes the record only when Run
 * reports a change.
 */
#include "trace/SeparateLayersByWidth.h"
#include "trace/TraceText.h"

#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayerList.h"
#include "drawing/UndoRecord.h"
#include "engine/CommandEngine.h"
#include "engine/CommandApi.h"
#include "engine/SessionContext.h"
#include "trace/TraceDialogs.h"
#include "trace/WidthSeries.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Widths match when they differ by less than this, in pixels after scaling.
constexpr double kWidthTolerance = 0.0001;

const std::string_view kExaminedClasses[] = {"GxLine", "GxPolyline", "GxArc", "GxCircle", "GxPolyPolygon"};

bool IsExamined(const GxEntity& entity)
{
    for (std::string_view name : kExaminedClasses) {
        if (entity.ClassName() == name)
            return true;
    }
    return false;
}

// Worked example: 11811 pixels per metre (about 300 dpi) gives 11811 × 0.0254 ≈ 300 pixels per
// inch, or 11.811 per millimetre. With no resolution (0), series widths are taken as pixels.
double PixelsPerUnit(const WidthSeries& series, int32_t pixelsPerMetre)
{
    if (series.Unit == WidthSeries::kPixel || pixelsPerMetre == 0)
        return 1.0;
    switch (series.Unit) {
    case WidthSeries::kInch: return pixelsPerMetre * 0.0254;
    case WidthSeries::kCentimetre: return pixelsPerMetre / 100.0;
    case WidthSeries::kMillimetre: return pixelsPerMetre / 1000.0;
    default: return 1.0;
    }
}

// Takes every layer out of the table without destroying it: the table keeps what leaves it aside,
// so the references that still point at those layers stay valid and a later copy brings them back.
void SetAsideAllLayers(GxLayerList& layers)
{
    GxLayerList blank;
    blank.CopyFrom(layers);
    blank.RemoveAll();
    layers.CopyFrom(blank);
}

// One undo step for the whole separation: the layer table before, and every layer reference that
// moved. Applying it swaps both ways, so it serves for undo and redo; the layers the table drops are
// kept aside by the table, so the pointers stay valid.
class SeparateLayersUndoRecord : public UndoRecord {
public:
    explicit SeparateLayersUndoRecord(DrawingDatabase& database)
    {
        layers_.CopyFrom(*database.LayerList());
        currentLayer_ = database.CurrentLayer();
    }

    // Stores the entity's layer before the move, so it must be called before SetLayer, as
    // AssignLayers does.
    void RecordMove(const GxEntity& entity) { moves_.emplace_back(entity.Handle(), entity.Layer()); }
    void RecordImage(GxLayer* layer) { imageLayer_ = layer; imageMoved_ = true; }

    bool Undo(DrawingDatabase& database) override
    {
        GxBlock* block = database.CurrentBlock();
        // Each stored layer is swapped with the entity's present one, so after Undo the record
        // holds the layers to redo with. Entities no longer found in the block are skipped.
        for (auto& [handle, layer] : moves_) {
            if (GxEntity* entity = block ? block->FindEntity(handle) : nullptr) {
                GxLayer* now = entity->Layer();
                entity->SetLayer(layer);
                layer = now;
            }
        }
        if (imageMoved_ && database.BackgroundImage()) {
            GxLayer* now = database.BackgroundImage()->Layer();
            database.BackgroundImage()->SetLayer(imageLayer_);
            imageLayer_ = now;
        }
        GxLayer* current = database.CurrentLayer();
        database.SetCurrentLayer(currentLayer_);
        currentLayer_ = current;
        SwapLayerTable(database);
        return true;
    }

private:
    // Swaps the kept table with the drawing's, in the kept order: the drawing's layers are set aside
    // first, so every kept layer comes back in its place as the same object.
    void SwapLayerTable(DrawingDatabase& database)
    {
        GxLayerList& current = *database.LayerList();
        GxLayerList before;
        before.CopyFrom(current);
        SetAsideAllLayers(current);
        current.CopyFrom(layers_);
        SetAsideAllLayers(layers_);
        layers_.CopyFrom(before);
        database.RefreshLayerList();
        current.FillLayerStates(database.View().Transform().LayerStates());
        if (CommandEngine* engine = database.Engine())
            engine->RefreshView(true);
    }

    GxLayerList layers_;
    GxLayer* currentLayer_ = nullptr;
    std::vector<std::pair<ObjectHandle, GxLayer*>> moves_;
    GxLayer* imageLayer_ = nullptr;
    bool imageMoved_ = false;
};

// This is non-null only while Separate runs Run. Calling Run or AssignLayers directly records
// nothing.
SeparateLayersUndoRecord* pendingUndo = nullptr;

bool InTable(const GxLayerList& layers, const GxLayer* layer)
{
    // The object found by handle must be this very pointer, so a layer that was set aside counts
    // as off the table.
    return layer && layers.FindByHandle(layer->Handle()) == layer;
}

void RecordMove(const GxEntity& entity)
{
    if (pendingUndo)
        pendingUndo->RecordMove(entity);
}

} // namespace

std::string SeparateLayersByWidth::WidthLayerName(double width)
{
    char text[64];
    // For example, 0.5 prints as "0.5000" and is named "0_5000".
    std::snprintf(text, sizeof(text), "%-.4f", width);
    std::string name = text;
    if (size_t dot = name.find('.'); dot != std::string::npos)
        name[dot] = '_';
    return name;
}

double SeparateLayersByWidth::LayerNameWidth(const std::string& name)
{
    std::string text = name;
    // This reverses WidthLayerName: "0_5000" becomes "0.5000", which reads as 0.5. A name that is
    // not a number reads as 0.
    if (size_t bar = text.find('_'); bar != std::string::npos)
        text[bar] = '.';
    return std::strtod(text.c_str(), nullptr);
}

bool SeparateLayersByWidth::CreateWidthLayers(DrawingDatabase& database, const WidthSeries& series)
{
    GxLayerList* layers = database.LayerList();
    if (series.Count() == 0 || !layers)
        return false;
    SetAsideAllLayers(*layers);
    for (double width : series.Widths())
        layers->GetOrCreateLayer(WidthLayerName(width));
    return true;
}

bool SeparateLayersByWidth::AssignLayers(DrawingDatabase& database, const WidthSeries& series, int32_t pixelsPerMetre)
{
    GxLayerList* layers = database.LayerList();
    GxBlock* block = database.CurrentBlock();
    if (!layers || !block)
        return true;
    const double pixelsPerUnit = PixelsPerUnit(series, pixelsPerMetre);
    // The width layers, in table order, with their widths in pixels.
    std::vector<std::pair<GxLayer*, double>> widthLayers;
    // After CreateWidthLayers the table holds only the series' layers, so every layer but "other"
    // is taken as a width layer.
    for (GxLayer* layer : *layers) {
        if (layer->Name() != kOtherLayer)
            widthLayers.emplace_back(layer, LayerNameWidth(layer->Name()) * pixelsPerUnit);
    }
    GxLayer* other = nullptr;
    // "other" is created only on first need, so the table gets no empty "other" when every entity
    // matched.
    auto otherLayer = [&] {
        if (!other)
            other = layers->GetOrCreateLayer(kOtherLayer);
        return other;
    };

    for (GxEntity* entity : block->Entities()) {
        const bool onTable = InTable(*layers, entity->Layer());
        // Entities on locked layers are not sorted; like texts, dimensions and images they only move
        // when their layer left the table.
        const bool sorted = IsExamined(*entity) && !(entity->Layer() && entity->Layer()->LockedFlag());
        if (!sorted) {
            if (!onTable && entity->Layer()) {
                RecordMove(*entity);
                entity->SetLayer(otherLayer());
            }
            continue;
        }
        GxLayer* target = nullptr;
        // The loop does not stop at a match, so where two width layers lie within tolerance the
        // later one in table order wins.
        for (const auto& [layer, width] : widthLayers) {
            if (std::fabs(entity->LineWidth() - width) < kWidthTolerance)
                target = layer;
        }
        if (!target)
            target = otherLayer();
        if (entity->Layer() != target) {
            RecordMove(*entity);
            entity->SetLayer(target);
        }
    }
    // The background image moves only when its layer left the table; its old layer is recorded
    // first so Undo can put it back.
    if (GxImage* image = database.BackgroundImage(); image && image->Layer() && !InTable(*layers, image->Layer())) {
        if (pendingUndo)
            pendingUndo->RecordImage(image->Layer());
        image->SetLayer(otherLayer());
    }
    // The current layer must stay in the table; if it was set aside, "other" becomes current.
    if (!database.CurrentLayer() || !InTable(*layers, database.CurrentLayer()))
        database.SetCurrentLayer(otherLayer());
    return true;
}

bool SeparateLayersByWidth::Run(DrawingDatabase& database, const RasterImage& raster, const WidthSeries& series)
{
    if (!CreateWidthLayers(database, series))
        return false;
    int32_t pixelsPerMetre = 0;
    // Without a resolution, pixelsPerMetre stays 0 and PixelsPerUnit treats widths as pixels.
    if (!raster.GetResolution(pixelsPerMetre))
        pixelsPerMetre = 0;
    // AssignLayers always returns true here, so Run reports a change whenever CreateWidthLayers
    // succeeded.
    AssignLayers(database, series, pixelsPerMetre);
    return true;
}

void SeparateLayersByWidth::Separate(DrawingDatabase& database)
{
    std::unique_ptr<SelectLayerBasisDialog> dialog = MakeTraceDialog<SelectLayerBasisDialog>(kSelectLayerBasisDialog);
    if (CmdDoModal(*dialog) != kDialogOk)
        return;
    WidthSeries series;
    series.Load(dialog->name);

    GxImage* image = database.BeginModify();
    if (image && image->HasRaster() && database.LayerList()) {
        // The record is built before Run, so it snapshots the layer table before CreateWidthLayers
        // sets those layers aside.
        auto record = std::make_unique<SeparateLayersUndoRecord>(database);
        record->label = TraceText("SeparateLayersUndo", "分离图层");
        pendingUndo = record.get();
        const bool changed = Run(database, image->Raster(), series);
        // When Run fails, CreateWidthLayers returned before changing anything, so the unpushed
        // record holds no moves and is destroyed with the unique_ptr.
        pendingUndo = nullptr;
        if (changed) {
            // release hands ownership of the record to the database's undo stack.
            database.PushUndo(record.release());
            database.RefreshLayerList();
            database.LayerList()->FillLayerStates(database.View().Transform().LayerStates());
        }
    }
    // EndModify pairs with BeginModify on every path, including when there is no raster or the
    // layers did not change.
    database.EndModify(true);
}

CommandResult SeparateLayersCommand()
{
    if (DrawingDatabase* database = GetCurrentDatabase())
        SeparateLayersByWidth::Separate(*database);
    // This returns CMD_OK even with no current database or a cancelled dialog.
    return CMD_OK;
}
