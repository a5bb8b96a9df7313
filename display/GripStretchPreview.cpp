/*
 * Each entry pairs a source entity with its clone; on every cursor move the clone is reset from
 * the source and then moved by the whole offset from the base point, so moves never pile up. The
 * preview owns and deletes its entries, and Draw paints the clones and clears the dirty flag.
 */
#include "display/GripStretchPreview.h"

#include "drawing/GxEntity.h"

StretchEntry::StretchEntry() = default;

StretchEntry::~StretchEntry() = default;

bool StretchEntry::Set(GxEntity* entity, const DynArray<int32_t>& indices)
{
    // Clearing first means a failed index copy leaves the entry with no entity; a null entity
    // leaves no clone, and Apply then does nothing.
    Clear();
    if (!indices_.Copy(indices))
        return false;
    entity_ = entity;
    if (entity)
        clone_.reset(static_cast<GxEntity*>(entity->Clone().release()));
    return true;
}

void StretchEntry::Apply(const Point2d& offset)
{
    if (!clone_ || !entity_)
        return;
    clone_->CopyFrom(*entity_);
    if (useStretchPoints)
        clone_->MoveStretchPoints(indices_, offset);
    else
        clone_->MoveGripPoints(indices_, offset);
}

void StretchEntry::Clear()
{
    clone_.reset();
    entity_ = nullptr;
    indices_.Clear();
}

GripStretchPreview::~GripStretchPreview()
{
    Clear();
}

void GripStretchPreview::Clear()
{
    for (StretchEntry* entry : entries_)
        delete entry;
    entries_.Clear();
}

StretchEntry* GripStretchPreview::AddEntry()
{
    // Room is reserved before allocating, so a failed reservation allocates nothing.
    if (!entries_.Reserve(1))
        return nullptr;
    auto* entry = new StretchEntry();
    entries_.Add(entry);
    return entry;
}

void GripStretchPreview::Update(const Point2d& point)
{
    const Point2d moved(point.x - basePoint.x, point.y - basePoint.y);
    // An unchanged offset leaves the clones and the dirty flag alone.
    if (moved == offset)
        return;
    offset = moved;
    for (StretchEntry* entry : entries_)
        entry->Apply(offset);
    dirty = 1;
}

int GripStretchPreview::Draw(DrawingDatabase*, ViewContext& view)
{
    for (StretchEntry* entry : entries_) {
        if (GxEntity* clone = entry->Clone())
            clone->Draw(view);
    }
    dirty = 0;
    return 1;
}

bool GripStretchPreview::Contains(const GxEntity* entity) const
{
    for (const StretchEntry* entry : entries_) {
        if (entry->Entity() == entity)
            return true;
    }
    return false;
}
