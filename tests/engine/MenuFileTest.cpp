/*
 * Checks how MenuFileManager reads a menu file given as text: section headers, pull-downs and
 * nested submenus, toolbars and their buttons, help strings, accelerator keys and a language
 * package. Each test passes its text through ParseText, which wraps it in a read-only QBuffer for
 * Parse, and then inspects the node tree under Root() or the toolbar list. Lookups by command id
 * (GetMacro, GetToolTipText, GetHelpString) are checked only after AssignCommandIds has numbered
 * the items. FindAccelerator matches by keys right after parsing, with no numbering step.
 */
#include "drawing/LanguageTable.h"
#include "engine/MenuFileManager.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

void ParseText(MenuFileManager& manager, const std::string& text)
{
    // The size is passed explicitly, so the whole string is copied, including any embedded null
    // characters, rather than stopping at the first one.
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // The buffer reads bytes through a pointer, so bytes must stay alive until Parse returns; both
    // are locals of this call.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    manager.Parse(buffer);
}

const MenuNode& Child(const MenuNode& node, size_t index)
{
    // at() throws for an index past the end, so a wrong child count becomes a test error rather
    // than a bad read.
    return *node.Children().at(index);
}

}  // namespace

// Only upper-case POP headers with an accepted number open a pull-down: pop1, POP0 and POP500 add
// nothing to the root, which is why POP499 yields the single child. Blank lines and indented //
// lines are skipped.
TEST(MenuFile, LinesSectionsAndPopupHeaders)
{
    MenuFileManager manager;
    ParseText(manager,
              "***MENUGROUP=Group\r\n"
              "\r\n   // an indented comment\r\n"
              "***pop1\r\n**Ignored\r\nID_X[x]\r\n"  // lower case: not a pop-up
              "***POP0\r\n**Zero\r\nID_Z[z]\r\n"
              "***POP500\r\n**Big\r\nID_B[b]\r\n"
              "***POP499\r\n**Last\r\nID_L[&Last]\r\n"
              "/single slash\r\n"
              "ID_A[A // not a comment]^C^Ca\r\n"
              "plain item\r\n");
    EXPECT_EQ(manager.GroupName(), "Group");
    ASSERT_EQ(manager.Root().Children().size(), 1u);
    const MenuNode& pullDown = Child(manager.Root(), 0);
    // The ** line names the pull-down; its first item supplies the label.
    EXPECT_EQ(pullDown.PullDownName(), "Last");
    EXPECT_EQ(pullDown.Label(), "&Last");
    ASSERT_EQ(pullDown.Children().size(), 3u);
    // A single slash does not start a comment, so the line becomes an item.
    EXPECT_EQ(Child(pullDown, 0).IdName(), "/single slash");
    EXPECT_EQ(Child(pullDown, 1).Label(), "A // not a comment");
    EXPECT_EQ(Child(pullDown, 1).Macro(), "^C^Ca");
    EXPECT_EQ(Child(pullDown, 2).IdName(), "plain item");
    // A line without brackets becomes the id name as a whole and has no label.
    EXPECT_TRUE(Child(pullDown, 2).Label().empty());
}

TEST(MenuFile, ItemPrefixesNestingAndIds)
{
    MenuFileManager manager;
    ParseText(manager,
              "***POP1\n**View\nID_V[]\n"
              "ID_R[&Redraw]^C^Credraw\n"
              "ID_Z[->&Zoom]\n"
              "ID_P[&Previous\\tCtrl+P]^C^Czoom p\n"
              "[--]\n"
              "ID_E[<-&All]^C^Czoom e\n"
              "ID_MRU[History]\n"
              "ID_K[<-->kept]\n"
              "ID_EMPTY[Nothing]\n");
    const MenuNode& view = Child(manager.Root(), 0);
    // ID_V is the pull-down's own item. The four children are ID_R, the Zoom submenu, the
    // recent-files entry and ID_K.
    ASSERT_EQ(view.Children().size(), 4u);
    // "<-" at the pull-down's own level moves up to the root: the next item is a plain command of
    // the menu bar.
    ASSERT_EQ(manager.Root().Children().size(), 2u);
    EXPECT_EQ(Child(manager.Root(), 1).IdName(), "ID_EMPTY");
    const MenuNode& zoom = Child(view, 1);
    EXPECT_EQ(zoom.GetKind(), MenuNode::kPopup);
    EXPECT_EQ(zoom.Label(), "&Zoom");
    ASSERT_EQ(zoom.Children().size(), 3u);  // the "<-" item belongs to the submenu it closes
    EXPECT_EQ(Child(zoom, 0).Label(), "&Previous\tCtrl+P");
    EXPECT_EQ(Child(zoom, 1).GetKind(), MenuNode::kSeparator);
    EXPECT_EQ(Child(zoom, 2).Label(), "&All");
    EXPECT_EQ(Child(view, 2).GetKind(), MenuNode::kRecentFiles);
    EXPECT_EQ(Child(view, 3).Label(), "->kept");  // "<-" then "->": closes one level, keeps the arrow

    // Numbering walks the tree in order and skips the pull-down's own item, submenus, separators
    // and the recent-files entry. ID_R gets 34500, ID_P 34501, ID_E 34502, ID_K 34503 and ID_EMPTY
    // 34504, so the next free id is 34505.
    const int32_t next = manager.AssignCommandIds(34500);
    // Numbering replaces an empty pull-down label with a fixed name.
    EXPECT_EQ(view.Label(), "QorvCAD");
    EXPECT_EQ(Child(view, 0).CommandId(), 34500);
    EXPECT_EQ(Child(zoom, 0).CommandId(), 34501);
    EXPECT_EQ(Child(zoom, 2).CommandId(), 34502);
    EXPECT_EQ(Child(view, 2).CommandId(), 0);
    EXPECT_EQ(next, 34505);
    EXPECT_EQ(manager.GetMacro(34501), "^C^Czoom p");
    std::string macro = "unchanged";
    EXPECT_TRUE(manager.GetMacro(34504, macro));  // an item without macro: found, nothing to run
    EXPECT_TRUE(macro.empty());
    EXPECT_FALSE(manager.GetMacro(34505, macro));
}

TEST(MenuFile, ToolbarsButtonsAndHelpStrings)
{
    MenuFileManager manager;
    ParseText(manager,
              "***POP1\n**File\nID_F[&File]\nID_NEW[&New]^C^Cnew\n"
              "***toolbars\n"
              "**TB_A\n"
              "ID_TA[_Toolbar(\"Standard\", _Left, _Hide, 3, 4, 1)]\n"
              "ID_NEW[_Button(\"New\", ICON_NEW, ICON_NEW]^C^Cnew\n"
              "[--]\n"
              "ID_INS[ button (\"Insert a picture:Insert\", ICON_A, big.bmp)]^C^Cinsertimage\n"
              "ID_L[_LayerList]\n"
              "ID_BAD[_Knob(\"x\", I)]^C^Cx\n"
              "ID_NOICON[_Button(\"Tip\", )]^C^Cx\n"
              "**TB_EMPTY\n"
              "ID_TE[Toolbar(\"Empty\", Floating, Show, 0, 0, -1)]\n"
              "**TB_BAD\n"
              "ID_TB[_Toolbar(\"Bad\", _Middle, _Show, 0, 0, 1)]\n"
              "ID_ONE[_Button(\"One\", ICON_1)]^C^Cone\n"
              "***HELPSTRINGS\n"
              "ID_NEW[first text]\n"
              "ID_NEW[Creates a new drawing file : New]\n"
              "[no id]\n"
              "ID_EMPTY[]\n");
    // TB_EMPTY ends in -1, which is read as tabbed placement, and it uses names without the
    // leading underscore. TB_BAD has a dock side the parser does not accept.
    ASSERT_EQ(manager.Toolbars().size(), 3u);
    const ToolbarDef& standard = *manager.Toolbars()[0];
    EXPECT_EQ(standard.name, "TB_A");
    EXPECT_EQ(standard.caption, "Standard");
    EXPECT_EQ(standard.dockSide, ToolbarDef::kLeft);
    EXPECT_FALSE(standard.show);
    EXPECT_EQ(standard.x, 3);
    EXPECT_EQ(standard.y, 4);
    ASSERT_EQ(standard.buttons.size(), 4u);  // the unknown keyword and the missing icon are dropped
    EXPECT_EQ(standard.buttons[0].macro, "^C^Cnew");  // the missing ")" is harmless
    EXPECT_EQ(standard.buttons[0].largeIcon, "ICON_NEW");
    EXPECT_EQ(standard.buttons[1].kind, ToolbarButtonDef::kSeparator);
    // A caption containing a colon splits into the tip before the colon and the label after it.
    // The leading blank and the blank before the parenthesis are accepted.
    EXPECT_EQ(standard.buttons[2].tip, "Insert a picture");
    EXPECT_EQ(standard.buttons[2].label, "Insert");
    EXPECT_EQ(standard.buttons[2].largeIcon, "big.bmp");
    EXPECT_EQ(standard.buttons[3].kind, ToolbarButtonDef::kLayerList);
    EXPECT_EQ(manager.Toolbars()[1]->placement, ToolbarDef::kTabbed);
    EXPECT_EQ(manager.Toolbars()[1]->dockSide, ToolbarDef::kFloating);
    EXPECT_EQ(manager.Toolbars()[2]->caption, "Bad");  // kept with what was read
    EXPECT_EQ(manager.Toolbars()[2]->buttons.size(), 1u);
    EXPECT_EQ(manager.HelpStrings().size(), 2u);

    // Menu item 34500; toolbar 34501 with buttons 34502, (separator), 34503, 34504; the empty toolbar
    // takes nothing; the last toolbar 34505 with its button 34506.
    EXPECT_EQ(manager.AssignCommandIds(34500), 34507);
    EXPECT_EQ(standard.toolbarId, 34501);
    EXPECT_EQ(standard.buttons[0].commandId, 34502);
    EXPECT_EQ(standard.buttons[1].commandId, 0);
    EXPECT_EQ(manager.Toolbars()[1]->toolbarId, 0);
    EXPECT_EQ(manager.GetMacro(34503), "^C^Cinsertimage");
    std::string text;
    // 34504 is the layer-list button, which answers with the fixed tip. 34500 is a menu item and
    // has no tool tip.
    ASSERT_TRUE(manager.GetToolTipText(34504, text));
    EXPECT_EQ(text, ToolbarButtonDef::kLayerListTip);
    EXPECT_FALSE(manager.GetToolTipText(34500, text));
    // The later help string wins, for the menu item and the button alike.
    ASSERT_TRUE(manager.GetHelpString(34500, text));
    EXPECT_EQ(text, "Creates a new drawing file : New");
    ASSERT_TRUE(manager.GetHelpString(34502, text));
    EXPECT_EQ(text, "Creates a new drawing file : New");
    // 34503 is ID_INS, which has no help string.
    EXPECT_FALSE(manager.GetHelpString(34503, text));
}

TEST(MenuFile, AcceleratorKeysAndMacros)
{
    struct Case {
        const char* keys;
        bool parses;
        bool control;
        bool shift;
        uint16_t key;
    };
    // Modifier names match without regard to case, and blanks around "+" are allowed. An F1 or F2
    // without a modifier, an unclosed quote or an unknown key name makes Parse fail.
    const Case cases[] = {
        {"CONTROL+\"C\"", true, true, false, 0x43},  {"control + \"c\"", true, true, false, 0x43},
        {"\"DELETE\"", true, false, false, 0x2E},      {"\"F1\"", false, false, false, 0x70},
        {"\"F2\"", false, false, false, 0x71},         {"SHIFT+\"F1\"", true, false, true, 0x70},
        {"CONTROL+\"C", false, true, false, 0},        {"CONTROL+\"NOSUCH\"", false, true, false, 0},
        {"CONTROL+SHIFT+\"F12\"", true, true, true, 0x7B}, {"\"numpad7\"", true, false, false, 0x67},
    };
    for (const Case& c : cases) {
        AcceleratorNode node;
        // Each key text is wrapped into a full line, with an id before it and a macro after it.
        EXPECT_EQ(node.Parse(std::string("ID_X[") + c.keys + "]^C^Cx"), c.parses) << c.keys;
        if (c.parses) {
            EXPECT_EQ(node.control, c.control) << c.keys;
            EXPECT_EQ(node.shift, c.shift) << c.keys;
            EXPECT_EQ(node.key, c.key) << c.keys;
        }
    }
    AcceleratorNode nothing;
    EXPECT_FALSE(nothing.Parse("[CONTROL+\"C\"]"));  // neither ID nor macro

    MenuFileManager manager;
    ParseText(manager,
              "***POP1\n**Edit\nID_E[&Edit]\nID_COPY[&Copy]^C^Ccopy\n"
              "***TOOLBARS\n**TB\nID_T[_Toolbar(\"Send\", _Top, _Show, 0, 0, -1)]\n"
              "ID_EXPORT[_Button(\"Export:DXF\", ICON_EXPORT)]^C^CDxfout\n"
              "***ACCELERATORS\n"
              "ID_COPY[CONTROL+\"C\"]\n"
              "ID_EXPORT[CONTROL+\"B\"]\n"
              "ID_NOWHERE[CONTROL+\"D\"]\n"
              "ID_X[CONTROL+\"K\"]^C^Cfirst\n"
              "ID_X[CONTROL+\"K\"]^C^Csecond\n");
    std::string macro;
    // ID_COPY has no macro of its own, so it takes the macro of the menu item with the same id.
    // ID_EXPORT likewise takes the macro of the toolbar button.
    ASSERT_TRUE(manager.FindAccelerator(true, false, 'C', macro));
    EXPECT_EQ(macro, "^C^Ccopy");
    // Modifiers must match exactly: Ctrl+Shift+C finds nothing, although Ctrl+C is bound.
    EXPECT_FALSE(manager.FindAccelerator(true, true, 'C', macro));
    ASSERT_TRUE(manager.FindAccelerator(true, false, 'B', macro));
    EXPECT_EQ(macro, "^C^CDxfout");
    // ID_NOWHERE names no item and carries no macro, so Ctrl+D stays unbound.
    EXPECT_FALSE(manager.FindAccelerator(true, false, 'D', macro));
    // Two entries bind Ctrl+K; the later one wins.
    ASSERT_TRUE(manager.FindAccelerator(true, false, 'K', macro));
    EXPECT_EQ(macro, "^C^Csecond");
}

TEST(MenuFile, LanguagePackageAndTruncatedFiles)
{
    MenuFileManager manager;
    // The text ends right after **Cut, with no newline and no item for the pull-down.
    ParseText(manager, "***LANGUAGE_PACKAGE\nMenuFileTestKey = menu file text\n***POP1\n**Cut");
    // The expected text starts with a capital letter, as GetLangString returns it when its third
    // argument is true.
    EXPECT_EQ(GetLangString("MenuFileTestKey", "default", true), "Menu file text");
    EXPECT_EQ(manager.Root().Children().size(), 1u);  // the name was read, the own item is missing

    MenuFileManager ending;
    // The last line lacks a newline and is still read as an item.
    ParseText(ending, "***POP2\n**Tail\nID_T[&Tail]\nID_A[a]^C^Ca");
    ASSERT_EQ(ending.Root().Children().size(), 1u);
    EXPECT_EQ(Child(ending.Root(), 0).Children().size(), 1u);

    MenuFileManager missing;
    // A path that cannot be opened makes Load return false and leaves the tree empty.
    EXPECT_FALSE(missing.Load("/nonexistent/menu.mnu"));
    EXPECT_TRUE(missing.Root().Children().empty());
}
