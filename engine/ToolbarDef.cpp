/*
 * Parses the toolbar lines of the menu file into ToolbarDef and ToolbarButtonDef records, then
 * answers lookups on them. ParseHeader fills the toolbar's own fields. Button records are appended
 * with AddButton, filled by ToolbarButtonDef::Parse and can be taken back with RemoveLastButton.
 * AssignIds numbers the toolbar and its buttons from a counter the caller carries across toolbars.
 * After that, FindButton, GetMacro and GetToolTip map a command id back to its button, while
 * CollectIds and FindMacroById find buttons by their ID name without regard to case.
 */
#include "engine/ToolbarDef.h"

#include "drawing/StringHelpers.h"
#include "engine/AsciiCase.h"
#include "engine/MenuFileText.h"

namespace {

std::string_view DropUnderscore(std::string_view word)
{
    return !word.empty() && word.front() == '_' ? word.substr(1) : word;
}

// The keyword of "Keyword(arguments)" (a leading "_" and blanks before "(" allowed) and its
// arguments; false when the keyword is not the expected one or the arguments are empty. A missing
// ")" is harmless.
bool SplitCall(std::string_view content, std::string_view keyword, std::string_view& arguments)
{
    size_t position = 0;
    // With "(" and ")" as delimiters, the first token is the keyword and the second is the
    // argument text. For example, "_Button(a, b)" yields the word "Button" after DropUnderscore
    // and the arguments "a, b".
    const std::string_view word = DropUnderscore(TrimMenuText(NextToken(content, position, "()")));
    if (!EqualsIgnoringAsciiCase(word, keyword))
        return false;
    arguments = NextToken(content, position, "()");
    return !arguments.empty();
}

// The text without its first and last characters (the quotes).
std::string_view Unquote(std::string_view text)
{
    // Text of one character, or empty text, gives an empty view instead of computing size() - 2 on
    // a smaller size.
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
}

bool ParseDockSide(std::string_view text, ToolbarDef::DockSide& side)
{
    static constexpr struct {
        const char* name;
        ToolbarDef::DockSide side;
    } kSides[] = {{"Floating", ToolbarDef::kFloating}, {"Top", ToolbarDef::kTop},
                  {"Bottom", ToolbarDef::kBottom},     {"Left", ToolbarDef::kLeft},
                  {"Right", ToolbarDef::kRight}};
    // Names compare without regard to case and may carry a leading "_", so "_top" and "TOP" both
    // give kTop. An unknown name leaves side untouched and returns false.
    const std::string_view word = DropUnderscore(TrimMenuText(text));
    for (const auto& entry : kSides) {
        if (EqualsIgnoringAsciiCase(word, entry.name)) {
            side = entry.side;
            return true;
        }
    }
    return false;
}

bool ParseNumber(std::string_view text, int32_t& value)
{
    const std::string_view trimmed = TrimMenuText(text);
    // Blank text is refused before ParseInt is reached.
    return !trimmed.empty() && ParseInt(trimmed, value);
}

}  // namespace

bool ToolbarButtonDef::Parse(std::string_view line)
{
    size_t position = 0;
    // The text before "[" is the ID name and the bracketed text is the content; MenuLineTail later
    // takes what follows the brackets as the macro.
    idName = std::string(TrimMenuText(NextToken(line, position, "[]")));
    const std::string_view content = TrimMenuText(NextToken(line, position, "[]"));
    if (content.empty())
        return false;
    // Separators and the layer list return before the macro and icons are read, so those fields
    // keep whatever the record already held.
    if (content == "--") {
        kind = kSeparator;
        return true;
    }
    if (content == "_LayerList") {
        kind = kLayerList;
        tip = kLayerListTip;
        return true;
    }
    macro = std::string(MenuLineTail(line, position));
    std::string_view arguments;
    if (!SplitCall(content, "Button", arguments))
        return false;
    kind = kButton;

    size_t argument = 0;
    // The first argument is a quoted tip:label pair. For example, the quoted text Line:Draw:x
    // gives tip Line and label Draw, and anything after the second colon is dropped. A label is
    // kept only when both the tip and the label are non-empty. With no colon, the whole text is
    // the tip.
    const std::string_view quotedTip = TrimMenuText(NextToken(arguments, argument, ","));
    const std::string_view tipAndLabel = Unquote(quotedTip);
    const size_t colon = tipAndLabel.find(':');
    tip = std::string(tipAndLabel.substr(0, colon));
    label.clear();
    if (colon != std::string_view::npos) {
        std::string_view rest = tipAndLabel.substr(colon + 1);
        rest = rest.substr(0, rest.find(':'));
        if (!tip.empty() && !rest.empty())
            label = std::string(rest);
    }
    // A missing small icon rejects the line. The large icon is all the remaining argument text
    // after the second comma, trimmed and including any further commas. With no large icon, it
    // falls back to the small one, so a single icon name serves both sizes.
    smallIcon = std::string(TrimMenuText(NextToken(arguments, argument, ",")));
    if (smallIcon.empty())
        return false;
    const std::string_view large = argument < arguments.size() ? TrimMenuText(arguments.substr(argument))
                                                                : std::string_view();
    largeIcon = large.empty() ? smallIcon : std::string(large);
    return true;
}

bool ToolbarDef::ParseHeader(std::string_view line)
{
    size_t position = 0;
    idName = std::string(TrimMenuText(NextToken(line, position, "[]")));
    const std::string_view content = TrimMenuText(NextToken(line, position, "[]"));
    std::string_view arguments;
    if (content.empty() || !SplitCall(content, "Toolbar", arguments))
        return false;

    size_t argument = 0;
    caption = std::string(Unquote(TrimMenuText(NextToken(arguments, argument, ","))));
    if (!ParseDockSide(NextToken(arguments, argument, ","), dockSide))
        return false;
    // Only the exact word "Show" (after an optional "_", compared with case) sets show, so "show"
    // hides the toolbar. The shown field starts from the same value.
    show = DropUnderscore(TrimMenuText(NextToken(arguments, argument, ","))) == "Show";
    shown = show;
    // The numbers are read in order and && stops at the first that fails, leaving the later fields
    // as they were.
    return ParseNumber(NextToken(arguments, argument, ","), x) &&
           ParseNumber(NextToken(arguments, argument, ","), y) &&
           ParseNumber(NextToken(arguments, argument, ","), placement);
}

ToolbarButtonDef& ToolbarDef::AddButton()
{
    buttons.emplace_back();
    return buttons.back();
}

void ToolbarDef::RemoveLastButton()
{
    if (!buttons.empty())
        buttons.pop_back();
}

void ToolbarDef::AssignIds(int32_t& nextId)
{
    if (buttons.empty())
        return;
    // Example: with nextId 100 and the buttons button, separator, button, this gives toolbarId
    // 100, commandIds 101, 0 and 102, firstButtonId 101, lastButtonId 102, and leaves nextId at
    // 103. A toolbar of separators only ends with lastButtonId below firstButtonId, so no id is in
    // its range.
    toolbarId = nextId++;
    firstButtonId = nextId;
    for (ToolbarButtonDef& button : buttons)
        button.commandId = button.kind == ToolbarButtonDef::kSeparator ? 0 : nextId++;
    lastButtonId = nextId - 1;
}

bool ToolbarDef::HasIdInRange(int32_t commandId) const
{
    return commandId >= firstButtonId && commandId <= lastButtonId;
}

const ToolbarButtonDef* ToolbarDef::FindButton(int32_t commandId) const
{
    // Ids outside this toolbar's range are rejected before the scan; with the default range of 0
    // to -1 before AssignIds, nothing matches.
    if (!HasIdInRange(commandId))
        return nullptr;
    for (const ToolbarButtonDef& button : buttons) {
        if (button.commandId == commandId)
            return &button;
    }
    return nullptr;
}

bool ToolbarDef::GetMacro(int32_t commandId, std::string& macro) const
{
    const ToolbarButtonDef* button = FindButton(commandId);
    // Only a kButton record has a macro to hand out; GetToolTip, by contrast, answers for any kind
    // found.
    if (!button || button->kind != ToolbarButtonDef::kButton)
        return false;
    macro = button->macro;
    return true;
}

bool ToolbarDef::GetToolTip(int32_t commandId, std::string& tip) const
{
    const ToolbarButtonDef* button = FindButton(commandId);
    if (!button)
        return false;
    tip = button->tip;
    return true;
}

void ToolbarDef::CollectIds(std::string_view name, std::vector<int32_t>& ids) const
{
    for (const ToolbarButtonDef& button : buttons) {
        // Separators carry id 0 and are skipped. Several buttons may share an ID name, and each of
        // their ids is appended; ids is not cleared first.
        if (button.commandId != 0 && EqualsIgnoringAsciiCase(button.idName, name))
            ids.push_back(button.commandId);
    }
}

bool ToolbarDef::FindMacroById(std::string_view name, std::string& macro) const
{
    for (const ToolbarButtonDef& button : buttons) {
        // Returns the first plain button with the name, passing over separators and layer lists.
        if (button.kind == ToolbarButtonDef::kButton && EqualsIgnoringAsciiCase(button.idName, name)) {
            macro = button.macro;
            return true;
        }
    }
    return false;
}
