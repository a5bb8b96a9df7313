/*
 * Keeps a block's entity pointers sorted by handle on top of a DynArray of pointers. Lookups go
 * through LowerBound's binary search, single insertions shift the tail up by one, and bulk merges
 * and removals move each entity at most once. Every mutating path keeps the entries non-null, with
 * distinct handles in ascending order, which LowerBound, IndexOf and the merge all rely on.
 * Entities are destroyed only in DeleteHandles and RemoveAll(true); every other removal hands the
 * pointer back to the caller.
 */
#include "drawing/EntityArray.h"

#include "drawing/GxEntity.h"
#include "drawing/SortedHandleMatch.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

int32_t EntityArray::LowerBound(ObjectHandle handle) const
{
    // The binary search is valid only because handles ascend; a handle that falls between two
    // stored ones yields the index of the larger one.
    const auto found = std::lower_bound(items_.begin(), items_.end(), handle,
                                        [](const GxEntity* entity, ObjectHandle h) { return entity->Handle() < h; });
    return static_cast<int32_t>(found - items_.begin());
}

int32_t EntityArray::IndexOf(ObjectHandle handle) const
{
    if (handle.IsNull())
        return -1;
    const int32_t index = LowerBound(handle);
    return index < Count() && items_[index]->Handle() == handle ? index : -1;
}

GxEntity* EntityArray::Find(ObjectHandle handle) const
{
    const int32_t index = IndexOf(handle);
    return index >= 0 ? items_[index] : nullptr;
}

bool EntityArray::Insert(GxEntity* entity)
{
    if (!entity || entity->Handle().IsNull())
        return false;
    const int32_t count = Count();
    // Loading and drawing add in handle order: a handle above the last one needs no search.
    const bool appends = count == 0 || items_[count - 1]->Handle() < entity->Handle();
    // Example: with handles 10, 20, 30, a new 25 gets position 2, so 30 moves to index 3 and the
    // new entity takes index 2.
    const int32_t position = appends ? count : LowerBound(entity->Handle());
    // A position that already holds the same handle is a duplicate, and refusing it keeps the
    // handles distinct.
    if (position < count && items_[position]->Handle() == entity->Handle())
        return false;
    if (!items_.Reserve(1))
        return false;
    // Reserve(1) left count + 1 below the capacity, so SetSize's own Reserve finds room; the new
    // last slot is zeroed and then overwritten by the shift or by the new entity.
    items_.SetSize(count + 1);  // cannot fail after the Reserve
    GxEntity** data = items_.Data();
    std::memmove(data + position + 1, data + position, static_cast<size_t>(count - position) * sizeof(GxEntity*));
    data[position] = entity;
    return true;
}

bool EntityArray::MergeSorted(const std::vector<GxEntity*>& entities)
{
    const int32_t count = Count();
    const int32_t added = static_cast<int32_t>(entities.size());
    if (added == 0)
        return true;
    if (!items_.SetSize(count + added))
        return false;
    // From the back, so that every entity moves once.
    GxEntity** data = items_.Data();
    // Two cursors walk down, one from the old last entity and one from the new last slot. Example:
    // with 10 and 30 held and 20 and 40 added, 40 lands at index 3, then 30 moves to 2 and 20
    // takes 1, while 10 stays put.
    int32_t from = count - 1;
    int32_t to = count + added - 1;
    for (int32_t k = added - 1; k >= 0; --k) {
        const ObjectHandle handle = entities[static_cast<size_t>(k)]->Handle();
        // Equal handles never meet here because the added entities are not yet held. Once from
        // drops below zero, the remaining added entities fill the front.
        while (from >= 0 && handle < data[from]->Handle())
            data[to--] = data[from--];
        data[to--] = entities[static_cast<size_t>(k)];
    }
    return true;
}

int32_t EntityArray::InsertAll(const EntityArray& other)
{
    // Grows once for the whole batch. Insert still reserves on its own, and handles already held
    // are skipped without being counted.
    items_.Reserve(other.Count());
    int32_t added = 0;
    for (GxEntity* entity : other) {
        if (Insert(entity))
            ++added;
    }
    return added;
}

GxEntity* EntityArray::RemoveAt(int32_t index)
{
    const int32_t count = Count();
    if (index < 0 || index >= count)
        return nullptr;
    GxEntity** data = items_.Data();
    GxEntity* removed = data[index];
    std::memmove(data + index, data + index + 1, static_cast<size_t>(count - index - 1) * sizeof(GxEntity*));
    // The vacated last slot is nulled before shrinking so that unused storage reads as zero.
    data[count - 1] = nullptr;
    items_.SetSize(count - 1);
    return removed;
}

GxEntity* EntityArray::Remove(ObjectHandle handle)
{
    const int32_t index = IndexOf(handle);
    return index >= 0 ? RemoveAt(index) : nullptr;
}

int32_t EntityArray::DeleteHandles(const HandleArray& handles)
{
    const std::vector<GxEntity*> taken = TakeHandles(handles);
    for (GxEntity* entity : taken)
        delete entity;
    return static_cast<int32_t>(taken.size());
}

std::vector<GxEntity*> EntityArray::TakeHandles(const HandleArray& handles)
{
    std::vector<int32_t> doomed;
    doomed.reserve(static_cast<size_t>(handles.Count()));
    ForEachSortedMatch(
        Count(), [this](int32_t i) { return items_[i]->Handle(); }, SortedHandles(handles),
        [&doomed](int32_t i, int32_t) { doomed.push_back(i); });
    std::vector<GxEntity*> taken;
    if (doomed.empty())
        return taken;
    taken.reserve(doomed.size());
    const int32_t count = Count();
    GxEntity** data = items_.Data();
    // Compaction starts at the first doomed index because nothing before it moves, and it requires
    // doomed to be ascending and distinct. Example: with five entities and doomed 1 and 3, index 2
    // moves to 1 and index 4 moves to 2, leaving a count of 3.
    int32_t kept = doomed.front();
    size_t next = 0;
    for (int32_t i = kept; i < count; ++i) {
        if (next < doomed.size() && doomed[next] == i) {
            taken.push_back(data[i]);
            ++next;
            continue;
        }
        data[kept++] = data[i];
    }
    // The slots past the new count are nulled, like any unused slot.
    std::fill(data + kept, data + count, nullptr);
    items_.SetSize(kept);
    return taken;
}

int32_t EntityArray::IndexOfPointer(const GxEntity* entity) const
{
    if (!entity)
        return -1;
    // A linear scan, since the array is ordered by handle, not by address.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (items_[i] == entity)
            return i;
    }
    return -1;
}

bool EntityArray::RemovePointer(const GxEntity* entity)
{
    const int32_t index = IndexOfPointer(entity);
    // Stored pointers are never null, so a found index always yields a removed entity.
    return index >= 0 && RemoveAt(index) != nullptr;
}

void EntityArray::RemoveAll(bool destroy)
{
    if (destroy) {
        for (GxEntity* entity : items_)
            delete entity;
    }
    items_.Clear();
}

bool EntityArray::CopyFrom(const EntityArray& other)
{
    if (&other == this)
        return true;
    // Clearing first frees the old storage, so Copy reserves from an empty array rather than on
    // top of the current count. Both arrays then point at the same entities.
    RemoveAll(false);
    return items_.Copy(other.items_);
}

void EntityArray::TakeFrom(EntityArray& other)
{
    if (&other == this)
        return;
    RemoveAll(false);
    // The move assignment carries over the other array's grow step, so this array's own step is
    // saved and put back.
    const int32_t growBy = items_.GrowBy();
    items_ = std::move(other.items_);
    items_.SetGrowBy(growBy);
}
