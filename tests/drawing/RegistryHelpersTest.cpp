/*
 * Checks that RegQueryDouble reads a value only when it is stored as exactly eight binary bytes,
 * taken as a little-endian double, and otherwise returns false and leaves the output alone. The
 * name lookup ignores case, since "scale" finds "Scale".
 */
#include "drawing/RegistryHelpers.h"

#include "common/ScratchDir.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Builds the eight bytes of a double with the lowest byte first, by shifting its bit pattern down
// 8 bits at a time.
std::vector<uint8_t> LittleEndianBytes(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(uint8_t(bits >> (8 * i)));
    return bytes;
}

TEST(RegQueryDouble, OnlyAnEightByteBinaryValue)
{
    ScratchDir dir;
    SettingsStore store(dir.File("settings.reg"));
    const std::string key = "Software\\KESP\\CAD\\Test";
    ASSERT_TRUE(store.SetBinary(key, "Scale", LittleEndianBytes(-25.4)));
    ASSERT_TRUE(store.SetBinary(key, "Short", {0, 0, 0x80, 0x3F}));
    ASSERT_TRUE(store.SetBinary(key, "Long", std::vector<uint8_t>(9, 0)));
    ASSERT_TRUE(store.SetDword(key, "Number", 1));
    ASSERT_TRUE(store.SetString(key, "Text", "25.4"));

    // Preset to 7, so each failed query can be seen to leave the output unchanged.
    double value = 7;
    EXPECT_TRUE(RegQueryDouble(store, key, "scale", value));
    EXPECT_EQ(value, -25.4);
    value = 7;
    for (const char* name : {"Short", "Long", "Number", "Text", "Missing"}) {
        EXPECT_FALSE(RegQueryDouble(store, key, name, value)) << name;
        EXPECT_EQ(value, 7) << name;
    }
    // A key that does not exist fails in the same way as a missing name.
    EXPECT_FALSE(RegQueryDouble(store, "Software\\KESP\\Missing", "Scale", value));
}

}  // namespace
