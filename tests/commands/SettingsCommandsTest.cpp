/*
 * Checks the settings, control-bar, clear and property-update commands by typing them into the
 * command frame and reading what the frame recorded. The fixture registers a factory for each of
 * three named dialogs and installs a modal handler that stores the dialog's name in opened_ and
 * returns answer_ instead of showing anything. Its destructor removes those factories again. Each
 * test then compares the dialogs opened, the counts of frame messages, message boxes, entity
 * colours and undo steps. The property test first hands a PropertyChange over for a ticket, then
 * runs the underscore command with that ticket as its parameter.
 */
#include "CommandTestSupport.h"

#include "commands/PropertyChange.h"
#include "commands/SettingsCommands.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/PropertyValue.h"
#include "engine/CommandDialog.h"
#include "engine/CommandFrame.h"
#include "platform/Messages.h"

#include <memory>

namespace {

// Stands for a settings dialog of the shell; the test's modal handler answers in its place.
class NamedDialog : public CommandDialog {
public:
    explicit NamedDialog(const char* dialogName) : name(dialogName) {}
    int32_t DoModal() override { return 1; }
    const char* name;
};

// The template argument is a reference to a name constant, so each instantiation is a separate
// argument-free function whose address fits the factory slot, with its dialog name fixed at
// compile time.
template <const char* const& Name>
std::unique_ptr<CommandDialog> MakeNamed()
{
    return std::make_unique<NamedDialog>(Name);
}

class SettingsCommands : public CommandTest {
protected:
    SettingsCommands()
    {
        RegisterCommandDialog(kToolBarStateDialog, &MakeNamed<kToolBarStateDialog>);
        RegisterCommandDialog(kObjectSnapDialog, &MakeNamed<kObjectSnapDialog>);
        RegisterCommandDialog(kOptionDialog, &MakeNamed<kOptionDialog>);
        // A dialog that did not come from these factories fails the dynamic_cast and is recorded
        // as "?", so any unexpected dialog also fails the opened_ comparison.
        Frame().SetModalHandler([this](CommandDialog& dialog) {
            auto* named = dynamic_cast<NamedDialog*>(&dialog);
            opened_.push_back(named ? named->name : "?");
            return answer_;
        });
    }
    // Registering nullptr removes each factory, so these registrations do not carry over into
    // later tests; WithoutTheShellsDialogNothingOpens relies on the same nullptr registration to
    // mean "no dialog".
    ~SettingsCommands() override
    {
        for (const char* name : {kToolBarStateDialog, kObjectSnapDialog, kOptionDialog})
            RegisterCommandDialog(name, nullptr);
    }

    std::vector<std::string> opened_;
    // 1 equals IDOK, so a dialog that opens before a test sets answer_ is accepted.
    int32_t answer_ = 1;
};

TEST_F(SettingsCommands, DialogsTellTheFrameOnlyOnOk)
{
    struct Case {
        const char* command;
        const char* dialog;
        uint32_t message;  // what OK sends or posts to the frame, 0 for nothing
    };
    const Case cases[] = {
        {"osnap", kObjectSnapDialog, WM_CAD_INIT_PANES},
        {"CADOption", kOptionDialog, WM_CAD_SET_CMDLINE_ROWS},
        {"ShowToolBar", kToolBarStateDialog, 0},
    };
    for (const Case& c : cases) {
        // Each command runs twice, once accepted and once cancelled. opened_ is cleared before
        // every run, so exactly one dialog name is expected each time.
        for (int32_t answer : {IDOK, IDCANCEL}) {
            answer_ = answer;
            opened_.clear();
            // For osnap, OK must raise the WM_CAD_INIT_PANES count by exactly one over this value,
            // and Cancel must leave it unchanged. ShowToolBar has no message, so nothing is
            // counted for it.
            const int32_t before = c.message ? Frame().FrameMessageCount(c.message) : 0;
            Frame().TypeLine(c.command);
            // The counters are read only after the typed command has finished; a timeout stops the
            // test here.
            ASSERT_TRUE(Frame().WaitUntilSettled());
            EXPECT_FALSE(Engine().IsCommandRunning()) << c.command;
            EXPECT_EQ(opened_, std::vector<std::string>{c.dialog}) << c.command;
            if (c.message) {
                EXPECT_EQ(Frame().FrameMessageCount(c.message) - before, answer == IDOK ? 1 : 0)
                    << c.command << " " << answer;
            }
        }
    }
    // None of the six runs, accepted or cancelled, leaves an undo step.
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(SettingsCommands, WithoutTheShellsDialogNothingOpens)
{
    // With the osnap factory removed, the command must end without calling the modal handler and
    // without posting the panes message.
    RegisterCommandDialog(kObjectSnapDialog, nullptr);
    const int32_t before = Frame().FrameMessageCount(WM_CAD_INIT_PANES);
    Frame().TypeLine("osnap");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_FALSE(Engine().IsCommandRunning());
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(Frame().FrameMessageCount(WM_CAD_INIT_PANES), before);
}

TEST_F(SettingsCommands, ShowLayerCtrlTwiceRestoresTheBar)
{
    // The check is relative to the starting state, so it holds whichever way the bar starts. The
    // second call, typed in lower case, shows that the command name matches regardless of case.
    const bool shown = Frame().IsControlBarShown();
    Frame().TypeLine("ShowLayerCtrl");
    EXPECT_EQ(Frame().IsControlBarShown(), !shown);
    Frame().TypeLine("showlayerctrl");
    EXPECT_EQ(Frame().IsControlBarShown(), shown);
}

TEST_F(SettingsCommands, ClearCadAsksAndKeepsEveryEntity)
{
    // The rectangle makes four lines and one undo step. After Yes is answered, the four lines and
    // that single step are still there.
    Frame().TypeLine("rect 0,0 1,1");
    Frame().SetMessageBoxAnswer(IDYES);
    Frame().TypeLine("clearcad");
    EXPECT_EQ(Frame().MessageBoxes(), std::vector<std::string>{"确实要清除 CAD 图形吗?"});
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(SettingsCommands, UpdatePropertyAppliesAHandedOverChange)
{
    // Two segments make two line entities. Their handles are read on the UI thread, which owns the
    // database.
    Frame().TypeLine("line 0,0 1,0 2,0");
    Frame().PressKey(VK_RETURN);
    std::vector<ObjectHandle> handles;
    Frame().RunOnUiThread([&] {
        for (GxEntity* entity : Database().CurrentBlock()->Entities())
            handles.push_back(entity->Handle());
    });
    ASSERT_EQ(handles.size(), 2u);

    // Typed, a "_" name is no command of the command line: the registry's unknown-command message.
    size_t mark = Frame().HistorySize();
    // Typed at the command line, the name gets the registry's unknown-command message and never
    // the command's "ok".
    Frame().TypeLine("_update_property");
    EXPECT_FALSE(AnyContains(Frame().HistorySince(mark), "ok"));
    EXPECT_TRUE(AnyContains(Frame().HistorySince(mark), "Unknown command"));

    // Run without parameters: nothing.
    mark = Frame().HistorySize();
    // Parameter 0 is no ticket, so the command prints no "ok".
    Frame().RunOnUiThread([&] { Engine().RunCommandWithParams("_update_property", 0, 0); });
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_FALSE(Contains(Frame().HistorySince(mark), "ok"));

    PropertyChange change;
    change.entities = {handles[1]};
    // Only the second line is targeted, with a colour value whose index is 1.
    change.item.value.SetColor(1, 0x0000FF);
    // A ticket of 0 would be indistinguishable from the parameterless run above.
    const int32_t ticket = HandOverPropertyChange(change);
    ASSERT_NE(ticket, 0);
    mark = Frame().HistorySize();
    Frame().RunOnUiThread([&] { Engine().RunCommandWithParams("_update_property", ticket, 0); });
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "ok"));
    Frame().RunOnUiThread([&] {
        // The untouched line keeps index 256, and only the handed-over entity takes index 1.
        EXPECT_EQ(Database().CurrentBlock()->FindEntity(handles[0])->ColorIndex(), 256);
        EXPECT_EQ(Database().CurrentBlock()->FindEntity(handles[1])->ColorIndex(), 1);
    });
    // After the line command and the applied change there is one undo step in all.
    EXPECT_EQ(UndoSteps(), 1);
    // A ticket serves once.
    EXPECT_FALSE(TakePropertyChange(ticket).has_value());
}

}  // namespace
