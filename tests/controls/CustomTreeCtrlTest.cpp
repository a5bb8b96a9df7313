/*
 * Tests the popup tree that a grid tree item opens for choosing a value. Choosing a leaf, by click
 * or by Enter, writes its text into the owner item given to SetOwnerItem and makes the popup
 * delete itself. Folders, arrow keys, Escape, losing the focus and a commit with no current item
 * all leave the value unchanged. DropDown holds the tree through a QPointer, so a deletion shows
 * up as null, and Gone first delivers pending deferred deletes.
 */
#include "ControlsTestSupport.h"
#include "controls/CCustomTreeCtrl.h"
#include "controls/TreeGridItem.h"

#include <QPointer>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {
// A popup tree as the grid's tree item opens it: two folders with leaves, under a cell.
struct DropDown {
    TreeGridItem owner;
    // The QPointer becomes null once the popup deletes itself, which is how Gone and the
    // destructor tell that it closed.
    QPointer<CCustomTreeCtrl> tree = new CCustomTreeCtrl;
    QTreeWidgetItem* metals = nullptr;
    QTreeWidgetItem* steel = nullptr;
    QTreeWidgetItem* brass = nullptr;
    QTreeWidgetItem* woods = nullptr;

    DropDown()
    {
        owner.SetValueText("unchanged");
        // The owner is set before any choice, so that a commit has an item to write into.
        tree->SetOwnerItem(&owner);
        metals = new QTreeWidgetItem(tree, QStringList{"Metals"});
        steel = new QTreeWidgetItem(metals, QStringList{"Steel"});
        brass = new QTreeWidgetItem(metals, QStringList{"Brass"});
        woods = new QTreeWidgetItem(tree, QStringList{"Woods"});
        new QTreeWidgetItem(woods, QStringList{"Oak"});
        // Expanded, the leaves have on-screen rectangles to click and are reached by the arrow
        // keys.
        tree->expandAll();
        tree->setGeometry(100, 100, 200, 100);
        tree->show();
        // The popup gets the focus, so that the focus-out test has focus to take away.
        tree->setFocus(Qt::PopupFocusReason);
    }
    // When the popup has already deleted itself, data() is null and delete does nothing.
    ~DropDown() { delete tree.data(); }

    void Click(QTreeWidgetItem* item)
    {
        const QPoint at = tree->visualItemRect(item).center();
        Press(tree->viewport(), at);
        // A press on a leaf may already have closed the popup, so the release is sent only while
        // the tree still exists.
        if (tree)
            Release(tree->viewport(), at);
    }
    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
    }
    // Whether the popup closed and deleted itself.
    bool Gone()
    {
        // Deferred deletions of every object are run now, so that a deleteLater from the popup
        // takes effect before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tree.isNull();
    }
};
}  // namespace

TEST(CustomTreeCtrl, ClickingALeafChoosesItAtOnce)
{
    DropDown d;
    d.Click(d.brass);
    EXPECT_EQ(d.owner.GetValue(), "Brass");
    EXPECT_TRUE(d.Gone());
}

TEST(CustomTreeCtrl, ClickingAFolderSelectsItButChoosesNothing)
{
    DropDown d;
    d.Click(d.woods);
    ASSERT_FALSE(d.Gone());
    // A folder click only moves the current item.
    EXPECT_EQ(d.tree->currentItem(), d.woods);
    EXPECT_EQ(d.owner.GetValue(), "unchanged");
    d.Key(Qt::Key_Return);
    EXPECT_FALSE(d.Gone()) << "Enter on a folder chooses nothing either";
}

TEST(CustomTreeCtrl, ArrowKeysChooseNothingUntilEnter)
{
    DropDown d;
    // Starting at Metals, two presses of Down reach Steel and then Brass.
    d.tree->setCurrentItem(d.metals);
    d.Key(Qt::Key_Down);
    d.Key(Qt::Key_Down);
    EXPECT_EQ(d.tree->currentItem(), d.brass);
    EXPECT_EQ(d.owner.GetValue(), "unchanged");
    ASSERT_FALSE(d.Gone());
    // Enter from the keypad commits just as Return does.
    d.Key(Qt::Key_Enter);
    EXPECT_EQ(d.owner.GetValue(), "Brass");
    EXPECT_TRUE(d.Gone());
}

TEST(CustomTreeCtrl, EscapeOrLosingTheFocusClosesWithoutChoosing)
{
    {
        DropDown d;
        d.tree->setCurrentItem(d.steel);
        d.Key(Qt::Key_Escape);
        EXPECT_EQ(d.owner.GetValue(), "unchanged");
        EXPECT_TRUE(d.Gone());
    }
    {
        DropDown d;
        d.tree->setCurrentItem(d.steel);
        // The focus-out event is sent straight to the tree, without moving the real focus.
        QFocusEvent lost(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(d.tree, &lost);
        EXPECT_EQ(d.owner.GetValue(), "unchanged");
        EXPECT_TRUE(d.Gone());
    }
}

TEST(CustomTreeCtrl, CommitWithoutACurrentItemKeepsThePopup)
{
    DropDown d;
    // With no current item, Commit has nothing to choose and leaves the popup open.
    d.tree->setCurrentItem(nullptr);
    d.tree->Commit();
    EXPECT_FALSE(d.Gone());
    EXPECT_EQ(d.owner.GetValue(), "unchanged");
}
