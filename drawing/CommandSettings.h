// Parameters that the chamfer, fillet and circle commands keep with the drawing; they travel with the
// project file, so a reopened drawing offers the values last used.
#pragma once

#include <cstdint>

class ProjectArchive;

struct CommandSettings {
    double chamferDistance1 = 0.5;  // chamfer, distance method
    double chamferDistance2 = 0.5;
    double chamferLength = 1.0;     // chamfer, angle method: length on the first line
    double chamferAngle = 0.0;      // chamfer, angle method; radians in [0, pi)
    uint8_t chamferMethod = 0;      // 0 distance method, otherwise angle method
    uint8_t trimMode = 1;           // chamfer and fillet: non-zero trims the two curves
    double circleRadius = 0.0;      // the radius last entered; offered as the default when above 0
    double filletRadius = 5.0;

    void Reset() { *this = CommandSettings(); }
    // The 50 bytes of the project file: the four chamfer values (f64), method and trim mode (u8),
    // circle and fillet radius (f64). False at the first failed write or read.
    bool Save(ProjectArchive& archive) const;
    bool Load(ProjectArchive& archive);
    friend bool operator==(const CommandSettings&, const CommandSettings&) = default;
};
