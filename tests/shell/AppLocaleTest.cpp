/*
 * Checks AppLocale against fixed German and US English locales rather than the machine's own, so
 * the results do not depend on the host. It covers the separators, the rule that settles a list
 * separator equal to the decimal one, how strict the number parsing is, and that the cursor table
 * has no empty slot.
 */
#include "shell/AppLocale.h"

#include <gtest/gtest.h>

TEST(AppLocale, CommaDecimalLocaleReadsAndWritesWithItsSeparators)
{
    const AppLocale german(QLocale(QLocale::German, QLocale::Germany));
    // The German locale uses ',' for decimals and ';' for lists. DoubleToStr pads to the asked
    // digits, so 1.5 with 2 digits gives "1,50".
    EXPECT_EQ(german.DecimalSeparator(), ',');
    EXPECT_EQ(german.ListSeparator(), ';');
    double value = 0;
    EXPECT_TRUE(german.StrToDouble("1,5", value));
    EXPECT_DOUBLE_EQ(value, 1.5);
    EXPECT_EQ(german.DoubleToStr(1.5, 2), "1,50");
    EXPECT_EQ(german.DoubleToStr(-0.25, 3), "-0,250");

    const AppLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(english.DecimalSeparator(), '.');
    EXPECT_EQ(english.ListSeparator(), ',');
    EXPECT_EQ(english.DoubleToStr(-0.25, 3), "-0.250");
}

TEST(AppLocale, ListSeparatorThatClashesWithTheDecimalSeparatorIsReplaced)
{
    char list = ',';
    // A list separator equal to the decimal one is swapped: ',' becomes '.', and '.' becomes ','.
    // A ';' that does not clash is kept.
    AppLocale::ResolveSeparators(',', list);
    EXPECT_EQ(list, '.');
    list = '.';
    AppLocale::ResolveSeparators('.', list);
    EXPECT_EQ(list, ',');
    list = ';';
    AppLocale::ResolveSeparators(',', list);
    EXPECT_EQ(list, ';');
}

TEST(AppLocale, NumberTexts)
{
    const AppLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Leading blanks and a '+' are accepted. Trailing characters fail, yet the number read before
    // them is still stored (2.5, 3). Empty text and "--1" leave the value at 0.
    for (const Case& c : {Case{"2.5x", false, 2.5}, Case{"", false, 0}, Case{" 3", true, 3}, Case{"-4.25", true, -4.25},
                          Case{"+1", true, 1}, Case{"3 ", false, 3}, Case{"--1", false, 0}}) {
        double value = 0;
        EXPECT_EQ(english.StrToDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    int32_t number = 0;
    EXPECT_TRUE(AppLocale::StrToInt("12", number));
    EXPECT_EQ(number, 12);
    // StrToInt rejects trailing letters and empty text.
    EXPECT_FALSE(AppLocale::StrToInt("12a", number));
    EXPECT_FALSE(AppLocale::StrToInt("", number));
}

TEST(AppLocale, EveryCursorSlotHoldsACursor)
{
    const AppLocale locale;
    for (int slot = 0; slot < AppLocale::kCursorCount; ++slot) {
        const QCursor& cursor = locale.Cursor(slot);
        // Each slot holds either a built-in shape or a bitmap whose pixmap is not empty.
        EXPECT_TRUE(cursor.shape() != Qt::BitmapCursor || !cursor.pixmap().isNull()) << slot;
    }
    // The hands are the program's own pictures; the link hand points with its fingertip.
    EXPECT_EQ(locale.Cursor(AppLocale::kOpenHandCursor).shape(), Qt::BitmapCursor);
    EXPECT_EQ(locale.Cursor(AppLocale::kClosedHandCursor).shape(), Qt::BitmapCursor);
    EXPECT_EQ(locale.Cursor(AppLocale::kLinkCursor).shape(), Qt::BitmapCursor);
    EXPECT_EQ(locale.Cursor(AppLocale::kLinkCursor).hotSpot(), QPoint(9, 1));
}
