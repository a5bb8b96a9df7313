/*
 * Colours a line edit's background from one shared pair of colours as the focus comes and goes.
 * Also provides a numeric edit that reads and writes its text as numbers and refuses keys other
 * than digits, minus, point and control characters.
 */
#include "controls/CFocusEdit.h"

#include "controls/ControlPainting.h"
#include "controls/KeyCharacter.h"
#include "platform/NumberText.h"
#include "platform/UiServices.h"

#include <QKeyEvent>

const FocusBrushes& GetFocusBrushes()
{
    // Built once, on first use; every edit reads the same two colours.
    static const FocusBrushes brushes;
    return brushes;
}

CFocusEdit::CFocusEdit(QWidget* parent) : QLineEdit(parent), current_(GetFocusBrushes().normal)
{
    UseBackground(current_);
}

void CFocusEdit::UseBackground(COLORREF colour)
{
    current_ = colour;
    // current_ is still recorded, so CurrentBackColor follows the focus even for a read-only edit.
    if (isReadOnly())
        return;  // the default colouring
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColorOf(colour));
    setPalette(colours);
    update();
}

void CFocusEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    UseBackground(GetFocusBrushes().focus);
}

void CFocusEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    UseBackground(GetFocusBrushes().normal);
}

CNumberEdit::CNumberEdit(QWidget* parent) : CFocusEdit(parent) {}

int CNumberEdit::GetInt() const
{
    return NumberText::Atoi(text().toStdString());
}

double CNumberEdit::GetDouble() const
{
    return NumberText::Atof(text().toStdString());
}

void CNumberEdit::SetInt(const char* format, int value)
{
    setText(QString::fromStdString(NumberText::Printf(format, value)));
}

void CNumberEdit::SetDouble(const char* format, double value)
{
    setText(QString::fromStdString(NumberText::Printf(format, value)));
}

void CNumberEdit::keyPressEvent(QKeyEvent* event)
{
    const int32_t c = KeyCharacter(*event);
    // Example: Backspace (below 32), '7', '-' and '.' go on to the edit; 'a' beeps and is dropped.
    // The order of the characters is not checked here.
    const bool accepted = c < 32 || c == '-' || c == '.' || (c >= '0' && c <= '9');
    if (accepted) {
        CFocusEdit::keyPressEvent(event);
        return;
    }
    GetUiServices().Beep();
    // Accepting the event keeps the refused key from reaching the parent widget.
    event->accept();
}
