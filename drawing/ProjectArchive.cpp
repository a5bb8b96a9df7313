#include "drawing/ProjectArchive.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxObject.h"
#include "drawing/ObjectClassDescriptor.h"
#include "shell/ProgressSink.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

namespace {
constexpr uint8_t kNullCompactHandle = 255;
constexpr uint8_t kFirstNullCompactByte = 128;
constexpr int kHandleBytes = 8;
constexpr uint32_t kIndexEntrySize = 16;
constexpr uint32_t kTrailerSize = 8;
constexpr size_t kMaxClassNameLength = 63;
constexpr uint32_t kMaxStreamSize = std::numeric_limits<uint32_t>::max();
constexpr const char* kOpeningFileText = "正在打开文件...";

template <class Unsigned>
bool WriteLittleEndian(ProjectArchive& archive, Unsigned value)
{
    uint8_t bytes[sizeof(Unsigned)];
    for (size_t i = 0; i < sizeof(Unsigned); ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return archive.WriteBytes(bytes, sizeof bytes);
}

template <class Unsigned>
bool ReadLittleEndian(ProjectArchive& archive, Unsigned& value)
{
    uint8_t bytes[sizeof(Unsigned)];
    if (!archive.ReadBytes(bytes, sizeof bytes))
        return false;
    Unsigned result = 0;
    for (size_t i = 0; i < sizeof(Unsigned); ++i)
        result |= static_cast<Unsigned>(static_cast<Unsigned>(bytes[i]) << (8 * i));
    value = result;
    return true;
}
}

ProjectArchive::ProjectArchive(DrawingDatabase* database, ProgressSink* progress)
    : database_(database), progress_(progress)
{
}

void ProjectArchive::ResetTables()
{
    index_.Clear();
    cache_.Clear();
    classes_.Clear();
}

void ProjectArchive::OpenMemoryForWriting()
{
    ResetTables();
    bytes_.clear();
    position_ = 0;
}

void ProjectArchive::OpenMemoryForReading(std::vector<uint8_t> bytes)
{
    ResetTables();
    bytes_ = std::move(bytes);
    position_ = 0;
}

bool ProjectArchive::Seek(uint32_t offset)
{
    if (offset > bytes_.size())
        return false;
    position_ = offset;
    return true;
}

bool ProjectArchive::ReadBytes(void* buffer, size_t n)
{
    if (n > bytes_.size() - position_)
        return false;
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += static_cast<uint32_t>(n);
    return true;
}

bool ProjectArchive::WriteBytes(const void* buffer, size_t n)
{
    // Offsets in the file are 32-bit.
    if (n > kMaxStreamSize - position_)
        return false;
    const size_t end = static_cast<size_t>(position_) + n;
    if (end > bytes_.size())
        bytes_.resize(end);
    if (n > 0)
        std::memcpy(bytes_.data() + position_, buffer, n);
    position_ = static_cast<uint32_t>(end);
    return true;
}

bool ProjectArchive::WriteU8(uint8_t value) { return WriteBytes(&value, 1); }
bool ProjectArchive::WriteU16(uint16_t value) { return WriteLittleEndian(*this, value); }
bool ProjectArchive::WriteI16(int16_t value) { return WriteLittleEndian(*this, static_cast<uint16_t>(value)); }
bool ProjectArchive::WriteU32(uint32_t value) { return WriteLittleEndian(*this, value); }
bool ProjectArchive::WriteI32(int32_t value) { return WriteLittleEndian(*this, static_cast<uint32_t>(value)); }
bool ProjectArchive::WriteU64(uint64_t value) { return WriteLittleEndian(*this, value); }
bool ProjectArchive::WriteF64(double value) { return WriteLittleEndian(*this, std::bit_cast<uint64_t>(value)); }

bool ProjectArchive::ReadU8(uint8_t& value) { return ReadBytes(&value, 1); }
bool ProjectArchive::ReadU16(uint16_t& value) { return ReadLittleEndian(*this, value); }
bool ProjectArchive::ReadU32(uint32_t& value) { return ReadLittleEndian(*this, value); }
bool ProjectArchive::ReadU64(uint64_t& value) { return ReadLittleEndian(*this, value); }

bool ProjectArchive::ReadI16(int16_t& value)
{
    uint16_t raw = 0;
    if (!ReadLittleEndian(*this, raw))
        return false;
    value = static_cast<int16_t>(raw);
    return true;
}

bool ProjectArchive::ReadI32(int32_t& value)
{
    uint32_t raw = 0;
    if (!ReadLittleEndian(*this, raw))
        return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool ProjectArchive::ReadF64(double& value)
{
    uint64_t raw = 0;
    if (!ReadLittleEndian(*this, raw))
        return false;
    value = std::bit_cast<double>(raw);
    return true;
}

bool ProjectArchive::WriteString(std::string_view text)
{
    return WriteBytes(text.data(), text.size()) && WriteU8(0);
}

bool ProjectArchive::ReadString(std::string& text)
{
    text.clear();
    const uint8_t* begin = bytes_.data() + position_;
    const uint8_t* end = bytes_.data() + bytes_.size();
    const uint8_t* zero = std::find(begin, end, uint8_t{0});
    if (zero == end)
        return false;
    text.assign(reinterpret_cast<const char*>(begin), static_cast<size_t>(zero - begin));
    position_ += static_cast<uint32_t>(zero - begin) + 1;
    return true;
}

bool ProjectArchive::WriteCompactHandle(ObjectHandle handle)
{
    uint64_t value = handle.Value();
    if (value == 0)
        return WriteU8(kNullCompactHandle);
    int highest = kHandleBytes - 1;
    while (((value >> (8 * highest)) & 0xFF) == 0)
        --highest;
    uint8_t bytes[1 + kHandleBytes];
    bytes[0] = static_cast<uint8_t>(highest);
    for (int i = highest, out = 1; i >= 0; --i, ++out)
        bytes[out] = static_cast<uint8_t>(value >> (8 * i));
    return WriteBytes(bytes, static_cast<size_t>(highest) + 2);
}

bool ProjectArchive::ReadCompactHandle(ObjectHandle& handle)
{
    uint8_t highest = 0;
    if (!ReadU8(highest))
        return false;
    if (highest >= kFirstNullCompactByte) {
        handle = ObjectHandle();
        return true;
    }
    if (highest >= kHandleBytes)
        return false;  // a damaged file: no 8-byte handle needs more bytes
    uint8_t bytes[kHandleBytes];
    if (!ReadBytes(bytes, static_cast<size_t>(highest) + 1))
        return false;
    uint64_t value = 0;
    for (int i = 0; i <= highest; ++i)
        value = (value << 8) | bytes[i];
    handle = ObjectHandle(value);
    return true;
}

bool ProjectArchive::WriteRawHandle(ObjectHandle handle)
{
    return WriteU32(handle.Low()) && WriteU32(handle.High());
}

bool ProjectArchive::ReadRawHandle(ObjectHandle& handle)
{
    uint32_t low = 0;
    uint32_t high = 0;
    if (!ReadU32(low) || !ReadU32(high))
        return false;
    handle = ObjectHandle::FromWords(low, high);
    return true;
}

int32_t ProjectArchive::FindOrAddClass(const char* name)
{
    for (int32_t i = classes_.Count() - 1; i >= 0; --i) {
        if (std::strcmp(classes_[i].name, name) == 0)
            return i;
    }
    ClassName entry{};
    std::strncpy(entry.name, name, kMaxClassNameLength);
    if (!classes_.Add(entry))
        return -1;
    return classes_.Count() - 1;
}

bool ProjectArchive::BeginObject(const GxObject& object)
{
    if (!index_.Add(IndexEntry{object.Handle(), position_, 0}))
        return false;
    const int32_t classIndex = FindOrAddClass(object.ClassName());
    if (classIndex < 0 || classIndex > std::numeric_limits<uint16_t>::max())
        return false;
    return WriteU16(static_cast<uint16_t>(classIndex));
}

bool ProjectArchive::EndObject(const GxObject&)
{
    if (progress_)
        progress_->StepIt(0);
    return true;
}

bool ProjectArchive::WriteTables()
{
    std::sort(index_.begin(), index_.end(),
              [](const IndexEntry& l, const IndexEntry& r) { return l.handle < r.handle; });
    if (static_cast<uint64_t>(index_.Count()) * kIndexEntrySize > kMaxStreamSize)
        return false;

    const uint32_t indexOffset = position_;
    if (!WriteU32(static_cast<uint32_t>(index_.Count()) * kIndexEntrySize))
        return false;
    for (const IndexEntry& entry : index_) {
        if (!WriteU32(entry.handle.Low()) || !WriteU32(entry.handle.High()) || !WriteU32(entry.offset)
            || !WriteU32(0))
            return false;
    }

    const uint32_t classTableOffset = position_;
    if (!WriteU32(static_cast<uint32_t>(classes_.Count())))
        return false;
    for (const ClassName& entry : classes_) {
        const size_t length = std::strlen(entry.name);
        if (!WriteU8(static_cast<uint8_t>(length)) || !WriteBytes(entry.name, length))
            return false;
    }

    return WriteU32(indexOffset) && WriteU32(classTableOffset);
}

bool ProjectArchive::ReadIndex(uint32_t offset)
{
    uint32_t byteCount = 0;
    if (!Seek(offset) || !ReadU32(byteCount))
        return false;
    if (byteCount > bytes_.size() - position_)
        return false;
    const int32_t entries = static_cast<int32_t>(byteCount / kIndexEntrySize);
    if (!index_.SetSize(entries))
        return false;
    for (IndexEntry& entry : index_) {
        uint32_t low = 0;
        uint32_t high = 0;
        if (!ReadU32(low) || !ReadU32(high) || !ReadU32(entry.offset) || !ReadU32(entry.spare))
            return false;
        entry.handle = ObjectHandle::FromWords(low, high);
    }
    // Bytes beyond the last whole entry belong to no entry.
    return Seek(position_ + byteCount % kIndexEntrySize);
}

bool ProjectArchive::ReadClassTable(uint32_t offset)
{
    uint32_t count = 0;
    if (!Seek(offset) || !ReadU32(count))
        return false;
    if (count > bytes_.size() - position_)  // every name takes at least its length byte
        return false;
    if (!classes_.Reserve(static_cast<int32_t>(count)))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t length = 0;
        ClassName entry{};
        if (!ReadU8(length) || length > kMaxClassNameLength || !ReadBytes(entry.name, length))
            return false;
        if (!classes_.Add(entry))
            return false;
    }
    return true;
}

bool ProjectArchive::ReadTables()
{
    ResetTables();
    uint32_t indexOffset = 0;
    uint32_t classTableOffset = 0;
    const bool read = bytes_.size() >= kTrailerSize
        && Seek(static_cast<uint32_t>(bytes_.size() - kTrailerSize)) && ReadU32(indexOffset)
        && ReadU32(classTableOffset) && ReadIndex(indexOffset) && cache_.SetSize(index_.Count());
    if (read && progress_)
        progress_->BeginStep(kOpeningFileText, index_.Count());
    if (!read || !ReadClassTable(classTableOffset)) {
        ResetTables();
        return false;
    }
    return true;
}

int32_t ProjectArchive::FindIndexEntry(ObjectHandle handle) const
{
    const IndexEntry* found = std::lower_bound(
        index_.begin(), index_.end(), handle,
        [](const IndexEntry& entry, ObjectHandle wanted) { return entry.handle < wanted; });
    if (found == index_.end() || found->handle != handle)
        return -1;
    return static_cast<int32_t>(found - index_.begin());
}

GxObject* ProjectArchive::GetObject(ObjectHandle handle)
{
    const int32_t entry = FindIndexEntry(handle);
    if (entry < 0 || entry >= cache_.Count())  // no such record, or the tables were not read
        return nullptr;
    if (cache_[entry])
        return cache_[entry];

    const uint32_t resumePosition = position_;
    GxObject* object = LoadObjectAt(entry);
    position_ = resumePosition;
    if (object && progress_)
        progress_->StepIt(0);
    return object;
}

GxObject* ProjectArchive::LoadObjectAt(int32_t entry)
{
    uint16_t classIndex = 0;
    if (!Seek(index_[entry].offset) || !ReadU16(classIndex) || classIndex >= classes_.Count())
        return nullptr;

    // Objects made for loading get their handles from the file, not from the counter.
    const ObjectHandle counter = database_ ? database_->NextHandle() : ObjectHandle();
    std::unique_ptr<GxObject> object = CreateObjectByClassName(classes_[classIndex].name);
    if (database_)
        database_->SetNextHandle(counter);
    if (!object)
        return nullptr;

    // Cached before it loads, so records that refer back to it (a child's owner) find it.
    cache_[entry] = object.get();
    if (!object->Load(*this)) {
        cache_[entry] = nullptr;
        return nullptr;
    }
    return object.release();
}
