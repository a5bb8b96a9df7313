/*
 * Implements the memory blocks as calloc'd blocks headed by their size, and packs the one-value
 * container and TWAIN string fields. A handle points at the header; TwainLock gives the bytes
 * after it.
 */
#include "raster/TwainTypes.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A block is its size followed by the bytes, aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
    size_t size;
};

BlockHeader* HeaderOf(TW_HANDLE handle)
{
    return static_cast<BlockHeader*>(handle);
}

} // namespace

TW_HANDLE TwainAlloc(size_t bytes)
{
    // Refuses a size whose header would overflow size_t.
    if (bytes > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + bytes));
    if (!header)
        return nullptr;
    header->size = bytes;
    return header;
}

void* TwainLock(TW_HANDLE handle)
{
    // The header's alignment to max_align_t keeps the bytes after it aligned for any type.
    return handle ? HeaderOf(handle) + 1 : nullptr;
}

void TwainUnlock(TW_HANDLE)
{
}

size_t TwainSize(TW_HANDLE handle)
{
    return handle ? HeaderOf(handle)->size : 0;
}

void TwainFree(TW_HANDLE handle)
{
    std::free(handle);
}

void WriteOneValue(void* bytes, const TW_ONEVALUE& value)
{
    auto* out = static_cast<uint8_t*>(bytes);
    // Type at offset 0, item at 2, no padding: 6 bytes, matching kOneValueBytes.
    std::memcpy(out, &value.ItemType, 2);
    std::memcpy(out + 2, &value.Item, 4);
}

TW_ONEVALUE ReadOneValue(const void* bytes)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    TW_ONEVALUE value;
    std::memcpy(&value.ItemType, in, 2);
    std::memcpy(&value.Item, in + 2, 4);
    return value;
}

void CopyTwainString(TW_STR32& field, const char* text)
{
    // Zeroing first keeps byte 33 as the terminator after strncpy.
    std::memset(field, 0, sizeof(field));
    if (text)
        std::strncpy(field, text, sizeof(field) - 1);
}
