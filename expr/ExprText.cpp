/*
 * Gives the evaluator's case-blind equality and three-way order of names, folding each byte of
 * both sides through the same helper before comparing.
 */
#include "expr/ExprText.h"

#include <algorithm>

namespace {

unsigned char FoldCase(char c)
{
    // Going through unsigned char makes bytes of 0x80 and above compare above ASCII, not as
    // negative chars.
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

} // namespace

bool ExprEqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(x) == FoldCase(y);
           });
}

int32_t ExprCompareNoCase(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldCase(a[i]);
        const unsigned char y = FoldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // A prefix sorts first: "ab" against "AbC" gives -1.
    return a.size() < b.size() ? -1 : 1;
}
