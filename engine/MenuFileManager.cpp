/*
 * Reads the menu file line by line into the pull-down tree, toolbars, help strings and
 * accelerators, and passes language-package lines to the language table. Parse dispatches on each
 * "***" header, and every section reader stops at the next header and seeks the stream back so
 * that Parse reads that header again. After parsing, each accelerator that needs a macro takes one
 * from the menu item or toolbar button with its ID name. AssignCommandIds must run before id
 * lookups, since it numbers the items and gathers each help string's ids.
 */
#include "engine/MenuFileManager.h"

#include "drawing/LanguageTable.h"
#include "drawing/PathHelpers.h"
#include "drawing/StringHelpers.h"
#include "engine/AsciiCase.h"
#include "engine/MenuFileText.h"

#include <QFile>

#include <cstdlib>

namespace {

bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsSectionHeader(const std::string& text)
{
    return StartsWith(text, "***");
}

// The number after "***POP": an optional sign and leading digits; none read as 0.
int32_t PopupNumber(const std::string& header)
{
    // Skips the six characters of "***POP", so "***POP3" gives 3 and "***POPX" gives 0, which
    // Parse ignores.
    return static_cast<int32_t>(std::strtol(header.c_str() + 6, nullptr, 10));
}

}  // namespace

bool MenuFileManager::Load(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Parse(file);
    return true;
}

bool MenuFileManager::ReadLine(QIODevice& stream, std::string& text)
{
    std::string line;
    while (ReadTextLine(stream, line)) {
        const std::string_view trimmed = TrimMenuText(line);
        // Comment lines are recognised only after trimming, so indented "//" lines are skipped
        // too.
        if (trimmed.empty() || (trimmed.size() >= 2 && trimmed.substr(0, 2) == "//"))
            continue;
        text = std::string(trimmed);
        return true;
    }
    return false;
}

void MenuFileManager::Parse(QIODevice& stream)
{
    std::string line;
    bool endOfFile = false;
    while (!endOfFile && ReadLine(stream, line)) {
        if (StartsWith(line, "***MENUGROUP")) {
            // Keeps the text after the 12-character header and the one character that follows it.
            groupName_ = line.size() > 13 ? line.substr(13) : std::string();
        } else if (StartsWith(line, "***POP")) {
            const int32_t number = PopupNumber(line);
            // A popup outside 1..499 is not parsed; its lines match no header and are skipped
            // until the next section.
            if (number >= 1 && number <= 499)
                ParsePopup(stream, endOfFile);
        } else if (EqualsIgnoringAsciiCase(line, "***TOOLBARS")) {
            ParseToolbars(stream);
        } else if (EqualsIgnoringAsciiCase(line, "***HELPSTRINGS")) {
            ParseSection(stream, [this](const std::string& text) {
                HelpStringNode node;
                if (node.Parse(text))
                    helpStrings_.push_back(std::move(node));
            });
        } else if (EqualsIgnoringAsciiCase(line, "***ACCELERATORS")) {
            ParseSection(stream, [this](const std::string& text) {
                AcceleratorNode node;
                if (node.Parse(text))
                    accelerators_.push_back(std::move(node));
            });
        } else if (EqualsIgnoringAsciiCase(line, "***LANGUAGE_PACKAGE")) {
            ParseSection(stream, [](const std::string& text) { GetLanguageTable().ParseLine(text); });
        }
    }
    // Runs after every section is read, so an accelerator can name an item that appears later in
    // the file.
    FillAcceleratorMacros();
}

void MenuFileManager::ParsePopup(QIODevice& stream, bool& endOfFile)
{
    std::string line;
    if (!ReadLine(stream, line)) {
        endOfFile = true;
        return;
    }
    MenuNode& pullDown = root_.AddChild();
    // The first line after the header names the pull-down, minus its first two characters.
    pullDown.SetPullDownName(line.size() > 2 ? line.substr(2) : std::string());
    if (!ReadLine(stream, line)) {
        endOfFile = true;
        return;
    }
    // The second line is the pull-down's own item.
    pullDown.ParseItem(line);

    MenuNode* parent = &pullDown;
    int depth = 1;
    for (;;) {
        // Remembered so that a following header can be pushed back for Parse.
        const qint64 saved = stream.pos();
        if (!ReadLine(stream, line))
            return;
        if (IsSectionHeader(line)) {
            stream.seek(saved);
            return;
        }
        MenuNode& item = parent->AddChild();
        const int result = item.ParseItem(line);
        // A result of 1 makes the new item the parent of the following lines; a negative result
        // climbs that many levels, never below depth 0, so at depth 2 a result of -1 returns to
        // the pull-down.
        if (result == 1) {
            parent = &item;
            ++depth;
        }
        for (int up = result; up < 0 && depth > 0; ++up) {
            parent = parent->Parent();
            --depth;
        }
    }
}

void MenuFileManager::ParseToolbars(QIODevice& stream)
{
    std::string line;
    if (!ReadLine(stream, line))
        return;
    qint64 saved = stream.pos();
    bool more = true;
    // Each toolbar starts with a "**name" line followed by its header line; its buttons run until
    // the next line starting with "**", which either names the next toolbar or is a "***" header
    // that ends the loop.
    while (more && StartsWith(line, "**") && !IsSectionHeader(line)) {
        toolbars_.push_back(std::make_unique<ToolbarDef>());
        ToolbarDef& toolbar = *toolbars_.back();
        toolbar.name = line.substr(2);
        if (!ReadLine(stream, line))
            return;
        toolbar.ParseHeader(line);
        saved = stream.pos();
        while ((more = ReadLine(stream, line)) && !StartsWith(line, "**")) {
            // A button line that fails to parse leaves no button behind.
            if (!toolbar.AddButton().Parse(line))
                toolbar.RemoveLastButton();
            saved = stream.pos();
        }
    }
    // Puts back the line that ended the toolbars, whose start was saved before reading it.
    stream.seek(saved);
}

void MenuFileManager::ParseSection(QIODevice& stream, const std::function<void(const std::string&)>& lineHandler)
{
    std::string line;
    qint64 saved = stream.pos();
    while (ReadLine(stream, line)) {
        if (IsSectionHeader(line)) {
            stream.seek(saved);
            return;
        }
        lineHandler(line);
        saved = stream.pos();
    }
}

void MenuFileManager::FillAcceleratorMacros()
{
    for (AcceleratorNode& accelerator : accelerators_) {
        if (!accelerator.NeedsMacro() || root_.FindMacroById(accelerator.idName, accelerator.macro))
            continue;
        for (const auto& toolbar : toolbars_) {
            if (toolbar->FindMacroById(accelerator.idName, accelerator.macro))
                break;
        }
    }
}

int32_t MenuFileManager::AssignCommandIds(int32_t firstId)
{
    int32_t nextId = firstId;
    // One counter runs through the menu tree and then each toolbar, so toolbar ids follow the menu
    // ids.
    root_.AssignIds(nextId);
    for (auto& toolbar : toolbars_)
        toolbar->AssignIds(nextId);
    for (HelpStringNode& help : helpStrings_) {
        // Cleared first so that a second numbering does not add ids twice.
        help.commandIds.clear();
        root_.CollectIds(help.idName, help.commandIds);
        for (const auto& toolbar : toolbars_)
            toolbar->CollectIds(help.idName, help.commandIds);
    }
    return nextId;
}

bool MenuFileManager::GetMacro(int32_t id, std::string& macro) const
{
    // The menu tree is searched before the toolbars, in file order.
    if (root_.GetMacro(id, macro))
        return true;
    for (const auto& toolbar : toolbars_) {
        if (toolbar->GetMacro(id, macro))
            return true;
    }
    return false;
}

std::string MenuFileManager::GetMacro(int32_t id) const
{
    std::string macro;
    GetMacro(id, macro);
    return macro;
}

bool MenuFileManager::GetHelpString(int32_t id, std::string& text) const
{
    // Searched from the last record, so a help string written later wins for the same id.
    for (auto it = helpStrings_.rbegin(); it != helpStrings_.rend(); ++it) {
        if (it->GetText(id, text))
            return true;
    }
    return false;
}

bool MenuFileManager::GetToolTipText(int32_t id, std::string& text) const
{
    for (const auto& toolbar : toolbars_) {
        if (toolbar->GetToolTip(id, text))
            return true;
    }
    return false;
}

bool MenuFileManager::FindAccelerator(bool ctrl, bool shift, int32_t virtualKey, std::string& macro) const
{
    // Searched from the last record, so a later accelerator for the same keys wins.
    for (auto it = accelerators_.rbegin(); it != accelerators_.rend(); ++it) {
        if (it->Match(ctrl, shift, virtualKey, macro))
            return true;
    }
    return false;
}

const ToolbarDef* MenuFileManager::ToolbarOf(int32_t id) const
{
    for (const auto& toolbar : toolbars_) {
        if (toolbar->HasIdInRange(id))
            return toolbar.get();
    }
    return nullptr;
}

void MenuFileManager::PressToolbarButton(int32_t id)
{
    // The handler hears only of ids that lie in a toolbar, but the id is kept in any case so that
    // the release can check it again.
    if (ToolbarOf(id) && buttonCheckHandler_)
        buttonCheckHandler_(id, true);
    pressedButton_ = id;
}

void MenuFileManager::ReleaseToolbarButton()
{
    // 0 means no button is pressed.
    if (pressedButton_ == 0)
        return;
    if (ToolbarOf(pressedButton_) && buttonCheckHandler_)
        buttonCheckHandler_(pressedButton_, false);
    pressedButton_ = 0;
}
