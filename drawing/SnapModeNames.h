// Language keys and built-in default texts of the object-snap names and the prompt words that the
// snap overlay shows next to the cursor.
#pragma once

#include <array>
#include <cstdint>

struct SnapModeName {
    int32_t index;         // slot in the overlay's name array (2 to 14)
    uint32_t snapBit;      // the snap-mode bit it names; 0 for the prompt words
    const char* key;       // language key
    const char* defaultText;  // built-in default (Chinese, UTF-8)
    bool capitalise;
};

inline constexpr int32_t kFirstSnapNameIndex = 2;
inline constexpr int32_t kSnapNameIndexOr = 12;
inline constexpr int32_t kSnapNameIndexOrs = 13;
inline constexpr int32_t kSnapNameIndexRefPoint = 14;

// In slot order: names 2 to 14.
inline constexpr std::array<SnapModeName, 13> kSnapModeNames = {{
    {2, 0x001, "EndPoint", "终止点", true},
    {3, 0x002, "MidPoint", "中点", true},
    {4, 0x004, "Center", "中心点", true},
    {5, 0x010, "Quadrant", "象限点", true},
    {6, 0x020, "Intersection", "交点", true},
    {7, 0x040, "Insertion", "插入点", true},
    {8, 0x080, "Perpendicular", "垂足", true},
    {9, 0x100, "Tangent", "切点", true},
    {10, 0x200, "Nearest", "最近点", true},
    {11, 0x008, "Node", "节点", true},
    {12, 0, "OR", "或", false},
    {13, 0, "ORS", "或则", false},
    {14, 0, "SP_RefPt", "选取参照点", true},
}};

// The entry naming a single snap-mode bit; nullptr for 0, combined bits and unknown bits.
constexpr const SnapModeName* FindSnapModeName(uint32_t snapBit)
{
    for (const SnapModeName& name : kSnapModeNames) {
        if (name.snapBit != 0 && name.snapBit == snapBit)
            return &name;
    }
    return nullptr;
}
