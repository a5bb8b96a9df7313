/*
 * Asks the command-thread user for a real number or an integer through the shell's input dialog,
 * and asks again until the text parses or the user cancels. Each round builds a fresh dialog from
 * the factory, fills it, runs it modally through CmdDoModal and reads the text back. A refused
 * entry shows a message box and starts the next round from the caller's original value.
 */
#include "shell/InputDialog.h"

#include "drawing/LanguageTable.h"
#include "drawing/StringHelpers.h"
#include "engine/CommandApi.h"
#include "engine/CommandFrame.h"

#include <memory>

namespace {

// Shows the dialog with the caller's text (a refused entry is not shown again); false on cancel,
// otherwise the entered text.
bool AskText(const std::string& caption, const std::string& prompt, const std::string& initial, std::string& text)
{
    std::unique_ptr<InputDialog> dialog = MakeCommandDialogAs<InputDialog>(kInputDialog);
    dialog->value = initial;
    dialog->prompt = prompt;
    dialog->caption = caption;
    // Any result other than IDOK counts as cancel, including the 2 that the plain dialog returns
    // when the shell's window is not there.
    if (CmdDoModal(*dialog) != IDOK)
        return false;
    text = dialog->value;
    return true;
}

} // namespace

int32_t InputDoubleDialog(const std::string& caption, const std::string& prompt, double& value)
{
    const std::string initial = FormatRealTrimmed(value, 6);
    for (;;) {
        std::string text;
        if (!AskText(caption, prompt, initial, text))
            return kNumberCancelled;
        // The caller's value is written only after a successful parse, so a cancel leaves it as it
        // was.
        double number = 0.0;
        if (ParseDouble(text, number)) {
            value = number;
            return kNumberEntered;
        }
        CmdMessageBox(GetLangString("NotANumber", "不是有效的数字!\n请重新输入。", false).c_str(), MB_OK, 0);
    }
}

int32_t InputIntDialog(const std::string& caption, const std::string& prompt, int32_t& value)
{
    const std::string initial = std::to_string(value);
    for (;;) {
        std::string text;
        if (!AskText(caption, prompt, initial, text))
            return kNumberCancelled;
        // As with the real number, the caller's value changes only after ParseInt accepts the
        // text.
        int32_t number = 0;
        if (ParseInt(text, number)) {
            value = number;
            return kNumberEntered;
        }
        const std::string message = GetLangString("NEED_NUMBER", "不是有效的数字", true) + "!\n" +
                                    GetLangString("TRY_AGAIN", "请重新输入。", true);
        CmdMessageBox(message.c_str(), MB_OK, 0);
    }
}
