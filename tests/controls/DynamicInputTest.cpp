/*
 * Drives the dynamic input box the way a drawing view would: typed keys go into a
 * CDynamicInputEdit, which posts messages to its parent, and TestView routes those to DynamicInput
 * as the view's message filter does. The cursor is moved in world units through Update, and each
 * check then reads the box text, the committed fields, the mode or the point answer. Most cases
 * start with BeginPointRequest, which resets and shows the input and lets it pick a mode. Cases
 * cover polar, absolute, offset and value modes, errors, width limits and reset.
 */
#include "ControlsTestSupport.h"
#include "controls/CDynamicInputEdit.h"
#include "display/SnapOverlay.h"
#include "drawing/Angle.h"
#include "drawing/LanguageTable.h"
#include "engine/DynamicInput.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A box that records its error messages instead of showing a modal message box.
class TestInputEdit : public CDynamicInputEdit {
public:
    using CDynamicInputEdit::CDynamicInputEdit;
    // Errors are stored so checks can count them without a blocking message box.
    void ShowError(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

// The drawing view as the message filter treats the box's messages: the field commands go to the
// dynamic input, Enter asks it for the point.
class TestView : public RecordingParent {
public:
    // The box is created as the view's child, so its messages reach received; the 800 by 600 size
    // keeps the cursor mapping around (400, 300) inside the view.
    TestView() : box(this)
    {
        resize(800, 600);
        dynamic.AttachEdit(&box);
    }

    void Type(const char* text)
    {
        // One character at a time, with received cleared before and dispatched after each, so a
        // comma or < is committed before the next key is typed.
        for (const char* c = text; *c; ++c) {
            received.clear();
            TypeKeys(&box, QString(QChar(*c)));
            Dispatch();
        }
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        received.clear();
        KeyClick(&box, key, modifiers);
        Dispatch();
    }
    // Moves the cursor to a world point (one pixel per unit, y up around (400, 300)).
    void MoveCursor(double x, double y)
    {
        // Screen y grows downward while world y grows upward, hence 300 - y.
        dynamic.Update(int32_t(400 + x), int32_t(300 - y), Point2d(x, y));
    }

    SnapOverlay overlay;
    // Members are built in declaration order, so overlay exists when its pointer is handed over;
    // box comes later and is attached in the constructor body.
    DynamicInput dynamic{&overlay};
    TestInputEdit box;
    bool answered = false;
    Point2d answer;
    int enters = 0;

private:
    void Dispatch()
    {
        // A copy is iterated so that handlers adding messages to received cannot invalidate the
        // loop.
        for (const ReceivedMessage& m : std::vector<ReceivedMessage>(received)) {
            // A comma commits the first field, < commits the length, Tab moves to the next field,
            // F4 clears, and Enter (character 13) asks for a point.
            if (m.msg == WM_CAD_DYNINPUT_NEXT)
                dynamic.CommitFirstField();
            else if (m.msg == WM_CAD_DYNINPUT_ANGLE)
                dynamic.CommitLength();
            else if (m.msg == WM_KEYDOWN && m.wParam == uintptr_t(VK_TAB))
                dynamic.NextField();
            else if (m.msg == WM_KEYDOWN && m.wParam == uintptr_t(VK_F4))
                dynamic.ClearValues();
            else if (m.msg == WM_CHAR && m.wParam == 13) {
                ++enters;
                // Enter with nothing typed answers no point from the box, leaving answered false.
                if (dynamic.HasTypedText())
                    answered = dynamic.GetPointAnswer(answer);
            }
        }
    }
};

void ExpectPoint(const Point2d& point, double x, double y)
{
    EXPECT_NEAR(point.x, x, 1e-9);
    EXPECT_NEAR(point.y, y, 1e-9);
}

void BeginPointRequest(TestView& view, const Point2d* base)
{
    // Mode 0 lets the input choose: polar with a base point, absolute without, and a reference
    // point set later also gives polar.
    view.dynamic.Reset();
    view.dynamic.Show();
    if (base)
        view.dynamic.SetRequestBase(*base);
    view.dynamic.SetMode(0);
}

}  // namespace

TEST(DynamicInput, LengthAndTypedAngleAreMirroredToTheCursorsSide)
{
    struct Case { double cursorY; const char* angle; double degrees; };
    // With the cursor above the base the angle is kept, and below it the angle is mirrored to 360
    // minus it; angles over 180 fold back first, so 200 gives 20 above and 340 below.
    for (const Case c : {Case{5, "30", 30}, Case{-5, "30", 330}, Case{5, "200", 20}, Case{-5, "200", 340}}) {
        TestView view;
        const Point2d base(1, 2);
        BeginPointRequest(view, &base);
        EXPECT_EQ(view.dynamic.Mode(), DynamicInput::kPolar);
        view.MoveCursor(8, 2 + c.cursorY);
        // 10< commits a length of 10 and opens the angle field with no typed text.
        view.Type("10<");
        EXPECT_TRUE(view.dynamic.IsLengthCommitted());
        EXPECT_TRUE(view.dynamic.SecondFieldActive());
        EXPECT_FALSE(view.box.TypedText());
        view.Type(c.angle);
        view.Key(Qt::Key_Return);
        ASSERT_TRUE(view.answered) << c.angle;
        const double a = c.degrees * kDegreesToRadians;
        // For 330 degrees this is (1 + 10 cos 330°, 2 + 10 sin 330°), about (9.660, -3).
        ExpectPoint(view.answer, 1 + 10 * std::cos(a), 2 + 10 * std::sin(a));
    }
}

TEST(DynamicInput, CommaPairGivesAbsoluteOrOffsetPoints)
{
    TestView view;
    BeginPointRequest(view, nullptr);
    EXPECT_EQ(view.dynamic.Mode(), DynamicInput::kAbsolute);
    view.MoveCursor(3, 4);
    // Before typing, the absolute box shows the cursor's x with three decimals.
    EXPECT_EQ(view.box.text(), QStringLiteral("3.000"));
    view.Type("10,20");
    view.Key(Qt::Key_Enter);
    ASSERT_TRUE(view.answered);
    ExpectPoint(view.answer, 10, 20);

    // Only x committed: y follows the cursor.
    TestView offsets;
    const Point2d base(5, 5);
    BeginPointRequest(offsets, &base);
    offsets.MoveCursor(7, 9);
    // 2, commits only x as an offset from base (5, 5), which switches to offsets mode.
    offsets.Type("2,");
    EXPECT_EQ(offsets.dynamic.Mode(), DynamicInput::kOffsets);
    Point2d cursor(50, 60);
    ASSERT_TRUE(offsets.dynamic.ApplyToCursor(cursor));
    // x becomes 5 + 2 = 7 while the cursor's y of 60 is kept.
    ExpectPoint(cursor, 7, 60);
}

TEST(DynamicInput, TabCommitsThenClearsEveryValue)
{
    TestView view;
    const Point2d base(0, 0);
    BeginPointRequest(view, &base);
    view.MoveCursor(3, 4);
    view.Type("7");
    view.Key(Qt::Key_Tab);
    EXPECT_TRUE(view.dynamic.IsLengthCommitted());
    EXPECT_DOUBLE_EQ(view.dynamic.CommittedLength(), 7.0);
    EXPECT_TRUE(view.dynamic.SecondFieldActive());
    // The box now shows the cursor's angle, folded to 0..180 in the polar mode.
    EXPECT_TRUE(view.box.text().startsWith(QStringLiteral("53.130")));
    // A second Tab, with both fields passed, clears the committed values and returns to the first
    // field.
    view.Key(Qt::Key_Tab);
    EXPECT_FALSE(view.dynamic.IsLengthCommitted());
    EXPECT_FALSE(view.dynamic.IsAngleCommitted());
    EXPECT_FALSE(view.dynamic.SecondFieldActive());
}

TEST(DynamicInput, CommittedLengthHoldsTheCursorOnACircle)
{
    TestView view;
    const Point2d base(1, 1);
    BeginPointRequest(view, &base);
    view.MoveCursor(4, 5);
    view.Type("10<");
    Point2d cursor(1, 4);  // straight above the base point
    // Cursor (1, 4) lies 3 above the base; the committed length moves it along that direction to
    // 10 away, giving (1, 11).
    ASSERT_TRUE(view.dynamic.ApplyToCursor(cursor));
    ExpectPoint(cursor, 1, 11);
    // Enter without typing answers nothing from the box: the empty command line goes on.
    view.Key(Qt::Key_Return);
    EXPECT_EQ(view.enters, 1);
    EXPECT_FALSE(view.answered);
    EXPECT_EQ(view.dynamic.GetTypedText(), std::string());
}

TEST(DynamicInput, ValueRequestAnswersOnlyAPair)
{
    TestView view;
    const Point2d base(2, 3);
    view.dynamic.Reset();
    view.dynamic.Show();
    view.dynamic.SetRequestBase(base);
    view.dynamic.SetMode(DynamicInput::kValue);
    view.dynamic.SetValueKind(DynamicInput::kValueDistance);
    view.MoveCursor(5, 7);
    // Distance kind shows the cursor's distance from base (2, 3): the offset (3, 4) has length 5.
    EXPECT_EQ(view.box.text(), QStringLiteral("5.000"));
    view.Type("12");
    Point2d point;
    // One number is not a pair, so no point is answered, and the text stays for the command line
    // to read.
    EXPECT_FALSE(view.dynamic.GetValueAnswer(point));
    EXPECT_EQ(view.dynamic.GetTypedText(), "12");

    TestView pair;
    pair.dynamic.Reset();
    pair.dynamic.SetRequestBase(base);
    pair.dynamic.SetMode(DynamicInput::kValue);
    pair.dynamic.SetValueKind(DynamicInput::kValueAngle);
    pair.MoveCursor(2, 5);
    // Cursor (2, 5) is straight above base (2, 3), hence 90 degrees.
    EXPECT_TRUE(pair.box.text().startsWith(QStringLiteral("90.000")));
    pair.Type("3,4");
    EXPECT_EQ(pair.dynamic.Mode(), DynamicInput::kOffsets);
    ASSERT_TRUE(pair.dynamic.GetValueAnswer(point));
    // The pair is an offset from the base: (2 + 3, 3 + 4) = (5, 7).
    ExpectPoint(point, 5, 7);
}

TEST(DynamicInput, BlankIsTypedOnlyInNumberMode)
{
    struct Case { int mode; bool typed; };
    // Only number mode keeps a space as text; the other modes treat it as Enter, counted once.
    for (const Case c : {Case{DynamicInput::kNumber, true}, Case{DynamicInput::kText, false},
                         Case{DynamicInput::kKeyword, false}, Case{DynamicInput::kPolar, false}}) {
        TestView view;
        BeginPointRequest(view, nullptr);
        view.dynamic.SetMode(c.mode);
        view.Type("a b");
        EXPECT_EQ(view.box.text().contains(' '), c.typed) << "mode " << c.mode;
        EXPECT_EQ(view.enters, c.typed ? 0 : 1) << "mode " << c.mode;
    }
    // Comma and "<" are typed into free-text boxes.
    TestView text;
    // Text mode types the comma and < instead of committing fields.
    text.dynamic.SetMode(DynamicInput::kText);
    text.Type("1,2<3");
    EXPECT_EQ(text.box.text(), QStringLiteral("1,2<3"));
}

TEST(DynamicInput, F4ClearsValuesAndTheReferencePoint)
{
    TestView view;
    BeginPointRequest(view, nullptr);
    view.dynamic.SetReferencePoint(Point2d(1, 1));
    EXPECT_EQ(view.dynamic.Mode(), DynamicInput::kPolar);
    view.MoveCursor(4, 5);
    view.Type("5<");
    EXPECT_TRUE(view.dynamic.IsLengthCommitted());
    // F4 also drops the reference point that made the mode polar, so the mode falls back to
    // absolute.
    view.Key(Qt::Key_F4);
    EXPECT_FALSE(view.dynamic.IsLengthCommitted());
    EXPECT_FALSE(view.dynamic.HasReferencePoint());
    EXPECT_EQ(view.dynamic.Mode(), DynamicInput::kAbsolute);
}

TEST(DynamicInput, BadValueKeepsEverythingAndReportsIt)
{
    // Gives the language key the text that the error message shows.
    GetLanguageTable().ParseLine("BadNumberInput = Not a number");
    TestView view;
    const Point2d base(0, 0);
    BeginPointRequest(view, &base);
    view.MoveCursor(3, 4);
    // Commits a length of 4, then replaces the angle field's text with a value that is not a
    // number.
    view.Type("4<");
    view.Key(Qt::Key_Backspace);
    view.box.selectAll();
    view.Type("x1");
    // Tab on the bad value reports one error and keeps the committed length, the active field and
    // the typed text.
    view.Key(Qt::Key_Tab);
    ASSERT_EQ(view.box.errors.size(), 1u);
    EXPECT_EQ(view.box.errors[0], "Not a number");  // the text of its language key
    EXPECT_TRUE(view.dynamic.IsLengthCommitted());
    EXPECT_TRUE(view.dynamic.SecondFieldActive());
    EXPECT_TRUE(view.box.TypedText());
    view.Key(Qt::Key_Return);
    EXPECT_FALSE(view.answered);
    // Esc while typing: the box shows the cursor value again.
    view.Key(Qt::Key_Escape);
    // After Escape, CancelTyping drops the typed text and the box shows the cursor's angle again,
    // atan(4/3) from (0, 0) to (3, 4).
    view.dynamic.CancelTyping();
    EXPECT_FALSE(view.box.TypedText());
    EXPECT_TRUE(view.box.text().startsWith(QStringLiteral("53.130")));
}

TEST(DynamicInput, BoxWidthStaysBetween80And500Pixels)
{
    TestView view;
    view.box.SetTextAndFit("1");
    EXPECT_EQ(view.box.width(), CDynamicInputEdit::kMinWidth);
    view.box.SetTextAndFit(std::string(400, '8'));
    EXPECT_EQ(view.box.width(), CDynamicInputEdit::kMaxWidth);
    view.resize(60, 100);
    view.box.SetTextAndFit("1");
    // A parent narrower than the minimum pulls the box below kMinWidth: 48 pixels in a
    // 60-pixel-wide view.
    EXPECT_EQ(view.box.width(), 48);
}

TEST(DynamicInput, ResetHidesAndEmptiesTheBox)
{
    TestView view;
    view.show();
    const Point2d base(0, 0);
    BeginPointRequest(view, &base);
    EXPECT_TRUE(view.box.isVisible());
    view.MoveCursor(1, 1);
    view.Type("12");
    // Reset hides the box, clears its text and typed flag, sets the reset size and returns to
    // absolute mode.
    view.dynamic.Reset();
    EXPECT_FALSE(view.box.isVisible());
    EXPECT_FALSE(view.box.TypedText());
    EXPECT_TRUE(view.box.text().isEmpty());
    EXPECT_EQ(view.box.size(), QSize(DynamicInput::kResetWidth, DynamicInput::kResetHeight));
    EXPECT_EQ(view.dynamic.Mode(), DynamicInput::kAbsolute);
}
