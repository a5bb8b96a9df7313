// Qt key events in the terms of the engine's message filter: the virtual-key number of WM_KEYDOWN
// and WM_KEYUP, and the character bytes of WM_CHAR (UTF-8, one message per byte).
#pragma once

#include <cstdint>
#include <string>

class QKeyEvent;

// 0 for a key the filter has no number for.
int32_t VirtualKeyOf(const QKeyEvent& event);
// The bytes the key types: Enter 13, Esc 27, Backspace 8, Tab 9, control characters with Ctrl, and
// the UTF-8 bytes of the text otherwise; empty for keys that type nothing.
std::string CharactersOf(const QKeyEvent& event);
