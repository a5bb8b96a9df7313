// Reader and writer of project files (.ksp) and of their object records.
//
// Numbers are little-endian, doubles IEEE 754 binary64, written field by field. Strings are their bytes
// and one zero byte (UTF-8; a stored string that is not valid UTF-8 is read as GBK and converted). A
// compact handle is one byte n (the index, 0-7, of the handle's highest non-zero byte) followed by the
// bytes n down to 0; the handle 0 is the single byte 255, and a reader takes any first byte of 128-255
// as 0. A raw handle is its 8 bytes, low word first.
//
// Each object record is a u16 index into the class table followed by what the object's Save writes.
// While writing, the archive collects an index (handle -> record offset) and the table of class names;
// WriteTables appends both and a trailer with their offsets. While reading, ReadTables takes them back,
// and GetObject loads an object on demand by handle, once, caching it (so handles that point back to
// it resolve to the same object) and restoring the read position afterwards.
//
// Ownership while loading. A container takes its children with ClaimObject: an object can be claimed
// once, only when it loaded completely and is of the asked kind, so a damaged file cannot give one
// object two owners. A container reads its whole record, the list of its children included, before it
// claims any child, so a damaged container record takes no child with it. An object whose Load fails
// is kept aside until the archive goes (references to it made meanwhile never dangle, and
// DamagedObject gives it to those that salvage what it held). A claim that is refused (no such record,
// one claimed already, another kind) keeps the reason, so the load reports the file as damaged;
// StrayRecords lists the records nothing claimed, for the loader to take in what is sound of them, and
// RecordsLeftOut counts what the loaded drawing does not hold in the end. (An object that a container
// claimed while it was still loading and that then fails stays with its container, half loaded;
// LoadedWhole reports that.) Objects that are loaded but never claimed belong to whoever asked
// GetObject for them; DestroyUnclaimed deletes them for a caller that does not keep them.
//
// Records carry no length of their own: a record ends where the next one in the file starts (the last
// one where the bytes after the records begin). Every read while an object loads is bounded by the end
// of its record, and a record whose fields do not end exactly there is damaged. A record that ends in
// an older, shorter form than this program writes is taken as one only where the file's next record
// begins right after it: otherwise damage may have moved that start back over the later fields.
//
// Files. Reading takes the whole file into memory, so every size read from it is bounded by the file's
// size; a large file goes into a block of huge pages, without zero-filling it first. Writing goes to a new file beside the target, which replaces the target only when Commit has
// written, flushed and closed it completely; a failed or abandoned save leaves the target as it was.
// The archive can also work on bytes in memory (OpenMemoryForWriting / OpenMemoryForReading).
//
// Numbers. The reader refuses a number that is not finite or lies beyond kLargestNumber, and the writer
// refuses to write one (naming the object whose record holds it), so that what is saved opens again.
//
// No failure leaves the archive as an exception: every operation reports false.
#pragma once

#include "drawing/DynArray.h"
#include "drawing/ObjectHandle.h"
#include "platform/SafeFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class DrawingDatabase;
class GxObject;
struct ObjectClassDescriptor;
class ProgressSink;

class ProjectArchive {
public:
    enum Mode { kRead, kWrite };

    // The largest magnitude a stored number may have. Drawings measure far less (a machine table in
    // millimetres, some thousands); numbers beyond it would overflow computations and print as hundreds
    // of digits into DXF.
    static constexpr double kLargestNumber = 1e15;
    // False for NaN, the infinities and magnitudes beyond kLargestNumber.
    static bool IsStorableNumber(double value);
    // Empty when the object's record can be written (and so read back); otherwise why not, naming the
    // object ("A number to store is not finite or lies beyond 1e15 in the record of object 8 (GxLine).").
    static std::string UnstorableReason(const GxObject& object);
    // The same for the first of the objects whose record cannot be written; one scratch stream serves
    // them all, so checking the many entities of a step stays cheap.
    static std::string UnstorableReason(const std::vector<const GxObject*>& objects);

    // `database`: whose handle counter loading leaves untouched (may be null); `progress`: told one
    // step per record (may be null).
    explicit ProjectArchive(DrawingDatabase* database, ProgressSink* progress = nullptr);
    // Abandons an uncommitted write (its file is removed) and deletes the objects that failed to load.
    virtual ~ProjectArchive();
    ProjectArchive(const ProjectArchive&) = delete;
    ProjectArchive& operator=(const ProjectArchive&) = delete;

    // Empties the tables and opens the file: for reading, the whole file is read; for writing, a new
    // file is created beside the path. False when the file cannot be read or created.
    bool Open(const std::string& path, Mode mode);
    // Writing: flushes and closes the new file and renames it over the target; false (the new file
    // removed, the target untouched) when any write, the flush, the close or the rename failed.
    bool Commit();
    // Closes the file and frees the index; an uncommitted write is abandoned.
    void Close();
    // Starts an empty stream for writing, or a stream over the given bytes for reading, at position 0;
    // the index, the object cache and the class table are emptied.
    void OpenMemoryForWriting();
    void OpenMemoryForReading(std::vector<uint8_t> bytes);
    // The bytes of a memory stream.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint32_t Position() const { return position_; }
    // Bytes left to read from the current position: up to the end of the record that is loading, or
    // of the stream.
    size_t RemainingBytes() const;
    // False, with the position unchanged, beyond the end of the stream (or, while writing to a file,
    // before the part not yet flushed).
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
    // A double against a reference: tag 0 (equal, nothing follows), 1 (the upper 4 bytes equal, the
    // lower 4 follow) or 3 (all 8 bytes follow); a reader takes any tag but 0 and 1 as 8 bytes.
    bool WriteCompactDouble(double reference, double value);
    bool ReadCompactDouble(double reference, double& value);

    // Starts the object's record: enters its handle and the current position into the index, its class
    // into the class table when new, and writes the class index. A refusal while the record is written
    // names the object.
    bool BeginObject(const GxObject& object);
    // Ends the record: one progress step.
    bool EndObject(const GxObject& object);
    // Appends the index (sorted by handle), the class table and the trailer. Refused when two records
    // were written under one handle or one under the handle 0: the reader would refuse the index.
    bool WriteTables();
    // Reads the index and the class table through the trailer at the end of the stream and begins a
    // progress step over the records. False for a trailer, index or class table that does not fit the
    // stream, and for an index whose handles are not strictly ascending or whose offsets lie outside.
    bool ReadTables();
    // Ends the progress step that ReadTables began, if it did.
    void EndProgress();
    // The object with that handle: from the cache, or created by class name and loaded from its record
    // without consuming handles of the database. Null when the handle is not in the index, its record
    // cannot be loaded (or failed to load before), or the chain of records loading each other is
    // deeper than a sound file can make it.
    GxObject* GetObject(ObjectHandle handle);
    // GetObject for a container taking its child (or the loader a root object): the object only when it
    // loaded completely, is kind of the class and was not claimed before. It then belongs to the
    // claiming object.
    GxObject* ClaimObject(ObjectHandle handle, const ObjectClassDescriptor* kind);
    // Reads a container's list of children: a u32 count and as many compact handles.
    bool ReadHandleList(std::vector<ObjectHandle>& handles);
    // While an object loads: true when its record was read to its very end (not checked for the last
    // record, whose end is not known) and holds the handle of its index entry; otherwise refuses.
    bool CheckRecordEnd(const GxObject& object);
    // While an object loads, at the end of a record read in an older, shorter form than this program
    // writes: true when the record ends here and the file's next record begins here, as the index
    // says; otherwise refuses, as the record is damaged.
    bool CheckOlderFormEnd();
    // Gives back a claim that the claimer could not keep.
    void Unclaim(ObjectHandle handle);
    // True when the object was claimed (it has an owner that destroys it).
    bool IsClaimed(const GxObject* object) const;
    // Deletes the loaded objects that nothing claimed.
    void DestroyUnclaimed();
    // False when an object's record did not load (also one that its container took while it was still
    // loading, and holds half loaded): the file is damaged.
    bool LoadedWhole() const { return !damaged_; }
    // The object of a record whose Load failed (kept aside, alive while the archive is), or null.
    GxObject* DamagedObject(ObjectHandle handle) const;
    // True when the handle has a record that failed to load.
    bool IsDamagedRecord(ObjectHandle handle) const;
    // The handles, in index order, of the records of that kind (and not of `excluded`) that nothing
    // claimed and that did not fail to load.
    std::vector<ObjectHandle> StrayRecords(const ObjectClassDescriptor* kind,
                                           const ObjectClassDescriptor* excluded = nullptr) const;
    // How many records of the index the loader's roots do not reach through claims (damaged ones, those
    // nothing lists, those held by objects that are themselves left out). When there are some and no
    // reason was kept, keeps one naming the first. Counted once the loader has claimed all it keeps.
    int32_t CountRecordsLeftOut();
    int32_t RecordsLeftOut() const { return leftOut_; }
    // What the loader put in place of damaged records ("a new layer list", "a new layer \"walls\""),
    // for the message of a partial load.
    void NoteReplacement(std::string what);
    // An entity whose layer record no longer reads as a layer: the loader puts it onto layer "0".
    void NoteLayerLost(const GxObject& entity) { layerLost_.insert(&entity); }
    bool IsLayerLost(const GxObject* entity) const { return layerLost_.contains(entity); }
    const std::vector<std::string>& Replacements() const { return replacements_; }
    // What became of a part of the drawing that damage reached, as a sentence for the message of a
    // partial load ("The background picture was recovered.").
    void NoteOutcome(std::string sentence);
    const std::vector<std::string>& Outcomes() const { return outcomes_; }
    // The record offset of the handle, or -1.
    int64_t GetObjectOffset(ObjectHandle handle) const;
    // While an object loads through GetObject: where its record ends, that is the offset of the next
    // record in the file (or of the index after the last record). A class whose record grew reads its
    // later fields only while its record extends to them. Outside GetObject: the end of the stream.
    uint32_t RecordEnd() const;
    // Once the record that starts last in the file has loaded: where its fields end, that is where the
    // bytes written after the object records begin (the text-style block); 0 before.
    uint32_t ObjectRecordsEnd() const { return recordsEnd_; }
    // Reading: the offset of the object index (where the text-style block ends).
    uint32_t IndexOffset() const { return indexOffset_; }
    // The largest handle in the index (0 when empty).
    ObjectHandle LargestHandle() const;

    // Why the stream is refused, as a sentence for the user: reading ("The file is cut short.", "A stored
    // number is not finite ... in the record of object 2A (GxLine).") or writing ("A number to store
    // is not finite ... in the record of object 8 (GxLine)."). The first reason given stays, since
    // later failures follow from it; empty while nothing was refused. Open, the reads, the number
    // writes and the record loads give their own; an object's Load or Save gives one with Refuse.
    const std::string& RefusalReason() const { return refusal_; }
    // Keeps the reason (a sentence without its full stop) unless one is kept already, naming the record
    // that is loading or being written; returns false, so that a Load or Save can end with it.
    bool Refuse(std::string_view reason);

private:
    struct IndexEntry {
        ObjectHandle handle;
        uint32_t offset;
        uint32_t spare;
    };
    struct ClassName {
        char name[64];
        const ObjectClassDescriptor* descriptor;  // reading: the class of that name, or null
    };
    struct FreeBlock {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    enum SlotState : uint8_t { kUnloaded, kLoading, kLoaded, kClaimed, kFailed };
    struct CacheSlot {
        GxObject* object;
        uint8_t state;
        int32_t claimer;  // the entry that claimed it, or kClaimedByLoader
        int32_t claims;   // how many objects it claimed
    };
    static constexpr int32_t kClaimedByLoader = -1;

    // The bytes being read or written: the file read, or the memory stream.
    const uint8_t* StreamData() const { return fileBytes_ ? fileBytes_.get() : bytes_.data(); }
    size_t StreamSize() const { return fileBytes_ ? fileSize_ : bytes_.size(); }
    bool ReadFile(const std::string& path);
    void ResetTables();
    void ResetStream();
    // The entry of the handle, or -1: one of the recent entries or the one after it, else SearchIndex.
    int32_t FindIndexEntry(ObjectHandle handle) const;
    int32_t SearchIndex(ObjectHandle handle) const;
    int32_t FindOrAddClass(const char* name);
    GxObject* LoadObjectAt(int32_t entry);
    uint32_t RecordEndOf(int32_t entry) const;
    bool StoredClassIndex(int32_t entry, uint16_t& classIndex) const;
    // True when a record of the index begins at the offset: its class is one of the table, and the
    // handle stored first in its fields is that of the index entry with that offset.
    bool RecordBeginsAt(uint32_t offset) const;
    const ObjectClassDescriptor* RecordClass(int32_t entry) const;
    void KeepClaimRefusal(ObjectHandle handle, int32_t entry, const char* why);
    void MarkClaimedFailed(int32_t claimer);
    bool ReadIndex(uint32_t offset);
    bool ReadClassTable(uint32_t offset);
    bool FlushToFile();
    void AbandonFile();
    std::string RecordName(int32_t entry) const;
    void KeepReason(std::string sentence);

    // A large grow step: a save of a big drawing adds one entry per record.
    DynArray<IndexEntry> index_{16384};
    DynArray<CacheSlot> cache_;
    DynArray<ClassName> classes_;
    std::vector<int32_t> loading_;                      // entries whose Load runs, innermost last
    std::vector<uint32_t> loadingEnds_;                 // where their records end
    std::vector<const GxObject*> writing_;              // objects whose record is written, innermost last
    std::vector<uint32_t> recordStarts_;                // record offsets ascending, then the index's
    uint32_t indexOffset_ = 0;
    uint32_t lastRecordStart_ = 0;
    uint32_t recordsEnd_ = 0;
    std::vector<std::unique_ptr<GxObject>> failed_;     // objects whose Load failed, kept aside
    std::string refusal_;
    std::vector<std::string> replacements_;
    std::vector<std::string> outcomes_;
    std::unordered_set<const GxObject*> layerLost_;
    std::vector<uint8_t> bytes_;
    std::unique_ptr<uint8_t[], FreeBlock> fileBytes_;  // the file being read
    size_t fileSize_ = 0;
    // The index entries found last: loading looks up the same few containers (the block, a layer)
    // again and again between entities whose handles follow each other.
    mutable int32_t recentEntries_[4] = {-1, -1, -1, -1};
    mutable uint32_t nextRecent_ = 0;
    uint32_t base_ = 0;        // file offset of bytes_[0] (bytes before it are flushed to the file)
    uint32_t position_ = 0;
    SafeFileWriter file_;      // the new file while writing
    bool writeFailed_ = false;
    bool damaged_ = false;
    int32_t leftOut_ = 0;
    bool progressOpen_ = false;
    DrawingDatabase* database_;
    ProgressSink* progress_;
};
