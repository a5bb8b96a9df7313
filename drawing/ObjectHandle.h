// The 64-bit handle of a drawing object.
//
// Handles come from the drawing database's counter, starting at 1; 0 means "none". They are ordered
// as unsigned 64-bit numbers (high word first, then low word): the entity array of a block, the object
// index of the project file and the display records are sorted in that order. Everything outside the
// database refers to objects by handle, never by pointer.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

class ObjectHandle {
public:
    constexpr ObjectHandle() = default;
    constexpr explicit ObjectHandle(uint64_t value) : value_(value) {}
    static constexpr ObjectHandle FromWords(uint32_t low, uint32_t high)
    {
        return ObjectHandle((static_cast<uint64_t>(high) << 32) | low);
    }

    constexpr uint64_t Value() const { return value_; }
    constexpr uint32_t Low() const { return static_cast<uint32_t>(value_); }
    constexpr uint32_t High() const { return static_cast<uint32_t>(value_ >> 32); }
    constexpr bool IsNull() const { return value_ == 0; }
    constexpr explicit operator bool() const { return value_ != 0; }

    // Unsigned 64-bit order: high word first, then low word.
    friend constexpr auto operator<=>(const ObjectHandle&, const ObjectHandle&) = default;

    // Upper-case hexadecimal without leading zeros, as the info texts show it ("0" for none).
    std::string ToHexString() const
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char text[17];
        int pos = 16;
        uint64_t rest = value_;
        do {
            text[--pos] = kDigits[rest & 0xF];
            rest >>= 4;
        } while (rest != 0);
        return std::string(text + pos, text + 16);
    }

private:
    uint64_t value_ = 0;
};
