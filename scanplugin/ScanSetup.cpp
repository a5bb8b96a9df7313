/*
 * Turns the numeric scan setup into a fixed 72-byte record and back, and keeps that record in the
 * user's settings store. Each double and 32-bit integer is written and read one byte at a time,
 * lowest byte first. Load changes the setup only when a stored record of the right size comes
 * back.
 */
#include "scanplugin/ScanSetup.h"

#include "platform/SettingsStore.h"

#include <bit>
#include <cmath>
#include <vector>

namespace {

void PutU32(uint8_t* p, uint32_t v)
{
    // Shifting out each byte, lowest first, makes the record's byte order the same on any host.
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void PutF64(uint8_t* p, double v)
{
    // bit_cast keeps the double's exact bit pattern, so every value, infinities and NaN included,
    // reads back unchanged.
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(bits >> (8 * i));
}

uint32_t GetU32(const uint8_t* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

double GetF64(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(p[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

}  // namespace

std::array<uint8_t, ScanSetupData::kRecordBytes> ScanSetupData::ToRecord() const
{
    std::array<uint8_t, kRecordBytes> r {};  // the reserved bytes 49..55 stay 0
    PutF64(&r[0], width);
    PutF64(&r[8], depth);
    PutF64(&r[16], resolution);
    // The unsigned cast keeps the bits, so a negative size such as -1 is stored as 0xFFFFFFFF and
    // read back as -1.
    PutU32(&r[24], uint32_t(cameraWidth));
    PutU32(&r[28], uint32_t(cameraHeight));
    PutF64(&r[32], pixelsPerRes);
    PutF64(&r[40], fovPercent);
    r[48] = inch ? 1 : 0;
    PutF64(&r[56], angle);
    PutF64(&r[64], scale);
    return r;
}

bool ScanSetupData::FromRecord(const uint8_t* bytes, size_t size)
{
    // A shorter record would overwrite only part of the setup and leave a value cut in two.
    if (!bytes || size != kRecordBytes)
        return false;
    width = GetF64(bytes);
    depth = GetF64(bytes + 8);
    resolution = GetF64(bytes + 16);
    cameraWidth = int32_t(GetU32(bytes + 24));
    cameraHeight = int32_t(GetU32(bytes + 28));
    pixelsPerRes = GetF64(bytes + 32);
    fovPercent = GetF64(bytes + 40);
    // Any nonzero unit byte reads as inch.
    inch = bytes[48] != 0;
    angle = GetF64(bytes + 56);
    scale = GetF64(bytes + 64);
    return true;
}

bool ScanSetup::Load()
{
    const std::optional<std::vector<uint8_t>> record = SettingsStore::User().GetBinary(kRegistryKey, kRegistryValue);
    if (!record)
        return false;
    return data_.FromRecord(record->data(), record->size());
}

bool ScanSetup::Save() const
{
    const std::array<uint8_t, ScanSetupData::kRecordBytes> record = data_.ToRecord();
    return SettingsStore::User().SetBinary(kRegistryKey, kRegistryValue,
                                           std::vector<uint8_t>(record.begin(), record.end()));
}

double ScanSetup::GetMaxScale() const
{
    if (std::fabs(data_.pixelsPerRes) <= 1e-7)
        return -1.0;
    // With the defaults, 0.005 / 3.2 gives 0.0015625 setup units per camera pixel.
    return data_.resolution / data_.pixelsPerRes;
}
