// The document of one drawing.
//
// One database lives inside each command engine, which owns it; every drawing object takes its handle
// from the counter of the current database (GetCurrentDatabase), and every command reaches the drawing
// through it. The database has no lock of its own: the command thread and the GUI thread take turns
// through the engine.
//
// The dimension style, text style, background image, undo history and view join this class as they
// are built; for now it holds the handle counter, the command settings, the blocks and layers, the
// file state, the work area and the drawing unit.
#pragma once

#include "drawing/CommandSettings.h"
#include "drawing/ObjectHandle.h"
#include "drawing/Point2d.h"

#include <cstdint>
#include <memory>
#include <string>

class CommandEngine;
class GxBlock;
class GxBlockList;
class GxEntity;
class GxLayer;
class GxLayerList;

class DrawingDatabase {
public:
    // An empty database: handle counter 1, default command settings, unit "Inch" (25.4 mm), work area
    // at (0, 0). `engine` is the owner, null for a database that lives outside an engine.
    explicit DrawingDatabase(CommandEngine* engine = nullptr);
    virtual ~DrawingDatabase();
    DrawingDatabase(const DrawingDatabase&) = delete;
    DrawingDatabase& operator=(const DrawingDatabase&) = delete;

    // A fresh drawing: Clear, then unit, handle counter, command settings and work area back to their
    // defaults; the block "Model" as the current block; the layers "0" and "dim", "0" current; no
    // file, not modified. The new objects take their handles from the current database
    // (GetCurrentDatabase), so this database should be the current one.
    void New();
    // Empties the drawing: handle counter 1, blocks (with their entities) and layers destroyed, no
    // file. The modified flag stays as it is.
    void Clear();

    // The handle counter: the value that the next object constructed while this database is current
    // takes. Only TakeNextHandle advances it; the project loader puts a saved value back.
    ObjectHandle NextHandle() const { return ObjectHandle(nextHandle_); }
    void SetNextHandle(ObjectHandle next) { nextHandle_ = next.Value(); }
    ObjectHandle TakeNextHandle() { return ObjectHandle(nextHandle_++); }

    CommandEngine* Engine() const { return engine_; }
    CommandSettings& Settings() { return commandSettings_; }
    const CommandSettings& Settings() const { return commandSettings_; }

    // The blocks and the current block, "Model", which holds every entity; null before the first New.
    GxBlockList* BlockList() const { return blockList_.get(); }
    GxBlock* CurrentBlock() const { return currentBlock_; }
    // The layers and the layer that new entities are put on; null before the first New.
    GxLayerList* LayerList() const { return layerList_.get(); }
    GxLayer* CurrentLayer() const { return currentLayer_; }
    void SetCurrentLayer(GxLayer* layer) { currentLayer_ = layer; }
    // Puts the entity on the current layer.
    void AssignCurrentLayer(GxEntity* entity) const;

    bool HasFile() const { return hasFile_ != 0; }
    const std::string& Path() const { return path_; }
    bool IsModified() const { return modified_ != 0; }

    // The work area, kept sorted per axis.
    void GetExtents(Point2d& minimum, Point2d& maximum) const
    {
        minimum = workAreaMin_;
        maximum = workAreaMax_;
    }
    // Sets the work area from two opposite corners and centres it; a span below 1 unit in x or in y
    // changes nothing.
    void SetExtents(const Point2d& p1, const Point2d& p2);
    const Point2d& WorkAreaCentre() const { return workAreaCentre_; }
    // True when the work area spans less than 1 unit in x or in y, or holds its centre (bounds included).
    bool IsCentreInExtents() const;

    // Millimetres per drawing unit and the unit's name: 25.4 "Inch" or 1.0 "MM".
    double UnitSize() const { return unitSize_; }
    const std::string& UnitName() const { return unitName_; }
    void SetUnit(double unitSize, const std::string& unitName);

    // Parameters of the running command, set and cleared by the engine; the database never reads them.
    int32_t CommandParameter1() const { return commandParameters_[0]; }
    int32_t CommandParameter2() const { return commandParameters_[1]; }
    void SetCommandParameters(int32_t first, int32_t second)
    {
        commandParameters_[0] = first;
        commandParameters_[1] = second;
    }

private:
    void ResetDrawingDefaults();
    void CreateModelBlock();
    void CreateDefaultLayers();

    uint64_t nextHandle_ = 1;
    CommandEngine* engine_ = nullptr;
    CommandSettings commandSettings_;
    std::unique_ptr<GxBlockList> blockList_;
    GxBlock* currentBlock_ = nullptr;
    std::unique_ptr<GxLayerList> layerList_;
    GxLayer* currentLayer_ = nullptr;
    uint8_t hasFile_ = 0;
    std::string path_;
    uint8_t modified_ = 0;
    Point2d workAreaCentre_;
    Point2d workAreaMin_;
    Point2d workAreaMax_;
    double unitSize_ = 25.4;
    std::string unitName_ = "Inch";
    int32_t commandParameters_[2] = {0, 0};
};

// The database of the calling thread's session context (the engine's), or null when the thread has
// none.
DrawingDatabase* GetCurrentDatabase();
