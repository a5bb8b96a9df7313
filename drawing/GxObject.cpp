/*
 * Implements the base object. This covers its class descriptor, which has a factory and no parent,
 * and the handle taken from the current database at construction. Copying carries only the handle.
 * The record holds the handle and then the owner's handle. The kind tests walk the descriptor
 * parent links.
 */
#include "drawing/GxObject.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/ProjectArchive.h"

constinit ObjectClassDescriptor GxObject::classDescriptor{
    "GxObject", +[]() -> std::unique_ptr<GxObject> { return std::make_unique<GxObject>(); }, nullptr};

// database_ is set in the initializer, before the body reads it; without a current database no
// handle is taken.
GxObject::GxObject() : database_(GetCurrentDatabase())
{
    if (database_)
        handle_ = database_->TakeNextHandle();
}

const ObjectClassDescriptor* GxObject::GetClassDescriptor() const
{
    return &classDescriptor;
}

std::unique_ptr<GxObject> GxObject::Clone() const
{
    return CloneObject(*this);
}

void GxObject::CopyFrom(const GxObject& source)
{
    handle_ = source.handle_;
}

int32_t GxObject::CountObjects() const
{
    return 1;
}

bool GxObject::Save(ProjectArchive& archive) const
{
    // Without an owner, a default ObjectHandle is written.
    return archive.WriteCompactHandle(handle_)
        && archive.WriteCompactHandle(owner_ ? owner_->Handle() : ObjectHandle());
}

bool GxObject::Load(ProjectArchive& archive)
{
    ObjectHandle ownerHandle;
    if (!archive.ReadCompactHandle(handle_) || !archive.ReadCompactHandle(ownerHandle))
        return false;
    // A null owner handle clears any owner set earlier and succeeds.
    if (ownerHandle.IsNull()) {
        owner_ = nullptr;
        return true;
    }
    // An owner whose own record is damaged does not take this object with it: the loader finds it a
    // place among what loaded.
    owner_ = archive.GetObject(ownerHandle);
    // An owner handle that neither resolves nor names a damaged record makes the load fail.
    return owner_ != nullptr || archive.IsDamagedRecord(ownerHandle);
}

bool GxObject::IsKindOf(const ObjectClassDescriptor* descriptor) const
{
    // The walk ends at the root descriptor, whose parent is null.
    for (const ObjectClassDescriptor* d = GetClassDescriptor(); d; d = d->parent) {
        if (d == descriptor)
            return true;
    }
    return false;
}

bool GxObject::IsKindOfName(std::string_view name) const
{
    for (const ObjectClassDescriptor* d = GetClassDescriptor(); d; d = d->parent) {
        if (name == d->name)
            return true;
    }
    return false;
}

bool GxObject::WriteRecord(ProjectArchive& archive) const
{
    // EndObject is written only after Save has succeeded.
    return archive.BeginObject(*this) && Save(archive) && archive.EndObject(*this);
}
