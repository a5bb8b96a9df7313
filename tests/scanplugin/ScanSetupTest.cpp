/*
 * Tests the scanner setup: its defaults, the fixed 72-byte little-endian record, the margin and
 * scan size for each unit, the maximum scale, and saving and loading through the user settings
 * store. The fixture deletes the stored key before and after each store test, so no record carries
 * over between tests.
 */
#include "scanplugin/ScanSetup.h"

#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

// Builds the value low byte first, then reinterprets the bits, so the check holds whatever the
// host's byte order.
double F64At(const std::array<uint8_t, 72>& r, size_t at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(r[at + i]) << (8 * i);
    return std::bit_cast<double>(v);
}

int32_t I32At(const std::array<uint8_t, 72>& r, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(r[at + i]) << (8 * i);
    return int32_t(v);
}

class ScanSetupStore : public ::testing::Test {
protected:
    void SetUp() override { SettingsStore::User().DeleteKey(ScanSetup::kRegistryKey); }
    void TearDown() override { SettingsStore::User().DeleteKey(ScanSetup::kRegistryKey); }
};

// Every field differs from its default, so a round trip that drops or swaps a field changes the
// record.
ScanSetupData Sample()
{
    ScanSetupData d;
    d.width = 10.5;
    d.depth = 4.25;
    d.resolution = 0.004;
    d.cameraWidth = 1280;
    d.cameraHeight = 720;
    d.pixelsPerRes = 2.5;
    d.fovPercent = 85;
    d.inch = false;
    d.angle = 0.0125;
    d.scale = 0.0016;
    return d;
}

}  // namespace

TEST(ScanSetup, DefaultsOfANewSetup)
{
    ScanSetup setup;
    EXPECT_TRUE(setup.GetPath().empty());
    EXPECT_EQ(setup.GetWidth(), 0.0);
    EXPECT_EQ(setup.GetDepth(), 0.0);
    EXPECT_EQ(setup.GetResolution(), 0.005);
    EXPECT_EQ(setup.GetPixelsPerRes(), 3.2);
    EXPECT_EQ(setup.GetFovPercent(), 90.0);
    EXPECT_TRUE(setup.IsInch());
    EXPECT_EQ(setup.GetAngle(), 0.0);
    EXPECT_EQ(setup.GetScale(), 0.0);
    // Unknown until a camera is found: 0, which the scan plan refuses with a message.
    EXPECT_EQ(setup.GetCameraWidth(), 0);
    EXPECT_EQ(setup.GetCameraHeight(), 0);
    EXPECT_FALSE(setup.HasCameraSize());
}

// Layout: width, depth and resolution as doubles at 0, 8 and 16; camera width and height as 32-bit
// integers at 24 and 28; pixels per resolution at 32; field of view at 40; the inch flag as one
// byte at 48; seven zero bytes at 49 to 55; angle at 56; scale at 64.
TEST(ScanSetup, RecordIs72LittleEndianBytesAtFixedOffsets)
{
    const std::array<uint8_t, 72> r = Sample().ToRecord();
    EXPECT_EQ(F64At(r, 0), 10.5);
    EXPECT_EQ(F64At(r, 8), 4.25);
    EXPECT_EQ(F64At(r, 16), 0.004);
    EXPECT_EQ(I32At(r, 24), 1280);
    EXPECT_EQ(I32At(r, 28), 720);
    EXPECT_EQ(F64At(r, 32), 2.5);
    EXPECT_EQ(F64At(r, 40), 85.0);
    EXPECT_EQ(r[48], 0);
    for (size_t i = 49; i < 56; ++i)
        EXPECT_EQ(r[i], 0) << i;
    EXPECT_EQ(F64At(r, 56), 0.0125);
    EXPECT_EQ(F64At(r, 64), 0.0016);

    ScanSetupData back;
    std::array<uint8_t, 72> withReserved = r;
    // The record read back with byte 50 altered writes out identical to the original, so the
    // reserved bytes are not kept.
    withReserved[50] = 0xAB;  // reserved bytes are ignored when read
    ASSERT_TRUE(back.FromRecord(withReserved.data(), withReserved.size()));
    EXPECT_EQ(back.ToRecord(), r);
}

// In inches the margin is 0.05 on each side: 2 + 2 x 0.05 = 2.1. In millimetres it is 1.252: 50 +
// 2.504 = 52.504.
TEST(ScanSetup, MarginAndScanSizeFollowTheUnit)
{
    ScanSetup setup;
    setup.SetWidth(2);
    setup.SetDepth(1);
    EXPECT_DOUBLE_EQ(setup.GetMargin(), 0.05);
    EXPECT_DOUBLE_EQ(setup.GetScanWidth(), 2.1);
    EXPECT_DOUBLE_EQ(setup.GetScanDepth(), 1.1);
    setup.SetInch(false);
    setup.SetWidth(50);
    EXPECT_DOUBLE_EQ(setup.GetMargin(), 1.252);
    EXPECT_DOUBLE_EQ(setup.GetScanWidth(), 52.504);
}

// The default maximum scale is 0.005 / 3.2 = 0.0015625. A pixels-per-resolution of zero or 5e-8
// gives -1 instead. The resolution for scale is 0.001 x 3.2 = 0.0032.
TEST(ScanSetup, MaxScaleAndResolutionForScale)
{
    ScanSetup setup;
    EXPECT_DOUBLE_EQ(setup.GetMaxScale(), 0.0015625);
    setup.SetPixelsPerRes(0);
    EXPECT_EQ(setup.GetMaxScale(), -1.0);
    setup.SetPixelsPerRes(5e-8);
    EXPECT_EQ(setup.GetMaxScale(), -1.0);
    setup.SetPixelsPerRes(3.2);
    setup.SetScale(0.001);
    EXPECT_DOUBLE_EQ(setup.GetResForScale(), 0.0032);
}

TEST_F(ScanSetupStore, SavesAndLoadsTheRecord)
{
    ScanSetup saved;
    saved.SetData(Sample());
    ASSERT_TRUE(saved.Save());
    // The record is stored as a binary value named "data" under the scanner's settings key.
    const auto stored = SettingsStore::User().Get("software\\kesp\\scanner\\RECORD", "data");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, SettingType::Binary);
    EXPECT_EQ(stored->bytes.size(), 72u);

    ScanSetup loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetData().ToRecord(), Sample().ToRecord());
    EXPECT_TRUE(loaded.GetPath().empty());  // the path is never stored
}

// Load returns false when nothing is stored, when the stored value is 80 or 20 bytes, or when it
// is a number or a string. Each time the data keeps its defaults.
TEST_F(ScanSetupStore, KeepsDefaultsForAMissingOrWrongRecord)
{
    ScanSetup setup;
    EXPECT_FALSE(setup.Load());  // nothing stored

    const std::array<uint8_t, 72> good = Sample().ToRecord();
    struct Case {
        const char* name;
        SettingValue value;
    };
    const Case cases[] = {
        {"larger", SettingValue::FromBinary(std::vector<uint8_t>(80, 1))},
        {"shorter", SettingValue::FromBinary(std::vector<uint8_t>(good.begin(), good.begin() + 20))},
        {"a number", SettingValue::FromDword(72)},
        {"a string", SettingValue::FromString(std::string(72, 'x'))},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SettingsStore::User().Set(ScanSetup::kRegistryKey, ScanSetup::kRegistryValue, c.value));
        ScanSetup fresh;
        EXPECT_FALSE(fresh.Load()) << c.name;
        EXPECT_EQ(fresh.GetData().ToRecord(), ScanSetupData().ToRecord()) << c.name;
    }
}
