// One undoable step: what a command (or the Layers tab) changed, labelled with the command's name.
//
// Applying a record always swaps: the state kept in the record and the state in the drawing trade
// places, so one record serves for undo and for redo. In the history `previous` links to the older and
// `next` to the newer record; inside a group the two links chain the children.
#pragma once

#include <string>
#include <vector>

class DrawingDatabase;
class GxObject;

class UndoRecord {
public:
    UndoRecord() = default;
    virtual ~UndoRecord() = default;
    UndoRecord(const UndoRecord&) = delete;
    UndoRecord& operator=(const UndoRecord&) = delete;

    virtual bool Undo(DrawingDatabase& database) = 0;
    // The base redoes by undoing again, which swaps back.
    virtual bool Redo(DrawingDatabase& database) { return Undo(database); }
    // Appends the objects of the drawing that the step added or changed and that are now in it, for a
    // check that the project file can keep them; the base has none.
    virtual void CollectChangedObjects(const DrawingDatabase&, std::vector<const GxObject*>&) const {}

    std::string label;
    UndoRecord* previous = nullptr;
    UndoRecord* next = nullptr;
};
