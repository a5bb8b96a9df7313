/*
 * Keeps the input line's prompt and typed text as UTF-8 strings and paints them itself, without a
 * text control. The helpers keep every cut and every backspace on a character boundary. SetPrompt,
 * AddChar and RecreateCaret repaint at once, while SetActiveMark, RemoveCaret and HideCaret only
 * schedule an update. paintEvent draws the frame, then the part of the line that VisibleText lets
 * fit, then a two-pixel caret right after that text.
 */
#include "shell/CEditStatic.h"

#include "drawing/Preference.h"
#include "shell/ShellColors.h"

#include <QEvent>
#include <QPainter>

namespace {

bool IsContinuationByte(char c)
{
    // A byte of the form 10xxxxxx continues a multi-byte UTF-8 character; ASCII bytes and lead
    // bytes do not match.
    return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

// Cut to at most `limit` bytes without splitting a character.
std::string CutAtCharacter(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // Steps back from the byte at the limit while it is a continuation byte, so the cut falls
    // before the lead byte of a split character. Example: "aé" is 61 C3 A9; with limit 2 the byte
    // at 2 is A9, end becomes 1 and only "a" is kept.
    while (end > 0 && IsContinuationByte(text[end]))
        --end;
    return text.substr(0, end);
}

}  // namespace

void RemoveLastCharacter(std::string& text)
{
    // Trailing continuation bytes go first and the lead byte after them; an empty string is left
    // as it is.
    while (!text.empty() && IsContinuationByte(text.back()))
        text.pop_back();
    if (!text.empty())
        text.pop_back();
}

CEditStatic::CEditStatic(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName("EditStatic");
}

void CEditStatic::SetPrompt(const std::string& text)
{
    prompt_ = CutAtCharacter(text, kMaxPromptBytes);
    repaint();
}

void CEditStatic::AddChar(int32_t c)
{
    // Character 8 removes the whole last UTF-8 character, not just its last byte.
    if (c == 8)
        RemoveLastCharacter(typed_);
    else
        typed_ += static_cast<char>(c);
    repaint();
}

void CEditStatic::SetActiveMark(bool active)
{
    active_ = active;
    if (!active)
        prompt_.clear();
    update();
}

std::string CEditStatic::ShownPrompt() const
{
    // With the mark off and no prompt, the default prompt is shown; with the mark on, an empty
    // prompt stays empty.
    return active_ || !prompt_.empty() ? prompt_ : std::string(kDefaultPrompt);
}

void CEditStatic::RecreateCaret()
{
    caretShown_ = true;
    repaint();
}

void CEditStatic::RemoveCaret()
{
    caretShown_ = false;
    update();
}

void CEditStatic::HideCaret()
{
    caretShown_ = false;
    update();
}

QString CEditStatic::VisibleText() const
{
    // The line is measured as a QString, so the loop below removes UTF-16 units rather than UTF-8
    // bytes.
    QString text = QString::fromStdString(ShownPrompt() + typed_);
    const QFontMetrics metrics(font());
    const int room = width() - 2 - 2;
    // Whole characters (a surrogate pair stays together) leave the front until the rest fits.
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > room)
        text.remove(0, text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
    return text;
}

void CEditStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Preference& preference = GetPreference();
    const bool enabled = isEnabled();
    // When the widget is disabled, the palette's button and disabled-text colours replace the
    // preference colours.
    const QColor background = enabled ? ToQColor(preference.CmdInputBgColor) : palette().color(QPalette::Button);
    const QColor text = enabled ? ToQColor(preference.CmdLineFgColor) : palette().color(QPalette::Disabled,
                                                                                          QPalette::Text);
    painter.fillRect(rect(), background);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const QString shown = VisibleText();
    painter.setPen(text);
    painter.drawText(inner.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (caretShown_) {
        // The caret starts one pixel after the drawn text, which itself starts one pixel inside
        // the inner rectangle. It is two pixels wide and at least one pixel tall.
        const int x = inner.left() + 1 + QFontMetrics(font()).horizontalAdvance(shown) + 1;
        painter.fillRect(QRect(x, inner.top() + 1, 2, std::max(1, height() - 4)), text);
    }
}

void CEditStatic::changeEvent(QEvent* event)
{
    // Enabling or disabling switches both colours in paintEvent, so the line has to be redrawn.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
