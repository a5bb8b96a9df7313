// Name comparison of the evaluator: names match without regard to case. Only the letters A to Z fold
// (to a to z); every other byte, UTF-8 included, compares as it is, so the order does not depend on
// the user's locale.
#pragma once

#include <cstdint>
#include <string_view>

bool ExprEqualNoCase(std::string_view a, std::string_view b);

// -1, 0 or 1 as a is before, equal to or after b.
int32_t ExprCompareNoCase(std::string_view a, std::string_view b);
