// The undo record of entity changes: one node per entity the command added, deleted or changed, with a
// copy of the entity (under the entity's handle, without layer) taken when it was recorded. An entity
// the record erases itself is kept as it is, not copied: nothing changes it once it left the drawing.
//
// Undo applies every node from the oldest: a deleted entity comes back (the node's entity itself goes
// into the drawing), an added one is erased (and the node keeps the entity that left), a changed one
// swaps its content with the copy. Redo applies the inverse (deleted and added trade places; a change
// swaps again). Commands record an entity before they erase or change it.
#pragma once

#include "drawing/HandleArray.h"
#include "drawing/ObjectHandle.h"
#include "drawing/UndoRecord.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class DrawingDatabase;
class GxEntity;

class EntityUndoRecord : public UndoRecord {
public:
    enum State : int32_t { kDeleted = 0, kAdded = 1, kModified = 2 };

    struct Node {
        // Carries the entity's handle and no layer; null while the entity is in the drawing because an
        // undo or redo put it back.
        std::unique_ptr<GxEntity> copy;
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
    // Erases the entities from the database and records each as deleted, keeping the erased entity
    // as the node's copy (an entity already recorded keeps its earlier copy). Returns the number of
    // handles, as the database's erase does.
    int32_t EraseEntities(const HandleArray& handles, DrawingDatabase& database);
    void AddEntityByHandle(ObjectHandle handle, DrawingDatabase& database, int32_t state);
    // Forgets the entity's node.
    void DropEntity(ObjectHandle handle);

    bool Undo(DrawingDatabase& database) override;
    bool Redo(DrawingDatabase& database) override;
    // The added and changed entities that are in the current block.
    void CollectChangedObjects(const DrawingDatabase& database, std::vector<const GxObject*>& objects) const override;

    const std::vector<Node>& Nodes() const { return nodes_; }

private:
    void ApplyAll(DrawingDatabase& database, bool inverse);
    // A modified entity takes its recorded contents back (and the node keeps the current ones).
    void Apply(Node& node, int32_t state, DrawingDatabase& database, HandleArray& redrawn);
    // The node's entity, added to `restored`; its handle goes to `replaced`, the entities that hold
    // them now go.
    void Restore(Node& node, DrawingDatabase& database, HandleArray& replaced,
                 std::vector<std::unique_ptr<GxEntity>>& restored);
    // Erases the entities and gives each to its node.
    void TakeBack(const HandleArray& handles, DrawingDatabase& database);
    // Appends a node for the entity, which the node owns from now on.
    void AddNode(std::unique_ptr<GxEntity> entity, ObjectHandle layerHandle, int32_t state);
    // The node of the handle, or null.
    Node* FindNode(ObjectHandle handle);

    std::vector<Node> nodes_;  // oldest first
    // The index of each node by handle, brought up to date only when a node is looked up: an erase
    // of many entities into an empty record needs no lookups at all.
    std::unordered_map<uint64_t, size_t> byHandle_;
    size_t indexed_ = 0;  // nodes_[0, indexed_) are in byHandle_
};
