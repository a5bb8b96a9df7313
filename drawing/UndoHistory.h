// The named undo steps of a drawing: a chain of records from the oldest, a current position (the newest
// record in effect) and the redo tail after it, which a new step drops. The history owns its records.
#pragma once

#include <cstdint>
#include <string>

class DrawingDatabase;
class UndoGroup;
class UndoRecord;

class UndoHistory {
public:
    explicit UndoHistory(DrawingDatabase* database) : database_(database) {}
    virtual ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Takes the record. While a group is open the record joins the group; otherwise the redo tail is
    // destroyed and the record becomes the current one. A null record is ignored.
    void Push(UndoRecord* record);
    // False when nothing is in effect; otherwise steps back, gives the undone record's label and its
    // Undo result.
    bool Undo(std::string& label);
    // False when there is nothing to redo; otherwise steps forward, gives the label and the Redo result.
    bool Redo(std::string& label);
    // Destroys every record.
    void Clear();

    // Later pushes join one group until EndGroup pushes it as one step (a group already open goes on).
    void BeginGroup();
    void EndGroup();
    // Destroys the redo tail and then the current record itself.
    void DropLast();

    // How many steps were pushed since the history was made (a group counts once, when it ends):
    // the steps a command pushed are the difference, counted back from Current.
    uint64_t StepsPushed() const { return stepsPushed_; }

    UndoRecord* First() const { return first_; }
    UndoRecord* Current() const { return current_; }
    bool IsGroupOpen() const { return groupOpen_ != 0; }

private:
    void DestroyFrom(UndoRecord* record);

    UndoGroup* openGroup_ = nullptr;
    uint8_t groupOpen_ = 0;
    uint64_t stepsPushed_ = 0;
    UndoRecord* first_ = nullptr;
    UndoRecord* current_ = nullptr;
    DrawingDatabase* database_;
};
