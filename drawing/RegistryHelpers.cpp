/*
 * Rebuilds a double from a binary settings value that holds exactly its eight bytes, lowest byte
 * first.
 */
#include "drawing/RegistryHelpers.h"

#include "platform/SettingsStore.h"

#include <bit>
#include <cstdint>

bool RegQueryDouble(const SettingsStore& store, const std::string& key, const std::string& name, double& out)
{
    const auto bytes = store.GetBinary(key, name);
    if (!bytes || bytes->size() != sizeof(double))
        return false;
    uint64_t bits = 0;
    // Shifting byte i left by 8*i makes the result independent of the host's byte order.
    for (size_t i = 0; i < sizeof(double); ++i)
        bits |= uint64_t((*bytes)[i]) << (8 * i);
    out = std::bit_cast<double>(bits);
    return true;
}
