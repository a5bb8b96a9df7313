// A record made of records: the commands that offer their own "Undo" keyword while they run (copy,
// offset, extend, trim) collect one child per step and push the group as one step when they end.
// Children are chained from the newest: a child's `next` is the next older child, its `previous` the
// next newer one. The group owns its children.
#pragma once

#include "drawing/UndoRecord.h"

class UndoGroup : public UndoRecord {
public:
    UndoGroup() = default;
    ~UndoGroup() override;

    // The record becomes the newest child; a null record is ignored.
    void Add(UndoRecord* record);
    // Destroys the newest child.
    void RemoveLast();
    bool IsEmpty() const { return newest_ == nullptr; }
    UndoRecord* Newest() const { return newest_; }
    UndoRecord* Oldest() const { return oldest_; }

    // Every child from the newest to the oldest; true whatever the children return.
    bool Undo(DrawingDatabase& database) override;
    // Every child from the oldest to the newest; true.
    bool Redo(DrawingDatabase& database) override;
    // What every child added or changed.
    void CollectChangedObjects(const DrawingDatabase& database, std::vector<const GxObject*>& objects) const override;

private:
    UndoRecord* newest_ = nullptr;
    UndoRecord* oldest_ = nullptr;
};
