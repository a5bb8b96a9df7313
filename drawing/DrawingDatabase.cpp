/*
 * Runs the drawing database: it makes and empties drawings, brackets changes to the background
 * image, records undo steps, takes back steps the project file cannot keep, rebuilds or partly
 * redraws the display list, removes and transforms entities, finds object snaps and keeps the work
 * area. While a LoadingScope lives, GetCurrentDatabase returns the loading database instead of the
 * engine's, so objects built during a load take their handles from it. BeginModify halts the
 * redraw thread and EndModify releases it, so calls must come in pairs. Most entity work goes
 * through the current block and does nothing while that block is null.
 */
#include "drawing/DrawingDatabase.h"

#include "display/DisplayDevice.h"
#include "drawing/AffineMatrix.h"
#include "drawing/Geometry.h"
#include "drawing/GxBlock.h"
#include "drawing/GxBlockList.h"
#include "drawing/DxfExport.h"
#include "drawing/GxDimStyle.h"
#include "drawing/GxEntity.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/ImageUndoRecord.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"
#include "drawing/ProjectArchive.h"
#include "drawing/SnapFeature.h"
#include "drawing/SortedHandleMatch.h"
#include "drawing/UndoRecord.h"
#include "engine/CommandEngine.h"
#include "engine/LayerTreeList.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Millimetres per inch, the size of the default unit.
constexpr double kInchUnitSize = 25.4;
constexpr const char* kInchUnitName = "Inch";
// A work area must span at least this much on both axes.
constexpr double kMinimumWorkAreaSpan = 1.0;
constexpr const char* kModelBlockName = "Model";
constexpr const char* kMainFontFile = "txt.shx";
constexpr int32_t kSnapFeatureGrowBy = 16;

// A double as a whole number of the 32-bit range (truncated); 0 for what is no number.
int32_t TruncateToInt32(double value)
{
    // The negated comparison also catches NaN: NaN gives 0 and anything at or below -2^31 gives
    // the minimum; e.g. -3e9 gives -2147483648, 3e9 gives 2147483647 and 12.9 gives 12.
    if (!(value > -2147483648.0))
        return value < 0.0 ? std::numeric_limits<int32_t>::min() : 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
}

namespace {
// Kept per thread, so a load on one thread does not change where objects made on another take
// their handles; null while no load runs.
thread_local DrawingDatabase* loadingDatabase = nullptr;
}

// Scopes nest: each one remembers the pointer it replaced, and its destructor puts that pointer
// back.
DrawingDatabase::LoadingScope::LoadingScope(DrawingDatabase* database) : previous_(loadingDatabase)
{
    loadingDatabase = database;
}

DrawingDatabase::LoadingScope::~LoadingScope()
{
    loadingDatabase = previous_;
}

DrawingDatabase* GetCurrentDatabase()
{
    // A loading database comes before the engine's; with neither, the result is null.
    if (loadingDatabase)
        return loadingDatabase;
    CommandEngine* engine = GetCommandEngine();
    return engine ? &engine->Database() : nullptr;
}

std::string DrawingDatabase::MainFontPath()
{
    // Without a Qt application object, the font is looked up relative to the working directory.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
    return (folder + "/" + QString::fromUtf8(kMainFontFile)).toStdString();
}

DrawingDatabase::DrawingDatabase(CommandEngine* engine) : engine_(engine), undo_(this), view_(this) {}

DrawingDatabase::~DrawingDatabase()
{
    Clear();
}

ProgressSink* DrawingDatabase::Progress() const
{
    return engine_;
}

RedrawThread* DrawingDatabase::RedrawThreadOf() const
{
    return engine_ ? &engine_->GetRedrawThread() : nullptr;
}

void DrawingDatabase::New()
{
    // The defaults are reset before the model block and layers are made, so these new objects take
    // the first handles of the restarted counter.
    Clear();
    ResetDrawingDefaults();
    view_.ClearGrips();
    view_.Clear();
    // Ortho is a state of the session's drawing, not a stored preference; the status panes show it.
    GetPreference().Ortho = false;
    // The frame rebuilds its status panes, which show the reset state.
    if (engine_)
        engine_->SendToFrame(WM_CAD_INIT_PANES);
    CreateModelBlock();
    CreateDefaultLayers();
    if (layerList_)
        layerList_->FillLayerStates(view_.Transform().LayerStates());
    // The new, empty background image is installed inside a modify bracket, and EndModify(true)
    // gives it to the view and sets the zoom limits, with pixel size 0 while it holds no raster.
    BeginModify();
    backgroundImage_ = std::make_unique<GxImage>();
    EndModify(true);
    RefreshLayerList();
    textStyle_.SetFont(MainFontPath());
    path_.clear();
    hasFile_ = 0;
    modified_ = 0;
}

void DrawingDatabase::Clear()
{
    nextHandle_ = 1;
    // Only with an engine is the bracket run; its EndModify comes after the image is gone, so the
    // view's image limits become 0 and 0.
    if (engine_)
        BeginModify();
    view_.ClearGrips();
    view_.Clear();
    view_.Transform().ResetZoom();
    backgroundImage_.reset();
    if (engine_)
        EndModify(true);
    // Blocks first: their entities point at the layers.
    blockList_.reset();
    // The current block and current layer point into the lists just destroyed, so each one is
    // nulled together with its list.
    currentBlock_ = nullptr;
    layerList_.reset();
    currentLayer_ = nullptr;
    dimStyle_.reset();
    undo_.Clear();
    path_.clear();
    hasFile_ = 0;
}

void DrawingDatabase::ResetDrawingDefaults()
{
    unitSize_ = kInchUnitSize;
    unitName_ = kInchUnitName;
    nextHandle_ = 1;
    commandSettings_.Reset();
    workAreaCentre_ = Point2d();
    workAreaMin_ = Point2d();
    workAreaMax_ = Point2d();
}

void DrawingDatabase::CreateModelBlock()
{
    blockList_ = std::make_unique<GxBlockList>();
    // When AddNewBlock yields null, the current block stays null and the entity operations do
    // nothing.
    currentBlock_ = blockList_->AddNewBlock();
    if (currentBlock_)
        currentBlock_->SetName(kModelBlockName);
}

GxLayerList& DrawingDatabase::CreateEmptyLayerList()
{
    layerList_ = std::make_unique<GxLayerList>();
    currentLayer_ = nullptr;
    return *layerList_;
}

void DrawingDatabase::CreateDefaultLayers()
{
    layerList_ = std::make_unique<GxLayerList>();
    dimStyle_ = std::make_unique<GxDimStyle>();
    // GetOrCreateLayer returns the existing layer for a name it already holds, so a repeated name
    // only colours that layer again.
    for (const DefaultLayer& defaults : kDefaultLayers) {
        if (GxLayer* layer = layerList_->GetOrCreateLayer(defaults.name)) {
            layer->SetColor(defaults.color);
            layer->SetColorIndex(DxfColorIndexOf(defaults.color));  // its colour in the DXF output
        }
    }
    // The first default layer becomes current; this is null if that layer could not be made.
    currentLayer_ = layerList_->FindLayer(kDefaultLayers[0].name);
}

void DrawingDatabase::SetBackgroundImage(std::unique_ptr<GxImage> image)
{
    backgroundImage_ = std::move(image);
}

GxImage* DrawingDatabase::BeginModify()
{
    if (RedrawThread* thread = RedrawThreadOf())
        thread->Halt();
    return backgroundImage_.get();
}

void DrawingDatabase::EndModify(bool showImage)
{
    if (showImage) {
        int32_t extent = 0;
        double pixelSize = 0.0;
        if (backgroundImage_) {
            backgroundImage_->ShowInView(view_);
            // The extent is the image's larger side, clamped into 32 bits; e.g. a 1200 by 800
            // image gives 1200.
            extent = TruncateToInt32(std::max(backgroundImage_->width, backgroundImage_->height));
            // The world size of one pixel; 0 while the image holds no raster.
            const RasterImage& raster = backgroundImage_->Raster();
            if (backgroundImage_->HasRaster() && raster.Width() > 0 && raster.Height() > 0)
                pixelSize = std::max(backgroundImage_->width / raster.Width(), backgroundImage_->height / raster.Height());
        }
        view_.Transform().SetImageLimits(extent, pixelSize);
    }
    if (RedrawThread* thread = RedrawThreadOf())
        thread->Release();
}

bool DrawingDatabase::LoadBackgroundImage(const std::string& path)
{
    GxImage* image = BeginModify();
    bool loaded = false;
    if (image) {
        // The file is loaded at the origin, and the old insertion point is put back on failure.
        const Point2d previous = image->insertion;
        image->insertion = Point2d(0.0, 0.0);
        loaded = image->LoadFile(path, Progress());
        if (!loaded)
            image->insertion = previous;
    }
    EndModify(true);
    return loaded;
}

void DrawingDatabase::PushUndo(UndoRecord* record)
{
    undo_.Push(record);
    modified_ = 1;
    if (engine_)
        engine_->drawingChanged = 1;
}

namespace {
// The background image's placement. Its record also holds the raster, far too large to write out for
// a check; the raster's own numbers do not change with the placement.
std::string UnstorableImagePlacement(const GxImage* image)
{
    if (!image)
        return std::string();
    for (const double value : {image->insertion.x, image->insertion.y, image->width, image->height}) {
        if (!ProjectArchive::IsStorableNumber(value))
            return "A number of the background image's place or size is not finite or lies beyond 1e15.";
    }
    return std::string();
}
}  // namespace

std::string DrawingDatabase::TakeBackUnstorableSteps(uint64_t stepsBefore)
{
    // StepsPushed counts every push, so the difference is the number of records added since the
    // snapshot; e.g. 7 then 10 gives 3, walked newest first through previous.
    const uint64_t steps = undo_.StepsPushed() - stepsBefore;
    std::vector<const GxObject*> changed;
    bool imageChanged = false;
    const UndoRecord* record = undo_.Current();
    // The walk also stops at the start of the history, so a count larger than the records left
    // covers only the records that exist.
    for (uint64_t i = 0; i < steps && record; ++i, record = record->previous) {
        record->CollectChangedObjects(*this, changed);
        // An image record adds no object to the list, so the image's placement is checked on its
        // own when any such record is among the steps.
        imageChanged = imageChanged || dynamic_cast<const ImageUndoRecord*>(record) != nullptr;
    }
    std::string reason = ProjectArchive::UnstorableReason(changed);
    // The image is checked only when the changed objects give no reason.
    if (reason.empty() && imageChanged)
        reason = UnstorableImagePlacement(backgroundImage_.get());
    if (reason.empty())
        return reason;
    // Undone newest first and forgotten, so that no redo brings the change back.
    for (uint64_t i = 0; i < steps && undo_.Current(); ++i) {
        undo_.Current()->Undo(*this);
        undo_.DropLast();
    }
    return reason;
}

void DrawingDatabase::DrawEntity(GxEntity& entity)
{
    const GxLayer* layer = entity.Layer();
    // The entity is drawn only when the view accepts its record; an entity with no layer passes an
    // empty layer name and a null handle.
    if (!view_.BeginEntity(entity.ClassName(), entity.Handle(), layer ? std::string_view(layer->Name()) : "",
                           layer ? layer->Handle() : ObjectHandle(), entity.Rgb(), 0, {}, {}, 0, nullptr))
        return;
    entity.Draw(view_);
    view_.EndEntity();
}

void DrawingDatabase::RegenerateDrawing()
{
    if (engine_)
        engine_->ShowPrompt(GetLangString("Regening", "正在重生成", false) + "...");
    view_.BeginRegen(true);
    ProgressSink* progress = Progress();
    // The progress step counts entities, and each entity advances it once.
    const int32_t count = currentBlock_ ? currentBlock_->Entities().Count() : 0;
    if (progress)
        progress->BeginStep((GetLangString("Regening", "重生成", false) + "...").c_str(), count);
    if (currentBlock_) {
        for (GxEntity* entity : currentBlock_->Entities()) {
            // Recompute runs before drawing, so what the entity draws matches its current data.
            entity->Recompute();
            DrawEntity(*entity);
            if (progress)
                progress->StepIt(0);
        }
    }
    if (progress)
        progress->EndStep(nullptr);
    view_.EndRegen();
    if (engine_)
        engine_->FlushCommandLine();
}

void DrawingDatabase::RedrawEntities(const HandleArray& handles)
{
    view_.BeginRegen(false);
    if (currentBlock_) {
        // In handle order, each entity once: restoring many entities draws them in one walk.
        const EntityArray& entities = currentBlock_->Entities();
        ForEachSortedMatch(
            entities.Count(), [&entities](int32_t i) { return entities.At(i)->Handle(); }, SortedHandles(handles),
            [this, &entities](int32_t i, int32_t) { DrawEntity(*entities.At(i)); });
    }
    view_.EndRegen();
}

void DrawingDatabase::RedrawEntity(ObjectHandle handle)
{
    HandleArray handles;
    handles.Add(handle);
    RedrawEntities(handles);
}

int32_t DrawingDatabase::EraseEntities(const HandleArray& handles)
{
    // The returned entities are dropped at once, which destroys them.
    TakeEntities(handles);
    return handles.Count();
}

std::vector<std::unique_ptr<GxEntity>> DrawingDatabase::TakeEntities(const HandleArray& handles)
{
    view_.SetHighlight(handles);
    view_.SetHighlightMode(1, nullptr);
    // The hot item and the snap prompt are cleared before the entities leave the block.
    if (DisplayDevice* device = view_.Device())
        device->SetHotItem(ObjectHandle());
    view_.Snap().prompt.clear();
    for (ObjectHandle handle : handles) {
        // A grip set must not outlive its entity.
        if (view_.GripSetCount() > 0 && view_.HasGripSet(handle))
            view_.RemoveGripSet(handle);
    }
    // With no current block nothing is taken, although the view has already been updated.
    if (!currentBlock_)
        return {};
    return currentBlock_->TakeEntities(handles);
}

void DrawingDatabase::EraseEntity(ObjectHandle handle)
{
    HandleArray handles;
    handles.Add(handle);
    EraseEntities(handles);
}

void DrawingDatabase::TransformEntities(const HandleArray& handles, const AffineMatrix& matrix)
{
    // Handles with no entity in the block are skipped here but still go to the view's highlight.
    for (ObjectHandle handle : handles) {
        if (GxEntity* entity = currentBlock_ ? currentBlock_->FindEntity(handle) : nullptr)
            entity->Transform(matrix);
    }
    view_.SetHighlight(handles);
    view_.TransformHighlighted(matrix);
}

int32_t DrawingDatabase::FindSnapPoint(const Point2d* reference, const Point2d& cursor, int32_t modes, Point2d& out)
{
    // The snap box's half width is turned from pixels into world units, and every entity crossing
    // the square of that half width around the cursor becomes a candidate.
    double d = 0.0;
    view_.Transform().PixelsToWorld(GetPreference().HalfOSnapBoxWidth, d);
    HandleArray handles;
    view_.GetCrossingHandles(Point2d(cursor.x - d, cursor.y - d), Point2d(cursor.x + d, cursor.y + d), handles);
    if (handles.IsEmpty() || !currentBlock_)
        return 0;

    SnapFeatureArray features(kSnapFeatureGrowBy);
    const AffineMatrix identity;
    // Handles are walked from the last one down; with offer keeping the first of equal distances,
    // this order decides which feature wins a tie.
    for (int32_t i = handles.Count() - 1; i >= 0; --i) {
        if (const GxEntity* entity = currentBlock_->FindEntity(handles[i]))
            entity->GetSnapFeatures(reference, cursor, 0, identity, features);
    }

    const auto requested = static_cast<uint32_t>(modes);
    uint32_t bestMode = 0;
    double bestDistance = 0.0;
    const auto offer = [&](uint32_t mode, const Point2d& point, double distance) {
        // The first mode found is always taken; after that only a strictly nearer point replaces
        // it, and mode 0 means the feature offered nothing.
        if (mode != 0 && (bestMode == 0 || distance < bestDistance)) {
            bestMode = mode;
            bestDistance = distance;
            out = point;
        }
    };
    const auto crosses = [](const SnapFeature& f) {
        return f.type == SnapFeature::kLine || f.type == SnapFeature::kArc;
    };
    for (int32_t i = 0; i < features.Count(); ++i) {
        const SnapFeature& feature = features[i];
        Point2d point;
        double distance = 0.0;
        const uint32_t mode = feature.Evaluate(reference, cursor, requested, point, distance);
        offer(mode, point, distance);
        // Intersections are tried only when they are requested, when this feature answers a
        // requested mode and when it is a line or an arc; each pair is tried once (j > i).
        if (!(requested & kSnapIntersection) || !(feature.modes & requested) || !crosses(feature))
            continue;
        for (int32_t j = i + 1; j < features.Count(); ++j) {
            const SnapFeature& other = features[j];
            // The other feature only has to allow intersection snapping, not the other requested
            // modes.
            if (!(other.modes & kSnapIntersection) || !crosses(other))
                continue;
            Point2d crossings[2];
            const int16_t n = IntersectSnapFeatures(feature, other, crossings);
            for (int16_t k = 0; k < n; ++k)
                offer(kSnapIntersection, crossings[k], PointDistance(crossings[k], cursor));
        }
    }
    return static_cast<int32_t>(bestMode);
}

void DrawingDatabase::RefreshLayerList()
{
    // The list is a window: it is filled on the UI thread while the caller (often the command
    // thread) waits, so the layers do not change under it.
    if (!engine_ || !engine_->GetLayerTreeList())
        return;
    // The tree is looked up again on the UI thread, since the check above ran on the calling
    // thread.
    engine_->RunOnUi([this] {
        if (LayerTreeList* tree = engine_->GetLayerTreeList())
            FillLayerList(*tree);
    });
}

void DrawingDatabase::AssignCurrentLayer(GxEntity* entity) const
{
    if (entity)
        entity->SetLayer(currentLayer_);
}

void DrawingDatabase::SetExtents(const Point2d& p1, const Point2d& p2)
{
    // e.g. corners (0, 0) and (0.5, 10) span only 0.5 in x and are ignored, while (5, 2) and (1,
    // 8) give minimum (1, 2) and maximum (5, 8).
    if (std::fabs(p1.x - p2.x) < kMinimumWorkAreaSpan || std::fabs(p1.y - p2.y) < kMinimumWorkAreaSpan)
        return;
    workAreaMin_ = Point2d(std::min(p1.x, p2.x), std::min(p1.y, p2.y));
    workAreaMax_ = Point2d(std::max(p1.x, p2.x), std::max(p1.y, p2.y));
}

bool DrawingDatabase::IsCentreInExtents() const
{
    // A work area that has been cleared (both spans 0) counts as holding the centre.
    if (workAreaMax_.x - workAreaMin_.x < kMinimumWorkAreaSpan
        || workAreaMax_.y - workAreaMin_.y < kMinimumWorkAreaSpan)
        return true;
    return workAreaCentre_.x >= workAreaMin_.x && workAreaCentre_.x <= workAreaMax_.x
        && workAreaCentre_.y >= workAreaMin_.y && workAreaCentre_.y <= workAreaMax_.y;
}

void DrawingDatabase::CenterOnView()
{
    const ZoomWindowNode& window = view_.Transform().CurrentWindow();
    workAreaCentre_ = Point2d((window.x0 + window.x1) / 2.0, (window.y0 + window.y1) / 2.0);
}

void DrawingDatabase::SetUnit(double unitSize, const std::string& unitName)
{
    unitSize_ = unitSize;
    unitName_ = unitName;
}

void DrawingDatabase::SetFileState(const std::string& path)
{
    path_ = path;
    hasFile_ = 1;
    modified_ = 0;
}
