/*
 * Lets an owner screen every typed character through a filter function before QLineEdit sees it,
 * and adds a lock and per-edit colours. keyPressEvent extracts the character and hands it, with a
 * repeat count and flags, to the filter. It then drops the key, passes it on unchanged, or replays
 * the changed character as a new key event. The lock is the read-only state plus a refused context
 * menu; the colours are written into the widget palette.
 */
#include "controls/CLockableEdit.h"

#include "shell/AppLocale.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPalette>

namespace {

constexpr uint32_t kBackspace = 8;

QColor ToColor(COLORREF color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }
COLORREF FromColor(const QColor& color) { return MakeColorRef(uint8_t(color.red()), uint8_t(color.green()), uint8_t(color.blue())); }

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

bool TextHas(const CLockableEdit* edit, uint32_t c)
{
    return edit && edit->text().contains(QChar(char16_t(c)));
}

// The character typed with a key: its text, or backspace, which some platforms send without text.
uint32_t CharacterOf(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace)
        return kBackspace;
    const QString text = event->text();
    if (text.isEmpty())
        return 0;
    const uint32_t c = text.at(0).unicode();
    // For example Tab (0x09) yields 0, so it bypasses the filter and keeps its normal effect in
    // the edit.
    return c >= 0x20 || c == kBackspace ? c : 0;  // other control characters are commands, not text
}

}  // namespace

void FilterDigits(void*, CLockableEdit*, uint32_t* character, uint32_t*, uint32_t*)
{
    if (!IsDigit(*character) && *character != kBackspace)
        *character = 0;
}

void FilterUnsignedDecimal(void*, CLockableEdit* edit, uint32_t* character, uint32_t*, uint32_t*)
{
    const uint32_t separator = uint8_t(GetAppLocale().DecimalSeparator());
    const uint32_t c = *character;
    if (IsDigit(c) || c == kBackspace || (c == separator && !TextHas(edit, separator)))
        return;
    *character = 0;
}

void FilterSignedDecimal(void*, CLockableEdit* edit, uint32_t* character, uint32_t*, uint32_t*)
{
    const uint32_t separator = uint8_t(GetAppLocale().DecimalSeparator());
    const uint32_t c = *character;
    // The sign and the separator are each refused once the text already holds one, wherever it
    // stands; digits and backspace always pass.
    if (IsDigit(c) || c == kBackspace || ((c == separator || c == '-') && !TextHas(edit, c)))
        return;
    *character = 0;
}

CLockableEdit::CLockableEdit(QWidget* parent)
    : QLineEdit(parent),
      background_(FromColor(palette().color(QPalette::Base))),
      text_(FromColor(palette().color(QPalette::Text)))
{
}

CLockableEdit::~CLockableEdit() = default;

void CLockableEdit::SetCharFilter(void* context, CharFilterProc filter)
{
    filterContext_ = context;
    filter_ = filter;
}

void CLockableEdit::SetLocked(bool locked)
{
    locked_ = locked;
    setReadOnly(locked);
}

COLORREF CLockableEdit::SetBkColor(COLORREF color)
{
    const COLORREF previous = background_;
    background_ = color;
    ApplyColors();
    return previous;
}

COLORREF CLockableEdit::SetTextBkColor(COLORREF color)
{
    const COLORREF previous = textBackground_;
    textBackground_ = color;
    ApplyColors();
    return previous;
}

COLORREF CLockableEdit::SetTextColor(COLORREF color)
{
    const COLORREF previous = text_;
    text_ = color;
    ApplyColors();
    return previous;
}

void CLockableEdit::ApplyColors()
{
    QPalette colours = palette();
    // Base is the field behind the text; while the text background is kNoColor it takes the
    // general background colour instead.
    colours.setColor(QPalette::Base, ToColor(textBackground_ == kNoColor ? background_ : textBackground_));
    colours.setColor(QPalette::Window, ToColor(background_));
    colours.setColor(QPalette::Text, ToColor(text_));
    setPalette(colours);
    update();
}

void CLockableEdit::keyPressEvent(QKeyEvent* event)
{
    uint32_t character = CharacterOf(event);
    // Locked, unfiltered and non-text keys go straight to QLineEdit, whose read-only state does
    // any refusing.
    if (locked_ || !filter_ || character == 0) {
        QLineEdit::keyPressEvent(event);  // the lock is the edit's read-only state
        return;
    }
    const uint32_t typed = character;
    uint32_t repeat = uint32_t(std::max(event->count(), 1));
    // The flags carry the native scan code, with 0x4000 set for an auto-repeated key; the filter
    // may read or rewrite them.
    uint32_t flags = event->nativeScanCode() | (event->isAutoRepeat() ? 0x4000u : 0u);
    const uint32_t typedRepeat = repeat;
    const uint32_t typedFlags = flags;
    filter_(filterContext_, this, &character, &repeat, &flags);
    if (character == 0)
        return;
    // When the filter left all three values alone, the original event is used, keeping its key
    // code and modifiers.
    if (character == typed && repeat == typedRepeat && flags == typedFlags) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The filter changed the key: the edit gets the new character as if it had been typed.
    const QString text(repeat, QChar(char16_t(character)));
    QKeyEvent changed(QEvent::KeyPress, character == kBackspace ? Qt::Key_Backspace : 0, event->modifiers(),
                      character == kBackspace ? QString() : text);
    QLineEdit::keyPressEvent(&changed);
}

void CLockableEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event keeps it from reaching the parent, so no menu appears at all while
    // locked.
    if (locked_) {
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}
