/*
 * Keeps a block's entities in a handle-sorted EntityArray that owns them, and handles inserting
 * one or many, taking out with or without destroying, extents and the file record. AddEntities
 * sorts its input, filters it against HeldHandles, merges the accepted entities in one call, and
 * only then releases them from the caller's unique_ptrs. Save writes every handle before any
 * entity record. Load reads the whole handle list and checks the record end before claiming any
 * object from the archive. The insert paths set the entity's block and owner to this block, and
 * the paths that take an entity out without destroying it clear both.
 */
#include "drawing/GxBlock.h"

#include "drawing/GxEntity.h"
#include "drawing/ProjectArchive.h"
#include "drawing/SortedHandleMatch.h"

#include <algorithm>

GX_IMPLEMENT_OBJECT_CLASS(GxBlock, GxObject)

namespace {
constexpr int32_t kInitialEntityGrowBy = 128;
}

GxBlock::GxBlock() : entities_(kInitialEntityGrowBy)
{
    entities_.SetGrowBy(kEntityGrowBy);
    entities_.SetOwner(this);
}

GxBlock::~GxBlock()
{
    entities_.RemoveAll(true);
}

bool GxBlock::AddEntity(GxEntity* entity)
{
    if (!entity)
        return false;
    const bool inserted = entities_.Insert(entity);
    entity->SetBlock(this);
    entity->SetOwner(this);
    return inserted;
}

void GxBlock::AddEntities(std::vector<std::unique_ptr<GxEntity>>& entities, HandleArray& added)
{
    // Orders by handle with non-null entities before nulls; two nulls compare equal, so they keep
    // their places under stable_sort.
    const auto byHandle = [](const std::unique_ptr<GxEntity>& l, const std::unique_ptr<GxEntity>& r) {
        if (!l || !r)
            return l != nullptr && r == nullptr;  // nulls last
        return l->Handle() < r->Handle();
    };
    // The sort is skipped for input that is already ordered. Because it is stable, the first of
    // two entities with the same handle stays first, and that is the one accepted.
    if (!std::is_sorted(entities.begin(), entities.end(), byHandle))
        std::stable_sort(entities.begin(), entities.end(), byHandle);
    // These are the block's own handles that also occur in the input. They come in block order,
    // which is ascending, so a single forward walk can test each input handle.
    const std::vector<ObjectHandle> held = HeldHandles(entities);
    auto nextHeld = held.begin();
    std::vector<GxEntity*> accepted;
    for (const std::unique_ptr<GxEntity>& entity : entities) {
        if (!entity || entity->Handle().IsNull())
            continue;
        // Both sequences ascend, so nextHeld only ever moves forward and the whole filter is
        // linear.
        while (nextHeld != held.end() && *nextHeld < entity->Handle())
            ++nextHeld;
        if (nextHeld != held.end() && *nextHeld == entity->Handle())
            continue;
        // After sorting, equal handles sit next to each other, so comparing with the last accepted
        // one catches every repeat. Example: input handles 5, 3, 3, 7 with 7 already in the block
        // sort to 3, 3, 5, 7. Then 3 and 5 are accepted, the second 3 and the 7 are refused, and
        // `added` gets 3 and 5.
        if (!accepted.empty() && accepted.back()->Handle() == entity->Handle())
            continue;
        accepted.push_back(entity.get());
    }
    // When the merge fails nothing has been released yet, so `entities` and `added` are left
    // exactly as they were.
    if (!entities_.MergeSorted(accepted))
        return;
    size_t next = 0;
    for (std::unique_ptr<GxEntity>& entity : entities) {
        // `accepted` is a subsequence of `entities` in the same order, so one index walks both.
        if (next < accepted.size() && entity.get() == accepted[next]) {
            GxEntity* taken = entity.release();
            taken->SetBlock(this);
            taken->SetOwner(this);
            added.Add(taken->Handle());
            ++next;
        }
    }
    // This removes the slots emptied by release, and also any null the caller passed in.
    std::erase(entities, nullptr);
}

std::vector<ObjectHandle> GxBlock::HeldHandles(const std::vector<std::unique_ptr<GxEntity>>& sorted) const
{
    std::vector<ObjectHandle> handles;
    handles.reserve(sorted.size());
    for (const std::unique_ptr<GxEntity>& entity : sorted) {
        if (entity)
            handles.push_back(entity->Handle());
    }
    std::vector<ObjectHandle> held;
    // The block's array is reached through an accessor by index. The callback records the block's
    // handle at each index i where a match is reported.
    ForEachSortedMatch(
        entities_.Count(), [this](int32_t i) { return entities_.At(i)->Handle(); }, handles,
        [this, &held](int32_t i, int32_t) { held.push_back(entities_.At(i)->Handle()); });
    return held;
}

void GxBlock::DeleteEntity(ObjectHandle handle)
{
    // When Remove finds nothing and returns null, the delete does nothing.
    delete entities_.Remove(handle);
}

std::vector<std::unique_ptr<GxEntity>> GxBlock::TakeEntities(const HandleArray& handles)
{
    std::vector<std::unique_ptr<GxEntity>> taken;
    for (GxEntity* entity : entities_.TakeHandles(handles)) {
        entity->SetBlock(nullptr);
        entity->SetOwner(nullptr);
        taken.emplace_back(entity);
    }
    return taken;
}

bool GxBlock::RemoveEntity(GxEntity* entity)
{
    // An entity this block does not hold keeps its block and owner.
    if (!entities_.RemovePointer(entity))
        return false;
    entity->SetBlock(nullptr);
    entity->SetOwner(nullptr);
    return true;
}

void GxBlock::DeleteEntityAt(int32_t index)
{
    delete entities_.RemoveAt(index);
}

void GxBlock::GetExtents(Point2d& minimum, Point2d& maximum) const
{
    if (entities_.IsEmpty()) {
        minimum = Point2d();
        maximum = Point2d();
        return;
    }
    // Each entity widens the box the caller passed in. The box is not reset first, so with both
    // corners seeded at (0, 0), a single circle at (10, 10) with radius 1 gives (0, 0) to (11,
    // 11).
    for (const GxEntity* entity : entities_)
        entity->GetExtents(minimum, maximum);
}

bool GxBlock::Save(ProjectArchive& archive) const
{
    if (!GxObject::Save(archive) || !archive.WriteString(name_) || !archive.WriteF64(basePoint_.x)
        || !archive.WriteF64(basePoint_.y) || !archive.WriteU32(static_cast<uint32_t>(entities_.Count())))
        return false;
    // All handles are written before any record, which matches Load reading the full handle list
    // before it claims anything.
    for (const GxEntity* entity : entities_) {
        if (!archive.WriteCompactHandle(entity->Handle()))
            return false;
    }
    for (const GxEntity* entity : entities_) {
        if (!entity->WriteRecord(archive))
            return false;
    }
    return true;
}

bool GxBlock::Load(ProjectArchive& archive)
{
    // The whole record is read before any entity is claimed: a damaged record takes none with it.
    std::vector<ObjectHandle> handles;
    if (!GxObject::Load(archive) || !archive.ReadString(name_) || !archive.ReadF64(basePoint_.x)
        || !archive.ReadF64(basePoint_.y) || !archive.ReadHandleList(handles) || !archive.CheckRecordEnd(*this)
        || !entities_.Reserve(static_cast<int32_t>(handles.size())))
        return false;
    for (const ObjectHandle handle : handles) {
        // Claimed, so an entity that a damaged file lists twice (or in two blocks) gets one owner.
        auto* entity = static_cast<GxEntity*>(archive.ClaimObject(handle, &GxEntity::classDescriptor));
        // AddEntity refuses a handle the block already holds. Unclaim then gives the object back
        // to the archive, so it is not left without an owner.
        if (entity && !AddEntity(entity))
            archive.Unclaim(handle);
    }
    return true;
}
