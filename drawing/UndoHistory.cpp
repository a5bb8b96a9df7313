/*
 * Keeps the steps as a doubly linked chain from first_, with current_ marking the newest step in
 * effect and everything after it forming the redo tail. Push cuts that tail before appending, and
 * Undo and Redo only move current_ and apply the record. BeginGroup and EndGroup divert pushes
 * into one UndoGroup that is pushed as a single record.
 */
#include "drawing/UndoHistory.h"

#include "drawing/UndoGroup.h"

UndoHistory::~UndoHistory()
{
    // The open group is not in the chain yet, so Clear does not reach it.
    Clear();
    delete openGroup_;
}

void UndoHistory::DestroyFrom(UndoRecord* record)
{
    while (record) {
        UndoRecord* next = record->next;
        delete record;
        record = next;
    }
}

void UndoHistory::Push(UndoRecord* record)
{
    if (!record)
        return;
    if (groupOpen_ && openGroup_) {
        openGroup_->Add(record);
        return;
    }
    if (current_) {
        DestroyFrom(current_->next);
        current_->next = nullptr;
    } else {
        // With nothing in effect, every record belongs to the redo tail, so the whole chain goes.
        Clear();
    }
    record->previous = current_;
    record->next = nullptr;
    ++stepsPushed_;
    if (current_)
        current_->next = record;
    else
        first_ = record;
    current_ = record;
}

bool UndoHistory::Undo(std::string& label)
{
    if (!current_ || !database_)
        return false;
    UndoRecord* record = current_;
    // current_ moves before the record runs, so the position and label change whatever Undo
    // returns.
    current_ = record->previous;
    label = record->label;
    return record->Undo(*database_);
}

bool UndoHistory::Redo(std::string& label)
{
    UndoRecord* record = current_ ? current_->next : first_;
    if (!record || !database_)
        return false;
    current_ = record;
    label = record->label;
    return record->Redo(*database_);
}

void UndoHistory::Clear()
{
    DestroyFrom(first_);
    first_ = nullptr;
    current_ = nullptr;
}

void UndoHistory::BeginGroup()
{
    // A group that is still open keeps collecting: dropping it would lose the steps it holds.
    if (!openGroup_)
        openGroup_ = new UndoGroup();
    groupOpen_ = 1;
}

void UndoHistory::EndGroup()
{
    groupOpen_ = 0;
    UndoGroup* group = openGroup_;
    openGroup_ = nullptr;
    // groupOpen_ is cleared first so that Push appends the group to the chain instead of to
    // itself; a null openGroup_ is ignored by Push.
    Push(group);
}

void UndoHistory::DropLast()
{
    if (!current_)
        return;
    DestroyFrom(current_->next);
    UndoRecord* record = current_;
    current_ = record->previous;
    if (current_)
        current_->next = nullptr;
    else
        first_ = nullptr;
    delete record;
}
