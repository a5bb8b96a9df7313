/*
 * Holds one property row's value: every setter releases any owned text, sets the group code and
 * copies raw bytes into the fixed value area at fixed offsets, and the readers copy the same bytes
 * back out as the type asked for. Text is kept apart from the byte area, and only for text codes.
 */
#include "drawing/PropertyValue.h"

#include <cstring>

void PropertyValue::Read(void* out, int offset, int size) const
{
    // Copying bytes instead of casting means nothing depends on the area's alignment for the type
    // read; callers keep offset plus size within kValueSize, and the largest use here is a point,
    // 16 bytes.
    std::memcpy(out, value_ + offset, static_cast<size_t>(size));
}

void PropertyValue::Write(const void* in, int offset, int size)
{
    std::memcpy(value_ + offset, in, static_cast<size_t>(size));
}

void PropertyValue::Clear()
{
    if (IsTextCode(groupCode_))
        std::string().swap(text_);  // gives the memory back, not only the length
}

void PropertyValue::Assign(const PropertyValue& source)
{
    // Releases the text only if the old code was a text code, before the new code replaces it.
    Clear();
    groupCode_ = source.groupCode_;
    std::memcpy(value_, source.value_, kValueSize);
    if (IsTextCode(groupCode_))
        text_ = source.text_;
    else
        std::string().swap(text_);
}

void PropertyValue::SetText(int16_t code, std::string_view text)
{
    Clear();
    groupCode_ = code;
    if (IsTextCode(code))
        text_.assign(text);
    else
        std::string().swap(text_);
}

void PropertyValue::SetPoint(int16_t code, const Point2d& point)
{
    Clear();
    groupCode_ = code;
    Write(&point.x, 0, sizeof(double));
    Write(&point.y, sizeof(double), sizeof(double));
}

void PropertyValue::SetReal(int16_t code, double value)
{
    Clear();
    groupCode_ = code;
    Write(&value, 0, sizeof value);
}

void PropertyValue::SetInt16(int16_t code, int16_t value)
{
    Clear();
    groupCode_ = code;
    Write(&value, 0, sizeof value);
}

void PropertyValue::SetInt32(int16_t code, int32_t value)
{
    Clear();
    groupCode_ = code;
    Write(&value, 0, sizeof value);
}

void PropertyValue::SetColor(int16_t colorIndex, COLORREF drawnColor)
{
    SetInt32(PropertyCode::kColor, colorIndex);
    // SetInt32 has already stored the index sign-extended in the first word, so an index of -1
    // becomes all ones; the drawn colour goes into the second word.
    Write(&drawnColor, sizeof(int32_t), sizeof drawnColor);
}

Point2d PropertyValue::PointValue() const
{
    Point2d point;
    Read(&point.x, 0, sizeof(double));
    Read(&point.y, sizeof(double), sizeof(double));
    return point;
}

double PropertyValue::Real() const
{
    double value = 0.0;
    Read(&value, 0, sizeof value);
    return value;
}

int16_t PropertyValue::Int16() const
{
    int16_t value = 0;
    Read(&value, 0, sizeof value);
    return value;
}

int32_t PropertyValue::Int32() const
{
    int32_t value = 0;
    Read(&value, 0, sizeof value);
    return value;
}

COLORREF PropertyValue::DrawnColor() const
{
    COLORREF color = 0;
    Read(&color, sizeof(int32_t), sizeof color);
    return color;
}

int PropertyValue::ColorTableIndex() const
{
    const int16_t index = ColorIndex();
    // By layer (256) gives -1, and 7 gives 7.
    return index >= 0 && index <= 255 ? index : -1;
}
