/*
 * Writes and reads the command settings as one fixed run of archive fields; Save and Load must
 * name the same fields in the same order and widths, or every later field reads shifted.
 */
#include "drawing/CommandSettings.h"

#include "drawing/ProjectArchive.h"

bool CommandSettings::Save(ProjectArchive& archive) const
{
    return archive.WriteF64(chamferDistance1) && archive.WriteF64(chamferDistance2) && archive.WriteF64(chamferLength)
        && archive.WriteF64(chamferAngle) && archive.WriteU8(chamferMethod) && archive.WriteU8(trimMode)
        && archive.WriteF64(circleRadius) && archive.WriteF64(filletRadius);
}

bool CommandSettings::Load(ProjectArchive& archive)
{
    // The chain stops at the first failed read: fields read before it keep their new values, later
    // ones their old.
    return archive.ReadF64(chamferDistance1) && archive.ReadF64(chamferDistance2) && archive.ReadF64(chamferLength)
        && archive.ReadF64(chamferAngle) && archive.ReadU8(chamferMethod) && archive.ReadU8(trimMode)
        && archive.ReadF64(circleRadius) && archive.ReadF64(filletRadius);
}
