/*
 * Maps a key press to the code the edit controls filter. Named keys are checked first, then
 * Ctrl+letter, then the first UTF-16 unit of the typed text. TextOfCharacter turns a code back
 * into text.
 */
#include "controls/KeyCharacter.h"

#include <QKeyEvent>

int32_t KeyCharacter(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    // Key_A to Key_Z are consecutive, so Ctrl+C gives 3.
    if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return event.key() - Qt::Key_A + 1;
    const QString text = event.text();
    if (text.isEmpty())
        return -1;
    const char16_t c = text.at(0).unicode();
    return c < 32 ? -1 : int32_t(c);
}

QString TextOfCharacter(int32_t character)
{
    return character >= 32 ? QString(QChar(char16_t(character))) : QString();
}
