// The input dialog and the number questions built on it: what the dialog shows, which texts count as
// numbers (a "." whatever the user's locale), the repeated question and Cancel.
#include "engine/HeadlessTestSupport.h"

#include "common/CommaLocale.h"
#include "engine/CommandCatalog.h"
#include "engine/CommandFrame.h"
#include "shell/CInputDlg.h"
#include "shell/InputDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <deque>
#include <optional>

namespace {

// What the probe commands asked and got.
struct Asked {
    // real and integer are both the value a question starts from and the value it writes back;
    // result takes the question's return code, checked against kNumberEntered or kNumberCancelled.
    double real = 0.0;
    int32_t integer = 0;
    int32_t result = 0;
};
// Global because the probe commands take no arguments; the fixture's constructor resets it so no
// test sees another's values.
Asked asked;

CommandResult AskReal()
{
    asked.result = InputDoubleDialog("Rotate", "angle", asked.real);
    return CMD_OK;
}

CommandResult AskInteger()
{
    asked.result = InputIntDialog("Fade", "fade", asked.integer);
    return CMD_OK;
}

void RegisterProbes(CommandCatalog& catalog)
{
    catalog.Add("dist", &AskReal);  // names of the built-in table, so the registry takes them
    catalog.Add("zoom", &AskInteger);
}

class NumberQuestions : public ::testing::Test {
protected:
    NumberQuestions()
    {
        LoadEnglishTexts();
        GetLanguageTable().ParseLine("NEED_NUMBER = requires a number");
        GetLanguageTable().ParseLine("TRY_AGAIN = please try again");
        HeadlessFrame::Options options;
        options.commandSets = {&RegisterProbes};
        frame_ = std::make_unique<HeadlessFrame>(options);
        // Records the text each input dialog opens with, then answers with the next queued text. A
        // missing answer, or an empty queue, cancels, so a question repeated more often than
        // expected ends instead of waiting. Any other dialog is cancelled.
        frame_->SetModalHandler([this](CommandDialog& dialog) -> int32_t {
            auto* input = dynamic_cast<InputDialog*>(&dialog);
            if (!input)
                return IDCANCEL;
            shown_.push_back(input->value);
            std::optional<std::string> answer = answers_.empty() ? std::nullopt : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            if (!answer)
                return IDCANCEL;
            input->value = *answer;
            return IDOK;
        });
        asked = Asked{};
    }
    // shown_ is cleared first so each check covers only this run's dialogs.
    void Run(const char* command, std::deque<std::optional<std::string>> answers)
    {
        answers_ = std::move(answers);
        shown_.clear();
        frame_->TypeLine(command);
        ASSERT_TRUE(frame_->WaitUntilSettled());
    }

    std::unique_ptr<HeadlessFrame> frame_;
    std::deque<std::optional<std::string>> answers_;
    std::vector<std::string> shown_;
};

} // namespace

TEST_F(NumberQuestions, RealNumberStartsTrimmedAndTakesOnlyWholeNumbers)
{
    struct Case {
        double start;
        const char* shown;
    };
    // Trailing zeros are trimmed: 3.0 opens as "3". 1/3 is cut to six digits, "0.333333".
    for (const Case c : {Case{2.5, "2.5"}, Case{3.0, "3"}, Case{-0.125, "-0.125"}, Case{1.0 / 3.0, "0.333333"}}) {
        asked.real = c.start;
        Run("dist", {"7.25"});
        EXPECT_EQ(shown_, (std::vector<std::string>{c.shown}));
        EXPECT_EQ(asked.result, kNumberEntered);
        EXPECT_EQ(asked.real, 7.25);
    }

    // Refused texts bring the fixed message and the dialog again with the caller's value.
    asked.real = 2.5;
    // The first four texts are refused, each bringing a message and the dialog again with 2.5. The
    // fifth, "-1.5e2", is taken as -150. That makes five dialogs and four message boxes.
    Run("dist", {"", "12abc", "1,5", "nan", "-1.5e2"});
    EXPECT_EQ(shown_, (std::vector<std::string>(5, "2.5")));
    EXPECT_EQ(asked.real, -150.0);
    const auto boxes = frame_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    // The real question's message is fixed text. It does not come from the language lines loaded
    // above.
    EXPECT_EQ(boxes[0], "不是有效的数字!\n请重新输入。");
}

TEST_F(NumberQuestions, ACommaLocaleChangesNothing)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    asked.real = 2.5;
    // With a decimal comma locale, "1,5" is still refused and "1.5" taken, so two dialogs and one
    // message.
    Run("dist", {"1,5", "1.5"});
    EXPECT_EQ(shown_, (std::vector<std::string>{"2.5", "2.5"}));
    EXPECT_EQ(asked.real, 1.5);
    EXPECT_EQ(frame_->MessageBoxes().size(), 1u);
}

TEST_F(NumberQuestions, IntegerUsesTheLanguageMessageAndCancelKeepsTheValue)
{
    asked.integer = 40;
    // "4.5" is refused as an integer, then the missing answer cancels. The caller's 40 stays and
    // kNumberCancelled is returned.
    Run("zoom", {"4.5", std::nullopt});
    EXPECT_EQ(shown_, (std::vector<std::string>{"40", "40"}));
    EXPECT_EQ(asked.result, kNumberCancelled);
    EXPECT_EQ(asked.integer, 40);
    ASSERT_EQ(frame_->MessageBoxes().size(), 1u);
    // Built from the NEED_NUMBER and TRY_AGAIN lines: each part starts with a capital, the first
    // ends with "!", and a line break joins them.
    EXPECT_EQ(frame_->MessageBoxes()[0], "Requires a number!\nPlease try again");

    // A leading blank does not stop the text counting as an integer.
    Run("zoom", {" -12"});
    EXPECT_EQ(asked.result, kNumberEntered);
    EXPECT_EQ(asked.integer, -12);
}

TEST(InputDialogWindow, ShowsTheCallersTextsAndReturnsTheTypedOne)
{
    CInputDlg dialog;
    dialog.value = "2.5";
    dialog.prompt = "angle";
    dialog.caption = "Specify an angle to rotate";
    // Called directly, without showing the window, to fill the widgets from the fields.
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.Edit()->text().toStdString(), "2.5");
    EXPECT_EQ(dialog.PromptLabel()->text().toStdString(), "angle");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Specify an angle to rotate");
    EXPECT_EQ(dialog.Edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog.OkButton()->text().toStdString(), GetLangString("Ok", "确定", true));
    dialog.Edit()->setText("45");
    // accept copies the edit's text back into value.
    dialog.accept();
    EXPECT_EQ(dialog.value, "45");

    CInputDlg hidden;
    // hiddenInput switches the edit to password echo.
    hidden.hiddenInput = true;
    hidden.OnInitDialog();
    EXPECT_EQ(hidden.Edit()->echoMode(), QLineEdit::Password);
}
