/*
 * Owns a drawing's blocks in an unordered DynArray of pointers, and handles appending, lookup by
 * case-insensitive name or by handle, deleting, and the file record. Deleting destroys the block
 * and fills its slot with the last block, so indices and order change after any delete. Save
 * writes the count and every handle before any block record. Load empties the list first, then
 * claims each listed handle from the archive and appends the blocks it receives.
 */
#include "drawing/GxBlockList.h"

#include "drawing/GxBlock.h"
#include "drawing/NameCompare.h"
#include "drawing/ProjectArchive.h"

#include <algorithm>
#include <memory>

GX_IMPLEMENT_OBJECT_CLASS(GxBlockList, GxObject)

GxBlockList::~GxBlockList()
{
    RemoveAll();
}

bool GxBlockList::Add(GxBlock* block)
{
    if (!block)
        return true;
    if (!blocks_.Add(block))
        return false;
    block->SetOwner(this);
    return true;
}

GxBlock* GxBlockList::AddNewBlock()
{
    auto block = std::make_unique<GxBlock>();
    // The unique_ptr still owns the block while Add runs, so a failed Add destroys it. release
    // hands the block over only after the list has taken it.
    if (!Add(block.get()))
        return nullptr;
    return block.release();
}

void GxBlockList::RemoveAll()
{
    for (GxBlock* block : blocks_)
        delete block;
    blocks_.Clear();
}

GxBlock* GxBlockList::FindByName(std::string_view name) const
{
    for (GxBlock* block : blocks_) {
        if (NamesEqualNoCase(block->Name(), name))
            return block;
    }
    return nullptr;
}

GxBlock* GxBlockList::FindByHandle(ObjectHandle handle) const
{
    for (GxBlock* block : blocks_) {
        if (block->Handle() == handle)
            return block;
    }
    return nullptr;
}

void GxBlockList::DeleteAt(int32_t index)
{
    const int32_t last = Count() - 1;
    // Order is not kept: with blocks A, B, C, deleting index 0 leaves C, B. When index is the last
    // slot, the block is deleted, the slot is copied onto itself and then nulled, so the same
    // steps still hold.
    delete blocks_[index];
    blocks_[index] = blocks_[last];
    blocks_[last] = nullptr;
    blocks_.SetSize(last);
}

bool GxBlockList::DeleteByName(std::string_view name)
{
    for (int32_t i = 0; i < Count(); ++i) {
        if (NamesEqualNoCase(blocks_[i]->Name(), name)) {
            DeleteAt(i);
            return true;
        }
    }
    return false;
}

bool GxBlockList::DeleteByHandle(ObjectHandle handle)
{
    for (int32_t i = 0; i < Count(); ++i) {
        if (blocks_[i]->Handle() == handle) {
            DeleteAt(i);
            return true;
        }
    }
    return false;
}

bool GxBlockList::Save(ProjectArchive& archive) const
{
    if (!GxObject::Save(archive) || !archive.WriteU32(static_cast<uint32_t>(Count())))
        return false;
    for (const GxBlock* block : blocks_) {
        if (!archive.WriteCompactHandle(block->Handle()))
            return false;
    }
    for (const GxBlock* block : blocks_) {
        if (!block->WriteRecord(archive))
            return false;
    }
    return true;
}

bool GxBlockList::Load(ProjectArchive& archive)
{
    // Emptying first means a failed read leaves an empty list, never old blocks mixed with new
    // ones.
    RemoveAll();
    // The whole record is read before any block is claimed: a damaged record takes none with it.
    std::vector<ObjectHandle> handles;
    if (!GxObject::Load(archive) || !archive.ReadHandleList(handles) || !archive.CheckRecordEnd(*this)
        || !blocks_.Reserve(static_cast<int32_t>(handles.size())))
        return false;
    for (const ObjectHandle handle : handles) {
        // Claimed: a handle listed twice gives the object once, so the list never owns it twice.
        auto* block = static_cast<GxBlock*>(archive.ClaimObject(handle, &GxBlock::classDescriptor));
        // Add fails only when no room can be made. The handle is then unclaimed so the archive,
        // not the list, keeps the block.
        if (block && !Add(block))
            archive.Unclaim(handle);
    }
    return true;
}
