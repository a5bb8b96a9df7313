/*
 * Stores one preset under its name in the user settings store. Title and three numbers are plain
 * entries; offset and machine position are little-endian binary blobs. The name must be set before
 * Load or Save, since an empty name makes both return false. Load falls back to a default for each
 * value it cannot read. Save overwrites the position with the machine's current one before
 * writing.
 */
#include "scanplugin/CameraPreset.h"

#include "platform/SettingsStore.h"
#include "scanplugin/HostServices.h"

#include <bit>
#include <vector>

namespace {

// Titles are cut to 255 characters both when read and when written.
constexpr size_t kMaxTitle = 255;

// A zero point without a host planner; each axis is a separate relaxed load.
Point3d CurrentMachinePos()
{
    if (!hostPlanner)
        return Point3d();
    return Point3d(hostPlanner->MachineX.load(std::memory_order_relaxed),
                   hostPlanner->MachineY.load(std::memory_order_relaxed),
                   hostPlanner->MachineZ.load(std::memory_order_relaxed));
}

// Least significant byte first: 0x01020304 in 4 bytes gives 04 03 02 01.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Inverse of PutLe for the same byte count.
uint64_t GetLe(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}

// The stored unsigned value is read back as signed; a missing value gives the fallback.
int32_t DwordOr(const SettingsStore& store, const std::string& key, const char* name, int32_t fallback)
{
    const std::optional<uint32_t> v = store.GetDword(key, name);
    return v ? int32_t(*v) : fallback;
}

}  // namespace

CameraPreset::CameraPreset()
{
    SetDefaults();
}

void CameraPreset::SetDefaults()
{
    offsetX_ = offsetY_ = 0;
    radius_ = kDefaultRadius;
    stepForCross_ = stepForCircle_ = kDefaultStep;
    // Defaults take the live machine position, not zero.
    machinePos_ = CurrentMachinePos();
}

bool CameraPreset::Load()
{
    SettingsStore& store = SettingsStore::User();
    const std::string key = KeyPath();
    // Unlike SetDefaults alone, a preset that was never saved also loses its title.
    if (name_.empty() || !store.KeyExists(key)) {
        SetDefaults();
        title_.clear();
        return false;
    }
    const std::optional<std::string> title = store.GetString(key, "Title");
    title_ = title ? title->substr(0, kMaxTitle) : std::string();
    radius_ = DwordOr(store, key, "Radius", kDefaultRadius);
    const std::optional<std::vector<uint8_t>> offset = store.GetBinary(key, "Offset");
    // Exactly two signed 32-bit values are needed: bytes FF FF FF FF give -1, and any other size
    // gives 0, 0.
    if (offset && offset->size() == 8) {
        offsetX_ = int32_t(uint32_t(GetLe(offset->data(), 4)));
        offsetY_ = int32_t(uint32_t(GetLe(offset->data() + 4, 4)));
    } else {
        offsetX_ = offsetY_ = 0;
    }
    const std::optional<std::vector<uint8_t>> pos = store.GetBinary(key, "MachinePos");
    // Three doubles, 24 bytes; any other size takes the machine's current position.
    if (pos && pos->size() == 24)
        machinePos_ = Point3d(std::bit_cast<double>(GetLe(pos->data(), 8)),
                              std::bit_cast<double>(GetLe(pos->data() + 8, 8)),
                              std::bit_cast<double>(GetLe(pos->data() + 16, 8)));
    else
        machinePos_ = CurrentMachinePos();
    stepForCross_ = DwordOr(store, key, "StepForCross", kDefaultStep);
    stepForCircle_ = DwordOr(store, key, "StepForCircle", kDefaultStep);
    return true;
}

bool CameraPreset::Save()
{
    // A position set by SetMachinePos is replaced here, even when the key cannot be made.
    machinePos_ = CurrentMachinePos();
    SettingsStore& store = SettingsStore::User();
    const std::string key = KeyPath();
    if (name_.empty() || !store.CreateKey(key))
        return false;
    std::vector<uint8_t> offset, pos;
    // Negative offsets are written as their 32-bit two's-complement bits, matching Load.
    PutLe(offset, uint32_t(offsetX_), 4);
    PutLe(offset, uint32_t(offsetY_), 4);
    for (double v : {machinePos_.x, machinePos_.y, machinePos_.z})
        PutLe(pos, std::bit_cast<uint64_t>(v), 8);
    // The writes' results are not checked: true means only that the key exists.
    store.SetString(key, "Title", title_.substr(0, kMaxTitle));
    store.SetDword(key, "Radius", uint32_t(radius_));
    store.SetBinary(key, "Offset", offset);
    store.SetBinary(key, "MachinePos", pos);
    store.SetDword(key, "StepForCross", uint32_t(stepForCross_));
    store.SetDword(key, "StepForCircle", uint32_t(stepForCircle_));
    return true;
}
