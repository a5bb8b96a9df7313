/*
 * Copies, stores and lists one layer. CopyFrom and Load fill the same fields that Save writes, and
 * MakeTreeRow shows the current name and flags as a row in the Layers tree list.
 */
#include "drawing/GxLayer.h"

#include "drawing/ProjectArchive.h"

GX_IMPLEMENT_OBJECT_CLASS(GxLayer, GxObject)

namespace {
const char* const kTrueText = "True";
const char* const kFalseText = "False";
constexpr int32_t kNameColumn = 0;
constexpr int32_t kVisibleColumn = 1;
constexpr int32_t kLockedColumn = 2;

const char* FlagText(bool flag)
{
    return flag ? kTrueText : kFalseText;
}
}

void GxLayer::CopyFrom(const GxObject& source)
{
    GxObject::CopyFrom(source);
    // A source of another class gives only the common object part; the layer's own fields keep
    // their values.
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& layer = static_cast<const GxLayer&>(source);
    color_ = layer.color_;
    name_ = layer.name_;
    visible_ = layer.visible_;
    locked_ = layer.locked_;
}

bool GxLayer::Save(ProjectArchive& archive) const
{
    return GxObject::Save(archive) && archive.WriteU32(color_) && archive.WriteI16(colorIndex_)
        && archive.WriteString(name_) && archive.WriteU8(visible_) && archive.WriteU8(locked_);
}

bool GxLayer::Load(ProjectArchive& archive)
{
    if (!GxObject::Load(archive) || !archive.ReadU32(color_) || !archive.ReadI16(colorIndex_)
        || !archive.ReadString(name_))
        return false;
    if (archive.ReadU8(visible_) && archive.ReadU8(locked_))
        return true;
    // The record ends before the flags: the name's zero byte was lost and the name ran on into them.
    name_.clear();
    return false;
}

std::unique_ptr<TreeListRowData> GxLayer::MakeTreeRow()
{
    // The two choices offered for each flag column, in the order "True", then "False".
    const std::vector<std::string> flagOptions{kTrueText, kFalseText};
    auto row = std::make_unique<TreeListRowData>();
    row->owner = this;
    row->text = name_;
    row->picture = kTreeRowPicture;
    row->cellKinds[kNameColumn] = TreeListCellKind::kReadOnly;
    row->cellKinds[kVisibleColumn] = TreeListCellKind::kChoice;
    row->cellKinds[kLockedColumn] = TreeListCellKind::kChoice;
    // Sub-item indexes start one column later than cell kinds, because column 0 holds the row
    // text. Visible column 1 is therefore sub-item 0.
    row->SetSubItemText(kVisibleColumn - 1, FlagText(IsVisible()));
    row->SetSubItemText(kLockedColumn - 1, FlagText(IsLocked()));
    row->SetColumnOptions(kVisibleColumn, flagOptions);
    row->SetColumnOptions(kLockedColumn, flagOptions);
    return row;
}
