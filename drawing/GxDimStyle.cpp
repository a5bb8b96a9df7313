/*
 * Copies, saves and loads the fields of the dimension style. CopyFrom first runs the object part's
 * copy, then takes the style fields only when the source is a dimension style. Save and Load go
 * through the fields in one fixed order that differs from the declaration order (spareNumber comes
 * last), so the two lists have to change together.
 */
#include "drawing/GxDimStyle.h"

#include "drawing/ProjectArchive.h"

GX_IMPLEMENT_OBJECT_CLASS(GxDimStyle, GxObject)

void GxDimStyle::CopyFrom(const GxObject& source)
{
    GxObject::CopyFrom(source);
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& style = static_cast<const GxDimStyle&>(source);
    name = style.name;
    textHeight = style.textHeight;
    spareFlag = style.spareFlag;
    spareWord = style.spareWord;
    spareCount = style.spareCount;
    textGap = style.textGap;
    extBeyond = style.extBeyond;
    extOffset = style.extOffset;
    precision = style.precision;
    spareNumber = style.spareNumber;
    arrowSize = style.arrowSize;
    arrowWidthRatio = style.arrowWidthRatio;
    dimScale = style.dimScale;
}

bool GxDimStyle::Save(ProjectArchive& archive) const
{
    // The && chain stops at the first failed write and returns false, with the earlier fields
    // already written.
    return GxObject::Save(archive) && archive.WriteString(name) && archive.WriteF64(textHeight)
        && archive.WriteU8(spareFlag) && archive.WriteU32(spareWord) && archive.WriteI32(spareCount)
        && archive.WriteF64(textGap) && archive.WriteF64(extBeyond) && archive.WriteF64(extOffset)
        && archive.WriteI16(precision) && archive.WriteF64(arrowSize) && archive.WriteF64(arrowWidthRatio)
        && archive.WriteF64(dimScale) && archive.WriteI32(spareNumber);
}

bool GxDimStyle::Load(ProjectArchive& archive)
{
    // On a failed read, the fields read so far are already replaced and the rest keep their old
    // values.
    return GxObject::Load(archive) && archive.ReadString(name) && archive.ReadF64(textHeight)
        && archive.ReadU8(spareFlag) && archive.ReadU32(spareWord) && archive.ReadI32(spareCount)
        && archive.ReadF64(textGap) && archive.ReadF64(extBeyond) && archive.ReadF64(extOffset)
        && archive.ReadI16(precision) && archive.ReadF64(arrowSize) && archive.ReadF64(arrowWidthRatio)
        && archive.ReadF64(dimScale) && archive.ReadI32(spareNumber);
}
