/*
 * Keeps the children in a doubly linked chain with both ends stored. Add and RemoveLast work at
 * the newest end. Undo walks from the newest along next and Redo from the oldest along previous,
 * so steps are reverted in reverse order and reapplied in the order they were made.
 */
#include "drawing/UndoGroup.h"

UndoGroup::~UndoGroup()
{
    while (newest_)
        RemoveLast();
}

void UndoGroup::Add(UndoRecord* record)
{
    if (!record)
        return;
    record->next = newest_;
    record->previous = nullptr;
    if (newest_)
        newest_->previous = record;
    else
        oldest_ = record;
    newest_ = record;
}

void UndoGroup::RemoveLast()
{
    UndoRecord* record = newest_;
    if (!record)
        return;
    newest_ = record->next;
    if (newest_)
        newest_->previous = nullptr;
    else
        oldest_ = nullptr;
    delete record;
}

bool UndoGroup::Undo(DrawingDatabase& database)
{
    for (UndoRecord* child = newest_; child; child = child->next)
        child->Undo(database);
    return true;
}

void UndoGroup::CollectChangedObjects(const DrawingDatabase& database, std::vector<const GxObject*>& objects) const
{
    for (const UndoRecord* child = newest_; child; child = child->next)
        child->CollectChangedObjects(database, objects);
}

bool UndoGroup::Redo(DrawingDatabase& database)
{
    for (UndoRecord* child = oldest_; child; child = child->previous)
        child->Redo(database);
    return true;
}
