/*
 * Holds bytes that are either owned heap memory or a view, and moves whole blocks between that
 * buffer and zlib, files, devices and the settings store. Compress and Decompress build their
 * result in a local buffer and take it over only on success, so a failure keeps the old contents.
 * Compressed data and device blocks both start with the same 4-byte little-endian length, written
 * by PutU32 and read by GetU32.
 */
#include "drawing/MemBuffer.h"

#include "platform/SafeFileWriter.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QIODevice>

#include <zlib.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace {
// Size of the little-endian u32 length that prefixes both compressed data and device blocks.
constexpr int32_t kLengthHeaderSize = 4;
// Deflate cannot expand data by more than this factor, so a stored length beyond it belongs to a
// damaged block and is refused before anything is allocated.
constexpr int64_t kMaxInflateRatio = 1032;

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16
        | static_cast<uint32_t>(in[3]) << 24;
}

// A device may accept fewer bytes than asked, so this loops; a return of 0 or -1 fails.
bool WriteAll(QIODevice& device, const void* data, int64_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const qint64 written = device.write(bytes, size);
        if (written <= 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

// Loops over short reads; end of data (0) or an error (-1) fails mid-way.
bool ReadAll(QIODevice& device, void* data, int64_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const qint64 read = device.read(bytes, size);
        if (read <= 0)
            return false;
        bytes += read;
        size -= read;
    }
    return true;
}

}

MemBuffer::~MemBuffer()
{
    Free();
}

void MemBuffer::Free()
{
    if (owned_)
        delete[] data_;
    Detach();
}

void MemBuffer::Detach()
{
    data_ = nullptr;
    cursor_ = 0;
    length_ = 0;
    owned_ = false;
}

bool MemBuffer::Allocate(int32_t n)
{
    // Old contents go first, so a failed or refused allocation leaves the buffer empty.
    Free();
    if (n <= 0)
        return false;
    data_ = new (std::nothrow) uint8_t[static_cast<size_t>(n)];
    if (!data_)
        return false;
    owned_ = true;
    length_ = n;
    return true;
}

void MemBuffer::SetView(const uint8_t* data, int32_t n)
{
    Free();
    // The view is never written through: the const is given back only by MutableData of owned bytes.
    data_ = const_cast<uint8_t*>(data);
    length_ = data ? n : 0;
}

bool MemBuffer::SetLength(int32_t n)
{
    // Only shrinks: a larger length would reach past the allocated bytes.
    if (n < 0 || n > length_)
        return false;
    length_ = n;
    return true;
}

void MemBuffer::TakeOver(MemBuffer& other)
{
    if (&other == this)
        return;
    Free();
    data_ = other.data_;
    length_ = other.length_;
    owned_ = other.owned_;
    cursor_ = 0;
    other.Detach();
}

void MemBuffer::ReplaceWith(MemBuffer& other, bool)
{
    // Owned bytes are this buffer's alone, so they are freed whatever the caller said; viewed bytes
    // are never freed.
    TakeOver(other);
}

bool MemBuffer::Compress(bool detach)
{
    if (length_ < 0 || (length_ > 0 && !data_))
        return false;
    // Room for header and stream is the input plus a thousandth plus 16; 10000 bytes give 10000 +
    // 10 + 16 = 10026, of which 10022 are offered to zlib.
    const int64_t room = static_cast<int64_t>(length_) + length_ / 1000 + 16;
    if (room > std::numeric_limits<int32_t>::max())
        return false;
    MemBuffer packed;
    if (!packed.Allocate(static_cast<int32_t>(room)))
        return false;
    PutU32(packed.data_, static_cast<uint32_t>(length_));
    uLongf packedSize = static_cast<uLongf>(room - kLengthHeaderSize);
    const Bytef* source = data_ ? data_ : reinterpret_cast<const Bytef*>("");
    // On failure the local buffer frees itself and this buffer keeps its uncompressed bytes.
    if (compress(packed.data_ + kLengthHeaderSize, &packedSize, source, static_cast<uLong>(length_)) != Z_OK)
        return false;
    packed.SetLength(static_cast<int32_t>(packedSize) + kLengthHeaderSize);
    ReplaceWith(packed, detach);
    return true;
}

bool MemBuffer::Decompress(bool detach)
{
    if (!data_ || length_ < kLengthHeaderSize)
        return false;
    cursor_ = kLengthHeaderSize;
    const uint32_t storedLength = GetU32(data_);
    const int64_t streamLength = length_ - kLengthHeaderSize;
    // A 100-byte block holds a 96-byte stream, so at most 96 * 1032 = 99072 bytes are accepted;
    // zero and lengths beyond int32 are refused.
    if (storedLength == 0 || storedLength > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
        || static_cast<int64_t>(storedLength) > streamLength * kMaxInflateRatio)
        return false;
    MemBuffer plain;
    if (!plain.Allocate(static_cast<int32_t>(storedLength)))
        return false;
    // produced starts as the room and returns as the bytes inflated; if the data would not fit,
    // uncompress fails and nothing changes.
    uLongf produced = storedLength;
    if (uncompress(plain.data_, &produced, data_ + kLengthHeaderSize, static_cast<uLong>(streamLength)) != Z_OK)
        return false;
    plain.SetLength(static_cast<int32_t>(produced));
    ReplaceWith(plain, detach);
    return true;
}

bool MemBuffer::LoadFile(const std::string& path)
{
    Free();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Empty files are refused, as are files too long for an int32 length.
    if (size <= 0 || size > std::numeric_limits<int32_t>::max() || !Allocate(static_cast<int32_t>(size)))
        return false;
    if (!ReadAll(file, data_, size)) {
        Free();
        return false;
    }
    return true;
}

bool MemBuffer::SaveFile(const std::string& path) const
{
    SafeFileWriter file;
    // Write is skipped for an empty buffer, so an empty file is still created.
    return file.Open(path) && (length_ <= 0 || file.Write(data_, size_t(length_))) && file.Commit();
}

bool MemBuffer::ReadBlock(QIODevice& device)
{
    Free();
    uint8_t header[kLengthHeaderSize];
    if (!ReadAll(device, header, kLengthHeaderSize))
        return false;
    const uint32_t length = GetU32(header);
    // Zero is refused like a damaged length, matching WriteBlock, which never writes an empty
    // block.
    if (length == 0 || length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return false;
    // On a file the rest of the device bounds the length, so a damaged length allocates nothing.
    if (!device.isSequential() && static_cast<int64_t>(length) > device.size() - device.pos())
        return false;
    if (!Allocate(static_cast<int32_t>(length)))
        return false;
    // A short read frees the partial bytes, leaving the buffer empty.
    if (!ReadAll(device, data_, length)) {
        Free();
        return false;
    }
    return true;
}

bool MemBuffer::WriteBlock(QIODevice& device) const
{
    if (!data_ || length_ <= 0)
        return false;
    uint8_t header[kLengthHeaderSize];
    PutU32(header, static_cast<uint32_t>(length_));
    return WriteAll(device, header, kLengthHeaderSize) && WriteAll(device, data_, length_);
}

bool MemBuffer::WriteRegistry(SettingsStore& store, const std::string& key, const std::string& name) const
{
    if (!data_ || length_ <= 0)
        return false;
    return store.SetBinary(key, name, std::vector<uint8_t>(data_, data_ + length_));
}

bool MemBuffer::ReadRegistry(const SettingsStore& store, const std::string& key, const std::string& name)
{
    const std::optional<std::vector<uint8_t>> value = store.GetBinary(key, name);
    // Checked before Allocate, so a missing or unusable value leaves the current contents
    // untouched.
    if (!value || value->empty() || value->size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    if (!Allocate(static_cast<int32_t>(value->size())))
        return false;
    std::memcpy(data_, value->data(), value->size());
    return true;
}

bool MemBuffer::DumpText(const std::string& path, int32_t valuesPerLine, char separator) const
{
    std::string text = "count= " + std::to_string(length_) + "\n";
    // With valuesPerLine 8 a break follows every tenth value; -2 or less makes lineLength
    // non-positive and gives no breaks.
    const int64_t lineLength = static_cast<int64_t>(valuesPerLine) + 2;
    for (int32_t i = 0; i < length_; ++i) {
        // Three digits hold any byte up to 255; to_chars writes no terminator, hence appending up
        // to result.ptr.
        char digits[4];
        const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(data_[i]));
        text.append(digits, result.ptr);
        text += separator;
        if (lineLength > 0 && (i + 1) % lineLength == 0)
            text += '\n';
    }
    return SafeFileWriter::WriteFile(path, text);
}
