// The characters the evaluator treats as operators and separators.
#pragma once

#include <array>
#include <cstdint>

class ExprOperatorTable {
public:
    static constexpr int32_t EntryCount = 14;

    // The table's characters in their fixed order: + - * / & | . , ; ? : = > <
    char Entry(int32_t index) const { return (index >= 0 && index < EntryCount) ? Entries[index] : 0; }

    // The code by which an operator's computation is picked: a character's own code.
    int32_t CodeOf(char character) const { return static_cast<unsigned char>(character); }

private:
    static constexpr std::array<char, EntryCount> Entries = {'+', '-', '*', '/', '&', '|', '.',
                                                             ',', ';', '?', ':', '=', '>', '<'};
};

extern const ExprOperatorTable ExprOperators;

// True for the eight operator characters: + - * / & | > <
constexpr bool IsOperatorChar(char character)
{
    switch (character) {
    case '+': case '-': case '*': case '/': case '&': case '|': case '>': case '<':
        return true;
    default:
        return false;
    }
}
