// Answers of Call of the built-in and the user-function tables.
#pragma once

#include <cstdint>

constexpr int32_t EXPR_CALL_APPLIED = 0;
constexpr int32_t EXPR_CALL_NOT_APPLIED = 1; // a function of that name exists but none could be applied
constexpr int32_t EXPR_CALL_UNKNOWN = 2;     // no function of that name
