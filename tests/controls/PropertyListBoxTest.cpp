/*
 * Tests CPropertyListBox through a subclass whose colour chooser answers from the test, inside a
 * fixture that also holds a line edit able to take the focus away. Each test builds rows with
 * AddProperty, AddSpinProperty or AddGroup. It opens a row's in-place editor by clicking near the
 * right end of the row, then drives that editor (combo, edit with spin, or browse button) through
 * the list's accessors, keys or focus changes. Results are read back with GetPropertyValue, Item
 * and Split.
 */
#include "ControlsTestSupport.h"
#include "controls/CPropertyListBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A list box whose colour chooser answers from the test.
class TestPropertyList : public CPropertyListBox {
public:
    using CPropertyListBox::CPropertyListBox;
    // offered records the colour the list passes to ChooseColor, answer is written back into it,
    // and confirm is the return value. With confirm false the browse button stays visible.
    COLORREF offered = 0;
    COLORREF answer = 0;
    bool confirm = true;

protected:
    bool ChooseColor(COLORREF& colour) override
    {
        offered = colour;
        colour = answer;
        return confirm;
    }
};

struct ListFixture {
    ListFixture()
    {
        window.resize(300, 300);
        list.setGeometry(0, 0, 260, 280);
        other.setGeometry(0, 285, 100, 12);
        ShowActive(&window);
    }
    // The press lands 30 pixels left of the row's right edge. That is right of the split line,
    // which sits at half the row width, so it reaches the value part.
    void ClickValue(int row)
    {
        const QRect r = list.visualItemRect(list.item(row));
        const QPoint at(r.right() - 30, r.center().y());
        Press(list.viewport(), at);
        Release(list.viewport(), at);
    }
    QWidget window;
    TestPropertyList list{&window};
    QLineEdit other{&window};
};

// EXPECT_TRUE rather than ASSERT records a failed read and still returns, with an empty string, so
// the calling test goes on.
QString ValueOf(const CPropertyListBox& list, int row)
{
    QString value;
    EXPECT_TRUE(list.GetPropertyValue(row, value));
    return value;
}

}  // namespace

TEST(PropertyListBox, DropDownOffersTheBarTerminatedEntriesSorted)
{
    struct Case { const char* options; QStringList offered; };
    // Only entries closed by a bar count, so in "Show|Hide" the unclosed Hide is dropped. The
    // leading bar in "|b|a|" yields an empty entry, which is kept and sorted first.
    for (const Case& c : {Case{"Show|Hide", {"Show"}}, Case{"|b|a|", {"", "a", "b"}}}) {
        ListFixture f;
        f.list.AddProperty(QStringLiteral("Toolbar"), QStringLiteral("zz"), PropertyKind::kDropDown,
                           QString::fromLatin1(c.options));
        f.ClickValue(0);
        ASSERT_NE(f.list.Combo(), nullptr);
        QStringList offered;
        for (int i = 0; i < f.list.Combo()->count(); ++i)
            offered << f.list.Combo()->itemText(i);
        EXPECT_EQ(offered, c.offered) << c.options;
        // The value is not among them: the first entry shows, the value stays until the user picks.
        EXPECT_EQ(f.list.Combo()->currentIndex(), 0);
        EXPECT_EQ(ValueOf(f.list, 0), QStringLiteral("zz"));
    }
    ListFixture f;
    f.list.AddProperty(QStringLiteral("Toolbar"), QStringLiteral("Hide"), PropertyKind::kDropDown,
                       QStringLiteral("Show|Hide|"));
    f.ClickValue(0);
    EXPECT_EQ(f.list.Combo()->currentText(), QStringLiteral("Hide"));
    // setCurrentIndex alone does not emit activated, so the test emits it the way a user pick
    // would. Sorted, the entries are Hide and Show, so index 1 stores Show.
    f.list.Combo()->setCurrentIndex(1);
    emit f.list.Combo()->activated(1);
    EXPECT_EQ(ValueOf(f.list, 0), QStringLiteral("Show"));
}

TEST(PropertyListBox, IntegerRowKeepsItsRangeAndSpinsWithWrap)
{
    ListFixture f;
    // The value 10 sits at the top of its range, 0 to 10.
    const int row = f.list.AddSpinProperty(QStringLiteral("Count"), 10, 0, 10);
    f.ClickValue(row);
    ASSERT_NE(f.list.Edit(), nullptr);
    ASSERT_NE(f.list.Spin(), nullptr);
    EXPECT_TRUE(f.list.Spin()->isVisible());
    EXPECT_EQ(f.list.Edit()->text(), QStringLiteral("10"));
    // Spinning past either end wraps: up from 10 gives 0 and down from 0 gives 10. The edit text
    // follows the value.
    f.list.SpinStep(1);
    EXPECT_EQ(ValueOf(f.list, row), QStringLiteral("0"));
    EXPECT_EQ(f.list.Edit()->text(), QStringLiteral("0"));
    f.list.SpinStep(-1);
    EXPECT_EQ(ValueOf(f.list, row), QStringLiteral("10"));

    // Above the maximum, trailing junk and below the minimum are all refused on Return. Both the
    // value and the edit text go back to 10, and the edit hides.
    for (const char* bad : {"12", "5x", "-1"}) {
        f.ClickValue(row);
        f.list.Edit()->setText(QString::fromLatin1(bad));
        KeyClick(f.list.Edit(), Qt::Key_Return);
        EXPECT_EQ(ValueOf(f.list, row), QStringLiteral("10")) << bad;
        EXPECT_EQ(f.list.Edit()->text(), QStringLiteral("10")) << bad;
        EXPECT_FALSE(f.list.Edit()->isVisible());
    }
    f.ClickValue(row);
    f.list.Edit()->setText(QStringLiteral("7"));
    KeyClick(f.list.Edit(), Qt::Key_Return);
    EXPECT_EQ(ValueOf(f.list, row), QStringLiteral("7"));
    // The item's number field is updated along with its text.
    EXPECT_EQ(f.list.Item(row)->number, 7);
}

TEST(PropertyListBox, TypedTextIsKeptWhenTheEditLosesTheFocus)
{
    ListFixture f;
    const int text = f.list.AddProperty(QStringLiteral("Name"), QStringLiteral("old"), PropertyKind::kText, QString());
    const int number = f.list.AddSpinProperty(QStringLiteral("Count"), 3, 0, 10);
    f.ClickValue(text);
    ASSERT_TRUE(f.list.Edit()->hasFocus());
    f.list.Edit()->setText(QStringLiteral("new"));
    f.other.setFocus();  // as the dialog's OK button takes it
    // Losing the focus stores the typed text and hides the edit.
    EXPECT_EQ(ValueOf(f.list, text), QStringLiteral("new"));
    EXPECT_FALSE(f.list.Edit()->isVisible());

    f.ClickValue(number);
    f.list.Edit()->setText(QStringLiteral("8"));
    f.ClickValue(text);  // another row
    // Clicking another row first stores the text of the open number edit.
    EXPECT_EQ(ValueOf(f.list, number), QStringLiteral("8"));
}

TEST(PropertyListBox, ColourRowReadsRgbValuesAndStoresTheChoice)
{
    struct Case { const char* value; COLORREF colour; };
    for (const Case c : {Case{"RGB(255,0,128)", MakeColorRef(255, 0, 128)}, Case{"blue", 0},
                         Case{"RGB(300,1", MakeColorRef(44, 1, 0)}, Case{"RGB(1,2,3)", MakeColorRef(1, 2, 3)}}) {
        // "blue" reads as 0. In "RGB(300,1" the 300 comes out as 44, which is 300 minus 256, and
        // the missing blue as 0.
        EXPECT_EQ(CPropertyListBox::ParseRgbValue(QString::fromLatin1(c.value)), c.colour) << c.value;
    }
    ListFixture f;
    const int row = f.list.AddProperty(QStringLiteral("Colour"), QStringLiteral("RGB(255,0,128)"), PropertyKind::kColor,
                                       QString());
    f.ClickValue(row);
    ASSERT_NE(f.list.BrowseButton(), nullptr);
    EXPECT_TRUE(f.list.BrowseButton()->isVisible());
    // The browse button is 20 pixels wide. With confirm false the chooser is offered the parsed
    // current colour and the button stays. With confirm true the answer is stored as RGB text and
    // the button hides.
    EXPECT_EQ(f.list.BrowseButton()->width(), 20);
    f.list.confirm = false;
    f.list.ClickBrowse();
    EXPECT_EQ(f.list.offered, MakeColorRef(255, 0, 128));
    EXPECT_TRUE(f.list.BrowseButton()->isVisible());
    f.list.confirm = true;
    f.list.answer = MakeColorRef(1, 2, 3);
    f.list.ClickBrowse();
    EXPECT_EQ(ValueOf(f.list, row), QStringLiteral("RGB(1,2,3)"));
    EXPECT_FALSE(f.list.BrowseButton()->isVisible());
}

TEST(PropertyListBox, SetPropertyAndGetPropertyValueAgreeOnTheRows)
{
    ListFixture f;
    f.list.AddProperty(QStringLiteral("First"), QStringLiteral("1"), PropertyKind::kText, QString());
    f.list.AddGroup(QStringLiteral("Group"));
    const QString changed = QStringLiteral("one");
    // A null name keeps the name and kUnchanged keeps the kind, while kReadOnly on the group row
    // replaces its kind.
    EXPECT_TRUE(f.list.SetProperty(0, nullptr, &changed, PropertyKind::kUnchanged, nullptr));
    EXPECT_EQ(ValueOf(f.list, 0), changed);
    EXPECT_EQ(f.list.Item(0)->name, QStringLiteral("First"));
    EXPECT_TRUE(f.list.SetProperty(1, nullptr, nullptr, PropertyKind::kReadOnly, nullptr));
    EXPECT_EQ(f.list.Item(1)->kind, PropertyKind::kReadOnly);
    QString value;
    // Both calls refuse row -1 and row 2, one past the last.
    EXPECT_FALSE(f.list.SetProperty(-1, nullptr, &changed, PropertyKind::kUnchanged, nullptr));
    EXPECT_FALSE(f.list.GetPropertyValue(-1, value));
    EXPECT_FALSE(f.list.SetProperty(2, nullptr, &changed, PropertyKind::kUnchanged, nullptr));
    EXPECT_FALSE(f.list.GetPropertyValue(2, value));
    // The current row starts at 1.
    int row = 0;
    QString name, options;
    int32_t kind = 0;
    ASSERT_TRUE(f.list.GetCurrentProperty(row, name, value, kind, options));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(name, QStringLiteral("Group"));
}

TEST(PropertyListBox, EscapeHidesTheEditButNotTheCombo)
{
    ListFixture f;
    f.list.AddProperty(QStringLiteral("Pick"), QStringLiteral("a"), PropertyKind::kDropDown, QStringLiteral("a|b|"));
    f.list.AddSpinProperty(QStringLiteral("Count"), 3, 0, 10);
    f.ClickValue(0);
    f.ClickValue(1);
    // The combo is shown by hand. Escape on the list hides the edit and spin of row 1 but leaves
    // the combo visible.
    f.list.Combo()->show();
    f.list.setFocus();
    KeyClick(&f.list, Qt::Key_Escape);
    EXPECT_FALSE(f.list.Edit()->isVisible());
    EXPECT_FALSE(f.list.Spin()->isVisible());
    EXPECT_TRUE(f.list.Combo()->isVisible());
}

TEST(PropertyListBox, ColumnLineSplitsHalfAndDrags)
{
    ListFixture f;
    f.list.AddGroup(QStringLiteral("Header"));
    f.list.AddProperty(QStringLiteral("Button"), QString(), PropertyKind::kPushButton, QString());
    f.list.AddProperty(QStringLiteral("Name"), QStringLiteral("x"), PropertyKind::kText, QString());
    // The split is 0 until the items are laid out and painted. After that it is half the row
    // width.
    EXPECT_EQ(f.list.Split(), 0);
    f.list.doItemsLayout();
    Rendered(f.list.viewport());
    const int rowWidth = f.list.visualItemRect(f.list.item(2)).width();
    EXPECT_EQ(f.list.Split(), rowWidth / 2);
    EXPECT_EQ(f.list.visualItemRect(f.list.item(2)).height(), CPropertyListBox::kRowHeight);

    // Not on a push-button row.
    const int split = f.list.Split();
    const int buttonY = f.list.visualItemRect(f.list.item(1)).center().y();
    // A press 3 pixels right of the line on a push-button row starts no drag.
    Press(f.list.viewport(), QPoint(split + 3, buttonY));
    MoveHeld(f.list.viewport(), QPoint(split + 40, buttonY));
    Release(f.list.viewport(), QPoint(split + 40, buttonY));
    EXPECT_EQ(f.list.Split(), split);

    const int rowY = f.list.visualItemRect(f.list.item(2)).center().y();
    // On an ordinary row, a press 4 pixels left of the line grabs it, and the drag moves it by the
    // full 40 pixels.
    Press(f.list.viewport(), QPoint(split - 4, rowY));
    MoveHeld(f.list.viewport(), QPoint(split + 40, rowY));
    Release(f.list.viewport(), QPoint(split + 40, rowY));
    EXPECT_EQ(f.list.Split(), split + 40);
}
