/*
 * Converts between UTF-8 and UTF-16 through QString, with the ANSI forms forwarding to the UTF-8
 * ones. It also decodes one UTF-8 character at a time by hand, and looks up two-byte GBK codes
 * through iconv with one converter per thread. A caller can walk a text with NextCodePoint and
 * hand each code point to CodePointToGbk.
 */
#include "drawing/TextEncoding.h"

#include <QString>

#include <iconv.h>

std::u16string Utf8ToWide(std::string_view text)
{
    const QString wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // utf16() gives the QString's UTF-16 units, copied here using the QString's length in units.
    return std::u16string(reinterpret_cast<const char16_t*>(wide.utf16()), size_t(wide.size()));
}

std::u16string AnsiToWide(std::string_view text)
{
    return Utf8ToWide(text);
}

std::string WideToUtf8(std::u16string_view text)
{
    const QByteArray bytes = QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())).toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string WideToAnsi(std::u16string_view text)
{
    return WideToUtf8(text);
}

char32_t NextCodePoint(std::string_view text, size_t& pos)
{
    constexpr char32_t kReplacement = 0xFFFD;
    const auto lead = uint8_t(text[pos]);
    size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    // The lead byte picks the length and its payload bits, and smallest is the lowest value that
    // length may encode, so an overlong form is caught below. Example: C3 A9 gives length 2 and
    // value 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so the result is U+00E9
    // and pos moves by 2.
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = uint8_t(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return value;
}

uint16_t CodePointToGbk(char32_t codePoint)
{
    // One converter per thread: opening one costs more than the conversion.
    struct Converter {
        iconv_t handle = iconv_open("GBK", "UTF-32LE");
        ~Converter()
        {
            if (handle != iconv_t(-1))
                iconv_close(handle);
        }
    };
    thread_local Converter converter;
    if (converter.handle == iconv_t(-1) || codePoint < 0x80)
        return 0;
    // The bytes are little-endian to match the converter's UTF-32LE source.
    char input[4] = {char(codePoint & 0xFF), char((codePoint >> 8) & 0xFF), char((codePoint >> 16) & 0xFF),
                     char((codePoint >> 24) & 0xFF)};
    char output[8] = {};
    char* in = input;
    size_t inLeft = sizeof input;
    char* out = output;
    size_t outLeft = sizeof output;
    // Null arguments reset the converter's shift state, so an earlier call leaves nothing behind.
    iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
    // Only a result of exactly two bytes counts; a failure or any other length gives 0.
    if (iconv(converter.handle, &in, &inLeft, &out, &outLeft) == size_t(-1) || sizeof output - outLeft != 2)
        return 0;
    return uint16_t((uint8_t(output[0]) << 8) | uint8_t(output[1]));
}
