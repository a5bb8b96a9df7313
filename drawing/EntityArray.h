// The entities of a block, kept sorted by handle.
//
// Every lookup by handle (display, selection, undo, commands) is a binary search, and appending a
// handle larger than the last one, the common case since new handles only grow, costs no search.
// Invariant: the elements are non-null entities with distinct, non-zero handles in strictly
// ascending order. The array does not own its entities by itself: each removal says whether they
// are destroyed, and the block that holds the array destroys them.
#pragma once

#include "drawing/DynArray.h"
#include "drawing/HandleArray.h"
#include "drawing/ObjectHandle.h"

#include <cstdint>
#include <vector>

class GxBlock;
class GxEntity;

class EntityArray {
public:
    explicit EntityArray(int32_t growBy) : items_(growBy) {}
    // Frees the storage; the entities are not destroyed.
    virtual ~EntityArray() = default;
    EntityArray(const EntityArray&) = delete;
    EntityArray& operator=(const EntityArray&) = delete;

    // The entity with that handle, or null (always for handle 0).
    GxEntity* Find(ObjectHandle handle) const;
    // The index of the entity with that handle, or -1 (always for handle 0).
    int32_t IndexOf(ObjectHandle handle) const;
    // Inserts the entity at its place by handle. False for a null entity, for a handle the array
    // already holds, and when no room could be made.
    bool Insert(GxEntity* entity);
    // Inserts entities whose handles are non-zero, distinct, ascending and not yet held, in one merge
    // however many there are. False (nothing inserted) when no room could be made.
    bool MergeSorted(const std::vector<GxEntity*>& entities);
    // Inserts each of the other array's entities; returns how many were added.
    int32_t InsertAll(const EntityArray& other);
    // Takes the entity with that handle out (not destroyed) and returns it; null when absent.
    GxEntity* Remove(ObjectHandle handle);
    // Takes out and destroys the entities with these handles (absent handles and repeats are
    // ignored), closing the gaps in one pass however many go; returns how many went.
    int32_t DeleteHandles(const HandleArray& handles);
    // DeleteHandles without destroying: the entities taken out, in handle order.
    std::vector<GxEntity*> TakeHandles(const HandleArray& handles);
    // Takes the entity out by pointer; false when the array does not hold it.
    bool RemovePointer(const GxEntity* entity);
    // Takes the entity at the index out and returns it; null for an index outside the array.
    GxEntity* RemoveAt(int32_t index);
    // The index of the entity, searching from the last; -1 for null or when absent.
    int32_t IndexOfPointer(const GxEntity* entity) const;
    // Destroys every entity when asked to, then frees the storage.
    void RemoveAll(bool destroy);
    // Room for n more entities, by the array's grow step.
    bool Reserve(int32_t n) { return items_.Reserve(n); }
    // A shallow copy of the other array's pointers (RemoveAll without destroying first).
    bool CopyFrom(const EntityArray& other);
    // Takes over the other array's storage; the other is left empty.
    void TakeFrom(EntityArray& other);

    int32_t Count() const { return items_.Count(); }
    int32_t Capacity() const { return items_.Capacity(); }
    bool IsEmpty() const { return items_.IsEmpty(); }
    GxEntity* At(int32_t index) const { return items_[index]; }
    GxEntity* const* begin() const { return items_.begin(); }
    GxEntity* const* end() const { return items_.end(); }
    int32_t GrowBy() const { return items_.GrowBy(); }
    void SetGrowBy(int32_t growBy) { items_.SetGrowBy(growBy); }
    GxBlock* Owner() const { return owner_; }
    void SetOwner(GxBlock* owner) { owner_ = owner; }

private:
    // The lowest index whose handle is not below the given one (Count() when there is none).
    int32_t LowerBound(ObjectHandle handle) const;

    DynArray<GxEntity*> items_;
    GxBlock* owner_ = nullptr;
};
