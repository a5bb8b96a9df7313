// Virtual-key numbers of the keys that the command engine's message filter and the menu file's
// accelerators name. The Qt side translates its key events into these numbers before it hands them
// to the filter, so the filter and the accelerator table keep the numbers they were written with.
#pragma once

#include <cstdint>

constexpr int32_t VK_BACK = 0x08;
constexpr int32_t VK_TAB = 0x09;
constexpr int32_t VK_RETURN = 0x0D;
constexpr int32_t VK_SHIFT = 0x10;
constexpr int32_t VK_CONTROL = 0x11;
constexpr int32_t VK_PAUSE = 0x13;
constexpr int32_t VK_ESCAPE = 0x1B;
constexpr int32_t VK_SPACE = 0x20;
constexpr int32_t VK_DOWN = 0x28;
constexpr int32_t VK_F1 = 0x70;
constexpr int32_t VK_F2 = 0x71;
constexpr int32_t VK_F3 = 0x72;
constexpr int32_t VK_F4 = 0x73;
constexpr int32_t VK_F8 = 0x77;
constexpr int32_t VK_F11 = 0x7A;
// Letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
