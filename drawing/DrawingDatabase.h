// The document of one drawing.
//
// One database lives inside each command engine, which owns it; every drawing object takes its handle
// from the counter of the current database (GetCurrentDatabase), and every command reaches the drawing
// through it. The database has no lock of its own: the command thread and the GUI thread take turns
// through the engine.
//
// It owns the block list (the block "Model" holds every entity), the layer list, the dimension style,
// the text style, the background image, the undo history and the view through which the drawing is
// displayed. Every change that the display must not see half done runs between BeginModify and
// EndModify, which halt the engine's redraw thread.
#pragma once

#include "display/TextStyle.h"
#include "display/ViewContext.h"
#include "drawing/CommandSettings.h"
#include "drawing/GxLayerList.h"
#include "drawing/HandleArray.h"
#include "drawing/ObjectHandle.h"
#include "drawing/Point2d.h"
#include "drawing/UndoHistory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AffineMatrix;
class CommandEngine;
class GxBlock;
class GxBlockList;
class GxDimStyle;
class GxEntity;
class GxImage;
class GxLayer;
class GxLayerList;
class ProgressSink;
class ProjectArchive;
class UndoRecord;

// Results of LoadProjectFile and SaveProjectFile.
enum ProjectFileResult : int {
    kProjectOk = 0,
    kProjectCannotOpen = 1,    // load: the file cannot be opened; save: it cannot be created
    kProjectBadMagic = 2,
    kProjectBadVersion = 3,
    kProjectBadHeader = 4,     // load: a header item cannot be read; save: a write failed
    kProjectBadTables = 5,     // the trailer, the object index or the class table cannot be read
    kProjectBadObjects = 6,    // a damaged record was taken into the drawing half loaded
    kProjectPartial = 7,       // loaded without the records that are damaged (LoadError says how many)
};
constexpr int kProjectWriteFailed = kProjectBadHeader;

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
    // Empties the drawing: handle counter 1, the view's records and grips, the background image, the
    // blocks (with their entities), the layers, the dimension style and the undo history destroyed, no
    // file. The modified flag stays as it is.
    void Clear();

    // Reads a project file (.ksp) into this database; 0 or one of the codes above. A file that does
    // not load leaves an empty drawing (no block list or layers), to be replaced by New. A file with
    // damaged records loads without them (kProjectPartial): the drawing is then tied to no file and
    // counts as modified, so that a save asks for a name and never overwrites the damaged file. What a
    // damaged block, layer, list or dimension style held is kept in one made anew. Objects made during
    // the load take their handles from this database, whichever database the thread's engine has.
    int LoadProjectFile(const std::string& path);
    // Why the last LoadProjectFile failed, or what it left out, as a sentence for the user ("The file
    // is cut short.", "2 damaged records of the file were left out ..."); empty after a whole load.
    const std::string& LoadError() const { return loadError_; }
    // Writes the drawing as a project file; 0, 1 (cannot be created) or 4 (a write failed). The file
    // is written beside the target and replaces it only once it is complete, so a failed save leaves
    // an existing file as it was.
    int SaveProjectFile(const std::string& path);
    // Why the last SaveProjectFile failed when the drawing holds what the file cannot keep (a number
    // beyond 1e15, a camera array beyond its bounds), naming the object; empty otherwise (a file
    // error is in LastProjectSaveError).
    const std::string& SaveError() const { return saveError_; }

    // Halts the redraw thread (it finishes or abandons its pass and starts none) and returns the
    // background image, which the caller may now change. Every call is matched by one EndModify.
    GxImage* BeginModify();
    // Optionally hands the background image to the view and sets the zoom limits from it, then
    // releases the redraw thread.
    void EndModify(bool showImage);
    // Loads a raster or .ksi file into the background image, placed at (0, 0), inside a modify
    // bracket, with progress to the engine; the loader's result. A file that cannot be loaded leaves
    // the image where and as it was (its LastError says why).
    bool LoadBackgroundImage(const std::string& path);
    // Pushes the record (ownership passes; the redo tail is dropped) and marks the drawing modified.
    void PushUndo(UndoRecord* record);
    // The undo steps pushed since the history counted `stepsBefore` (UndoHistory::StepsPushed) are
    // taken back and forgotten when one of them left in the drawing what the project file cannot keep
    // (a number beyond 1e15, ...), so that every drawing can be saved and opened again. Returns why,
    // naming the object, or empty when everything can be kept.
    std::string TakeBackUnstorableSteps(uint64_t stepsBefore);

    // Rebuilds the whole display list from the entities of the current block, in handle order.
    void RegenerateDrawing();
    // Rebuilds the display items of the listed entities (each must be in the current block).
    void RedrawEntities(const HandleArray& handles);
    void RedrawEntity(ObjectHandle handle);
    // Removes the entities and their display items; handles without an entity are skipped but
    // counted in the result.
    int32_t EraseEntities(const HandleArray& handles);
    void EraseEntity(ObjectHandle handle);
    // EraseEntities that gives the entities to the caller instead of destroying them (in handle order,
    // each with no block or owner).
    std::vector<std::unique_ptr<GxEntity>> TakeEntities(const HandleArray& handles);
    // Transforms the entities and their display items.
    void TransformEntities(const HandleArray& handles, const AffineMatrix& matrix);
    // Object snap at the cursor within the snap aperture; the snap-mode bit found (0 for none) and the
    // point in `out`. `reference`: the base point of the pending input, or null.
    int32_t FindSnapPoint(const Point2d* reference, const Point2d& cursor, int32_t modes, Point2d& out);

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
    GxDimStyle* DimStyle() const { return dimStyle_.get(); }
    TextStyle* GetTextStyle() { return &textStyle_; }
    // The raster background; null while the drawing has none.
    GxImage* BackgroundImage() const { return backgroundImage_.get(); }
    // Installs a background image (the database owns it).
    void SetBackgroundImage(std::unique_ptr<GxImage> image);
    ViewContext& View() { return view_; }
    const ViewContext& View() const { return view_; }
    UndoHistory& Undo() { return undo_; }
    // The engine as progress sink, or null.
    ProgressSink* Progress() const;
    // The view's snap overlay takes its names from the language table.
    void ReloadSnapNames() { view_.ReloadSnapNames(); }
    // Refills the rows of the Layers tab; nothing while no Layers tab exists.
    void RefreshLayerList();
    // Rebuilds the layer rows of the tree list: drawing off, all rows removed, one row per layer in
    // list order, drawing on and the window repainted.
    template <class TreeList>
    void FillLayerList(TreeList& tree) const;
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
    // Sets the work area from two opposite corners; a span below 1 unit in x or in y changes nothing.
    // The origin point stays where "setorg" put it: the work area does not move the export's origin.
    void SetExtents(const Point2d& p1, const Point2d& p2);
    const Point2d& WorkAreaCentre() const { return workAreaCentre_; }
    // The origin point (the reference base point of the export, shown by the origin marker).
    void SetWorkAreaCentre(const Point2d& origin) { workAreaCentre_ = origin; }
    // No work area: both corners at (0, 0); the origin point stays where it is.
    void ClearExtents()
    {
        workAreaMin_ = Point2d();
        workAreaMax_ = Point2d();
    }
    // True when the work area spans less than 1 unit in x or in y, or holds its centre (bounds included).
    bool IsCentreInExtents() const;
    // The work-area centre moves to the middle of the view's current zoom window.
    void CenterOnView();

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

protected:
    // For documents built on the drawing (the trace preview): a new block list whose one empty block
    // "Model" is the current block, and a new, empty layer list with no current layer.
    void CreateModelBlock();
    GxLayerList& CreateEmptyLayerList();

private:
    // "txt.shx" in the program's folder: the main font of every new or loaded drawing.
    static std::string MainFontPath();
    void ResetDrawingDefaults();
    void CreateDefaultLayers();
    void DrawEntity(GxEntity& entity);
    void SetFileState(const std::string& path);
    RedrawThread* RedrawThreadOf() const;
    bool WriteProject(ProjectArchive& archive) const;
    int ReadProject(ProjectArchive& archive, const std::string& path);
    int ReadHeader(ProjectArchive& archive, ObjectHandle (&roots)[4]);
    int ReadRoots(ProjectArchive& archive, const ObjectHandle (&roots)[4]);
    // Makes the database the current one of the thread while it lives.
    class LoadingScope {
    public:
        explicit LoadingScope(DrawingDatabase* database);
        ~LoadingScope();
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;

    private:
        DrawingDatabase* previous_;
    };
    static std::string LoadErrorText(int result, const ProjectArchive& archive);
    // Takes in the sound layers, blocks and entities of the file that nothing claimed (a damaged
    // container's children, records its list lost): each into its own block, else the model block.
    void TakeInStrayRecords(ProjectArchive& archive);
    // Moves each entity whose layer is not one of the list (a damaged layer's) onto the layer of that
    // name, made anew when the list has none ("0" when the name or the whole layer record is lost).
    void MoveEntitiesOntoListedLayers(ProjectArchive& archive);
    // A new layer of that name in the list, with a default layer's colour when it is one.
    GxLayer* AddLayerMadeAnew(std::string_view name);
    // Restores the text style stored after the object records, when it can be found.
    void ReadTextStyleBlock(ProjectArchive& archive);

    uint64_t nextHandle_ = 1;
    CommandEngine* engine_ = nullptr;
    CommandSettings commandSettings_;
    std::unique_ptr<GxBlockList> blockList_;
    GxBlock* currentBlock_ = nullptr;
    std::unique_ptr<GxDimStyle> dimStyle_;
    TextStyle textStyle_;
    std::unique_ptr<GxLayerList> layerList_;
    GxLayer* currentLayer_ = nullptr;
    UndoHistory undo_;
    ViewContext view_;
    uint8_t hasFile_ = 0;
    std::string path_;
    std::string loadError_;
    std::string saveError_;
    uint8_t modified_ = 0;
    Point2d workAreaCentre_;
    Point2d workAreaMin_;
    Point2d workAreaMax_;
    std::unique_ptr<GxImage> backgroundImage_;
    double unitSize_ = 25.4;
    std::string unitName_ = "Inch";
    int32_t commandParameters_[2] = {0, 0};
};

// The database of the calling thread's session context (the engine's), or null when the thread has
// none; while a database loads a project file on the thread, that database, so that what the load
// makes takes its handles from it.
DrawingDatabase* GetCurrentDatabase();

template <class TreeList>
void DrawingDatabase::FillLayerList(TreeList& tree) const
{
    tree.SetRedraw(false);
    tree.RemoveAllRows();
    if (layerList_)
        layerList_->AddTreeRows(tree);
    tree.SetRedraw(true);
    tree.InvalidateAll();
}
