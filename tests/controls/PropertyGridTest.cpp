// The property grid as its owner and the user see it: rows built by id, values checked as the user
// types them, the owner told of each change, double-clicks, the arrow keys and the wheel.
#include "ControlsTestSupport.h"
#include "controls/CPropertyGrid.h"
#include "controls/CPropertyGridEdit.h"
#include "controls/PointGridItem.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A parent window that records the grid's change notifications.
struct GridFixture {
    // The grid is a child of the recording window, so the notices it sends land in
    // window.received, where Changes() reads them. Showing the window active lets the synthetic
    // keys and clicks reach the grid.
    GridFixture()
    {
        window.resize(300, 200);
        grid = new CPropertyGrid(&window);
        grid->setGeometry(0, 0, 300, 200);
        ShowActive(&window);
    }
    // The rectangles of the rows are those of the last painting.
    void Paint() { Rendered(grid); }
    // Keeps only the change notices, in the order they came, and takes each item id from wParam.
    // Any other message the window got is left out.
    std::vector<int> Changes() const
    {
        std::vector<int> ids;
        for (const ReceivedMessage& m : window.received) {
            if (m.msg == WM_CAD_PROPGRID_CHANGED)
                ids.push_back(int(m.wParam));
        }
        return ids;
    }
    // Both read the rectangles as they were at the last Paint, so a caller paints before it aims a
    // click.
    QPoint ValueOf(int id) const { return grid->FindItem(id)->valueRect.center(); }
    QPoint NameOf(int id) const { return grid->FindItem(id)->nameRect.center(); }
    // A click on the item's value: selects it and opens its popup editor on release.
    CPropertyGridEdit* OpenEdit(int id)
    {
        // Painting before the press gives the value rectangle its place. The second Paint
        // refreshes the rectangles after the press has selected the item and before the release
        // that opens the editor.
        Paint();
        Press(grid, ValueOf(id));
        Paint();
        Release(grid, ValueOf(id));
        // This is null when no popup is open or the popup is not a CPropertyGridEdit, and callers
        // check for that.
        return qobject_cast<CPropertyGridEdit*>(grid->PopupEditor());
    }
    // Types the text into a fresh edit of the item and leaves it with Tab.
    void TypeAndTab(int id, const QString& text)
    {
        CPropertyGridEdit* edit = OpenEdit(id);
        // ASSERT_NE returns from this helper only, so a missing editor fails the test and skips
        // the typing. selectAll makes the typed text replace the old value rather than join it.
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        TypeKeys(edit, text);
        KeyClick(edit, Qt::Key_Tab);
    }

    RecordingParent window;
    CPropertyGrid* grid = nullptr;
};

}  // namespace

TEST(PropertyGrid, ItemsAreFoundByIdAndNamesAreUniquePerSection)
{
    GridFixture f;
    CPropertyGrid& g = *f.grid;
    // -1 appends. Section ids count up from 0 in the order the sections are created, wherever they
    // land, so A is 0, B (placed before A) is 1 and C is 2.
    const int a = g.InsertSection("A", false, -1);
    const int b = g.InsertSection("B", false, a);  // before A
    EXPECT_EQ(g.InsertSection("C", false, 77), 2);  // no such section: at the end
    EXPECT_EQ(g.FindSection(b)->title, "B");
    // Item ids run on a counter of their own. The refused duplicate does not use up 1, which goes
    // to the same name in section B.
    EXPECT_EQ(g.InsertStringItem(a, "Name", "x", true), 0);
    EXPECT_EQ(g.InsertStringItem(a, "Name", "y", true), -1);  // the counter is not used up
    EXPECT_EQ(g.InsertStringItem(b, "Name", "z", true), 1);
    EXPECT_EQ(g.InsertStringItem(99, "Other", "z", true), -1);
    // The last argument leaves the item undefined. Reading it then fails and leaves the variable
    // untouched until SetIntValue defines it.
    const int number = g.InsertIntItem(a, "Count", 0, "", true, true);
    int32_t read = 5;
    EXPECT_FALSE(g.GetIntValue(number, read));  // undefined
    EXPECT_EQ(read, 5);
    EXPECT_TRUE(g.SetIntValue(number, 7));
    EXPECT_TRUE(g.GetIntValue(number, read));
    EXPECT_EQ(read, 7);
    // Setters check the item's type and return false when it does not match.
    EXPECT_FALSE(g.SetRealValue(number, 1.0));  // another type
    // Index -1 means no option is chosen, so there is no text. SetIntValue on a combo picks by
    // index, where 1 is "Solid", and marks the item modified until AcceptChanges.
    const int combo = g.InsertComboItem(a, "Fill", {"None", "Solid"}, -1, true, false);
    QString text;
    EXPECT_FALSE(g.GetStringValue(combo, text));
    g.SetIntValue(combo, 1);
    EXPECT_TRUE(g.GetStringValue(combo, text));
    EXPECT_EQ(text, "Solid");
    EXPECT_TRUE(g.FindItem(combo)->IsModified());
    g.AcceptChanges();
    EXPECT_FALSE(g.FindItem(combo)->IsModified());

    // RemoveAll also resets the section counter, so the next section gets 0 again.
    g.RemoveAll();
    EXPECT_EQ(g.GetNumSections(), 0);
    EXPECT_EQ(g.InsertSection("Again", false, -1), 0);
}

TEST(PropertyGrid, TypedNumbersAreCheckedAgainstTheRangeWithItsTolerance)
{
    // accepted means exactly one change notice. stored is the value read after Tab, and 5 there
    // means the starting value was kept because the typed text was refused.
    struct Case {
        bool real;
        double minimum, maximum;
        const char* typed;
        bool accepted;
        double stored;
    };
    // Integer bounds count at both ends. For reals, 1.0005 passes a maximum of 1 but 1.002 does
    // not, so the tolerance lies between 0.0005 and 0.002. Empty and non-numeric text is refused.
    const Case cases[] = {
        {false, 1, 10, "0", false, 5},    {false, 1, 10, "1", true, 1},     {false, 1, 10, "10", true, 10},
        {false, 1, 10, "11", false, 5},   {false, 1, 10, "abc", false, 5},  {false, -10, -1, "0", false, 5},
        {false, -10, -1, "-1", true, -1}, {true, 0, 1, "1.0005", true, 1.0005}, {true, 0, 1, "1.002", false, 5},
        {true, 0, 1, "", false, 5},
    };
    for (const Case& c : cases) {
        // A fresh grid for each case keeps Changes() to that case's notices.
        GridFixture f;
        const int section = f.grid->InsertSection("S", false, -1);
        const int id = c.real ? f.grid->InsertRealItem(section, "R", 5.0, "%g", true, false)
                              : f.grid->InsertIntItem(section, "I", 5, "", true, false);
        // The range comes with the setter. The starting 5 is kept even where it lies outside the
        // range, since the refused cases read 5 back.
        if (c.real)
            f.grid->SetRealValue(id, 5.0, true, c.minimum, c.maximum);
        else
            f.grid->SetIntValue(id, 5, true, c.minimum, c.maximum);
        f.TypeAndTab(id, c.typed);
        double value = 0;
        int32_t whole = 0;
        // For integers the comma operator reads into whole and then copies it into value, so both
        // kinds are compared as doubles.
        if (c.real)
            f.grid->GetRealValue(id, value);
        else
            f.grid->GetIntValue(id, whole), value = whole;
        EXPECT_DOUBLE_EQ(value, c.stored) << c.typed;
        EXPECT_EQ(f.Changes().size(), c.accepted ? 1u : 0u) << c.typed;
        EXPECT_EQ(f.grid->PopupEditor(), nullptr) << "Tab closes the edit";
    }
}

TEST(PropertyGrid, EnterKeepsTheEditOpenAndTabReportsAgain)
{
    GridFixture f;
    const int section = f.grid->InsertSection("S", false, -1);
    const int number = f.grid->InsertIntItem(section, "I", 1, "", true, false);
    const int name = f.grid->InsertStringItem(section, "Name", "old", true);

    // The editor opens with the current value as its text.
    CPropertyGridEdit* edit = f.OpenEdit(number);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "1");
    edit->selectAll();
    TypeKeys(edit, "42");
    // Enter stores the number and sends a notice but leaves the editor open. Tab then closes it
    // and sends a second notice for the same item, although the value did not change.
    KeyClick(edit, Qt::Key_Return);
    int32_t value = 0;
    EXPECT_TRUE(f.grid->GetIntValue(number, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(f.Changes(), std::vector<int>{number});
    EXPECT_EQ(f.grid->PopupEditor(), edit);
    KeyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(f.Changes(), (std::vector<int>{number, number}));
    EXPECT_EQ(f.grid->PopupEditor(), nullptr);

    // A string takes nothing on Enter; Escape stores the starting text and still reports it.
    edit = f.OpenEdit(name);
    ASSERT_NE(edit, nullptr);
    TypeKeys(edit, "er");
    KeyClick(edit, Qt::Key_Return);
    QString text;
    f.grid->GetStringValue(name, text);
    EXPECT_EQ(text, "old");
    KeyClick(edit, Qt::Key_Escape);
    f.grid->GetStringValue(name, text);
    EXPECT_EQ(text, "old");
    // back() is used because the two notices for the number item are still in the list.
    EXPECT_EQ(f.Changes().back(), name);
}

TEST(PropertyGrid, DoubleClickStepsBoolAndComboItems)
{
    GridFixture f;
    const int s = f.grid->InsertSection("S", false, -1);
    const int flag = f.grid->InsertBoolItem(s, "Flag", false, true, false);
    const int combo = f.grid->InsertComboItem(s, "Fill", {"None", "Solid", "Hatch"}, 2, true, false);
    const int unset = f.grid->InsertComboItem(s, "Unset", {"A", "B"}, -1, true, false);
    const int fixed = f.grid->InsertBoolItem(s, "Fixed", true, false, false);
    const int undefined = f.grid->InsertBoolItem(s, "Undefined", true, true, true);
    const int empty = f.grid->InsertComboItem(s, "Empty", {}, -1, true, false);
    // The lambda sends press and release, then the double-click event and its release, in the
    // order a real double click arrives. Each event is aimed at the item's name.
    auto doubleClick = [&](int id) {
        f.Paint();
        Press(f.grid, f.NameOf(id));
        Release(f.grid, f.NameOf(id));
        SendMouse(f.grid, QEvent::MouseButtonDblClick, f.NameOf(id), Qt::LeftButton, Qt::LeftButton);
        Release(f.grid, f.NameOf(id));
    };
    doubleClick(flag);
    bool on = false;
    EXPECT_TRUE(f.grid->GetBoolValue(flag, on));
    EXPECT_TRUE(on);
    doubleClick(combo);
    int32_t index = -2;
    f.grid->GetIntValue(combo, index);
    EXPECT_EQ(index, 0);  // from the last option back to the first
    doubleClick(unset);
    f.grid->GetIntValue(unset, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(f.Changes(), (std::vector<int>{flag, combo, unset}));
    // Fixed (created with its fourth argument false), Undefined (last argument true) and the combo
    // with no options neither step nor report. The count stays at 3, and Fixed still reads true.
    doubleClick(fixed);
    doubleClick(undefined);
    doubleClick(empty);
    EXPECT_EQ(f.Changes().size(), 3u);
    EXPECT_TRUE(f.grid->GetBoolValue(fixed, on));
    EXPECT_TRUE(on);
}

TEST(PropertyGrid, ArrowKeysWalkTheRowsAndWrap)
{
    GridFixture f;
    CPropertyGrid& g = *f.grid;
    const int first = g.InsertSection("First", false, -1);
    const int a = g.InsertStringItem(first, "a", "", true);
    const int readOnly = g.InsertStringItem(first, "b", "", false);
    const int second = g.InsertSection("Second", true, -1);  // collapsed: its items are not visited
    g.InsertStringItem(second, "c", "", true);
    using Focus = std::pair<int, int>;
    // The pair is (focused section, selected item). One side is -1, since a row is either a
    // section header or an item.
    auto focus = [&] { return Focus{g.FocusedSection(), g.SelectedItem()}; };

    KeyClick(&g, Qt::Key_Up);
    EXPECT_EQ(focus(), Focus(-1, -1));  // nothing focused: Up changes nothing
    // Down visits the first header, then its items including the read-only one, then the collapsed
    // second header without its item, and then wraps back to the first header.
    const std::vector<Focus> down = {{first, -1}, {-1, a}, {-1, readOnly}, {second, -1}, {first, -1}};
    for (const Focus& expected : down) {
        KeyClick(&g, Qt::Key_Down);
        EXPECT_EQ(focus(), expected);
    }
    KeyClick(&g, Qt::Key_Up);
    EXPECT_EQ(focus(), Focus(second, -1));  // Up from the first row goes to the last
    // Right on a focused, collapsed section expands it.
    KeyClick(&g, Qt::Key_Right);
    EXPECT_FALSE(g.IsSectionCollapsed(second));

    g.SetFocusDisabled(false);  // read-only rows are skipped
    // Searching forward from item a skips the read-only row and lands on the second header.
    EXPECT_EQ(g.FindNextFocus(-1, a), Focus(second, -1));
}

TEST(PropertyGrid, OneWheelNotchScrollsThreeRows)
{
    GridFixture f;
    const int s = f.grid->InsertSection("S", false, -1);
    for (int i = 0; i < 40; ++i)
        f.grid->InsertIntItem(s, QString("Row %1").arg(i), i, "", true, false);
    // Forty rows overflow the 200-pixel grid, so the scroll bar appears.
    ASSERT_TRUE(f.grid->IsScrollBarShown());
    // A notch is 120. -119 falls short and does not scroll, and -120 scrolls down three rows. +240
    // asks for six rows up but stops at offset 0.
    SendWheel(f.grid, QPoint(50, 50), -119);
    EXPECT_EQ(f.grid->GetScrollOffset(), 0);
    SendWheel(f.grid, QPoint(50, 50), -120);
    EXPECT_EQ(f.grid->GetScrollOffset(), 3 * f.grid->RowHeight());
    SendWheel(f.grid, QPoint(50, 50), 240);
    EXPECT_EQ(f.grid->GetScrollOffset(), 0);
    // With no rows left the bar hides again.
    f.grid->RemoveAll();
    EXPECT_FALSE(f.grid->IsScrollBarShown());
}

TEST(PropertyGrid, PointItemShowsFourDecimalsAndTakesTwoNumbers)
{
    GridFixture f;
    PointGridItem point(10, 1.0, -2.5);
    const int s = f.grid->InsertSection("S", false, -1);
    const int id = f.grid->InsertCustomItem(s, "Center", &point, true);
    // Each coordinate is shown with four decimals, and the two are parted by a comma.
    EXPECT_EQ(point.GetEditText(), "1.0000,-2.5000");
    CPropertyGridEdit* edit = f.OpenEdit(id);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "1.0000,-2.5000");
    edit->selectAll();
    // Empty pieces between commas are passed over, so 3 and 4 are taken as x and y.
    TypeKeys(edit, ",,3,,4,");
    KeyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(point.x, 3.0);
    EXPECT_EQ(point.y, 4.0);
    EXPECT_EQ(f.Changes(), std::vector<int>{id});

    struct Case {
        const char* text;
        bool taken;
        double x, y;
    };
    // A third number is ignored. A single number, with or without a trailing comma, is refused and
    // leaves the point as it was. Two non-numeric pieces are taken and give 0 and 0.
    const Case cases[] = {{"5,6,7", true, 5, 6}, {"8", false, 5, 6}, {"8,", false, 5, 6}, {"a,b", true, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(point.SetEditText(c.text), c.taken) << c.text;
        EXPECT_EQ(point.x, c.x) << c.text;
        EXPECT_EQ(point.y, c.y) << c.text;
    }
    // With a decimal comma the coordinates are parted by the list separator.
    f.grid->SetNumberSeparators(',', ';');
    // The coordinates are set again because the last case left them at 0. The item formats and
    // reads with the separators set on the grid.
    point.x = 1.0;
    point.y = -2.5;
    EXPECT_EQ(point.GetEditText(), "1,0000;-2,5000");
    EXPECT_TRUE(point.SetEditText("0,5;7"));
    EXPECT_EQ(point.x, 0.5);
}
