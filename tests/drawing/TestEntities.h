// A small entity class made like the program's own, and helpers that write records into bytes, for the
// tests of entities, blocks and layers.
#pragma once

#include "drawing/AffineMatrix.h"
#include "drawing/GxEntity.h"
#include "drawing/ObjectClassDescriptor.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

class DrawingDatabase;

// An entity at one point; counts its live instances so tests can see destruction.
class GxTestPointEntity : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(GxTestPointEntity)
public:
    static inline int liveCount = 0;

    GxTestPointEntity() { ++liveCount; }
    ~GxTestPointEntity() override { --liveCount; }

    Point2d point;

    void CopyFrom(const GxObject& source) override
    {
        GxEntity::CopyFrom(source);
        if (source.IsKindOf(&classDescriptor))
            point = static_cast<const GxTestPointEntity&>(source).point;
    }
    bool Save(ProjectArchive& archive) const override
    {
        return GxEntity::Save(archive) && archive.WriteF64(point.x) && archive.WriteF64(point.y);
    }
    bool Load(ProjectArchive& archive) override
    {
        return GxEntity::Load(archive) && archive.ReadF64(point.x) && archive.ReadF64(point.y);
    }
    void Transform(const AffineMatrix& matrix) override
    {
        GxEntity::Transform(matrix);
        point.Transform(matrix);
    }
    void GetExtents(Point2d& minimum, Point2d& maximum) const override
    {
        minimum = Point2d(std::min(minimum.x, point.x), std::min(minimum.y, point.y));
        maximum = Point2d(std::max(maximum.x, point.x), std::max(maximum.y, point.y));
    }
    void GetGripPoints(PointArray& points) const override { points.Add(point); }
};

// Registers the test classes (again is harmless).
void RegisterTestEntities();

// The records of the objects, in the order given, followed by the archive's tables.
std::vector<uint8_t> WriteRecords(DrawingDatabase& database, std::initializer_list<const GxObject*> objects);
// Only what the object's Save writes, without record header or tables.
std::vector<uint8_t> SaveBytes(const GxObject& object);

std::vector<uint8_t> ByteList(std::initializer_list<int> values);
