#include "drawing/DrawingDatabase.h"

#include "drawing/GxBlock.h"
#include "drawing/GxBlockList.h"
#include "drawing/GxEntity.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kInchUnitSize = 25.4;
constexpr const char* kInchUnitName = "Inch";
// A work area must span at least this much on both axes.
constexpr double kMinimumWorkAreaSpan = 1.0;
constexpr const char* kModelBlockName = "Model";
}

DrawingDatabase* GetCurrentDatabase()
{
    CommandEngine* engine = GetCommandEngine();
    return engine ? &engine->Database() : nullptr;
}

DrawingDatabase::DrawingDatabase(CommandEngine* engine) : engine_(engine) {}

DrawingDatabase::~DrawingDatabase()
{
    Clear();
}

void DrawingDatabase::New()
{
    Clear();
    ResetDrawingDefaults();
    CreateModelBlock();
    CreateDefaultLayers();
    path_.clear();
    hasFile_ = 0;
    modified_ = 0;
}

void DrawingDatabase::Clear()
{
    nextHandle_ = 1;
    // Blocks first: their entities point at the layers.
    blockList_.reset();
    currentBlock_ = nullptr;
    layerList_.reset();
    currentLayer_ = nullptr;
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
    currentBlock_ = blockList_->AddNewBlock();
    if (currentBlock_)
        currentBlock_->SetName(kModelBlockName);
}

void DrawingDatabase::CreateDefaultLayers()
{
    layerList_ = std::make_unique<GxLayerList>();
    // The dimension style is made here, between the layer list and the layers. Until it exists its
    // handle is still taken, so the default layers get the same handles as in a complete drawing.
    if (DrawingDatabase* current = GetCurrentDatabase())
        current->TakeNextHandle();
    for (const DefaultLayer& defaults : kDefaultLayers) {
        if (GxLayer* layer = layerList_->GetOrCreateLayer(defaults.name))
            layer->SetColor(defaults.color);
    }
    currentLayer_ = layerList_->FindLayer(kDefaultLayers[0].name);
}

void DrawingDatabase::AssignCurrentLayer(GxEntity* entity) const
{
    if (entity)
        entity->SetLayer(currentLayer_);
}

void DrawingDatabase::SetExtents(const Point2d& p1, const Point2d& p2)
{
    if (std::fabs(p1.x - p2.x) < kMinimumWorkAreaSpan || std::fabs(p1.y - p2.y) < kMinimumWorkAreaSpan)
        return;
    workAreaMin_ = Point2d(std::min(p1.x, p2.x), std::min(p1.y, p2.y));
    workAreaMax_ = Point2d(std::max(p1.x, p2.x), std::max(p1.y, p2.y));
    workAreaCentre_ = Point2d((workAreaMin_.x + workAreaMax_.x) / 2.0, (workAreaMin_.y + workAreaMax_.y) / 2.0);
}

bool DrawingDatabase::IsCentreInExtents() const
{
    if (workAreaMax_.x - workAreaMin_.x < kMinimumWorkAreaSpan
        || workAreaMax_.y - workAreaMin_.y < kMinimumWorkAreaSpan)
        return true;
    return workAreaCentre_.x >= workAreaMin_.x && workAreaCentre_.x <= workAreaMax_.x
        && workAreaCentre_.y >= workAreaMin_.y && workAreaCentre_.y <= workAreaMax_.y;
}

void DrawingDatabase::SetUnit(double unitSize, const std::string& unitName)
{
    unitSize_ = unitSize;
    unitName_ = unitName;
}
