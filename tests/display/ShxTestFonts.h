// Small SHX fonts made by the tests with the program's SHX writer.
#pragma once

#include "common/ScratchDir.h"
#include "display/ShapePrimitive.h"
#include "display/ShxFont.h"
#include "display/ShxFontWriter.h"

#include <QCoreApplication>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TestShape {
    uint16_t code;
    std::vector<uint8_t> bytes;  // without the name
};

// Writes a font of that kind into the scratch folder and returns its path.
inline std::string WriteTestFont(const ScratchDir& scratch, const std::string& name, ShxFontWriter::Kind kind,
                                 uint8_t above, const std::vector<TestShape>& shapes, uint8_t below = 0)
{
    ShxFontWriter writer(kind);
    writer.SetInfo(name, above, below, 0);
    for (const TestShape& shape : shapes)
        writer.AddShape(shape.code, "s" + std::to_string(shape.code), shape.bytes);
    const std::string path = scratch.File(name);
    writer.WriteFile(path);
    return path;
}

// The program's own "txt.shx", made at build time beside the test programs.
inline std::string BuiltMainFontPath()
{
    return (QCoreApplication::applicationDirPath() + "/txt.shx").toStdString();
}

// The primitives of one glyph of a font with the given shapes (the glyph is `code`).
struct InterpretedGlyph {
    ScratchDir scratch;
    ShxFont font;
    ShapeComposite composite;
    bool read = false;

    InterpretedGlyph(uint8_t above, const std::vector<TestShape>& shapes, uint16_t code)
    {
        font.Load(WriteTestFont(scratch, "glyph.shx", ShxFontWriter::kShapeFont, above, shapes), nullptr);
        read = font.ReadGlyph(code, ShxFont::kMainTable, composite);
    }
    const ShapePolyline& Polyline(int32_t index) const
    {
        return static_cast<const ShapePolyline&>(composite.At(index));
    }
    const ShapeArc& Arc(int32_t index) const { return static_cast<const ShapeArc&>(composite.At(index)); }
};
