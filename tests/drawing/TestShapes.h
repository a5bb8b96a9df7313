// Two small drawing classes, made like the program's own, to exercise the class machinery.
#pragma once

#include "drawing/GxObject.h"
#include "drawing/ObjectClassDescriptor.h"
#include "drawing/ProjectArchive.h"

#include <string>

// The object as code that holds only a GxObject reference sees it. Copying between stack objects of
// known classes otherwise lets the optimiser follow the cast that the class check guards and warn.
[[gnu::noinline]] inline const GxObject& AsPlainObject(const GxObject& object)
{
    return object;
}

class GxTestShape : public GxObject {
    GX_DECLARE_OBJECT_CLASS(GxTestShape)
public:
    int32_t sides = 0;
    std::string label;

    void CopyFrom(const GxObject& source) override
    {
        GxObject::CopyFrom(source);
        if (source.IsKindOf(&classDescriptor)) {
            const auto& shape = static_cast<const GxTestShape&>(source);
            sides = shape.sides;
            label = shape.label;
        }
    }
    bool Save(ProjectArchive& archive) const override
    {
        return GxObject::Save(archive) && archive.WriteI32(sides) && archive.WriteString(label);
    }
    bool Load(ProjectArchive& archive) override
    {
        return GxObject::Load(archive) && archive.ReadI32(sides) && archive.ReadString(label);
    }
};

class GxTestSquare : public GxTestShape {
    GX_DECLARE_OBJECT_CLASS(GxTestSquare)
public:
    double size = 0.0;

    void CopyFrom(const GxObject& source) override
    {
        GxTestShape::CopyFrom(source);
        if (source.IsKindOf(&classDescriptor))
            size = static_cast<const GxTestSquare&>(source).size;
    }
    bool Save(ProjectArchive& archive) const override
    {
        return GxTestShape::Save(archive) && archive.WriteF64(size);
    }
    bool Load(ProjectArchive& archive) override
    {
        return GxTestShape::Load(archive) && archive.ReadF64(size);
    }
};

// Registers both classes (again is harmless).
void RegisterTestShapes();
