// The character a key press types, in the terms the edit controls filter: the printable character,
// backspace 8, Tab 9, Enter 13, Esc 27 and the Ctrl+letter control characters (Ctrl+C 3, Ctrl+V 22,
// Ctrl+X 24); -1 for keys that type nothing (arrows, Delete, function keys).
#pragma once

#include <QString>

#include <cstdint>

class QKeyEvent;

int32_t KeyCharacter(const QKeyEvent& event);
// The text a character types (empty for control characters).
QString TextOfCharacter(int32_t character);
