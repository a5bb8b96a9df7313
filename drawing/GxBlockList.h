// The blocks of a drawing; in practice the one block "Model". The list owns its blocks.
#pragma once

#include "drawing/DynArray.h"
#include "drawing/GxObject.h"

#include <cstdint>
#include <string_view>

class GxBlock;

class GxBlockList : public GxObject {
    GX_DECLARE_OBJECT_CLASS(GxBlockList)
public:
    GxBlockList() = default;
    ~GxBlockList() override;

    int32_t Count() const { return blocks_.Count(); }
    int32_t Capacity() const { return blocks_.Capacity(); }
    GxBlock* At(int32_t index) const { return blocks_[index]; }
    GxBlock* const* begin() const { return blocks_.begin(); }
    GxBlock* const* end() const { return blocks_.end(); }

    // Appends the block, which the list then owns and becomes the owner of. A null block is ignored;
    // false (the block stays the caller's) when no room could be made.
    bool Add(GxBlock* block);
    // A new empty block (it takes the next handle), appended; null when no room could be made.
    GxBlock* AddNewBlock();
    // Destroys every block with its entities and frees the storage.
    void RemoveAll();
    // The first block of that name, compared without regard to case, or null.
    GxBlock* FindByName(std::string_view name) const;
    GxBlock* FindByHandle(ObjectHandle handle) const;
    // Destroy the first matching block, the last block moving into its place; false when none matches.
    bool DeleteByName(std::string_view name);
    bool DeleteByHandle(ObjectHandle handle);

    // CopyFrom is the object part's (the handle), so a clone is an empty list.

    // The number of blocks and the list itself.
    int32_t CountObjects() const override { return Count() + 1; }
    // Object part, block count (u32), each block's handle (compact), then each block's record.
    bool Save(ProjectArchive& archive) const override;
    // RemoveAll, then the same fields; each handle is loaded through the archive and appended when it
    // is a block (anything else is skipped).
    bool Load(ProjectArchive& archive) override;

private:
    void DeleteAt(int32_t index);

    DynArray<GxBlock*> blocks_;
};
