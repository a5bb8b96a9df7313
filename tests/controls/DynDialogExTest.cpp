/*
 * Exercises a dialog assembled from added items: each item keeps a rectangle in dialog units,
 * items without one are stacked in rows, OK and Cancel are appended on each DoModal unless turned
 * off, and rectangles are mapped to pixels with the font's base units. Bound variables are shown
 * on opening and written back only on OK, and other buttons' commands reach the parent as
 * WM_COMMAND. With SetModeless(true) DoModal shows the dialog and returns at once; RunModal drives
 * a real modal loop instead. The item checks cover class codes and the bytes of one item template.
 */
#include "ControlsTestSupport.h"
#include "controls/CDynDialogEx.h"
#include "controls/DialogControls.h"
#include "platform/Messages.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

namespace {
// Every control here is added with this pair of window styles; some checks OR a button kind, a
// group flag or a disabled flag onto it.
constexpr uint32_t kChildVisible = WindowStyle::kChild | WindowStyle::kVisible;

// Keeps the failures that the dialog would show in message boxes.
class RecordingDialog : public CDynDialogEx {
public:
    using CDynDialogEx::CDynDialogEx;
    QStringList failures;

protected:
    // Recording instead of showing a message box keeps the run unblocked and lets a check count
    // each reported failure.
    void ShowFailure(const QString& text) override { failures << text; }
};

QAbstractButton* ButtonWithId(QWidget* dialog, int id)
{
    // The cast yields null when the control with that id is not a button, so callers pass button
    // ids only.
    return qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id));
}

// Runs a modal dialog and, once it is up, does what a user would.
int RunModal(CDynDialogEx& dialog, std::function<void()> user)
{
    // A zero-delay timer fires only once an event loop runs, here the loop inside DoModal, so the
    // user actions happen while the dialog is up; tying the timer to the dialog drops the call if
    // the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, user);
    return dialog.DoModal();
}
}  // namespace

TEST(DynDialogEx, UnitsMapWithTheFontsBaseUnitsAndRounding)
{
    // Dialog units scale by base.x/4 across and base.y/8 down, then round: with {6, 13}, x 10
    // gives 15 and y 22 gives 22*13/8 = 35.75, so 36. QRect takes a width and height, hence right
    // minus left.
    const DialogBaseUnits units{6, 13};
    EXPECT_EQ(MapDialogRect(DialogRect{10, 10, 120, 22}, units), QRect(15, 16, 180 - 15, 36 - 16));
    EXPECT_EQ(MapDialogRect(DialogRect{1, 1, 3, 3}, units), QRect(2, 2, 5 - 2, 5 - 2)) << "halves round up";
    // Base units {4, 8} map each unit to one pixel, so the rectangle comes back unchanged.
    EXPECT_EQ(MapDialogRect(DialogRect{0, 0, 125, 47}, DialogBaseUnits{4, 8}), QRect(0, 0, 125, 47));
}

TEST(DynDialogEx, OneControlAndTheDefaultButtonsSpan125By47)
{
    RecordingDialog dialog;
    dialog.SetModeless(true);
    // A lone static takes the first row at {10, 10, 120, 22}; the default OK and Cancel buttons
    // then share a row below it.
    const int id = dialog.AddDlgControl(DialogControlType::kStatic, "Name", kChildVisible, 0);
    EXPECT_GE(id, 1024) << "an automatic id";
    // In modeless mode DoModal shows the dialog and returns a nonzero value at once, so the layout
    // can be read right away.
    ASSERT_NE(dialog.DoModal(), 0);

    // The dialog rectangle reaches 10 units past the Cancel button's right edge (115 + 10 = 125)
    // and 5 past its bottom (42 + 5 = 47).
    EXPECT_EQ(dialog.GetDlgRect(), (DialogRect{0, 0, 125, 47}));
    ASSERT_EQ(dialog.ItemCount(), 3);
    EXPECT_EQ(dialog.Item(0).Rect(), (DialogRect{10, 10, 120, 22}));
    EXPECT_EQ(dialog.Item(1).Rect(), (DialogRect{10, 28, 60, 42}));
    EXPECT_EQ(dialog.Item(1).Caption(), "OK");
    EXPECT_EQ(dialog.Item(1).Id(), IDOK);
    EXPECT_EQ(dialog.Item(2).Rect(), (DialogRect{65, 28, 115, 42}));
    EXPECT_EQ(dialog.Item(2).Caption(), "Annuleren");
    EXPECT_EQ(dialog.Item(2).Id(), IDCANCEL);
    EXPECT_EQ(dialog.TemplateHeader().style, 0x10C80040u);
    EXPECT_EQ(dialog.TemplateHeader().exStyle, 1u);
    EXPECT_EQ(dialog.TemplateHeader().itemCount, 0) << "only template controls are counted";

    const DialogBaseUnits units = dialog.BaseUnits();
    ASSERT_GT(units.x, 0);
    // The widget size is the mapped dialog rectangle, so it follows whatever base units the
    // dialog's font gives.
    EXPECT_EQ(dialog.size(), MapDialogRect(DialogRect{0, 0, 125, 47}, units).size());
    auto* label = qobject_cast<QLabel*>(GetDlgItem(&dialog, id));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Name");
    EXPECT_EQ(label->geometry(), MapDialogRect(DialogRect{10, 10, 120, 22}, units));
    EXPECT_EQ(ButtonWithId(&dialog, IDOK)->geometry(), MapDialogRect(DialogRect{10, 28, 60, 42}, units));
    EXPECT_EQ(ButtonWithId(&dialog, IDCANCEL)->geometry(), MapDialogRect(DialogRect{65, 28, 115, 42}, units));
    EXPECT_TRUE(dialog.failures.isEmpty());
}

TEST(DynDialogEx, RowsAndTheRectangleGrowWithEveryControl)
{
    CDynDialogEx dialog;
    const DialogRect wide{-4, 40, 300, 60};
    // An EDIT gets a wider default row than a static: right edge 270 instead of 120.
    dialog.AddDlgControl("EDIT", "", kChildVisible, 0);
    dialog.AddDlgControl("EDIT", "", kChildVisible, 0, &wide);
    dialog.AddSubclassedDlgControl("STATIC", "", kChildVisible, 0);
    // The third control's top at 34 lies two row heights of 12 below the first's.
    EXPECT_EQ(dialog.Item(0).Rect(), (DialogRect{10, 10, 270, 22}));
    EXPECT_EQ(dialog.Item(2).Rect(), (DialogRect{10, 34, 270, 46})) << "a given rectangle also moves the row";
    // The dialog rectangle covers each control: the wide one pulls the left edge to -4 and the
    // right and bottom out to 300 + 5 = 305 and 60 + 5 = 65.
    EXPECT_EQ(dialog.GetDlgRect(), (DialogRect{-4, 0, 305, 65}));
    // Only the item added by AddSubclassedDlgControl goes into the template and is counted in its
    // header.
    EXPECT_EQ(dialog.TemplateHeader().itemCount, 1);
    EXPECT_TRUE(dialog.Item(2).InTemplate());
    const int a = dialog.AddDlgControl(DialogControlType::kEdit, "", kChildVisible, 0);
    const int b = dialog.AddDlgControl(DialogControlType::kEdit, "", kChildVisible, 0);
    // Automatic ids are handed out in sequence.
    EXPECT_EQ(b, a + 1);
    dialog.AddStyle(0x100);
    // RemoveStyle returns the resulting style: the default 0x10C80040 with 0x100 added and
    // 0x10000000 taken away gives 0x00C80140.
    EXPECT_EQ(dialog.RemoveStyle(0x10000000), 0x00C80140u);
}

TEST(DynDialogEx, OwnButtonsEndTheDialogAndTheDataComesBack)
{
    for (const int pressed : {IDOK, IDCANCEL}) {
        RecordingDialog dialog;
        // Without default buttons, the Yes and No buttons carry IDOK and IDCANCEL themselves, and
        // those ids end the dialog.
        dialog.SetUseDefaultButtons(false);
        dialog.SetCaption("Date");
        std::string name = "before";
        int checked = 1;
        // The edit is bound to name and the check box (style 3 on BUTTON) to checked; their values
        // are put into the controls on opening.
        const int editId = dialog.AddDlgControl(DialogControlType::kEdit, "", kChildVisible, 0, nullptr, &name);
        const int checkId = dialog.AddDlgControl("BUTTON", "Sure", kChildVisible | 3, 0, nullptr, &checked);
        dialog.AddDlgControl(DialogControlType::kButton, "Yes", kChildVisible, 0, nullptr, nullptr, IDOK);
        dialog.AddDlgControl(DialogControlType::kButton, "No", kChildVisible, 0, nullptr, nullptr, IDCANCEL);
        QString shownName;
        bool shownChecked = false;
        const int result = RunModal(dialog, [&] {
            auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(&dialog, editId));
            shownName = edit->text();
            shownChecked = ButtonWithId(&dialog, checkId)->isChecked();
            edit->setText("after");
            // Clicking flips the check box from checked to unchecked, so OK writes 0 back.
            ButtonWithId(&dialog, checkId)->click();
            ButtonWithId(&dialog, pressed)->click();
        });
        EXPECT_EQ(result, pressed);
        EXPECT_EQ(dialog.windowTitle(), "Date");
        EXPECT_EQ(shownName, "before");
        EXPECT_TRUE(shownChecked);
        // Values are written back only when the dialog ends with OK; Cancel leaves both variables
        // as they were.
        EXPECT_EQ(name, pressed == IDOK ? "after" : "before");
        EXPECT_EQ(checked, pressed == IDOK ? 0 : 1);
        EXPECT_EQ(dialog.ItemCount(), 4) << "no default buttons were added";
    }
}

TEST(DynDialogEx, EscapeCancels)
{
    CDynDialogEx dialog;
    dialog.AddDlgControl(DialogControlType::kStatic, "x", kChildVisible, 0);
    // reject() is what QDialog runs for the Escape key, and the dialog turns it into IDCANCEL.
    const int result = RunModal(dialog, [&] { dialog.reject(); });
    EXPECT_EQ(result, IDCANCEL);
}

TEST(DynDialogEx, WithoutAnyFontTheTemplateAsksForMsSansSerif8)
{
    CDynDialogEx dialog;
    dialog.SetModeless(true);
    // The template face and point size are settled when DoModal builds the dialog, so they are
    // read afterwards.
    dialog.DoModal();
    EXPECT_EQ(dialog.TemplateFaceName(), "MS Sans Serif");
    EXPECT_EQ(dialog.GetPointSize(), 8);

    QFont given("DejaVu Sans", 11);
    CDynDialogEx withFont;
    withFont.SetFont(&given);
    withFont.SetModeless(true);
    withFont.DoModal();
    EXPECT_EQ(withFont.TemplateFaceName(), "DejaVu Sans");
    EXPECT_EQ(withFont.GetPointSize(), 11);

    CDynDialogEx fixedSize;
    fixedSize.SetFont(&given);
    // SetPointSize overrides the given font's size both in the template and in the font the widget
    // uses.
    fixedSize.SetPointSize(14);
    fixedSize.SetModeless(true);
    fixedSize.DoModal();
    EXPECT_EQ(fixedSize.GetPointSize(), 14);
    EXPECT_EQ(fixedSize.font().pointSize(), 14);
}

TEST(DynDialogEx, OtherCommandsReachTheParentFirst)
{
    RecordingParent parent;
    // With no font of its own, the dialog takes its parent's font, here 9 points.
    parent.setFont(QFont("DejaVu Sans", 9));
    CDynDialogEx dialog(&parent);
    dialog.SetModeless(true);
    dialog.AddDlgControl(DialogControlType::kButton, "Apply", kChildVisible, 0, nullptr, nullptr, 1050);
    dialog.DoModal();
    EXPECT_EQ(dialog.GetPointSize(), 9) << "the parent's font";
    EXPECT_EQ(dialog.GetParentWnd(), &parent);
    // A button whose id is neither IDOK nor IDCANCEL does not end the dialog; its click is passed
    // to the parent.
    ButtonWithId(&dialog, 1050)->click();
    ASSERT_EQ(parent.received.size(), 1u);
    EXPECT_EQ(parent.received[0].msg, WM_COMMAND);
    // wParam packs the id in the low word and BN_CLICKED, which is zero, in the high word, so it
    // equals the id.
    EXPECT_EQ(parent.received[0].wParam, 1050u) << "id 1050, BN_CLICKED";
    // lParam carries the clicked control's window, as WM_COMMAND does for a control.
    EXPECT_EQ(parent.received[0].lParam, intptr_t(GetDlgItem(&dialog, 1050)));
    EXPECT_TRUE(dialog.isVisible());

    ButtonWithId(&dialog, IDOK)->click();
    EXPECT_EQ(parent.received.size(), 1u) << "OK is the dialog's own";
}

TEST(DynDialogEx, ModelessDialogClosesOnOkAndCancelWithoutAResult)
{
    for (const int pressed : {IDOK, IDCANCEL}) {
        CDynDialogEx dialog;
        dialog.SetModeless(true);
        dialog.AddDlgControl(DialogControlType::kStatic, "x", kChildVisible, 0);
        EXPECT_NE(dialog.DoModal(), 0);
        EXPECT_TRUE(dialog.isVisible());
        // OK and Cancel close a modeless dialog alike by hiding it, and neither sets a result.
        ButtonWithId(&dialog, pressed)->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 0);
    }
}

TEST(DynDialogEx, ControlsThatCannotBePlacedAreReportedAndTheRestGoesOn)
{
    RecordingDialog dialog;
    dialog.SetModeless(true);
    // ShockwaveFlash is a class the dialog cannot place, so one failure is reported and the EDIT
    // after it is still built.
    dialog.AddDlgControl("ShockwaveFlash", "", kChildVisible, 0);
    const int editId = dialog.AddDlgControl("EDIT", "typed", kChildVisible, 0);
    dialog.DoModal();
    ASSERT_EQ(dialog.failures.size(), 1);
    EXPECT_EQ(dialog.failures[0], "Failed SetWindowPos for control ShockwaveFlash.");
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(&dialog, editId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "typed");
}

TEST(DynDialogEx, EveryDoModalAddsTheDefaultButtonsAgain)
{
    CDynDialogEx dialog;
    dialog.SetModeless(true);
    // DoModal appends OK and Cancel each time, so two calls leave four items and the second pair
    // sits one row lower, with Cancel at {65, 46, 115, 60}.
    dialog.DoModal();
    dialog.DoModal();
    EXPECT_EQ(dialog.ItemCount(), 4);
    EXPECT_EQ(dialog.Item(3).Rect(), (DialogRect{65, 46, 115, 60}));
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 4) << "each item has one window";
}

TEST(DynDialogItem, ClassCodesAndWidgets)
{
    // Names map to class codes by prefix and with case kept, so BUTTONX matches BUTTON's 128 but
    // lower-case button gives 0; a code with no name gives an empty string.
    EXPECT_EQ(DialogClassCodeOfName("SysDateTimePick32"), 143);
    EXPECT_EQ(DialogClassCodeOfName("BUTTONX"), 128) << "prefix match";
    EXPECT_EQ(DialogClassCodeOfName("button"), 0);
    EXPECT_EQ(DialogClassNameOfCode(0x85), "COMBOBOX");
    EXPECT_EQ(DialogClassNameOfCode(147), "");

    CDynDialogEx dialog;
    dialog.SetUseDefaultButtons(false);
    dialog.SetModeless(true);
    int radio = 0;  // the first button of its group
    // Style 9 makes a radio button; the bound 0 is the index of the checked button in its group,
    // so this one is checked.
    const int radioId = dialog.AddDlgControl("BUTTON", "One", kChildVisible | 9, 0, nullptr, &radio);
    const int pushId = dialog.AddDlgControl("BUTTON", "Push", kChildVisible, 0);
    // kDisabled in the style leaves the created widget disabled.
    const int disabledId = dialog.AddDlgControl("EDIT", "", kChildVisible | WindowStyle::kDisabled, 0);
    dialog.DoModal();
    EXPECT_TRUE(GetDlgItem(&dialog, radioId)->inherits("QRadioButton"));
    EXPECT_TRUE(ButtonWithId(&dialog, radioId)->isChecked());
    EXPECT_TRUE(GetDlgItem(&dialog, pushId)->inherits("QPushButton"));
    EXPECT_FALSE(GetDlgItem(&dialog, disabledId)->isEnabled());
}

TEST(DynDialogItem, ControlObjectsAndExchangedValues)
{
    struct Case {
        const char* className;
        uint32_t style;
        bool controlObject;
    };
    // Push buttons, list boxes and combo boxes are control objects; radio (style 9) and check box
    // (style 3) buttons and the other classes are not.
    const Case cases[] = {
        {"BUTTON", 0x50010000, true}, {"BUTTON", 0x50010009, false}, {"BUTTON", 0x50010003, false},
        {"EDIT", 0, false},           {"STATIC", 0, false},          {"SCROLLBAR", 0, false},
        {"msctls_trackbar32", 0, false}, {"SysDateTimePick32", 0, false}, {"SysMonthCal32", 0, false},
        {"LISTBOX", 0, true},         {"COMBOBOX", 0, true},
    };
    for (const Case& c : cases) {
        CDynDialogItem item;
        item.InitByName(c.className, c.style, 0, DialogRect{}, "", 1, false, nullptr);
        EXPECT_EQ(item.IsControlObject(), c.controlObject) << c.className << " " << c.style;
    }

    // InitByCode with id 0 takes an automatic id, which comes right after the one NextDialogItemId
    // just handed out.
    const int first = NextDialogItemId();
    CDynDialogItem automatic;
    EXPECT_EQ(automatic.InitByCode(0x80, 0, 0, DialogRect{}, "", 0, false, nullptr), first + 1);

    // A push button with a window object: that object becomes the control.
    CDynDialogEx dialog;
    dialog.SetUseDefaultButtons(false);
    dialog.SetModeless(true);
    QPushButton own;
    // Given a QPushButton as its data, the push button item uses that widget as its control and
    // sets its caption on it.
    const int pushId = dialog.AddDlgControl("BUTTON", "Mine", kChildVisible, 0, nullptr, &own);
    int choice = 1;
    // The group starts at A (kGroup) and runs until the next kGroup item, so choice 1 picks B; the
    // third radio belongs to a new group.
    const int radioA = dialog.AddDlgControl("BUTTON", "A", kChildVisible | 9 | WindowStyle::kGroup, 0, nullptr, &choice);
    const int radioB = dialog.AddDlgControl("BUTTON", "B", kChildVisible | 9, 0);
    dialog.AddDlgControl("BUTTON", "Other group", kChildVisible | 9 | WindowStyle::kGroup, 0);
    dialog.DoModal();
    EXPECT_EQ(GetDlgItem(&dialog, pushId), &own);
    EXPECT_EQ(own.text(), "Mine");
    EXPECT_FALSE(ButtonWithId(&dialog, radioA)->isChecked());
    EXPECT_TRUE(ButtonWithId(&dialog, radioB)->isChecked());
    ButtonWithId(&dialog, radioA)->setChecked(true);
    // DoDataExchange(true) reads the controls back into the variables: with A checked, the index
    // written is 0.
    dialog.DoDataExchange(true);
    EXPECT_EQ(choice, 0);
}

TEST(DynDialogItem, TemplateItemsAreAlignedAndSized)
{
    CDynDialogItem ok;
    ok.InitByCode(0x80, 0x50010001, 0, DialogRect{10, 20, 60, 34}, "OK", 1, true, nullptr);
    std::vector<uint8_t> buffer(6, 0xAA);
    // The gap from 6 to 8 is filled, and the buffer is grown to exactly where the item ends.
    const size_t end = ok.WriteTemplate(buffer, 6);
    EXPECT_EQ(end, 8u + 30u);  // starts on the 4-byte boundary at 8
    ASSERT_EQ(buffer.size(), end);
    // Little-endian fields: style 0x50010001, extended style 0, x 10, y 20, width 60 - 10 = 50,
    // height 34 - 20 = 14, id 1, 0xFFFF with class code 0x80, the caption OK as UTF-16 with its
    // terminator, then a zero count of extra data.
    const uint8_t expected[30] = {0x01, 0x00, 0x01, 0x50, 0, 0, 0, 0, 10, 0, 20, 0, 50, 0, 14, 0, 1, 0,
                                  0xFF, 0xFF, 0x80, 0, 'O', 0, 'K', 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(expected, expected + 30, buffer.begin() + 8));

    CDynDialogItem foreign;
    foreign.InitByName("ShockwaveFlash", 0, 0, DialogRect{0, 0, 10, 10}, "", 5, false, nullptr);
    QWidget parent;
    EXPECT_TRUE(foreign.CreateItem(&parent));  // nothing to make yet
    // CreateItem succeeds without a window, so the failure only shows when PlaceItem is called.
    EXPECT_EQ(foreign.Window(), nullptr);
    EXPECT_FALSE(foreign.PlaceItem(&parent));  // no ActiveX controls here
}
