/*
 * A plain-text edit that keeps three colours of its own and applies them both through the palette
 * and as a character format over the text. When it is single-line it fixes its height to one line.
 * Each key press is turned into a character. When a filter is set, the filter may change or drop
 * that character; the original event goes through when nothing changed, and otherwise the changed
 * character is typed here. FilterSignedReal and FilterUnsignedReal are such filters for number
 * fields.
 */
#include "controls/CColorEdit.h"

#include "controls/ControlPainting.h"
#include "controls/KeyCharacter.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// Drops every character outside `accepted`, and a once-only character that the text already holds.
void FilterReal(CColorEdit* edit, int32_t* character, const QString& accepted, const QString& onceOnly)
{
    const int32_t c = *character;
    // Backspace (8) always passes, so a number field can still be edited.
    if (c == 8)
        return;
    // Control codes and characters outside `accepted` are dropped: for example 'a' becomes 0.
    if (c < 32 || !accepted.contains(QChar(char16_t(c)))) {
        *character = 0;
        return;
    }
    // The whole current text is checked, not the cursor position, so typing "." into "3.5" is
    // dropped. A null edit skips this check.
    if (onceOnly.contains(QChar(char16_t(c))) && edit && edit->Text().contains(QChar(char16_t(c))))
        *character = 0;
}

}  // namespace

void FilterSignedReal(void*, CColorEdit* edit, int32_t* character, uint32_t*, uint32_t*)
{
    // The context, repeat and flags arguments are not used by either filter.
    FilterReal(edit, character, QStringLiteral("0123456789.-"), QStringLiteral(".-"));
}

void FilterUnsignedReal(void*, CColorEdit* edit, int32_t* character, uint32_t*, uint32_t*)
{
    FilterReal(edit, character, QStringLiteral("0123456789."), QStringLiteral("."));
}

CColorEdit::CColorEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // Seeded from the palette, so nothing looks different until a setter is called; the text
    // background stays kNoTextBackColor.
    backColour_ = ColorRefOf(palette().color(QPalette::Base));
    textColour_ = ColorRefOf(palette().color(QPalette::Text));
    SetMultiLine(false);
}

void CColorEdit::SetMultiLine(bool multiLine)
{
    multiLine_ = multiLine;
    setLineWrapMode(multiLine ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(multiLine ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    if (!multiLine) {
        const int lineHeight = QFontMetrics(font()).height();
        // One font line plus the frame and document margin on both sides: for example 16 + 2*1 +
        // 2*4 = 26 pixels. The margin is truncated to an int.
        setFixedHeight(lineHeight + 2 * frameWidth() + int(2 * document()->documentMargin()));
    } else {
        // Resetting both limits undoes the fixed height set for single-line mode.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

COLORREF CColorEdit::SetTextColor(COLORREF colour)
{
    // Each setter stores the colour, reapplies all three colours and returns the old one.
    const COLORREF previous = textColour_;
    textColour_ = colour;
    ApplyColours();
    return previous;
}

COLORREF CColorEdit::SetTextBackColor(COLORREF colour)
{
    const COLORREF previous = textBackColour_;
    textBackColour_ = colour;
    ApplyColours();
    return previous;
}

COLORREF CColorEdit::SetBackColor(COLORREF colour)
{
    const COLORREF previous = backColour_;
    backColour_ = colour;
    ApplyColours();
    return previous;
}

void CColorEdit::ApplyColours()
{
    // The palette colours the empty area; the character format below colours the text itself.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColorOf(backColour_));
    colours.setColor(QPalette::Text, QColorOf(textColour_));
    setPalette(colours);
    // The text's own background: the text-background colour, or the background when it has none.
    QTextCharFormat format;
    format.setBackground(QColorOf(textBackColour_ == kNoTextBackColor ? backColour_ : textBackColour_));
    format.setForeground(QColorOf(textColour_));
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // Merging over the whole document recolours text that is already there.
    all.mergeCharFormat(format);
    // The current format makes text typed afterwards use the same colours.
    mergeCurrentCharFormat(format);
    viewport()->update();
}

void CColorEdit::SetCharFilter(void* context, EditCharFilter filter)
{
    // The context is handed back as the first argument of every filter call.
    filterContext_ = context;
    filter_ = filter;
}

void CColorEdit::AppendLine(const QString& text)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
    // An empty document gets no leading line break, so the first line starts at the top.
    cursor.insertText(document()->isEmpty() ? text : QStringLiteral("\n") + text);
    // Setting the cursor again after the insert moves the view to the new last line.
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CColorEdit::keyPressEvent(QKeyEvent* event)
{
    const int32_t typed = KeyCharacter(*event);
    if (!multiLine_ && typed == 13) {
        event->ignore();  // the dialog's default button
        return;
    }
    // Keys with a negative character, Tab and Esc skip the filter and go to the editor's own
    // handling.
    if (!filter_ || typed < 0 || typed == 9 || typed == 27) {  // Tab and Esc belong to the dialog
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    int32_t character = typed;
    // Auto-repeat is given as a count of 2 and the scan code as flags; the copies below show
    // whether the filter changed anything.
    uint32_t repeat = event->isAutoRepeat() ? 2 : 1;
    uint32_t flags = event->nativeScanCode();
    const uint32_t repeatBefore = repeat;
    const uint32_t flagsBefore = flags;
    filter_(filterContext_, this, &character, &repeat, &flags);
    if (character == 0) {
        // Accepting the event stops a dropped key here, so it reaches neither the editor nor the
        // dialog.
        event->accept();
        return;
    }
    if (character == typed && repeat == repeatBefore && flags == flagsBefore) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    TypeCharacter(character, event);
}

void CColorEdit::TypeCharacter(int32_t character, QKeyEvent* original)
{
    // A changed repeat count or changed flags only route the key here; the character is still
    // typed once.
    if (character == 8) {
        textCursor().deletePreviousChar();
    } else if (character >= 32) {
        insertPlainText(TextOfCharacter(character));
    } else {
        // Other control codes go to the editor as the original key.
        QPlainTextEdit::keyPressEvent(original);
        return;
    }
    original->accept();
}
