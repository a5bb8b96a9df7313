// Base of everything a drawing stores: entities, blocks and block list, layers and layer list, the
// dimension style and the raster holder.
//
// Each object has a handle, the object that contains it (its owner) and the database that was current
// when it was constructed. Construction takes the next handle from that database's counter, so every
// construction consumes a handle, clones and temporary copies included. Objects are not copyable in the
// C++ sense: Clone makes a copy under a fresh handle, CopyFrom copies contents (and the handle).
//
// Derived classes keep this pattern:
//   - GX_DECLARE_OBJECT_CLASS / GX_IMPLEMENT_OBJECT_CLASS give the class identity and Clone;
//   - CopyFrom calls the base's CopyFrom first, then copies the class's own fields only when the
//     source IsKindOf the class;
//   - Save and Load call the base's first and stop at its failure.
#pragma once

#include "drawing/ObjectClassDescriptor.h"
#include "drawing/ObjectHandle.h"

#include <cstdint>
#include <memory>
#include <string_view>

class DrawingDatabase;
class ProjectArchive;

class GxObject {
public:
    static ObjectClassDescriptor classDescriptor;

    // Takes the current database (GetCurrentDatabase) and the next handle of its counter; with no
    // current database the object has no database and the handle 0.
    GxObject();
    virtual ~GxObject() = default;
    GxObject(const GxObject&) = delete;
    GxObject& operator=(const GxObject&) = delete;

    virtual const ObjectClassDescriptor* GetClassDescriptor() const;
    // A new object of the same class with the contents of this one and a fresh handle; the caller owns it.
    virtual std::unique_ptr<GxObject> Clone() const;
    // Copies the source's handle; owner and database stay this object's.
    virtual void CopyFrom(const GxObject& source);
    // The number of objects this one stands for in a project file (itself and what it contains).
    virtual int32_t CountObjects() const;
    // Writes the handle, then the owner's handle (the null form without owner), both compact.
    virtual bool Save(ProjectArchive& archive) const;
    // Reads the handle and the owner's handle; a non-zero owner handle must resolve through the archive
    // or name a record that failed to load (the owner is then null).
    virtual bool Load(ProjectArchive& archive);

    // True when this object's class or one of its ancestors is the given class.
    bool IsKindOf(const ObjectClassDescriptor* descriptor) const;
    // The same test by class name, compared exactly.
    bool IsKindOfName(std::string_view name) const;
    // Writes this object as one record of a project file: record header, Save, record end.
    bool WriteRecord(ProjectArchive& archive) const;

    const char* ClassName() const { return GetClassDescriptor()->name; }
    ObjectHandle Handle() const { return handle_; }
    void SetHandle(ObjectHandle handle) { handle_ = handle; }
    GxObject* Owner() const { return owner_; }
    void SetOwner(GxObject* owner) { owner_ = owner; }
    DrawingDatabase* Database() const { return database_; }

private:
    ObjectHandle handle_;
    GxObject* owner_ = nullptr;
    DrawingDatabase* database_ = nullptr;
};

// The common Clone: a new default object (which takes a fresh handle), the source's contents copied
// in, and the fresh handle put back, so a clone never shares its source's handle.
template <class T>
std::unique_ptr<GxObject> CloneObject(const T& source)
{
    std::unique_ptr<T> copy = std::make_unique<T>();
    const ObjectHandle freshHandle = copy->Handle();
    copy->CopyFrom(source);
    copy->SetHandle(freshHandle);
    return copy;
}
