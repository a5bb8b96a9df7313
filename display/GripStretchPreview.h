// The preview of a grip drag (and of the stretch command): one entry per dragged entity, each with a
// clone of the entity whose picked grips (or stretch points) follow the cursor. The source entities
// are never changed.
#pragma once

#include "display/DragPreview.h"
#include "drawing/DynArray.h"
#include "drawing/Point2d.h"

#include <cstdint>
#include <memory>

class GxEntity;

// One dragged entity: the entity (not owned), its clone and the indices of the points to move.
class StretchEntry {
public:
    StretchEntry();
    ~StretchEntry();
    StretchEntry(const StretchEntry&) = delete;
    StretchEntry& operator=(const StretchEntry&) = delete;

    // Copies the indices, stores the entity and clones it. False when memory runs out.
    bool Set(GxEntity* entity, const DynArray<int32_t>& indices);
    // Resets the clone to the entity, then moves the listed points of the clone by the offset.
    void Apply(const Point2d& offset);
    void Clear();

    bool useStretchPoints = false;  // stretch points instead of grip points
    GxEntity* Entity() const { return entity_; }
    GxEntity* Clone() const { return clone_.get(); }
    const DynArray<int32_t>& Indices() const { return indices_; }

private:
    GxEntity* entity_ = nullptr;
    std::unique_ptr<GxEntity> clone_;
    DynArray<int32_t> indices_{16};
};

class GripStretchPreview : public DragPreview {
public:
    GripStretchPreview() = default;
    ~GripStretchPreview() override;

    // Deletes every entry.
    void Clear();
    // Room for n more entries.
    bool Reserve(int32_t n) { return entries_.Reserve(n); }
    // A new empty entry, appended; null when memory runs out.
    StretchEntry* AddEntry();
    // Applies every entry with the cursor's offset from the base point, unless that offset is the
    // one of the last update.
    void Update(const Point2d& point) override;
    // Every entry's clone draws itself into the view; 1.
    int Draw(DrawingDatabase* database, ViewContext& view) override;
    bool Contains(const GxEntity* entity) const;

    int32_t Count() const { return entries_.Count(); }
    StretchEntry* At(int32_t index) const { return entries_[index]; }
    Point2d basePoint;
    Point2d offset;

private:
    DynArray<StretchEntry*> entries_;
};
