/*
 * Records the entities a command added, deleted or changed, and replays those records against the
 * database's current block in both directions. Each node owns either a layerless copy of its
 * entity or, after an erase, the erased entity itself, and it remembers the layer by handle so the
 * pointer can be looked up again. ApplyAll sorts the nodes into erasures, restorations and content
 * swaps, then performs each kind in one batched step. Undo and Redo differ only in whether added
 * and deleted trade places. FindNode's handle index is built lazily and rebuilt after DropEntity
 * shifts the nodes.
 */
#include "drawing/EntityUndoRecord.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"

#include <vector>

namespace {
// A clone that keeps the source's handle and has no layer: the undo copy of an entity.
std::unique_ptr<GxEntity> UndoCopyOf(const GxEntity& entity)
{
    // The handle is set so that the node and later restores answer to the source's handle. The
    // layer is cleared so the copy holds no layer pointer while it sits in the record.
    std::unique_ptr<GxEntity> copy(static_cast<GxEntity*>(entity.Clone().release()));
    copy->SetHandle(entity.Handle());
    copy->SetLayer(nullptr);
    return copy;
}

GxLayer* LayerOf(DrawingDatabase& database, ObjectHandle handle)
{
    // Null when the database has no layer list or the handle names no layer, as for an entity
    // recorded without one.
    return database.LayerList() ? database.LayerList()->FindByHandle(handle) : nullptr;
}

ObjectHandle LayerHandleOf(const GxEntity& entity)
{
    return entity.Layer() ? entity.Layer()->Handle() : ObjectHandle();
}

// The entity kept under its handle, off its layer (the layer is found again by handle on restore).
ObjectHandle DetachLayer(GxEntity& entity)
{
    const ObjectHandle layerHandle = LayerHandleOf(entity);
    entity.SetLayer(nullptr);
    return layerHandle;
}
}

EntityUndoRecord::EntityUndoRecord() = default;

EntityUndoRecord::~EntityUndoRecord() = default;

void EntityUndoRecord::AddEntity(const GxEntity* entity, int32_t state)
{
    if (!entity)
        return;
    // An entity recorded twice keeps the copy from its first recording, so undoing returns it to
    // how it was before the command first touched it.
    if (Node* node = FindNode(entity->Handle())) {
        node->state = state;
        return;
    }
    AddNode(UndoCopyOf(*entity), LayerHandleOf(*entity), state);
}

void EntityUndoRecord::AddNode(std::unique_ptr<GxEntity> entity, ObjectHandle layerHandle, int32_t state)
{
    Node node;
    node.handle = entity->Handle();
    node.copy = std::move(entity);
    node.layerHandle = layerHandle;
    node.state = state;
    nodes_.push_back(std::move(node));
}

EntityUndoRecord::Node* EntityUndoRecord::FindNode(ObjectHandle handle)
{
    // Indexes only the nodes appended since the last lookup. emplace keeps an existing key, so the
    // earliest node for a handle wins.
    for (; indexed_ < nodes_.size(); ++indexed_)
        byHandle_.emplace(nodes_[indexed_].handle.Value(), indexed_);
    const auto found = byHandle_.find(handle.Value());
    return found != byHandle_.end() ? &nodes_[found->second] : nullptr;
}

int32_t EntityUndoRecord::EraseEntities(const HandleArray& handles, DrawingDatabase& database)
{
    // The entities taken are distinct: only those recorded before this erase can have a node.
    const bool recordedBefore = !nodes_.empty();
    for (std::unique_ptr<GxEntity>& entity : database.TakeEntities(handles)) {
        if (Node* node = recordedBefore ? FindNode(entity->Handle()) : nullptr) {
            node->state = kDeleted;
            continue;
        }
        // A new node owns the erased entity itself. Its layer is reduced to a handle because no
        // layer pointer is kept while the entity is out of the drawing.
        const ObjectHandle layerHandle = DetachLayer(*entity);
        AddNode(std::move(entity), layerHandle, kDeleted);
    }
    // The number of handles, not of entities taken, so handles that named no entity still count.
    return handles.Count();
}

int32_t EntityUndoRecord::AddEntities(const HandleArray& handles, DrawingDatabase& database, int32_t state)
{
    for (ObjectHandle handle : handles)
        AddEntityByHandle(handle, database, state);
    return handles.Count();
}

void EntityUndoRecord::AddEntityByHandle(ObjectHandle handle, DrawingDatabase& database, int32_t state)
{
    // Records nothing when there is no current block or no entity under the handle, since
    // AddEntity ignores null.
    if (GxBlock* block = database.CurrentBlock())
        AddEntity(block->FindEntity(handle), state);
}

void EntityUndoRecord::DropEntity(ObjectHandle handle)
{
    Node* node = FindNode(handle);
    if (!node)
        return;
    // Erasing shifts every later node down one index, so the whole index is dropped and rebuilt on
    // the next lookup.
    nodes_.erase(nodes_.begin() + (node - nodes_.data()));
    byHandle_.clear();  // the later nodes moved
    indexed_ = 0;
}

bool EntityUndoRecord::Undo(DrawingDatabase& database)
{
    ApplyAll(database, false);
    return true;
}

void EntityUndoRecord::CollectChangedObjects(const DrawingDatabase& database,
                                             std::vector<const GxObject*>& objects) const
{
    const GxBlock* block = database.CurrentBlock();
    if (!block)
        return;
    for (const Node& node : nodes_) {
        if (node.state == kDeleted)
            continue;
        // Deleted nodes are skipped because their entities are out of the drawing; nodes whose
        // entity the block does not hold are skipped too.
        if (const GxEntity* entity = block->FindEntity(node.handle))
            objects.push_back(entity);
    }
}

bool EntityUndoRecord::Redo(DrawingDatabase& database)
{
    ApplyAll(database, true);
    return true;
}

void EntityUndoRecord::ApplyAll(DrawingDatabase& database, bool inverse)
{
    if (nodes_.empty())
        return;
    // Entities that come back and entities that go are gathered and handled in one pass each, so
    // that undoing a large erase or paste does not move the entity array once per entity.
    HandleArray redrawn;
    HandleArray erased;
    HandleArray replaced;
    std::vector<std::unique_ptr<GxEntity>> restored;
    for (Node& node : nodes_) {
        // Redo swaps added and deleted. Modified stays the same because Apply's swap is its own
        // inverse.
        int32_t state = node.state;
        if (inverse && state == kDeleted)
            state = kAdded;
        else if (inverse && state == kAdded)
            state = kDeleted;
        if (state == kAdded)
            erased.Add(node.handle);
        else if (state == kDeleted)
            Restore(node, database, replaced, restored);
        else
            Apply(node, state, database, redrawn);
    }
    // The entities under the restored handles are deleted first, then the added ones are taken
    // back, and only then are the restored entities added and the changed ones redrawn.
    if (GxBlock* block = database.CurrentBlock(); block && !replaced.IsEmpty())
        block->DeleteEntities(replaced);  // the entities that hold the restored ones' handles now go
    if (!erased.IsEmpty())
        TakeBack(erased, database);
    if (GxBlock* block = database.CurrentBlock(); block && !restored.empty())
        block->AddEntities(restored, redrawn);
    if (!redrawn.IsEmpty())
        database.RedrawEntities(redrawn);
}

void EntityUndoRecord::Restore(Node& node, DrawingDatabase& database, HandleArray& replaced,
                               std::vector<std::unique_ptr<GxEntity>>& restored)
{
    GxBlock* block = database.CurrentBlock();
    if (!block || !node.copy)
        return;
    std::unique_ptr<GxEntity> entity = std::move(node.copy);
    // The node gives up its entity, and its copy stays null until TakeBack hands an erased entity
    // back to it.
    entity->SetHandle(node.handle);
    // The layer pointer is looked up again from the stored handle; a layer that no longer exists
    // leaves it null.
    entity->SetLayer(LayerOf(database, node.layerHandle));
    // The entity it replaces goes; a grip set must not outlive it.
    if (database.View().GripSetCount() > 0 && database.View().HasGripSet(node.handle))
        database.View().RemoveGripSet(node.handle);
    replaced.Add(node.handle);
    restored.push_back(std::move(entity));
}

void EntityUndoRecord::TakeBack(const HandleArray& handles, DrawingDatabase& database)
{
    for (std::unique_ptr<GxEntity>& entity : database.TakeEntities(handles)) {
        // Every handle here came from a node, so the node is found and then owns the erased entity
        // itself rather than a copy.
        Node* node = FindNode(entity->Handle());
        if (!node)
            continue;
        node->layerHandle = DetachLayer(*entity);
        node->copy = std::move(entity);
    }
}

void EntityUndoRecord::Apply(Node& node, int32_t state, DrawingDatabase& database, HandleArray& redrawn)
{
    GxBlock* block = database.CurrentBlock();
    if (!block || !node.copy)
        return;
    switch (state) {
    case kModified: {
        GxEntity* entity = block->FindEntity(node.handle);
        if (!entity)
            return;
        // Example: if the entity now holds contents A and the node holds B, afterwards the entity
        // holds B and the node holds A, so the next apply swaps them back. The current layer
        // handle is saved first for the same reason.
        const ObjectHandle currentLayer = LayerHandleOf(*entity);
        std::unique_ptr<GxEntity> previous = UndoCopyOf(*entity);
        entity->CopyFrom(*node.copy);
        // The recorded copy carries no block or layer, so both are set again after its contents
        // are copied, with the layer taken from the node's stored handle.
        entity->SetBlock(block);
        entity->SetLayer(LayerOf(database, node.layerHandle));
        node.copy = std::move(previous);
        node.layerHandle = currentLayer;
        redrawn.Add(node.handle);
        break;
    }
    // Added and deleted states never reach here, and any other state leaves the entity unchanged.
    default:
        break;
    }
}
