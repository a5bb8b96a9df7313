// The undo record of entity changes: one node per entity the command added, deleted or changed, with a
// copy of the entity (under the entity's handle, without layer) taken when it was recorded.
//
// Undo applies every node from the oldest: a deleted entity comes back from its copy, an added one is
// erased, a changed one swaps its content with the copy. Redo applies the inverse (deleted and added
// trade places; a change swaps again). Commands record an entity before they erase or change it.
#pragma once

#include "drawing/HandleArray.h"
#include "drawing/ObjectHandle.h"
#include "drawing/UndoRecord.h"

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class DrawingDatabase;
class GxEntity;

class EntityUndoRecord : public UndoRecord {
public:
    enum State : int32_t { kDeleted = 0, kAdded = 1, kModified = 2 };

    struct Node {
        std::unique_ptr<GxEntity> copy;  // carries the entity's handle and no layer
        ObjectHandle handle;
        ObjectHandle layerHandle;
        int32_t state = kDeleted;
    };

    EntityUndoRecord();
    ~EntityUndoRecord() override;

    // Records the entity; an entity already recorded only takes the new state. Null is ignored.
    void AddEntity(const GxEntity* entity, int32_t state);
    // AddEntity for the entity of each handle in the database's current block; returns the number of
    // handles.
    int32_t AddEntities(const HandleArray& handles, DrawingDatabase& database, int32_t state);
    void AddEntityByHandle(ObjectHandle handle, DrawingDatabase& database, int32_t state);
    // Forgets the entity's node.
    void DropEntity(ObjectHandle handle);

    bool Undo(DrawingDatabase& database) override;
    bool Redo(DrawingDatabase& database) override;

    const std::list<Node>& Nodes() const { return nodes_; }

private:
    void ApplyAll(DrawingDatabase& database, bool inverse);
    // A modified entity takes its recorded contents back (and the node keeps the current ones).
    void Apply(Node& node, int32_t state, DrawingDatabase& database, HandleArray& redrawn);
    // A copy of the deleted entity, added to `restored`; the entity that holds its handle now goes.
    void Restore(const Node& node, DrawingDatabase& database, std::vector<std::unique_ptr<GxEntity>>& restored);

    std::list<Node> nodes_;  // oldest first
    std::unordered_map<uint64_t, std::list<Node>::iterator> byHandle_;
};
