// The user's decimal and list separators and the program's cursors, with the number conversions
// that the dialogs' number fields use.
//
// One object per process (GetAppLocale), built on first use on the GUI thread once the application
// object exists, then only read. The separators come from the user's locale (QLocale::system()); Qt
// names no list separator, so a locale that writes decimals with ',' lists with ';' and any other
// with ',' (what desktop locales do). The cursors are the program's own pictures, drawn here.
#pragma once

#include <QCursor>
#include <QLocale>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class AppLocale {
public:
    // The cursor slots, in the program's order.
    enum CursorSlot : int {
        kZoomInCursor = 0,
        kZoomOutCursor = 1,
        kZoomWindowCursor = 2,
        kOpenHandCursor = 3,
        kClosedHandCursor = 4,
        kPencilCursor = 5,
        kZoomInOnlyCursor = 6,
        kZoomOutOnlyCursor = 7,
        kZoomInOutCursor = 8,
        kLinkCursor = 9,
        kPickCursor1 = 10,
        kPickCursor2 = 11,
        kPickCursor3 = 12,
        kPickCursor4 = 13,
        kPencilCursor2 = 14,
        kPencilCursor3 = 15,
        kPencilCursor4 = 16,
        kDrawCursor1 = 17,
        kDrawCursor2 = 18,
        kDrawCursor3 = 19,
        kArrowCursor1 = 20,
        kArrowCursor2 = 21,
        kCursorCount = 22
    };

    // Separators of the locale; cursors only when a GUI application runs.
    explicit AppLocale(const QLocale& locale = QLocale::system());

    char DecimalSeparator() const { return decimal_; }
    char ListSeparator() const { return list_; }
    const QCursor& Cursor(int slot) const;

    // The separators as the program uses them: a list separator equal to the decimal separator
    // becomes '.' when both are ',' and ',' otherwise.
    static void ResolveSeparators(char decimal, char& list);
    // The number in the text with the decimal separator read as the point: leading blanks allowed,
    // nothing may follow. False for an empty or malformed text; `value` still holds what was read.
    bool StrToDouble(std::string_view text, double& value) const;
    // "%-.Nf" with the decimal separator in place of the point.
    std::string DoubleToStr(double value, int16_t decimals) const;
    // A whole decimal number; false when anything is left over or for an empty text.
    static bool StrToInt(std::string_view text, int32_t& value);

private:
    char decimal_ = '.';
    char list_ = ',';
    std::array<QCursor, kCursorCount> cursors_;
};

AppLocale& GetAppLocale();

// The conversions with the process's separators.
bool LocaleStrToDouble(std::string_view text, double& value);
std::string LocaleDoubleToStr(double value, int16_t decimals);
bool LocaleStrToInt(std::string_view text, int32_t& value);
