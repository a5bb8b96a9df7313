/*
 * Checks the edit controls: CColorEdit passes each typed character through a settable filter
 * callback that may drop or rewrite it, appends lines, and returns the previous colour from each
 * colour setter. CFontEdit rebuilds its font from stored style, size and face and paints a
 * two-colour focus frame, and CFocusEdit turns its background green while focused. CNumberEdit
 * beeps on rejected keys and reads numbers only up to where they stop being numbers.
 */
#include "ControlsTestSupport.h"
#include "controls/CColorEdit.h"
#include "controls/ControlPainting.h"
#include "controls/CFocusEdit.h"
#include "controls/CFontEdit.h"
#include "platform/UiServices.h"

#include <gtest/gtest.h>

namespace {
QColor BaseOf(const QWidget& widget)
{
    // QPalette::Base is the field's background, the role that the colour setters and focus changes
    // alter.
    return widget.palette().color(QPalette::Base);
}
}  // namespace

TEST(EditControls, RealFiltersDropRepeatedSignsAndForeignCharacters)
{
    struct Case { EditCharFilter filter; const char* typed; const char* kept; };
    // Signed real keeps one minus and one point, so 1-2- loses its last minus and 1.2.3a its
    // second point; unsigned real also drops every minus, and letters are dropped by both.
    for (const Case c : {Case{FilterSignedReal, "1-2-", "1-2"}, Case{FilterSignedReal, "1.2.3a", "1.23"},
                         Case{FilterUnsignedReal, "-1.5.2", "1.52"}, Case{FilterUnsignedReal, "12x", "12"}}) {
        CColorEdit edit;
        edit.SetCharFilter(nullptr, c.filter);
        TypeKeys(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.kept)) << c.typed;
    }
    // Backspace passes; the clipboard shortcuts are dropped.
    CColorEdit edit;
    edit.SetCharFilter(nullptr, FilterSignedReal);
    edit.SetText(QStringLiteral("12"));
    edit.moveCursor(QTextCursor::End);
    KeyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), QStringLiteral("1"));
    // Ctrl+A and Ctrl+X are dropped, so the text is neither selected nor cut.
    KeyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    KeyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.Text(), QStringLiteral("1"));
}

TEST(EditControls, AFilterCanReplaceTheTypedCharacter)
{
    CColorEdit edit;
    // The filter gets the character by pointer and can rewrite it; here lower-case letters become
    // capitals.
    edit.SetCharFilter(nullptr, [](void*, CColorEdit*, int32_t* c, uint32_t*, uint32_t*) {
        if (*c >= 'a' && *c <= 'z')
            *c -= 'a' - 'A';
    });
    TypeKeys(&edit, QStringLiteral("ab1"));
    EXPECT_EQ(edit.Text(), QStringLiteral("AB1"));
    // A null filter lets every character through unchanged.
    edit.SetCharFilter(nullptr, nullptr);
    TypeKeys(&edit, QStringLiteral("c"));
    EXPECT_EQ(edit.Text(), QStringLiteral("AB1c"));
}

TEST(EditControls, AppendLineBreaksOnlyAfterExistingText)
{
    CColorEdit edit;
    edit.SetMultiLine(true);
    // An empty box gets no leading line break.
    edit.AppendLine(QStringLiteral("first"));
    EXPECT_EQ(edit.Text(), QStringLiteral("first"));
    CColorEdit lettered;
    lettered.SetMultiLine(true);
    lettered.SetText(QStringLiteral("a"));
    lettered.AppendLine(QStringLiteral("next"));
    EXPECT_EQ(lettered.Text(), QStringLiteral("a\nnext"));
}

TEST(EditControls, ColourSettersReturnThePreviousColour)
{
    CColorEdit edit;
    EXPECT_EQ(edit.GetTextBackColor(), CColorEdit::kNoTextBackColor);
    const COLORREF before = edit.GetBackColor();
    EXPECT_EQ(edit.SetBackColor(MakeColorRef(1, 2, 3)), before);
    EXPECT_EQ(edit.SetBackColor(MakeColorRef(4, 5, 6)), MakeColorRef(1, 2, 3));
    EXPECT_EQ(BaseOf(edit), QColor(4, 5, 6));
    // The first text colour set returns the default palette's text colour.
    EXPECT_EQ(edit.SetTextColor(MakeColorRef(9, 9, 9)), ColorRefOf(QPalette().color(QPalette::Text)));
    EXPECT_EQ(edit.SetTextBackColor(MakeColorRef(7, 7, 7)), CColorEdit::kNoTextBackColor);
}

TEST(EditControls, FontEditBuildsItsFontFromTheStoredValues)
{
    CFontEdit edit;
    // The flags are italic, bold and underline: bold gives weight 700, plain 400.
    edit.SetStyle(false, true, true);
    EXPECT_EQ(edit.font().weight(), 700);
    EXPECT_TRUE(edit.font().underline());
    edit.SetStyle(true, false, false);
    EXPECT_EQ(edit.font().weight(), 400);
    EXPECT_TRUE(edit.font().italic());
    // The point size is stored in tenths, so 120 is 12 points.
    edit.SetPointSize(120);
    EXPECT_DOUBLE_EQ(edit.font().pointSizeF(), 12.0);
    // A 40-character face is cut to kMaxFaceLength.
    edit.SetFace(QString(40, QChar('F')), 0);
    EXPECT_EQ(edit.Face().size(), CFontEdit::kMaxFaceLength);
    EXPECT_EQ(edit.CharacterSet(), 0);
}

TEST(EditControls, FontEditFrameShowsTheFocusState)
{
    QWidget window;
    window.resize(200, 60);
    CFontEdit edit(&window);
    CFocusEdit other(&window);
    edit.setGeometry(10, 10, 100, 24);
    other.setGeometry(10, 40, 100, 20);
    edit.focusFrame = true;
    ShowActive(&window);
    edit.setFocus();
    EXPECT_TRUE(edit.HasFocusFlag());
    // FocusFrameColors yields the inner and outer frame colours; the outer is drawn in pixel
    // column 0 and the inner in column 1, sampled at mid-height of the 24-pixel edit.
    const auto [focusedInner, focusedOuter] = CFontEdit::FocusFrameColors(true, true, true);
    QImage image = Rendered(&edit);
    EXPECT_EQ(ColorRefOf(image.pixelColor(0, 12)), focusedOuter);
    EXPECT_EQ(ColorRefOf(image.pixelColor(1, 12)), focusedInner);
    other.setFocus();
    EXPECT_FALSE(edit.HasFocusFlag());
    image = Rendered(&edit);
    // Once focus moves away, the outer frame is drawn in green.
    EXPECT_EQ(ColorRefOf(image.pixelColor(0, 12)), MakeColorRef(122, 189, 32));
    EXPECT_EQ(CFontEdit::FocusFrameColors(false, true, true).first, MakeColorRef(96, 96, 96));
    EXPECT_EQ(CFontEdit::FocusFrameColors(true, false, true).second, MakeColorRef(174, 174, 202));
}

TEST(EditControls, FocusEditTurnsGreenWithTheFocusUnlessReadOnly)
{
    QWidget window;
    CFocusEdit edit(&window);
    CFocusEdit readOnly(&window);
    readOnly.setReadOnly(true);
    const QColor readOnlyBase = BaseOf(readOnly);
    CFocusEdit other(&window);
    ShowActive(&window);
    other.setFocus();
    EXPECT_EQ(BaseOf(edit), QColor(Qt::white));
    edit.setFocus();
    // Focus turns the background light green, and losing it restores white; a read-only edit keeps
    // its own background.
    EXPECT_EQ(BaseOf(edit), QColor(210, 255, 210));
    other.setFocus();
    EXPECT_EQ(BaseOf(edit), QColor(Qt::white));
    readOnly.setFocus();
    EXPECT_EQ(BaseOf(readOnly), readOnlyBase);
}

TEST(EditControls, NumberEditBeepsOnForeignCharactersAndReadsLikeAtoi)
{
    BeepCounter counter;
    CNumberEdit edit;
    TypeKeys(&edit, QStringLiteral("1.2.3a+-"));
    // The letter and the plus are rejected with a beep each, while repeated points and the minus
    // are let in.
    EXPECT_EQ(edit.text(), QStringLiteral("1.2.3-"));
    EXPECT_EQ(counter.beeps, 2);
    // Reading stops where the text stops being a number, so 1.2.3- gives 1.2 and 1, and abc gives
    // 0.
    EXPECT_DOUBLE_EQ(edit.GetDouble(), 1.2);
    EXPECT_EQ(edit.GetInt(), 1);
    edit.setText(QStringLiteral("abc"));
    EXPECT_EQ(edit.GetInt(), 0);
    // SetInt and SetDouble format with printf-style strings, where %% prints a percent sign.
    edit.SetInt("%d%%", 42);
    EXPECT_EQ(edit.text(), QStringLiteral("42%"));
    edit.SetDouble("%.2f", 2.5);
    EXPECT_EQ(edit.text(), QStringLiteral("2.50"));
    EXPECT_DOUBLE_EQ(edit.GetDouble(), 2.5);
}
