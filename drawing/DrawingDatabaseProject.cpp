// The project file (.ksp) of a drawing database: its header and roots, written and read through the
// project archive.
//
// Layout: magic "QorvTrace" (9 bytes), version (u16, 2), unit size (f64), unit name, next handle (u64),
// work-area centre, minimum and maximum (x, y each), the view's zoom window (x0, x1, y0, y1), the
// command settings (50 bytes), the compact handles of the block list, layer list, dimension style and
// background image, the object records (each container followed by its children), the text-style
// block, and the archive's index, class table and trailer.
#include "drawing/DrawingDatabase.h"

#include "drawing/GxBlock.h"
#include "drawing/GxBlockList.h"
#include "drawing/DxfExport.h"
#include "drawing/FileErrorText.h"
#include "drawing/GxDimStyle.h"
#include "drawing/GxEntity.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/LanguageTable.h"
#include "drawing/ProjectArchive.h"
#include "shell/ProgressSink.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {
constexpr char kMagic[9] = {'Q', 'o', 'r', 'v', 'T', 'r', 'a', 'c', 'e'};
constexpr uint16_t kVersion = 2;
// The text-style block's flags (i16) and four values (f64) after its two names.
constexpr uint32_t kTextStyleValueBytes = 2 + 4 * 8;
enum RootIndex { kRootBlockList = 0, kRootLayerList = 1, kRootDimStyle = 2, kRootImage = 3, kRootCount = 4 };

bool WritePoint(ProjectArchive& archive, const Point2d& point)
{
    return archive.WriteF64(point.x) && archive.WriteF64(point.y);
}

bool ReadPoint(ProjectArchive& archive, Point2d& point)
{
    return archive.ReadF64(point.x) && archive.ReadF64(point.y);
}

ObjectHandle HandleOf(const GxObject* object)
{
    return object ? object->Handle() : ObjectHandle();
}

bool WriteRecordOf(ProjectArchive& archive, const GxObject* object)
{
    return !object || object->WriteRecord(archive);
}

// A root object claimed by the loader: it has no owner, whatever its record says. Null, with the
// reason kept, when the header names none or one that cannot be taken.
template <class T>
std::unique_ptr<T> ClaimRoot(ProjectArchive& archive, ObjectHandle handle, const char* what)
{
    if (handle.IsNull()) {
        archive.Refuse(std::string("The file names no ") + what);
        return nullptr;
    }
    auto* object = static_cast<T*>(archive.ClaimObject(handle, &T::classDescriptor));
    if (object)
        object->SetOwner(nullptr);
    return std::unique_ptr<T>(object);
}

// A sound record of the kind that nothing holds (the header's handle of that root was damaged), as a
// root; null when there is none.
template <class T>
std::unique_ptr<T> ClaimStray(ProjectArchive& archive)
{
    for (const ObjectHandle stray : archive.StrayRecords(&T::classDescriptor)) {
        if (auto* object = static_cast<T*>(archive.ClaimObject(stray, &T::classDescriptor))) {
            object->SetOwner(nullptr);
            return std::unique_ptr<T>(object);
        }
    }
    return nullptr;
}

// The root; else a stray record of its kind; else one made anew in its place (noted for the message).
template <class T>
std::unique_ptr<T> ClaimRootOrMakeAnew(ProjectArchive& archive, ObjectHandle handle, const char* what)
{
    std::unique_ptr<T> root = ClaimRoot<T>(archive, handle, what);
    if (!root)
        root = ClaimStray<T>(archive);
    if (root)
        return root;
    archive.NoteReplacement(std::string("a new ") + what);
    return std::make_unique<T>();
}

// The background image: the root, else a stray image record, the user told whether the picture
// came back. Null when the file holds no image: a drawing without one is not damaged.
std::unique_ptr<GxImage> ClaimBackgroundImage(ProjectArchive& archive, ObjectHandle handle)
{
    if (handle.IsNull() && archive.StrayRecords(&GxImage::classDescriptor).empty())
        return nullptr;
    if (std::unique_ptr<GxImage> image = ClaimRoot<GxImage>(archive, handle, "background picture"))
        return image;
    std::unique_ptr<GxImage> image = ClaimStray<GxImage>(archive);
    if (!image)
        archive.NoteOutcome("The background picture was lost.");
    else if (image->HasRaster())
        archive.NoteOutcome("The background picture was recovered.");
    return image;
}

std::string JoinedList(const std::vector<std::string>& items)
{
    std::string joined;
    for (const std::string& item : items)
        joined += (joined.empty() ? "" : ", ") + item;
    return joined;
}
}

int DrawingDatabase::SaveProjectFile(const std::string& path)
{
    ProjectArchive archive(this, Progress());
    SetLastProjectSaveError(0);
    saveError_.clear();
    if (!archive.Open(path, ProjectArchive::kWrite))
        return kProjectCannotOpen;
    ProgressSink* progress = Progress();
    if (progress) {
        const int32_t range = (blockList_ ? blockList_->CountObjects() : 0)
            + (layerList_ ? layerList_->CountObjects() : 0)
            + (backgroundImage_ ? backgroundImage_->CountObjects() : 0) + 1;
        progress->BeginStep((GetLangString("Saving", "正在保存文件", false) + "...").c_str(), range);
    }
    // Nothing replaces the old file unless every byte was written and the new file closed cleanly.
    const bool saved = WriteProject(archive) && archive.Commit();
    if (progress)
        progress->EndStep(nullptr);
    if (!saved) {
        // What the reader would refuse is not written: the save fails with the reason, the old file kept.
        saveError_ = archive.RefusalReason();
        if (!saveError_.empty())
            return kProjectWriteFailed;
        if (LastProjectSaveError() == 0)
            SetLastProjectSaveError(EIO);
        return kProjectWriteFailed;
    }
    SetFileState(path);
    return kProjectOk;
}

bool DrawingDatabase::WriteProject(ProjectArchive& archive) const
{
    // A view zoomed out beyond the storable numbers is not kept: the empty window that stands for it
    // leaves the reopened drawing's view as a new drawing's.
    ZoomWindowNode window = view_.Transform().CurrentWindow();
    if (!ProjectArchive::IsStorableNumber(window.x0) || !ProjectArchive::IsStorableNumber(window.x1)
        || !ProjectArchive::IsStorableNumber(window.y0) || !ProjectArchive::IsStorableNumber(window.y1))
        window.x0 = window.x1 = window.y0 = window.y1 = 0.0;
    return archive.WriteBytes(kMagic, sizeof kMagic) && archive.WriteU16(kVersion) && archive.WriteF64(unitSize_)
        && archive.WriteString(unitName_) && archive.WriteU64(nextHandle_) && WritePoint(archive, workAreaCentre_)
        && WritePoint(archive, workAreaMin_) && WritePoint(archive, workAreaMax_) && archive.WriteF64(window.x0)
        && archive.WriteF64(window.x1) && archive.WriteF64(window.y0) && archive.WriteF64(window.y1)
        && commandSettings_.Save(archive) && archive.WriteCompactHandle(HandleOf(blockList_.get()))
        && archive.WriteCompactHandle(HandleOf(layerList_.get()))
        && archive.WriteCompactHandle(HandleOf(dimStyle_.get()))
        && archive.WriteCompactHandle(HandleOf(backgroundImage_.get())) && WriteRecordOf(archive, blockList_.get())
        && WriteRecordOf(archive, layerList_.get()) && WriteRecordOf(archive, dimStyle_.get())
        && WriteRecordOf(archive, backgroundImage_.get()) && textStyle_.Save(archive) && archive.WriteTables();
}

int DrawingDatabase::LoadProjectFile(const std::string& path)
{
    // What the load makes (a missing block or layer, a new drawing after a refusal) takes this
    // database's handles, not those of the thread's engine (if any).
    const LoadingScope loading(this);
    Clear();
    view_.ClearGrips();
    view_.Clear();
    int result = kProjectOk;
    {
        ProjectArchive archive(this, Progress());
        result = ReadProject(archive, path);
        archive.EndProgress();
        // Records that were read on the way but that nothing took (a damaged file's strays, or a
        // failed load's whole tree) go with the archive.
        archive.DestroyUnclaimed();
        loadError_ = LoadErrorText(result, archive);
    }
    if (result == kProjectPartial) {
        // Not the file's whole content: the drawing is tied to no file, so a save asks for a name.
        modified_ = 1;
        return result;
    }
    if (result != kProjectOk) {
        // Nothing half loaded stays: the drawing starts afresh.
        New();
        return result;
    }
    SetFileState(path);
    return kProjectOk;
}

std::string DrawingDatabase::LoadErrorText(int result, const ProjectArchive& archive)
{
    if (result == kProjectOk)
        return std::string();
    // The magic comes first: whatever else fails in a file without it, it is no project file at all.
    if (result == kProjectBadMagic)
        return "It is not a project file.";
    if (result == kProjectPartial) {
        std::string text = archive.RecordsLeftOut() > 0
            ? std::to_string(archive.RecordsLeftOut()) + " damaged record(s) of the file were left out, the first "
                  "because: " + archive.RefusalReason()
            : "The file is damaged, though none of its records was left out: " + archive.RefusalReason();
        if (!archive.Replacements().empty())
            text += " In place of damaged records, with what they held: " + JoinedList(archive.Replacements()) + ".";
        for (const std::string& outcome : archive.Outcomes())
            text += " " + outcome;
        return text + " The rest of the drawing is open; save it under a new name.";
    }
    if (!archive.RefusalReason().empty())
        return archive.RefusalReason();
    switch (result) {
    case kProjectBadHeader:
        return "Its header is damaged.";
    case kProjectBadTables:
        return "Its object index is missing or damaged: the file may be cut short.";
    case kProjectBadObjects:
        return "Its objects are damaged.";
    default:
        return "The file cannot be read.";
    }
}

int DrawingDatabase::ReadProject(ProjectArchive& archive, const std::string& path)
{
    if (!archive.Open(path, ProjectArchive::kRead))
        return kProjectCannotOpen;
    ObjectHandle roots[kRootCount];
    const int header = ReadHeader(archive, roots);
    if (header != kProjectOk)
        return header;
    if (!archive.ReadTables())
        return kProjectBadTables;
    // Objects made after the load (a missing block, layer or image) must not take a handle that the
    // file already uses, even when a damaged file stores a counter below its own handles.
    const uint64_t largest = archive.LargestHandle().Value();
    if (largest != UINT64_MAX && nextHandle_ <= largest)
        nextHandle_ = largest + 1;
    return ReadRoots(archive, roots);
}

int DrawingDatabase::ReadHeader(ProjectArchive& archive, ObjectHandle (&roots)[4])
{
    char magic[sizeof kMagic];
    if (!archive.ReadBytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return kProjectBadMagic;
    uint16_t version = 0;
    if (!archive.ReadU16(version))
        return kProjectBadVersion;
    if (version > kVersion) {  // versions 0, 1 and 2 read alike
        archive.Refuse("It was written by a newer version of the program (file version " + std::to_string(version)
                       + "; this program reads up to version " + std::to_string(kVersion) + ")");
        return kProjectBadVersion;
    }
    if (!archive.ReadF64(unitSize_) || !archive.ReadString(unitName_) || !archive.ReadU64(nextHandle_)
        || !ReadPoint(archive, workAreaCentre_) || !ReadPoint(archive, workAreaMin_)
        || !ReadPoint(archive, workAreaMax_))
        return kProjectBadHeader;
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    if (!archive.ReadF64(x0) || !archive.ReadF64(x1) || !archive.ReadF64(y0) || !archive.ReadF64(y1))
        return kProjectBadHeader;
    if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))
        view_.Transform().ZoomWindow(Point2d(x0, y0), Point2d(x1, y1));
    if (!commandSettings_.Load(archive))
        return kProjectBadHeader;
    for (ObjectHandle& root : roots) {
        if (!archive.ReadCompactHandle(root))
            return kProjectBadHeader;
    }
    return kProjectOk;
}

int DrawingDatabase::ReadRoots(ProjectArchive& archive, const ObjectHandle (&roots)[4])
{
    // A damaged list or style is replaced by a new drawing's; what a damaged list held is taken in below.
    layerList_ = ClaimRootOrMakeAnew<GxLayerList>(archive, roots[kRootLayerList], "layer list");
    dimStyle_ = ClaimRootOrMakeAnew<GxDimStyle>(archive, roots[kRootDimStyle], "dimension style");
    blockList_ = ClaimRootOrMakeAnew<GxBlockList>(archive, roots[kRootBlockList], "block list");
    TakeInStrayRecords(archive);
    if (!archive.LoadedWhole())
        return kProjectBadObjects;
    MoveEntitiesOntoListedLayers(archive);

    BeginModify();
    // A drawing without an image gets an empty one.
    backgroundImage_ = ClaimBackgroundImage(archive, roots[kRootImage]);
    if (backgroundImage_) {
        // The image is in no block, and its layer must be one of this drawing.
        backgroundImage_->SetBlock(nullptr);
        if (backgroundImage_->Layer() && layerList_->FindByHandle(backgroundImage_->Layer()->Handle())
                != backgroundImage_->Layer())
            backgroundImage_->SetLayer(nullptr);
    } else {
        backgroundImage_ = std::make_unique<GxImage>();
    }
    EndModify(true);
    // Decided before the text-style block is read: a block that does not fit is left unread, untold.
    const bool whole = archive.CountRecordsLeftOut() == 0 && archive.RefusalReason().empty();

    ReadTextStyleBlock(archive);
    // Whatever the file named, the main font is the program's own, as in a new drawing.
    textStyle_.SetFont(MainFontPath());

    for (const DefaultLayer& defaults : kDefaultLayers) {
        if (!layerList_->FindLayer(defaults.name))
            AddLayerMadeAnew(defaults.name);
    }
    layerList_->MoveDefaultsToFront(kDefaultLayerNames);
    currentLayer_ = layerList_->FindLayer(kDefaultLayers[0].name);
    layerList_->FillLayerStates(view_.Transform().LayerStates());
    RefreshLayerList();
    return whole ? kProjectOk : kProjectPartial;
}

void DrawingDatabase::TakeInStrayRecords(ProjectArchive& archive)
{
    for (const ObjectHandle handle : archive.StrayRecords(&GxLayer::classDescriptor)) {
        // A second layer of a name would split the layer's entities: entities on it go to the first.
        const GxObject* stray = archive.GetObject(handle);
        if (!stray || layerList_->FindLayer(static_cast<const GxLayer*>(stray)->Name()))
            continue;
        if (auto* layer = static_cast<GxLayer*>(archive.ClaimObject(handle, &GxLayer::classDescriptor));
            layer && !layerList_->Add(layer))
            archive.Unclaim(handle);
    }
    for (const ObjectHandle handle : archive.StrayRecords(&GxBlock::classDescriptor)) {
        if (auto* block = static_cast<GxBlock*>(archive.ClaimObject(handle, &GxBlock::classDescriptor));
            block && !blockList_->Add(block))
            archive.Unclaim(handle);
    }
    if (blockList_->Count() == 0) {
        // A drawing always has its model block; one lost to damage is made anew.
        if (!archive.RefusalReason().empty())
            archive.NoteReplacement("a new model block");
        currentBlock_ = blockList_->AddNewBlock();
        if (currentBlock_)
            currentBlock_->SetName("Model");
    } else {
        currentBlock_ = blockList_->At(0);
    }
    if (!currentBlock_)
        return;
    // Images are no entities of a block: a stray one is left out.
    for (const ObjectHandle handle :
         archive.StrayRecords(&GxEntity::classDescriptor, &GxImage::classDescriptor)) {
        auto* entity = static_cast<GxEntity*>(archive.ClaimObject(handle, &GxEntity::classDescriptor));
        if (!entity)
            continue;
        GxBlock* block = entity->Block() && blockList_->FindByHandle(entity->Block()->Handle()) == entity->Block()
            ? entity->Block()
            : currentBlock_;
        if (!block->AddEntity(entity))
            archive.Unclaim(handle);
    }
}

void DrawingDatabase::MoveEntitiesOntoListedLayers(ProjectArchive& archive)
{
    // The layers outside the list (a damaged layer kept aside by the archive, one of a list left out)
    // stay alive until the archive goes, so their names can be read here.
    std::unordered_map<const GxLayer*, GxLayer*> replacements;
    for (GxLayer* layer : *layerList_)
        replacements.emplace(layer, layer);
    const auto listed = [&](GxLayer* layer) -> GxLayer* {
        if (const auto found = replacements.find(layer); found != replacements.end())
            return found->second;
        const bool nameLost = !layer || layer->Name().empty();
        const std::string name = nameLost ? std::string(kDefaultLayers[0].name) : layer->Name();
        GxLayer* replacement = layerList_->FindLayer(name);
        if (!replacement) {
            replacement = AddLayerMadeAnew(name);
            archive.NoteReplacement("a new layer \"" + name + "\"");
        } else if (nameLost) {
            archive.NoteReplacement("layer \"" + name + "\" for a layer whose name was lost");
        }
        replacements.emplace(layer, replacement);
        return replacement;
    };
    for (GxBlock* block : *blockList_) {
        for (GxEntity* entity : block->Entities()) {
            // An entity without layer keeps none, unless its layer's record was lost.
            if (!entity->Layer() && !archive.IsLayerLost(entity))
                continue;
            if (GxLayer* layer = listed(entity->Layer()); layer != entity->Layer())
                entity->SetLayer(layer);
        }
    }
}

GxLayer* DrawingDatabase::AddLayerMadeAnew(std::string_view name)
{
    GxLayer* layer = layerList_->GetOrCreateLayer(name);
    for (const DefaultLayer& defaults : kDefaultLayers) {
        if (layer && defaults.name == name) {
            layer->SetColor(defaults.color);
            layer->SetColorIndex(DxfColorIndexOf(defaults.color));  // its colour in the DXF output
        }
    }
    return layer;
}

void DrawingDatabase::ReadTextStyleBlock(ProjectArchive& archive)
{
    // The block lies between the last object record and the index, and the file keeps no offset for
    // it: it starts where the last record's fields end. It is read only when its two names, flags and
    // four values end exactly at the index, so a damaged file cannot make it read other bytes.
    const uint32_t start = archive.ObjectRecordsEnd();
    std::string name;
    if (start == 0 || !archive.Seek(start) || !archive.ReadString(name) || !archive.ReadString(name)
        || archive.Position() + kTextStyleValueBytes != archive.IndexOffset() || !archive.Seek(start))
        return;
    textStyle_.Load(archive);
}
