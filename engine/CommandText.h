// Command texts (typed lines, menu, toolbar and accelerator macros) and the token queue they fill.
//
// Expansion of one text: a text that begins with "_" is queued whole, without its "_", as one token;
// otherwise the whole text is looked up as an alias and replaced by its macro, then split into words
// at blanks outside double quotes (quotes are dropped, \" gives a quote), and every "^C" (any case,
// inside quotes too) becomes a token of its own. A "^C" that starts a word makes the expansion a
// cancelling one: its tokens replace the whole queue; otherwise they go in front of what waits.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class AliasTable;

struct CommandToken {
    std::string text;
    // A literal token (a file name handed to a command) is taken as it is: never expanded, never a
    // cancel, never the wait mark "\", and answers a request without the typed text put in front.
    bool literal = false;
    // What the user typed for this token when that was not its text: the alias it was expanded
    // from, or the word with its leading "_". Messages about the command name it.
    std::string typed;
    const std::string& AsTyped() const { return typed.empty() ? text : typed; }
};

using TokenQueue = std::deque<CommandToken>;

// The cancel token "^C" (any case); a literal token never is one.
bool IsCancelToken(const CommandToken& token);
bool IsCancelToken(std::string_view text);

// Expands the text onto the queue; returns the number of tokens it gave (a "_" text gives one).
// `typed`: what the user typed for the text when that was not the text itself (an alias expanded
// before); it, or else the text, becomes the typed form of the command token of an expansion.
int32_t ExpandCommandText(const AliasTable& aliases, std::string_view text, TokenQueue& queue,
                          std::string_view typed = {});
// The same; true when the number of tokens is not 1.
bool ExpandCommandString(const AliasTable& aliases, std::string_view text, TokenQueue& queue);
