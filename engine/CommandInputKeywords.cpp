// Keyword lists of input requests and the keyword popup built from a prompt.
#include "engine/CommandInput.h"

#include "engine/AsciiCase.h"

namespace {

// Views into the text passed to SplitKeyword, valid only as long as that text lives.
struct KeywordParts {
    std::string_view full;
    std::string_view abbreviation;  // empty when the keyword has none
};

// "3Points,3P": full word and the abbreviation after the comma; "Noextend": the first run of
// capital letters is the abbreviation.
KeywordParts SplitKeyword(std::string_view keyword)
{
    const size_t comma = keyword.find(',');
    if (comma != std::string_view::npos)
        return {keyword.substr(0, comma), keyword.substr(comma + 1)};
    // Without a comma, "Noextend" gives the abbreviation "N". "3points" has no capital, so start
    // and end both reach the end and the abbreviation is empty.
    size_t start = 0;
    while (start < keyword.size() && !(keyword[start] >= 'A' && keyword[start] <= 'Z'))
        ++start;
    size_t end = start;
    while (end < keyword.size() && keyword[end] >= 'A' && keyword[end] <= 'Z')
        ++end;
    return {keyword, keyword.substr(start, end - start)};
}

// For "Noextend" (abbreviation "N"), "n", "noextend" and "noe" match. So does "nd", because it
// starts with N and lies somewhere inside the full word; containment is not a prefix test. "ext"
// fails because it does not start with N.
bool KeywordMatches(const KeywordParts& keyword, std::string_view text)
{
    if (keyword.abbreviation.empty())
        return EqualsIgnoringAsciiCase(text, keyword.full);
    return EqualsIgnoringAsciiCase(text, keyword.abbreviation) || EqualsIgnoringAsciiCase(text, keyword.full) ||
           (StartsWithIgnoringAsciiCase(text, keyword.abbreviation) && ContainsIgnoringAsciiCase(keyword.full, text));
}

// An option as a popup item: "&" after every "(", so "Close(C)" shows C as its mnemonic.
std::string MenuItemText(std::string_view option)
{
    std::string text;
    for (const char c : option) {
        text += c;
        if (c == '(')
            text += '&';
    }
    return text;
}

}  // namespace

bool CommandInput::MatchKeyword(const InputRequest& request, std::string& text)
{
    if (request.keywords.empty())
        return false;
    std::string_view typed = text;
    // A leading underscore is dropped before matching.
    if (!typed.empty() && typed.front() == '_')
        typed.remove_prefix(1);
    if (typed.empty())
        return false;
    const std::string_view list = request.keywords;
    size_t position = 0;
    // Keywords are separated by single blanks. On a match, text is replaced by the full word, so
    // the caller sees "Noextend" rather than what was typed.
    while (position <= list.size()) {
        size_t blank = list.find(' ', position);
        if (blank == std::string_view::npos)
            blank = list.size();
        const std::string_view keyword = list.substr(position, blank - position);
        // Two blanks in a row end the list.
        if (keyword.empty())
            return false;
        const KeywordParts parts = SplitKeyword(keyword);
        if (KeywordMatches(parts, typed)) {
            text = std::string(parts.full);
            return true;
        }
        position = blank + 1;
    }
    return false;
}

bool CommandInput::BuildKeywordMenu(InputRequest& request, KeywordMenu& menu)
{
    menu.Clear();
    request.lowestMenuId = kNoKeywordMenuId;
    const std::string_view prompt = request.prompt;
    if (prompt.empty())
        return false;
    size_t i = 0;
    // A "]" before the first "[" means the prompt has no option list.
    for (; i < prompt.size() && prompt[i] != '['; ++i) {
        if (prompt[i] == ']')
            return false;
    }
    if (i == prompt.size())
        return false;
    // Ids count down from kFirstId, one per non-empty option. For example, "[Close(C)/Undo(U)]"
    // gives kFirstId to "Close(&C)" and kFirstId - 1 to "Undo(&U)". Empty options between two
    // slashes take no id, and text after the last slash with no closing "]" is not added.
    int32_t nextId = KeywordMenu::kFirstId;
    std::string item;
    for (++i; i < prompt.size(); ++i) {
        const char c = prompt[i];
        if (c != '/' && c != ']') {
            item += c;
            continue;
        }
        if (!item.empty()) {
            menu.items.push_back(KeywordMenuItem{nextId, MenuItemText(item)});
            --nextId;
            item.clear();
        }
        if (c == ']')
            break;
    }
    if (menu.items.empty())
        return false;
    // The last item holds the lowest id, which KeywordFromMenuId uses as its lower bound.
    request.lowestMenuId = menu.items.back().id;
    return true;
}

bool CommandInput::KeywordFromMenuId(int32_t commandId, const KeywordMenu& menu, std::string& keyword)
{
    if (menu.IsEmpty() || commandId < menu.items.back().id || commandId > KeywordMenu::kFirstId)
        return false;
    const KeywordMenuItem* item = menu.FindItem(commandId);
    if (!item)
        return false;
    const size_t ampersand = item->text.find('&');
    if (ampersand == std::string::npos) {
        // An option without a letter in brackets ("Close" in English) is its own keyword.
        if (item->text.empty())
            return false;
        keyword = item->text;
        return true;
    }
    // "Close(&C)" yields "C"; with no ")" after the "&", the rest of the text is taken.
    const size_t close = item->text.find(')', ampersand + 1);
    std::string found = item->text.substr(ampersand + 1, close == std::string::npos ? std::string::npos
                                                                                    : close - ampersand - 1);
    if (found.empty())
        return false;
    keyword = std::move(found);
    return true;
}
