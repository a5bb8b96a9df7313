// The tagged value of one property-panel row.
//
// The group code (DXF style) says what the value is; -1 means no value. The value area has room for
// three doubles and is read according to the code: a point (two doubles), one double, or a 16-bit or
// 32-bit integer at its start. Codes 0 and 8 carry a text instead, which the value owns; Clear
// releases it and Assign (and copying) duplicates it, so two values never share one text.
//
// Colour rows (code 62) use one encoding that the entity's fill, the entity's SetProperty and the
// property panel all read through this class:
//   - the 32-bit word at the start is the entity's colour index, sign-extended: 0-255 an entry of the
//     colour table, 256 by layer, negative the entity's own RGB colour. Its low 16 bits are the index
//     itself, which is what SetProperty takes back;
//   - the 32-bit word after it is the colour the entity is drawn in (COLORREF), so a by-layer or
//     own-colour row can show its colour without a table lookup.
// ColorTableIndex is the only way to turn the row into a colour-table entry, and it gives one only
// for 0-255, so no reader of a colour row can index past the 256-entry table.
#pragma once

#include "drawing/ColorRef.h"
#include "drawing/Point2d.h"

#include <cstdint>
#include <string>
#include <string_view>

// The group codes that entities put into property rows.
namespace PropertyCode {
constexpr int16_t kNone = -1;
constexpr int16_t kReadOnlyText = 0;
constexpr int16_t kLayerName = 8;  // the layer name and other texts
constexpr int16_t kStartPoint = 10;  // also the centre
constexpr int16_t kEndPoint = 11;
constexpr int16_t kRadius = 40;
constexpr int16_t kStartAngle = 50;  // degrees
constexpr int16_t kEndAngle = 51;    // degrees
constexpr int16_t kColor = 62;
}

class PropertyValue {
public:
    static constexpr int kValueSize = 24;
    // A colour index that means "the colour of the entity's layer".
    static constexpr int16_t kColorByLayer = 256;

    PropertyValue() = default;
    PropertyValue(const PropertyValue& other) { Assign(other); }
    PropertyValue& operator=(const PropertyValue& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    ~PropertyValue() { Clear(); }

    // Releases the text of a text value; the group code and the rest of the value stay.
    void Clear();
    // Clear, then the source's code and whole value, with a copy of its text.
    void Assign(const PropertyValue& source);

    int16_t GroupCode() const { return groupCode_; }
    void SetGroupCode(int16_t code) { groupCode_ = code; }
    static bool IsTextCode(int16_t code) { return code == PropertyCode::kReadOnlyText || code == PropertyCode::kLayerName; }

    // Setters: Clear, then the code and the value.
    // `code` must be a text code (0 or 8); another code stores no text.
    void SetText(int16_t code, std::string_view text);
    void SetPoint(int16_t code, const Point2d& point);
    void SetReal(int16_t code, double value);
    void SetInt16(int16_t code, int16_t value);
    void SetInt32(int16_t code, int32_t value);
    // A colour row (code 62): the entity's colour index and the colour it is drawn in.
    void SetColor(int16_t colorIndex, COLORREF drawnColor);

    // Readers of the value area; each reads the bytes at the start as its type.
    // The text of a text value; empty for any other code.
    const std::string& Text() const { return text_; }
    Point2d PointValue() const;
    double Real() const;
    int16_t Int16() const;
    int32_t Int32() const;

    // Colour rows: the colour index (the low 16 bits of the first word), the colour it is drawn in,
    // and the colour-table entry, 0-255, or -1 when the index is by layer, an own colour or invalid.
    int16_t ColorIndex() const { return static_cast<int16_t>(Int32() & 0xFFFF); }
    COLORREF DrawnColor() const;
    int ColorTableIndex() const;

private:
    void Read(void* out, int offset, int size) const;
    void Write(const void* in, int offset, int size);

    int16_t groupCode_ = PropertyCode::kNone;
    alignas(double) unsigned char value_[kValueSize] = {};
    std::string text_;  // owned text of codes 0 and 8
};
