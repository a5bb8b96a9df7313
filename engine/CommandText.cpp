/*
 * Turns one command text into tokens placed at the front of a queue. A text starting with "_"
 * becomes a single token; otherwise the alias's macro, or the text itself, is split into words.
 * ExpandCommandText decides where the tokens go and which one carries what the user typed.
 */
#include "engine/CommandText.h"

#include "engine/AliasTable.h"
#include "engine/AsciiCase.h"

#include <vector>

namespace {

struct SplitResult {
    std::vector<std::string> tokens;
    bool cancelling = false;
};

// Quotes only toggle state and add nothing. A "^C" ends the pending word first: "ab^Ccd" gives ab,
// ^C and cd, and does not cancel because "ab" was pending.
SplitResult SplitCommandText(std::string_view text)
{
    SplitResult result;
    std::string word;
    bool inQuotes = false;
    const auto endWord = [&] {
        if (!word.empty()) {
            result.tokens.push_back(std::move(word));
            word.clear();
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char nextChar = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == ' ' && !inQuotes) {
            endWord();
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == '\\' && nextChar == '"') {
            word += '"';
            ++i;
        } else if (c == '^' && (nextChar == 'C' || nextChar == 'c')) {
            if (word.empty())
                result.cancelling = true;
            endWord();
            result.tokens.emplace_back("^C");
            ++i;
        } else {
            word += c;
        }
    }
    endWord();
    return result;
}

}  // namespace

bool IsCancelToken(std::string_view text)
{
    return EqualsIgnoringAsciiCase(text, "^C");
}

bool IsCancelToken(const CommandToken& token)
{
    return !token.literal && IsCancelToken(token.text);
}

int32_t ExpandCommandText(const AliasTable& aliases, std::string_view text, TokenQueue& queue,
                          std::string_view typed)
{
    const std::string_view asTyped = typed.empty() ? text : typed;
    // Skips alias lookup and splitting, so "_line a b" stays one token, "line a b".
    if (!text.empty() && text.front() == '_') {
        queue.push_front(CommandToken{std::string(text.substr(1)), false, std::string(asTyped)});
        return 1;
    }
    std::string_view expanded = text;
    const char* macro = aliases.Find(text);
    if (macro)
        expanded = macro;

    SplitResult split = SplitCommandText(expanded);
    if (split.cancelling)
        queue.clear();
    // The command of an alias's expansion (its first word after the cancels) is what the user typed.
    size_t commandIndex = split.tokens.size();
    // A plain text leaves commandIndex past the end, so none of its tokens gets a typed form.
    // Leading cancels are skipped: "^C^Cline" marks "line".
    if (macro || !typed.empty()) {
        commandIndex = 0;
        while (commandIndex < split.tokens.size() && IsCancelToken(split.tokens[commandIndex]))
            ++commandIndex;
    }
    // Pushed in reverse, so the tokens keep their order ahead of what waits.
    for (size_t i = split.tokens.size(); i-- > 0;) {
        std::string tokenTyped = i == commandIndex ? std::string(asTyped) : std::string();
        queue.push_front(CommandToken{std::move(split.tokens[i]), false, std::move(tokenTyped)});
    }
    return static_cast<int32_t>(split.tokens.size());
}

bool ExpandCommandString(const AliasTable& aliases, std::string_view text, TokenQueue& queue)
{
    // A "_" text and a one-word expansion both give 1, so both report false.
    return ExpandCommandText(aliases, text, queue) != 1;
}
