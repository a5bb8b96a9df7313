// The program's heap byte buffer for blocks that are compressed, stored in the project file or parked
// in temporary files (the background raster when a project is saved and when an image change is
// recorded for undo).
//
// Compressed form: a u32 little-endian length of the uncompressed data, then the zlib stream
// (RFC 1950) of the data.
//
// A buffer either owns its bytes (Allocate, LoadFile, ReadBlock, Compress, Decompress, ...) or views
// memory that belongs to someone else (SetView). It frees only what it owns, so a view never has to
// be emptied by hand before the buffer goes; Detach forgets the bytes without freeing them.
//
// Every operation reports failure by its result only; a failed compression or decompression leaves
// the buffer as it was. The file helpers report failure whenever a byte could not be read or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class QIODevice;
class SettingsStore;

class MemBuffer {
public:
    MemBuffer() = default;
    ~MemBuffer();
    MemBuffer(const MemBuffer&) = delete;
    MemBuffer& operator=(const MemBuffer&) = delete;

    // Frees owned bytes and empties the buffer.
    void Free();
    // Forgets the bytes without freeing them and empties the buffer.
    void Detach();
    // n uninitialised bytes, cursor at the start. False for n <= 0 and when memory runs out (the
    // buffer is then empty).
    bool Allocate(int32_t n);
    // Views n bytes that stay the caller's.
    void SetView(const uint8_t* data, int32_t n);
    // The number of valid bytes, at most the current one (to shrink to the bytes actually produced).
    bool SetLength(int32_t n);
    // Takes the other buffer's bytes (and whether they are owned); the other is left empty.
    void TakeOver(MemBuffer& other);

    // Replaces the contents by their compressed form. `detach` says the old bytes belong to someone
    // else; the buffer knows that already (a view is never freed, owned bytes always are), so it
    // only documents the caller's intent.
    bool Compress(bool detach);
    // Replaces a compressed form by the data.
    bool Decompress(bool detach);

    // The whole file; false for a missing or empty file and when it cannot be read completely.
    bool LoadFile(const std::string& path);
    // Creates or truncates the file and writes the whole buffer; false when the file cannot be
    // created, a byte cannot be written or the file cannot be closed cleanly.
    bool SaveFile(const std::string& path) const;
    // A u32 length, then that many bytes. The length is bounded by what the device still holds.
    bool ReadBlock(QIODevice& device);
    // False for an empty buffer and when a byte cannot be written.
    bool WriteBlock(QIODevice& device) const;
    // The bytes as one binary value of the settings store; false without bytes.
    bool WriteRegistry(SettingsStore& store, const std::string& key, const std::string& name) const;
    // A binary value of the settings store; false when it is missing, of another type or empty.
    bool ReadRegistry(const SettingsStore& store, const std::string& key, const std::string& name);
    // "count= <length>\n", then every byte as an unsigned decimal number followed by the separator,
    // with a line break after every valuesPerLine + 2 values.
    bool DumpText(const std::string& path, int32_t valuesPerLine, char separator) const;

    const uint8_t* Data() const { return data_; }
    uint8_t* MutableData() { return owned_ ? data_ : nullptr; }
    int32_t Length() const { return length_; }
    bool IsEmpty() const { return data_ == nullptr; }
    bool OwnsData() const { return owned_; }
    // Read or write position inside the data (an offset from its start).
    int32_t Cursor() const { return cursor_; }

private:
    // Replaces the contents by the other buffer's; owned old bytes are freed.
    void ReplaceWith(MemBuffer& other, bool detach);

    uint8_t* data_ = nullptr;
    int32_t cursor_ = 0;
    int32_t length_ = 0;
    bool owned_ = false;
};
