#include "drawing/ProjectArchive.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/FileErrorText.h"
#include "drawing/GxObject.h"
#include "drawing/HugePages.h"
#include "drawing/LanguageTable.h"
#include "drawing/ObjectClassDescriptor.h"
#include "shell/ProgressSink.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {
constexpr const char* kUnstorableNumber = "A stored number is not finite or lies beyond 1e15";
constexpr const char* kUnwritableNumber = "A number to store is not finite or lies beyond 1e15";
constexpr const char* kUnwritableString = "A text to store holds a zero character";

constexpr uint8_t kNullCompactHandle = 255;
constexpr uint8_t kFirstNullCompactByte = 128;
constexpr int kHandleBytes = 8;
constexpr uint32_t kIndexEntrySize = 16;
constexpr uint32_t kTrailerSize = 8;
constexpr uint32_t kClassIndexSize = 2;
constexpr size_t kMaxClassNameLength = 63;
constexpr uint32_t kMaxStreamSize = std::numeric_limits<uint32_t>::max();
// Writes reach the file in blocks of this size.
constexpr size_t kFlushSize = 1 << 20;
// A sound file loads a record from another at most a few levels deep (block list, block, entity,
// layer list, layer); a much deeper chain only comes from a damaged file and would exhaust the stack.
constexpr size_t kMaxLoadDepth = 64;
constexpr uint8_t kCompactDoubleEqual = 0;
constexpr uint8_t kCompactDoubleLowWord = 1;
constexpr uint8_t kCompactDoubleFull = 3;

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

// The value of bytes stored most significant first, as a compact handle stores its bytes.
uint64_t BigEndianValue(const uint8_t* bytes, size_t count)
{
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        int follow = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<size_t>(follow) >= text.size())
            return false;
        for (int k = 1; k <= follow; ++k) {
            const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
        if ((follow == 2 && code < 0x800) || (follow == 3 && code < 0x10000) || code > 0x10FFFF
            || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<size_t>(follow) + 1;
    }
    return true;
}

// Texts of drawings made where the system code page was GBK: converted to UTF-8; bytes that are no
// GBK either become U+FFFD.
std::string GbkToUtf8(std::string_view text)
{
    iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == iconv_t(-1))
        return std::string(text);
    std::string result;
    std::vector<char> in(text.begin(), text.end());
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char out[256];
    while (inLeft > 0) {
        char* outPtr = out;
        size_t outLeft = sizeof out;
        const size_t done = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
        result.append(out, sizeof out - outLeft);
        if (done == size_t(-1) && errno != E2BIG) {
            result += "\xEF\xBF\xBD";
            ++inPtr;
            --inLeft;
        }
    }
    iconv_close(converter);
    return result;
}

// Notes for the user's message are said once, however often the loader meets their cause.
void AddOnce(std::vector<std::string>& notes, std::string note)
{
    if (std::find(notes.begin(), notes.end(), note) == notes.end())
        notes.push_back(std::move(note));
}

// Why a file cannot be read, for the user (without the full stop).
std::string UnreadableFileReason(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "The file does not exist";
    case EACCES:
    case EPERM:
        return "The file may not be read";
    default:
        return "The file cannot be read: " + std::string(std::strerror(error));
    }
}

// Storage for a file of `size` bytes, not zero-filled, since the read fills it: a large one in huge
// pages, which cost a few hundred page faults instead of one per 4 KB. Released with std::free.
uint8_t* AllocateFileBlock(size_t size)
{
    void* block = size >= kHugePageSize ? AllocateHugePageBlock(size) : std::malloc(size);
    return static_cast<uint8_t*>(block);
}

// Reads the whole of a regular file into a new block (null for an empty file); false with the reason
// otherwise. A pipe or device is opened without waiting (a pipe with no writer would block the open
// for ever) and then refused.
bool ReadWholeFile(const std::string& path, uint8_t*& block, size_t& size, std::string& reason)
{
    block = nullptr;
    size = 0;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        reason = UnreadableFileReason(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    if (!ok)
        reason = "It is not a file but a folder, a pipe or a device";
    if (ok && static_cast<uint64_t>(info.st_size) > kMaxStreamSize) {
        reason = "The file is larger than a project file can be";
        ok = false;
    }
    if (ok && info.st_size > 0) {
        size = static_cast<size_t>(info.st_size);
        block = AllocateFileBlock(size);
        if (!block) {
            reason = "There is not enough memory to read the file";
            ok = false;
        }
    }
    size_t done = 0;
    while (ok && done < size) {
        const ssize_t read = ::read(file, block + done, size - done);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            reason = read < 0 ? UnreadableFileReason(errno) : "The file shrank while it was read";
            ok = false;
        } else {
            done += static_cast<size_t>(read);
        }
    }
    ::close(file);
    if (!ok) {
        std::free(block);
        block = nullptr;
        size = 0;
    }
    return ok;
}

}

ProjectArchive::ProjectArchive(DrawingDatabase* database, ProgressSink* progress)
    : database_(database), progress_(progress)
{
}

ProjectArchive::~ProjectArchive()
{
    AbandonFile();
    ResetTables();
}

void ProjectArchive::ResetTables()
{
    damaged_ = false;
    leftOut_ = 0;
    index_.Clear();
    cache_.Clear();
    classes_.Clear();
    loading_.clear();
    loadingEnds_.clear();
    writing_.clear();
    recordStarts_.clear();
    indexOffset_ = 0;
    lastRecordStart_ = 0;
    recordsEnd_ = 0;
    failed_.clear();
    std::fill(std::begin(recentEntries_), std::end(recentEntries_), -1);
}

void ProjectArchive::ResetStream()
{
    AbandonFile();
    ResetTables();
    bytes_.clear();
    fileBytes_.reset();
    fileSize_ = 0;
    base_ = 0;
    position_ = 0;
    writeFailed_ = false;
    refusal_.clear();
    replacements_.clear();
    outcomes_.clear();
    layerLost_.clear();
}

void ProjectArchive::AbandonFile()
{
    file_.Abandon();
}

bool ProjectArchive::Open(const std::string& path, Mode mode)
{
    ResetStream();
    if (mode == kRead) {
        return ReadFile(path);
    }
    if (!file_.Open(path)) {
        SetLastProjectSaveError(errno);
        return false;
    }
    return true;
}

bool ProjectArchive::ReadFile(const std::string& path)
{
    uint8_t* block = nullptr;
    std::string reason;
    if (!ReadWholeFile(path, block, fileSize_, reason))
        return Refuse(reason);
    fileBytes_.reset(block);
    return true;
}

bool ProjectArchive::FlushToFile()
{
    if (!file_.IsOpen() || bytes_.empty())
        return !writeFailed_;
    if (!writeFailed_ && !file_.Write(bytes_.data(), bytes_.size())) {
        writeFailed_ = true;
        SetLastProjectSaveError(errno);
    }
    base_ += static_cast<uint32_t>(bytes_.size());
    bytes_.clear();
    return !writeFailed_;
}

bool ProjectArchive::Commit()
{
    if (!file_.IsOpen())
        return false;
    if (!FlushToFile()) {
        AbandonFile();
        return false;
    }
    if (!file_.Commit()) {
        SetLastProjectSaveError(errno);
        return false;
    }
    return true;
}

void ProjectArchive::Close()
{
    AbandonFile();
    index_.Clear();
}

void ProjectArchive::OpenMemoryForWriting()
{
    ResetStream();
}

void ProjectArchive::OpenMemoryForReading(std::vector<uint8_t> bytes)
{
    ResetStream();
    bytes_ = std::move(bytes);
}

bool ProjectArchive::Seek(uint32_t offset)
{
    if (offset < base_ || offset - base_ > StreamSize())
        return false;
    position_ = offset;
    return true;
}

size_t ProjectArchive::RemainingBytes() const
{
    const size_t at = position_ - base_;
    const size_t end = loadingEnds_.empty() ? StreamSize() : std::min<size_t>(loadingEnds_.back() - base_, StreamSize());
    return at < end ? end - at : 0;
}

bool ProjectArchive::ReadBytes(void* buffer, size_t n)
{
    if (n > RemainingBytes())
        return Refuse(loading_.empty() ? "The file is cut short" : "A field runs past the end of the record");
    if (n > 0)
        std::memcpy(buffer, StreamData() + (position_ - base_), n);
    position_ += static_cast<uint32_t>(n);
    return true;
}

bool ProjectArchive::WriteBytes(const void* buffer, size_t n)
{
    // Offsets in the file are 32-bit.
    if (writeFailed_ || n > kMaxStreamSize - position_)
        return false;
    const size_t at = position_ - base_;
    const size_t end = at + n;
    try {
        if (end > bytes_.size())
            bytes_.resize(end);
    } catch (const std::bad_alloc&) {
        writeFailed_ = file_.IsOpen();
        return false;
    }
    if (n > 0)
        std::memcpy(bytes_.data() + at, buffer, n);
    position_ += static_cast<uint32_t>(n);
    if (file_.IsOpen() && position_ - base_ == bytes_.size() && bytes_.size() >= kFlushSize)
        return FlushToFile();
    return true;
}

bool ProjectArchive::WriteU8(uint8_t value) { return WriteBytes(&value, 1); }
bool ProjectArchive::WriteU16(uint16_t value) { return WriteLittleEndian(*this, value); }
bool ProjectArchive::WriteI16(int16_t value) { return WriteLittleEndian(*this, static_cast<uint16_t>(value)); }
bool ProjectArchive::WriteU32(uint32_t value) { return WriteLittleEndian(*this, value); }
bool ProjectArchive::WriteI32(int32_t value) { return WriteLittleEndian(*this, static_cast<uint32_t>(value)); }
bool ProjectArchive::WriteU64(uint64_t value) { return WriteLittleEndian(*this, value); }
bool ProjectArchive::WriteF64(double value)
{
    return (IsStorableNumber(value) || Refuse(kUnwritableNumber))
        && WriteLittleEndian(*this, std::bit_cast<uint64_t>(value));
}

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
    // A refused number never reaches the target: a reader that goes on without it keeps a sound value.
    const double read = std::bit_cast<double>(raw);
    if (!IsStorableNumber(read))
        return Refuse(kUnstorableNumber);
    value = read;
    return true;
}

bool ProjectArchive::WriteString(std::string_view text)
{
    // A zero byte would end the stored string early and leave the rest to be read as the next fields.
    if (text.find('\0') != std::string_view::npos)
        return Refuse(kUnwritableString);
    return WriteBytes(text.data(), text.size()) && WriteU8(0);
}

bool ProjectArchive::ReadString(std::string& text)
{
    text.clear();
    // The zero byte must lie within the record: a damaged one must not end the string in the next.
    const uint8_t* begin = StreamData() + (position_ - base_);
    const uint8_t* end = begin + RemainingBytes();
    const uint8_t* zero = std::find(begin, end, uint8_t{0});
    if (zero == end)
        return Refuse(loading_.empty() ? "The file is cut short" : "A text runs past the end of the record");
    const std::string_view stored(reinterpret_cast<const char*>(begin), static_cast<size_t>(zero - begin));
    if (IsValidUtf8(stored))
        text.assign(stored);
    else
        text = GbkToUtf8(stored);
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
    handle = ObjectHandle(BigEndianValue(bytes, static_cast<size_t>(highest) + 1));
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

bool ProjectArchive::WriteCompactDouble(double reference, double value)
{
    if (!IsStorableNumber(value))
        return Refuse(kUnwritableNumber);
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint64_t referenceBits = std::bit_cast<uint64_t>(reference);
    if (bits == referenceBits)
        return WriteU8(kCompactDoubleEqual);
    if ((bits >> 32) == (referenceBits >> 32))
        return WriteU8(kCompactDoubleLowWord) && WriteU32(static_cast<uint32_t>(bits));
    return WriteU8(kCompactDoubleFull) && WriteU64(bits);
}

bool ProjectArchive::ReadCompactDouble(double reference, double& value)
{
    uint8_t tag = 0;
    if (!ReadU8(tag))
        return false;
    const uint64_t referenceBits = std::bit_cast<uint64_t>(reference);
    if (tag == kCompactDoubleEqual) {
        value = reference;
        return true;
    }
    if (tag == kCompactDoubleLowWord) {
        uint32_t low = 0;
        if (!ReadU32(low))
            return false;
        const double read = std::bit_cast<double>((referenceBits & 0xFFFFFFFF00000000ull) | low);
        if (!IsStorableNumber(read))
            return Refuse(kUnstorableNumber);
        value = read;
        return true;
    }
    uint64_t bits = 0;
    if (!ReadU64(bits))
        return false;
    const double read = std::bit_cast<double>(bits);
    if (!IsStorableNumber(read))
        return Refuse(kUnstorableNumber);
    value = read;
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

bool ProjectArchive::IsStorableNumber(double value)
{
    return std::fabs(value) <= kLargestNumber;  // false for NaN too
}

std::string ProjectArchive::UnstorableReason(const GxObject& object)
{
    return UnstorableReason(std::vector<const GxObject*>{&object});
}

std::string ProjectArchive::UnstorableReason(const std::vector<const GxObject*>& objects)
{
    if (objects.empty())
        return std::string();
    ProjectArchive archive(nullptr);
    archive.OpenMemoryForWriting();
    for (const GxObject* object : objects) {
        // Each record is written over the last: only whether it can be written counts.
        archive.Seek(0);
        archive.index_.SetSize(0);
        archive.writing_.clear();
        if (!object->WriteRecord(archive)) {
            return archive.RefusalReason().empty()
                ? "The record of object " + object->Handle().ToHexString() + " cannot be written."
                : archive.RefusalReason();
        }
    }
    return std::string();
}

bool ProjectArchive::BeginObject(const GxObject& object)
{
    writing_.push_back(&object);
    if (!index_.Add(IndexEntry{object.Handle(), position_, 0}))
        return false;
    const int32_t classIndex = FindOrAddClass(object.ClassName());
    if (classIndex < 0 || classIndex > std::numeric_limits<uint16_t>::max())
        return false;
    return WriteU16(static_cast<uint16_t>(classIndex));
}

bool ProjectArchive::EndObject(const GxObject& object)
{
    if (!writing_.empty() && writing_.back() == &object)
        writing_.pop_back();
    if (progress_)
        progress_->StepIt(0);
    return true;
}

bool ProjectArchive::WriteTables()
{
    std::sort(index_.begin(), index_.end(),
              [](const IndexEntry& l, const IndexEntry& r) { return l.handle < r.handle; });
    // The reader takes each handle for one object: what it would refuse is not written.
    for (int32_t i = 0; i < index_.Count(); ++i) {
        if (index_[i].handle.IsNull())
            return Refuse("An object to store has the handle 0");
        if (i > 0 && index_[i - 1].handle == index_[i].handle)
            return Refuse("Two objects to store have the handle " + index_[i].handle.ToHexString());
    }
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
    if (byteCount > RemainingBytes())
        return false;
    const int32_t entries = static_cast<int32_t>(byteCount / kIndexEntrySize);
    if (!index_.SetSize(entries))
        return false;
    for (int32_t i = 0; i < entries; ++i) {
        IndexEntry& entry = index_[i];
        uint32_t low = 0;
        uint32_t high = 0;
        if (!ReadU32(low) || !ReadU32(high) || !ReadU32(entry.offset) || !ReadU32(entry.spare))
            return false;
        entry.handle = ObjectHandle::FromWords(low, high);
        // The lookups halve the index: it must be sorted, and a handle listed twice would name two
        // records for one object.
        if (entry.offset >= StreamSize() || (i > 0 && !(index_[i - 1].handle < entry.handle)))
            return false;
    }
    // Bytes beyond the last whole entry belong to no entry.
    return Seek(position_ + byteCount % kIndexEntrySize);
}

bool ProjectArchive::ReadClassTable(uint32_t offset)
{
    uint32_t count = 0;
    if (!Seek(offset) || !ReadU32(count))
        return false;
    if (count > RemainingBytes())  // every name takes at least its length byte
        return false;
    if (!classes_.Reserve(static_cast<int32_t>(count)))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t length = 0;
        ClassName entry{};
        if (!ReadU8(length) || length > kMaxClassNameLength || !ReadBytes(entry.name, length))
            return false;
        entry.descriptor = FindObjectClass(entry.name);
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
    bool read = StreamSize() >= kTrailerSize && Seek(static_cast<uint32_t>(StreamSize() - kTrailerSize))
        && ReadU32(indexOffset) && ReadU32(classTableOffset) && ReadIndex(indexOffset);
    if (read) {
        read = cache_.SetSize(index_.Count());
        for (CacheSlot& slot : cache_)
            slot = CacheSlot{nullptr, kUnloaded, kClaimedByLoader, 0};
    }
    if (read && progress_ && !progressOpen_) {
        progress_->BeginStep((GetLangString("Opening", "正在打开文件", true) + "...").c_str(), index_.Count());
        progressOpen_ = true;
    }
    if (!read || !ReadClassTable(classTableOffset)) {
        ResetTables();
        return false;
    }
    recordStarts_.reserve(static_cast<size_t>(index_.Count()) + 1);
    for (const IndexEntry& entry : index_)
        recordStarts_.push_back(entry.offset);
    recordStarts_.push_back(indexOffset);
    // The program writes records in handle order, so the offsets usually ascend already.
    if (!std::is_sorted(recordStarts_.begin(), recordStarts_.end()))
        std::sort(recordStarts_.begin(), recordStarts_.end());
    indexOffset_ = indexOffset;
    for (const IndexEntry& entry : index_)
        lastRecordStart_ = std::max(lastRecordStart_, entry.offset);
    return true;
}

uint32_t ProjectArchive::RecordEnd() const
{
    return loadingEnds_.empty() ? static_cast<uint32_t>(base_ + StreamSize()) : loadingEnds_.back();
}

uint32_t ProjectArchive::RecordEndOf(int32_t entry) const
{
    const uint32_t streamEnd = static_cast<uint32_t>(base_ + StreamSize());
    const uint32_t start = index_[entry].offset;
    const auto next = std::upper_bound(recordStarts_.begin(), recordStarts_.end(), start);
    return next == recordStarts_.end() ? streamEnd : std::min(*next, streamEnd);
}

void ProjectArchive::EndProgress()
{
    if (progressOpen_ && progress_)
        progress_->EndStep(nullptr);
    progressOpen_ = false;
}

int32_t ProjectArchive::FindIndexEntry(ObjectHandle handle) const
{
    for (const int32_t recent : recentEntries_) {
        // The entry itself, or the one after it (the next entity of a block).
        for (int32_t entry = recent; entry >= 0 && entry < index_.Count() && entry <= recent + 1; ++entry) {
            if (index_[entry].handle == handle)
                return entry;
        }
    }
    const int32_t entry = SearchIndex(handle);
    if (entry >= 0)
        recentEntries_[nextRecent_++ % std::size(recentEntries_)] = entry;
    return entry;
}

int32_t ProjectArchive::SearchIndex(ObjectHandle handle) const
{
    const IndexEntry* found = std::lower_bound(
        index_.begin(), index_.end(), handle,
        [](const IndexEntry& entry, ObjectHandle wanted) { return entry.handle < wanted; });
    if (found == index_.end() || found->handle != handle)
        return -1;
    return static_cast<int32_t>(found - index_.begin());
}

int64_t ProjectArchive::GetObjectOffset(ObjectHandle handle) const
{
    const int32_t entry = FindIndexEntry(handle);
    return entry < 0 ? -1 : static_cast<int64_t>(index_[entry].offset);
}

ObjectHandle ProjectArchive::LargestHandle() const
{
    return index_.IsEmpty() ? ObjectHandle() : index_[index_.Count() - 1].handle;
}

GxObject* ProjectArchive::GetObject(ObjectHandle handle)
{
    const int32_t entry = FindIndexEntry(handle);
    if (entry < 0 || entry >= cache_.Count())  // no such record, or the tables were not read
        return nullptr;
    CacheSlot& slot = cache_[entry];
    if (slot.state == kFailed)
        return nullptr;
    if (slot.state != kUnloaded)
        return slot.object;
    if (loading_.size() >= kMaxLoadDepth)
        return nullptr;

    const uint32_t resumePosition = position_;
    GxObject* object = LoadObjectAt(entry);
    position_ = resumePosition;
    if (object && progress_)
        progress_->StepIt(0);
    return object;
}

GxObject* ProjectArchive::LoadObjectAt(int32_t entry)
{
    // Read apart from the reads of the record that asked for this one, which are bounded by its end.
    uint16_t classIndex = 0;
    if (!StoredClassIndex(entry, classIndex) || classIndex >= classes_.Count()
        || !Seek(index_[entry].offset + kClassIndexSize)) {
        KeepReason("The record of object " + index_[entry].handle.ToHexString() + " names no kind of object.");
        cache_[entry].state = kFailed;
        return nullptr;
    }

    // Objects made for loading get their handles from the file, not from the counter.
    const ObjectHandle counter = database_ ? database_->NextHandle() : ObjectHandle();
    const ObjectClassDescriptor* descriptor = classes_[classIndex].descriptor;
    std::unique_ptr<GxObject> object = descriptor && descriptor->factory ? descriptor->factory() : nullptr;
    if (database_)
        database_->SetNextHandle(counter);
    if (!object) {
        KeepReason("The record of object " + index_[entry].handle.ToHexString()
                   + " is of a kind this program does not know.");
        cache_[entry].state = kFailed;
        return nullptr;
    }

    // Cached before it loads, so records that refer back to it (a child's owner) find it.
    cache_[entry] = CacheSlot{object.get(), kLoading, kClaimedByLoader, 0};
    loading_.push_back(entry);
    loadingEnds_.push_back(RecordEndOf(entry));
    const bool loaded = object->Load(*this) && CheckRecordEnd(*object);
    if (!loaded)
        KeepReason("The record of " + RecordName(entry) + " is damaged.");
    loading_.pop_back();
    loadingEnds_.pop_back();
    CacheSlot& slot = cache_[entry];
    if (!loaded) {
        // A record that is there but does not load (cut short, or holding what no drawing holds: a
        // number beyond any drawing, a camera array beyond its bounds) is left out, with what it had
        // taken; whoever asked for it gets null and goes on without it.
        MarkClaimedFailed(entry);
        if (slot.state != kLoading) {
            // A container took it while it was still loading (its record pointed back at that
            // container): the container owns it now, half loaded. It is handed out no more, and
            // the load as a whole counts as damaged.
            damaged_ = true;
            object.release();
        } else {
            failed_.push_back(std::move(object));
        }
        slot.state = kFailed;
        return nullptr;
    }
    if (slot.state == kLoading)
        slot.state = kLoaded;
    // A record's fields end where its Load stopped reading (children are read elsewhere and the
    // position restored): after the last record, that is where the bytes behind the records begin.
    if (index_[entry].offset == lastRecordStart_)
        recordsEnd_ = position_;
    return object.release();
}

bool ProjectArchive::Refuse(std::string_view reason)
{
    std::string sentence(reason);
    if (!loading_.empty())
        sentence += " in the record of " + RecordName(loading_.back());
    else if (!writing_.empty())
        sentence += " in the record of object " + writing_.back()->Handle().ToHexString() + " ("
            + writing_.back()->ClassName() + ")";
    KeepReason(sentence + '.');
    return false;
}

void ProjectArchive::KeepReason(std::string sentence)
{
    if (refusal_.empty())
        refusal_ = std::move(sentence);
}

std::string ProjectArchive::RecordName(int32_t entry) const
{
    std::string name = "object " + index_[entry].handle.ToHexString();
    if (const ObjectClassDescriptor* descriptor = RecordClass(entry))
        name += std::string(" (") + descriptor->name + ")";
    return name;
}

void ProjectArchive::MarkClaimedFailed(int32_t claimer)
{
    // The failed object destroys what it claimed when it goes, and so on down: none of it may be
    // handed out again.
    std::vector<int32_t> pending{claimer};
    while (!pending.empty()) {
        const int32_t owner = pending.back();
        pending.pop_back();
        if (cache_[owner].claims == 0)
            continue;
        for (int32_t i = 0; i < cache_.Count(); ++i) {
            CacheSlot& slot = cache_[i];
            if (slot.state == kClaimed && slot.claimer == owner) {
                slot.state = kFailed;
                pending.push_back(i);
            }
        }
    }
}

GxObject* ProjectArchive::ClaimObject(ObjectHandle handle, const ObjectClassDescriptor* kind)
{
    GxObject* object = GetObject(handle);
    const int32_t entry = FindIndexEntry(handle);
    if (entry < 0 || entry >= cache_.Count()) {
        KeepClaimRefusal(handle, entry, "which has no record");
        return nullptr;
    }
    if (!object) {
        // A record that failed to load has given its reason; one too deep to load has not.
        KeepClaimRefusal(handle, entry, "which cannot be loaded");
        return nullptr;
    }
    CacheSlot& slot = cache_[entry];
    // Already someone's, or of another kind: refused. An object still loading may be claimed: its
    // container is loaded from its own record when loading starts at a child.
    if (slot.state != kLoaded && slot.state != kLoading) {
        KeepClaimRefusal(handle, entry, "which another object holds already");
        return nullptr;
    }
    if (!object->IsKindOf(kind)) {
        KeepClaimRefusal(handle, entry, "which is of another kind");
        return nullptr;
    }
    slot.state = kClaimed;
    slot.claimer = loading_.empty() ? kClaimedByLoader : loading_.back();
    if (slot.claimer != kClaimedByLoader)
        ++cache_[slot.claimer].claims;
    return object;
}

void ProjectArchive::KeepClaimRefusal(ObjectHandle handle, int32_t entry, const char* why)
{
    const std::string lister = loading_.empty() ? std::string("The file's header") : "The record of " + RecordName(loading_.back());
    const std::string listed = entry >= 0 && entry < cache_.Count() ? RecordName(entry) : "object " + handle.ToHexString();
    KeepReason(lister + " lists " + listed + ", " + why + ".");
}

bool ProjectArchive::ReadHandleList(std::vector<ObjectHandle>& handles)
{
    uint32_t count = 0;
    if (!ReadU32(count))
        return false;
    // Every handle takes at least one byte: a larger count comes from a damaged record.
    if (count > RemainingBytes())
        return Refuse("A count is larger than the record");
    handles.resize(count);
    for (ObjectHandle& handle : handles) {
        if (!ReadCompactHandle(handle))
            return false;
    }
    return true;
}

bool ProjectArchive::CheckRecordEnd(const GxObject& object)
{
    if (loading_.empty())
        return true;
    const int32_t entry = loading_.back();
    // Another handle would give two objects one handle.
    if (object.Handle() != index_[entry].handle)
        return Refuse("Another object's handle is stored");
    // After the last record come the bytes of the text-style block: its end is not known.
    if (index_[entry].offset != lastRecordStart_ && position_ != loadingEnds_.back())
        return Refuse("Fields are missing or left over");
    return true;
}

bool ProjectArchive::CheckOlderFormEnd()
{
    if (loading_.empty())
        return true;
    // Where no record begins, the next record's start may have moved back over the fields this
    // program writes, and the object would load changed.
    if (position_ == loadingEnds_.back() && RecordBeginsAt(position_))
        return true;
    return Refuse("The last fields are missing");
}

bool ProjectArchive::RecordBeginsAt(uint32_t offset) const
{
    // A class index, then the compact handle that begins every object's own fields.
    if (offset < base_)
        return false;
    const size_t handleAt = static_cast<size_t>(offset - base_) + kClassIndexSize;
    if (handleAt >= StreamSize())
        return false;
    const uint8_t* handleBytes = StreamData() + handleAt;
    const uint8_t highest = handleBytes[0];
    if (highest >= kHandleBytes || handleAt + 1 + highest + 1 > StreamSize())
        return false;
    const int32_t entry = FindIndexEntry(ObjectHandle(BigEndianValue(handleBytes + 1, size_t(highest) + 1)));
    uint16_t classIndex = 0;
    return entry >= 0 && index_[entry].offset == offset && StoredClassIndex(entry, classIndex)
        && classIndex < classes_.Count();
}

GxObject* ProjectArchive::DamagedObject(ObjectHandle handle) const
{
    const int32_t entry = FindIndexEntry(handle);
    if (entry < 0 || entry >= cache_.Count() || cache_[entry].state != kFailed)
        return nullptr;
    return cache_[entry].object;
}

bool ProjectArchive::IsDamagedRecord(ObjectHandle handle) const
{
    const int32_t entry = FindIndexEntry(handle);
    return entry >= 0 && entry < cache_.Count() && cache_[entry].state == kFailed;
}

bool ProjectArchive::StoredClassIndex(int32_t entry, uint16_t& classIndex) const
{
    const uint32_t offset = index_[entry].offset;
    if (offset < base_ || offset - base_ + kClassIndexSize > StreamSize() || offset + kClassIndexSize > RecordEndOf(entry))
        return false;
    const uint8_t* bytes = StreamData() + (offset - base_);
    classIndex = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

const ObjectClassDescriptor* ProjectArchive::RecordClass(int32_t entry) const
{
    if (const GxObject* object = cache_[entry].object)
        return object->GetClassDescriptor();
    uint16_t classIndex = 0;
    if (!StoredClassIndex(entry, classIndex) || classIndex >= classes_.Count())
        return nullptr;
    return classes_[classIndex].descriptor;
}

std::vector<ObjectHandle> ProjectArchive::StrayRecords(const ObjectClassDescriptor* kind,
                                                       const ObjectClassDescriptor* excluded) const
{
    const auto isKindOf = [](const ObjectClassDescriptor* d, const ObjectClassDescriptor* wanted) {
        for (; d; d = d->parent) {
            if (d == wanted)
                return true;
        }
        return false;
    };
    std::vector<ObjectHandle> strays;
    for (int32_t i = 0; i < cache_.Count(); ++i) {
        if (cache_[i].state != kUnloaded && cache_[i].state != kLoaded)
            continue;
        const ObjectClassDescriptor* descriptor = RecordClass(i);
        if (isKindOf(descriptor, kind) && (!excluded || !isKindOf(descriptor, excluded)))
            strays.push_back(index_[i].handle);
    }
    return strays;
}

int32_t ProjectArchive::CountRecordsLeftOut()
{
    // A record is in the drawing when the chain of its claimers ends at the loader.
    enum Reach : uint8_t { kUnknown, kHeld, kLeftOut };
    std::vector<uint8_t> reach(static_cast<size_t>(cache_.Count()), kUnknown);
    std::vector<int32_t> chain;
    int32_t leftOut = 0;
    int32_t firstLeftOut = -1;
    for (int32_t i = 0; i < cache_.Count(); ++i) {
        int32_t at = i;
        chain.clear();
        while (reach[static_cast<size_t>(at)] == kUnknown) {
            const CacheSlot& slot = cache_[at];
            if (slot.state != kClaimed) {
                reach[static_cast<size_t>(at)] = kLeftOut;
            } else if (slot.claimer == kClaimedByLoader) {
                reach[static_cast<size_t>(at)] = kHeld;
            } else {
                chain.push_back(at);
                at = slot.claimer;
                // A loop of claims reaches no root.
                if (std::find(chain.begin(), chain.end(), at) != chain.end())
                    reach[static_cast<size_t>(at)] = kLeftOut;
            }
        }
        for (const int32_t link : chain)
            reach[static_cast<size_t>(link)] = reach[static_cast<size_t>(at)];
        if (reach[static_cast<size_t>(i)] == kLeftOut) {
            ++leftOut;
            if (firstLeftOut < 0)
                firstLeftOut = i;
        }
    }
    if (firstLeftOut >= 0)
        KeepReason("Nothing in the drawing holds " + RecordName(firstLeftOut) + ".");
    leftOut_ = leftOut;
    return leftOut;
}

void ProjectArchive::NoteReplacement(std::string what)
{
    AddOnce(replacements_, std::move(what));
}

void ProjectArchive::NoteOutcome(std::string sentence)
{
    AddOnce(outcomes_, std::move(sentence));
}

void ProjectArchive::Unclaim(ObjectHandle handle)
{
    const int32_t entry = FindIndexEntry(handle);
    if (entry < 0 || entry >= cache_.Count() || cache_[entry].state != kClaimed)
        return;
    CacheSlot& slot = cache_[entry];
    if (slot.claimer != kClaimedByLoader)
        --cache_[slot.claimer].claims;
    slot.state = kLoaded;
    slot.claimer = kClaimedByLoader;
}

bool ProjectArchive::IsClaimed(const GxObject* object) const
{
    if (!object)
        return false;
    const int32_t entry = FindIndexEntry(object->Handle());
    return entry >= 0 && entry < cache_.Count() && cache_[entry].object == object && cache_[entry].state == kClaimed;
}

void ProjectArchive::DestroyUnclaimed()
{
    for (CacheSlot& slot : cache_) {
        if (slot.state == kLoaded) {
            delete slot.object;
            slot.object = nullptr;
            slot.state = kFailed;
        }
    }
}
