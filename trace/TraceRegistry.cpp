/*
 * Reads and writes the tracer's settings through one store, the user's unless a test swapped in
 * another; each reader and writer asks TraceRegistryStore on every call, so a swap reaches them
 * all at once. Doubles travel as the eight bytes of their IEEE bits, lowest first, and a string
 * too long for the fixed buffer reads as missing.
 */
#include "trace/TraceRegistry.h"

#include "platform/SettingsStore.h"
#include "trace/TraceNotifier.h"
#include "trace/TraceText.h"

#include <bit>
#include <vector>

namespace {

// Process-wide: while set, every Read and Write call below goes to this store instead of the
// user's.
SettingsStore* g_storeOverride = nullptr;

constexpr size_t kStringBufferBytes = 512;

} // namespace

SettingsStore& TraceRegistryStore()
{
    return g_storeOverride ? *g_storeOverride : SettingsStore::User();
}

void SetTraceRegistryStore(SettingsStore* store)
{
    g_storeOverride = store;
}

std::string TraceAppKeyPath(const std::string& subKey)
{
    return std::string(kTraceAppKey) + "\\" + subKey;
}

std::optional<uint32_t> ReadTraceDword(const std::string& key, const std::string& name)
{
    return TraceRegistryStore().GetDword(key, name);
}

std::optional<double> ReadTraceDouble(const std::string& key, const std::string& name)
{
    const auto bytes = TraceRegistryStore().GetBinary(key, name);
    // A binary of any other length, 4 or 12 bytes say, counts as missing rather than being read in
    // part.
    if (!bytes || bytes->size() != sizeof(uint64_t))
        return std::nullopt;
    uint64_t bits = 0;
    // Byte 7 goes in first and byte 0 last, so byte 0 ends lowest, the order WriteTraceDouble
    // writes.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | (*bytes)[static_cast<size_t>(i)];
    return std::bit_cast<double>(bits);
}

std::optional<std::string> ReadTraceString(const std::string& key, const std::string& name)
{
    auto text = TraceRegistryStore().GetString(key, name);
    // With the 512-byte buffer, 511 characters still fit beside the terminating zero; 512 do not.
    if (!text || text->size() + 1 > kStringBufferBytes)
        return std::nullopt;
    return text;
}

bool WriteTraceDword(const std::string& key, const std::string& name, uint32_t value)
{
    return TraceRegistryStore().SetDword(key, name, value);
}

bool WriteTraceDouble(const std::string& key, const std::string& name, double value)
{
    uint64_t bits = std::bit_cast<uint64_t>(value);
    std::vector<uint8_t> bytes(sizeof(bits));
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    return TraceRegistryStore().SetBinary(key, name, bytes);
}

bool WriteTraceString(const std::string& key, const std::string& name, const std::string& value)
{
    return TraceRegistryStore().SetString(key, name, value);
}

void ShowWriteRegistryFailMessage()
{
    ShowTraceMessage(TraceText("WriteRegistryFailMsg", "Writes register table failuar"));
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    // Only A to Z are folded; every other byte must match exactly.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
