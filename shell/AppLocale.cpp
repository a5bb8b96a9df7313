/*
 * Derives the decimal and list separators from a QLocale, converts between text and double with
 * that decimal separator, and draws the program's cursors into a fixed table of slots. The
 * constructor settles the separators first and builds the cursors only when the running
 * application is a QGuiApplication; Cursor then reads that table by slot. GetAppLocale holds one
 * static instance, built on its first call, and the free Locale* functions forward to it.
 */
#include "shell/AppLocale.h"

#include "drawing/StringHelpers.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr int kCursorSize = 32;

// A separator must be a single ASCII character, so an empty or non-ASCII decimal point falls back
// to the given character.
char FirstCharacter(const QString& text, char fallback)
{
    return !text.isEmpty() && text.at(0).unicode() < 0x80 ? static_cast<char>(text.at(0).unicode()) : fallback;
}

enum class Mark { None, Plus, Minus, PlusMinus, Box };

QPixmap BlankCursorPicture()
{
    QPixmap picture(kCursorSize, kCursorSize);
    // Each cursor is drawn on a 32x32 transparent pixmap, so only its strokes show.
    picture.fill(Qt::transparent);
    return picture;
}

QCursor Magnifier(Mark mark)
{
    QPixmap picture = BlankCursorPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The white strokes, 4 wide, go down first and the black ones, 2 wide, over them. This leaves
    // a white rim around the black outline.
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QPointF(12, 12), 8, 8);
    painter.drawLine(QPointF(18, 18), QPointF(28, 28));
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(12, 12), 8, 8);
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(18, 18), QPointF(28, 28));
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The mark is drawn inside the lens, around its centre at (12, 12).
    switch (mark) {
    case Mark::Plus:
        painter.drawLine(QPointF(8, 12), QPointF(16, 12));
        painter.drawLine(QPointF(12, 8), QPointF(12, 16));
        break;
    case Mark::Minus:
        painter.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case Mark::PlusMinus:
        painter.drawLine(QPointF(8, 10), QPointF(12, 10));
        painter.drawLine(QPointF(10, 8), QPointF(10, 12));
        painter.drawLine(QPointF(12, 15), QPointF(16, 15));
        break;
    case Mark::Box:
        painter.drawRect(QRectF(8.5, 9.5, 7, 5));
        break;
    case Mark::None:
        break;
    }
    // The hot spot is the lens centre.
    return QCursor(picture, 12, 12);
}

QCursor Pencil()
{
    QPixmap picture = BlankCursorPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(2, 30);
    body.lineTo(5, 22);
    body.lineTo(24, 3);
    body.lineTo(29, 8);
    body.lineTo(10, 27);
    body.closeSubpath();
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(QColor(255, 220, 120));
    painter.drawPath(body);
    painter.drawLine(QPointF(5, 22), QPointF(10, 27));
    // The hot spot is the pencil tip at (2, 30), where the outline starts.
    return QCursor(picture, 2, 30);
}

// A crosshair, with a pick box in its middle or without.
QCursor Crosshair(bool pickBox)
{
    QPixmap picture = BlankCursorPicture();
    QPainter painter(&picture);
    const int c = kCursorSize / 2;
    // Each line is drawn twice: 3 wide in white, then 1 wide in black over it. With a pick box,
    // the arms stop 4 pixels short of the centre on each side, and a 6x6 square marks the pick
    // area.
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), 3}, std::pair{QColor(Qt::black), 1}}) {
        painter.setPen(QPen(color, width));
        painter.drawLine(c, 1, c, pickBox ? c - 4 : kCursorSize - 2);
        painter.drawLine(1, c, pickBox ? c - 4 : kCursorSize - 2, c);
        if (pickBox) {
            painter.drawLine(c, c + 4, c, kCursorSize - 2);
            painter.drawLine(c + 4, c, kCursorSize - 2, c);
            painter.drawRect(c - 3, c - 3, 6, 6);
        }
    }
    return QCursor(picture, c, c);
}

enum class Hand { Pointing, Open, Closed };

// A white hand with a black outline: pointing with the index finger (the link cursor), or open and
// closed for panning.
QCursor HandCursor(Hand pose)
{
    QPixmap picture = BlankCursorPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(Qt::white);
    QPainterPath hand;
    hand.setFillRule(Qt::WindingFill);  // overlapping parts make one outline
    hand.addRoundedRect(QRectF(7, 15, 17, 13), 4, 4);  // the palm
    // Every finger ends at y 19, inside the palm, which starts at 15. Open fingers start at 5,
    // with the outer two 2 lower. Closed fingers start at 12, so they barely rise above the palm.
    // Pointing raises only the first finger, to 1, and keeps the others at 12.
    const double fingerTop = pose == Hand::Closed ? 12 : 5;
    for (int finger = 0; finger < 4; ++finger) {
        const double left = 7 + finger * 4.25;
        const double top = pose == Hand::Pointing ? (finger == 0 ? 1 : 12) : fingerTop + (finger == 0 || finger == 3 ? 2 : 0);
        hand.addRoundedRect(QRectF(left, top, 4.25, 19 - top), 2, 2);
    }
    hand.addRoundedRect(QRectF(pose == Hand::Closed ? 4 : 2, 17, 8, 4), 2, 2);  // the thumb
    // simplified() merges the overlapping rectangles, so one outline is stroked around the whole
    // hand rather than around each part.
    painter.drawPath(hand.simplified());
    // The pointing hand's hot spot is its raised fingertip; the open and closed hands grab at
    // their middle.
    return pose == Hand::Pointing ? QCursor(picture, 9, 1) : QCursor(picture, 15, 16);
}

}  // namespace

AppLocale::AppLocale(const QLocale& locale)
{
    decimal_ = FirstCharacter(locale.decimalPoint(), '.');
    // ResolveSeparators keeps the rule that the two separators differ; for the two list values
    // chosen here they already do.
    list_ = decimal_ == ',' ? ';' : ',';
    ResolveSeparators(decimal_, list_);
    // Pixmaps can only be drawn under a QGuiApplication, so a process without one gets the
    // separators only, and every cursor slot stays default-constructed.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Cursors used in several slots are built once and copied in, in CursorSlot order. Slots 0 and
    // 6 share the plus magnifier, 5 and 14 to 16 the pencil, 10 to 13 the pick crosshair, and 17
    // to 19 the plain crosshair.
    const QCursor magnifierPlus = Magnifier(Mark::Plus);
    const QCursor pencil = Pencil();
    const QCursor pick = Crosshair(true);
    const QCursor draw = Crosshair(false);
    cursors_ = {magnifierPlus,
                Magnifier(Mark::Minus),
                Magnifier(Mark::Box),
                HandCursor(Hand::Open),
                HandCursor(Hand::Closed),
                pencil,
                magnifierPlus,
                Magnifier(Mark::Minus),
                Magnifier(Mark::PlusMinus),
                HandCursor(Hand::Pointing),
                pick,
                pick,
                pick,
                pick,
                pencil,
                pencil,
                pencil,
                draw,
                draw,
                draw,
                QCursor(Qt::ArrowCursor),
                QCursor(Qt::ArrowCursor)};
}

const QCursor& AppLocale::Cursor(int slot) const
{
    // An out-of-range slot is clamped to the nearest end: -1 gives slot 0, and 40 gives slot 21.
    return cursors_[static_cast<size_t>(std::clamp(slot, 0, kCursorCount - 1))];
}

void AppLocale::ResolveSeparators(char decimal, char& list)
{
    if (list == decimal)
        list = decimal == ',' ? '.' : ',';
}

bool AppLocale::StrToDouble(std::string_view text, double& value) const
{
    if (text.empty())
        return false;
    std::string copy(text);
    // std::from_chars reads only '.' as the point, so the locale's separator is turned into one
    // first. With ',', the text "3,5" becomes "3.5".
    std::replace(copy.begin(), copy.end(), decimal_, '.');
    const char* begin = copy.data();
    const char* end = copy.data() + copy.size();
    // from_chars takes neither leading blanks nor a '+' sign, so both are stripped here and the
    // sign is applied afterwards.
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    value = 0;
    if (begin != end && (*begin == '+' || *begin == '-'))
        return false;  // a second sign: nothing is read
    double magnitude = 0;
    // The magnitude is stored, with its sign, even when the parse fails.
    const auto [stop, error] = std::from_chars(begin, end, magnitude);
    value = negative ? -magnitude : magnitude;
    // Success needs a clean parse that consumed at least one character and everything after the
    // sign. "1.5x" stops at 'x' and fails; "-" leaves stop at begin and fails; a trailing blank
    // also fails.
    return error == std::errc() && stop == end && stop != begin;
}

std::string AppLocale::DoubleToStr(double value, int16_t decimals) const
{
    std::string text = FormatReal(value, decimals);
    // With ',' as the decimal separator, a formatted "2.50" becomes "2,50".
    std::replace(text.begin(), text.end(), '.', decimal_);
    return text;
}

bool AppLocale::StrToInt(std::string_view text, int32_t& value)
{
    return ParseInt(text, value);
}

AppLocale& GetAppLocale()
{
    // The function-local static is constructed once, on the first call, even when several threads
    // make that first call.
    static AppLocale locale;
    return locale;
}

bool LocaleStrToDouble(std::string_view text, double& value)
{
    return GetAppLocale().StrToDouble(text, value);
}

std::string LocaleDoubleToStr(double value, int16_t decimals)
{
    return GetAppLocale().DoubleToStr(value, decimals);
}

bool LocaleStrToInt(std::string_view text, int32_t& value)
{
    // This one calls the static member directly rather than through GetAppLocale, so it never
    // builds the object or its cursors.
    return AppLocale::StrToInt(text, value);
}
