// Comparison of names (layers, blocks) without regard to letter case.
//
// Names are UTF-8. Plain ASCII names, by far the common case, are folded byte by byte; a name with
// other characters is compared with Unicode case folding, so "Ebene-Ä" and "EBENE-ä" are one name.
#pragma once

#include <string_view>

// Negative, 0 or positive as a sorts before, equal to or after b without regard to case.
int CompareNamesNoCase(std::string_view a, std::string_view b);
inline bool NamesEqualNoCase(std::string_view a, std::string_view b)
{
    return CompareNamesNoCase(a, b) == 0;
}
