/*
 * Tests three small controls by sending them synthetic events: the character filters and lock of
 * CLockableEdit, the filtered edit part of CFilterComboBox, and the callbacks and mouse capture of
 * CCallbackStatic. Filters and callbacks are plain functions paired with a context pointer, which
 * the control hands back on each call.
 */
#include "ControlsTestSupport.h"
#include "controls/CCallbackStatic.h"
#include "controls/CFilterComboBox.h"
#include "controls/CLockableEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        // Key code 0 carries the character as text only, and no release is sent.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
}

void Upper(void*, CLockableEdit*, uint32_t* character, uint32_t*, uint32_t*)
{
    // A filter may rewrite the character in place. 32 is the distance from a lowercase ASCII
    // letter to its capital.
    if (*character >= 'a' && *character <= 'z')
        *character -= 32;
}

}  // namespace

TEST(LockableEdit, Filters)
{
    struct Case {
        CharFilterProc filter;
        const char* typed;
        const char* result;
    };
    // The digits filter drops everything else, the unsigned decimal filter takes one separator and
    // no minus, and a null filter lets every character through.
    const Case cases[] = {
        {&FilterDigits, "1a2.3-", "123"},
        {&FilterUnsignedDecimal, "1.2.3-4", "1.234"},  // a second separator and '-' are refused
        {&FilterSignedDecimal, "12-3-.4.", "12-3.4"},  // '-' behind digits is taken once
        {&Upper, "abc1", "ABC1"},
        {nullptr, "a-1", "a-1"},
    };
    for (const Case& c : cases) {
        CLockableEdit edit;
        edit.SetCharFilter(nullptr, c.filter);
        Type(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.result)) << c.typed;
    }
    CLockableEdit edit;
    edit.SetCharFilter(nullptr, &FilterDigits);
    Type(&edit, "12");
    // The digits filter does not block Backspace.
    Key(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "1");
}

TEST(LockableEdit, LockedEditRefusesChangesButSelects)
{
    CLockableEdit edit;
    edit.setText("locked");
    edit.SetLocked(true);
    // The clipboard holds text so both paste shortcuts have something to insert. Typing, deleting,
    // pasting and undo all leave the locked text as it was.
    QApplication::clipboard()->setText("pasted");
    Type(&edit, "x");
    Key(&edit, Qt::Key_Backspace);
    Key(&edit, Qt::Key_Delete);
    Key(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    Key(&edit, Qt::Key_V, Qt::ControlModifier);
    Key(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "locked");
    edit.selectAll();
    EXPECT_EQ(edit.selectedText(), "locked");
    // The context menu event is accepted but opens no popup.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2));
    QApplication::sendEvent(&edit, &menu);
    EXPECT_TRUE(menu.isAccepted());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    edit.SetLocked(false);
    edit.setCursorPosition(6);
    Type(&edit, "!");
    EXPECT_EQ(edit.text(), "locked!");
    edit.SetTextColor(MakeColorRef(255, 0, 0));
    // SetTextColor returns the previous colour and sets the palette's text colour.
    EXPECT_EQ(edit.SetTextColor(MakeColorRef(0, 0, 255)), MakeColorRef(255, 0, 0));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0, 0, 255));
}

TEST(FilterComboBox, EditPartFiltersAndLocks)
{
    CFilterComboBox combo;
    // By default the combo has an edit part, and Edit() returns it.
    ASSERT_EQ(combo.lineEdit(), combo.Edit());
    combo.SetCharFilter(nullptr, &FilterDigits);
    Type(combo.lineEdit(), "4x2");
    EXPECT_EQ(combo.currentText(), "42");
    // Read-only also refuses typing in the edit part.
    combo.SetReadOnly(true);
    Type(combo.lineEdit(), "7");
    EXPECT_EQ(combo.currentText(), "42");

    // With false as the second argument the combo has no edit part.
    CFilterComboBox list(nullptr, false);
    EXPECT_EQ(list.lineEdit(), nullptr);  // no edit part, no filtering
}

namespace {

struct Recorder {
    std::vector<std::string> calls;
};

void RecordDown(void* context, CCallbackStatic*, int button, int x, int y)
{
    // The context comes back as void* and is cast to the Recorder it was registered with.
    static_cast<Recorder*>(context)->calls.push_back("down " + std::to_string(button) + " " + std::to_string(x) + "," +
                                                     std::to_string(y));
}

void RecordPaint(void* context, CCallbackStatic* control, QPainter* dc)
{
    dc->fillRect(control->rect(), Qt::green);
    static_cast<Recorder*>(context)->calls.push_back("paint");
}

void RecordWheel(void* context, CCallbackStatic*, int16_t delta, int, int)
{
    static_cast<Recorder*>(context)->calls.push_back("wheel " + std::to_string(delta));
}

}  // namespace

TEST(CallbackStatic, CallbacksAndCapture)
{
    Recorder recorder;
    CCallbackStatic control;
    control.resize(40, 30);
    // Without callbacks nothing is painted and nothing is called.
    const QImage blank = control.grab().toImage();
    // With no callbacks set, the press takes no capture.
    Press(&control, QPoint(5, 6));
    EXPECT_FALSE(control.HasCapture());
    EXPECT_TRUE(recorder.calls.empty());

    control.paint = {&recorder, &RecordPaint};
    control.buttonDown = {&recorder, &RecordDown};
    control.wheel = {&recorder, &RecordWheel};
    const QImage painted = control.grab().toImage();
    EXPECT_EQ(painted.pixelColor(20, 15), QColor(Qt::green));
    // A right press with a down callback takes the capture and is recorded as button 2 at the
    // press point.
    Press(&control, QPoint(5, 6), Qt::RightButton);
    EXPECT_TRUE(control.HasCapture());
    Release(&control, QPoint(5, 6), Qt::RightButton);
    EXPECT_FALSE(control.HasCapture());  // a release without an up callback gives the mouse back
    SendWheel(&control, QPoint(3, 3), -120);
    // The release added nothing, since no up callback is set.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"paint", "down 2 5,6", "wheel -120"}));
}
