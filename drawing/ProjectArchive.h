// Reader and writer of project-file records.
//
// Numbers are little-endian, doubles IEEE 754 binary64, written field by field. Strings are their bytes
// and one zero byte. A compact handle is one byte n (the index, 0-7, of the handle's highest non-zero
// byte) followed by the bytes n down to 0; the handle 0 is the single byte 255, and a reader takes any
// first byte of 128-255 as 0. A raw handle is its 8 bytes, low word first.
//
// Each object record is a u16 index into the class table followed by what the object's Save writes.
// While writing, the archive collects an index (handle -> record offset) and the table of class names;
// WriteTables appends both and a trailer with their offsets. While reading, ReadTables takes them back,
// and GetObject loads an object on demand by handle, once, caching it (so handles that point back to
// it resolve to the same object) and restoring the stream position afterwards.
//
// The archive works on an in-memory byte stream; it owns neither the objects it loads nor the
// database. No failure leaves it as an exception: every operation reports false.
#pragma once

#include "drawing/DynArray.h"
#include "drawing/ObjectHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DrawingDatabase;
class GxObject;
class ProgressSink;

class ProjectArchive {
public:
    // `database`: whose handle counter loading leaves untouched (may be null); `progress`: told one
    // step per record (may be null).
    explicit ProjectArchive(DrawingDatabase* database, ProgressSink* progress = nullptr);
    virtual ~ProjectArchive() = default;
    ProjectArchive(const ProjectArchive&) = delete;
    ProjectArchive& operator=(const ProjectArchive&) = delete;

    // Starts an empty stream for writing, or a stream over the given bytes for reading, at position 0;
    // the index, the object cache and the class table are emptied.
    void OpenMemoryForWriting();
    void OpenMemoryForReading(std::vector<uint8_t> bytes);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint32_t Position() const { return position_; }
    // False, with the position unchanged, beyond the end of the stream.
    bool Seek(uint32_t offset);

    // True only when exactly n bytes were read.
    bool ReadBytes(void* buffer, size_t n);
    bool WriteBytes(const void* buffer, size_t n);

    bool WriteU8(uint8_t value);
    bool WriteU16(uint16_t value);
    bool WriteI16(int16_t value);
    bool WriteU32(uint32_t value);
    bool WriteI32(int32_t value);
    bool WriteU64(uint64_t value);
    bool WriteF64(double value);
    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadI16(int16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    bool ReadU64(uint64_t& value);
    bool ReadF64(double& value);

    // A string must not contain a zero byte (it would end it early).
    bool WriteString(std::string_view text);
    // Empties the target first; false on a short read.
    bool ReadString(std::string& text);
    bool WriteCompactHandle(ObjectHandle handle);
    // False on a short read and on a byte count (8-127) that no 8-byte handle has.
    bool ReadCompactHandle(ObjectHandle& handle);
    bool WriteRawHandle(ObjectHandle handle);
    bool ReadRawHandle(ObjectHandle& handle);

    // Starts the object's record: enters its handle and the current position into the index, its class
    // into the class table when new, and writes the class index.
    bool BeginObject(const GxObject& object);
    // Ends the record: one progress step.
    bool EndObject(const GxObject& object);
    // Appends the index (sorted by handle), the class table and the trailer.
    bool WriteTables();
    // Reads the index and the class table through the trailer at the end of the stream.
    bool ReadTables();
    // The object with that handle: from the cache, or created by class name and loaded from its record
    // without consuming handles of the database. Null when the handle is not in the index or its
    // record cannot be loaded.
    GxObject* GetObject(ObjectHandle handle);

private:
    struct IndexEntry {
        ObjectHandle handle;
        uint32_t offset;
        uint32_t spare;
    };
    struct ClassName {
        char name[64];
    };

    void ResetTables();
    int32_t FindIndexEntry(ObjectHandle handle) const;
    int32_t FindOrAddClass(const char* name);
    GxObject* LoadObjectAt(int32_t entry);
    bool ReadIndex(uint32_t offset);
    bool ReadClassTable(uint32_t offset);

    DynArray<IndexEntry> index_;
    DynArray<GxObject*> cache_;
    DynArray<ClassName> classes_;
    std::vector<uint8_t> bytes_;
    uint32_t position_ = 0;
    DrawingDatabase* database_;
    ProgressSink* progress_;
};
