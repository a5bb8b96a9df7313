// The dimension style of a drawing: the sizes every dimension uses when it generates its lines,
// arrows and text. One per database, made by New, saved and loaded with the project file.
#pragma once

#include "drawing/GxObject.h"

#include <cstdint>
#include <string>

class GxDimStyle : public GxObject {
    GX_DECLARE_OBJECT_CLASS(GxDimStyle)
public:
    GxDimStyle() = default;

    // The handle, then every field below from another style.
    void CopyFrom(const GxObject& source) override;
    // Object part, name, textHeight, the flag (u8), the word (u32), the count (i32), textGap, extBeyond,
    // extOffset, precision (i16), arrowSize, arrowWidthRatio, dimScale, the number (i32).
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    std::string name = "Standard";
    double textHeight = 2.5;
    uint8_t spareFlag = 0;      // kept, copied and stored; nothing reads it
    uint32_t spareWord = 0;     // kept, copied and stored; nothing reads it
    int32_t spareCount = 1;     // kept, copied and stored; nothing reads it
    double textGap = 0.625;     // between dimension line and text
    double extBeyond = 1.25;    // extension lines past the dimension line or arc
    double extOffset = 0.625;   // gap between a measured point and its extension line
    int16_t precision = 2;      // kept and stored; the texts use fixed formats
    int32_t spareNumber = 0;    // kept, copied and stored; nothing reads it
    double arrowSize = 2.5;
    // Half-width of an arrow per unit of arrow length; computed once, not when arrowSize changes.
    double arrowWidthRatio = 0.833333 / (2.0 * 2.5);
    double dimScale = 0.1;      // applied to all sizes above when dimensions are generated
};
