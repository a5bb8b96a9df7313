/*
 * Turns Qt key events into the Windows-style virtual-key numbers and typed byte strings that the
 * engine's key and character messages carry.
 */
#include "shell/VirtualKeyMap.h"

#include "platform/VirtualKeys.h"

#include <QKeyEvent>

int32_t VirtualKeyOf(const QKeyEvent& event)
{
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;  // Qt's codes of letters and digits are their upper-case ASCII codes too
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab, and both keys give Tab's number.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    default:
        // Every other key, such as a media key, gets 0.
        return 0;
    }
}

std::string CharactersOf(const QKeyEvent& event)
{
    // These four keys give fixed control bytes whatever their modifiers or event text.
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return "\r";
    case Qt::Key_Escape:
        return "\x1b";
    case Qt::Key_Backspace:
        return "\b";
    case Qt::Key_Tab:
        return "\t";
    default:
        break;
    }
    const bool control = event.modifiers() & Qt::ControlModifier;
    // Ctrl with a letter gives its control code: Ctrl+A gives 1, Ctrl+C gives 3 and Ctrl+Z gives
    // 26. Qt's key code is the same with or without Shift, so case does not matter.
    if (control && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return std::string(1, static_cast<char>(event.key() - Qt::Key_A + 1));
    // Keys that type nothing have empty text, so the result is then empty.
    return event.text().toStdString();
}
