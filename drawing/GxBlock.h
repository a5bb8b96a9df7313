// A block: a named set of entities, kept sorted by handle. A drawing has one, "Model", which holds
// every entity; the block owns its entities and destroys them with itself.
#pragma once

#include "drawing/EntityArray.h"
#include "drawing/GxObject.h"
#include "drawing/Point2d.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GxEntity;

class GxBlock : public GxObject {
    GX_DECLARE_OBJECT_CLASS(GxBlock)
public:
    // A large grow step keeps reallocation rare in large traced drawings.
    static constexpr int32_t kEntityGrowBy = 1024;

    GxBlock();
    // Destroys the entities.
    ~GxBlock() override;

    // Inserts the entity by handle; the block owns it when this returns true. The entity's block and
    // owner become this block either way. False for a null entity or one whose handle the block
    // already holds (the array is then unchanged).
    bool AddEntity(GxEntity* entity);
    // Takes the entity with that handle out and destroys it; nothing when the block has none.
    void DeleteEntity(ObjectHandle handle);
    // AddEntity for many entities in one merge: each accepted entity leaves `entities` for the block
    // and its handle is added to `added`; the refused ones (null, handle 0 or held, or a handle given
    // twice) stay in `entities`.
    void AddEntities(std::vector<std::unique_ptr<GxEntity>>& entities, HandleArray& added);
    // Destroys the entities with these handles in one pass over the array; returns how many went.
    int32_t DeleteEntities(const HandleArray& handles) { return entities_.DeleteHandles(handles); }
    // DeleteEntities without destroying: the entities taken out, in handle order, each with no block or
    // owner.
    std::vector<std::unique_ptr<GxEntity>> TakeEntities(const HandleArray& handles);
    // Takes the entity out without destroying it (it becomes the caller's, with no block or owner).
    bool RemoveEntity(GxEntity* entity);
    // Takes the entity at the index out and destroys it.
    void DeleteEntityAt(int32_t index);
    // The box of all entities: both corners (0, 0) for an empty block; otherwise each entity widens
    // the box as given.
    void GetExtents(Point2d& minimum, Point2d& maximum) const;

    GxEntity* FindEntity(ObjectHandle handle) const { return entities_.Find(handle); }
    EntityArray& Entities() { return entities_; }
    const EntityArray& Entities() const { return entities_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_.assign(name); }
    const Point2d& BasePoint() const { return basePoint_; }
    void SetBasePoint(const Point2d& point) { basePoint_ = point; }

    // CopyFrom is the object part's (the handle), so a clone is an empty block.

    // The number of entities.
    int32_t CountObjects() const override { return entities_.Count(); }
    // Object part, name (zero-terminated), base point (2 x f64), entity count (u32), each entity's
    // handle (compact), then each entity's record.
    bool Save(ProjectArchive& archive) const override;
    // Reads the same fields; each handle is loaded through the archive and inserted when it is an
    // entity (anything else, or nothing, is skipped).
    bool Load(ProjectArchive& archive) override;

private:
    // The handles of the entities (sorted by handle, nulls last) that the block holds already.
    std::vector<ObjectHandle> HeldHandles(const std::vector<std::unique_ptr<GxEntity>>& sorted) const;

    std::string name_;
    Point2d basePoint_;
    EntityArray entities_;
};
