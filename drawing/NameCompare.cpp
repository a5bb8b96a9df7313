/*
 * Compares names without regard to case: when both are ASCII, A-Z are folded byte by byte;
 * otherwise both are decoded from UTF-8 and Qt compares them with case folding.
 */
#include "drawing/NameCompare.h"

#include <QString>

#include <algorithm>

namespace {
bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

unsigned char FoldAscii(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

int CompareAsciiNoCase(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char ca = FoldAscii(a[i]);
        const unsigned char cb = FoldAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // With equal prefixes the shorter name sorts first, so "abc" comes before "ABCD".
    return a.size() < b.size() ? -1 : 1;
}
}

int CompareNamesNoCase(std::string_view a, std::string_view b)
{
    if (IsAscii(a) && IsAscii(b))
        return CompareAsciiNoCase(a, b);
    const QString wideA = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    const QString wideB = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    const int result = wideA.compare(wideB, Qt::CaseInsensitive);
    // QString::compare may return any magnitude; it is clamped to -1, 0 or 1 to match the ASCII
    // path.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}
