/*
 * Reads one accelerator line: the ID before "[", the key text between the brackets, and the rest
 * as the macro. The keys are split at "+" into modifier words and one key name, which
 * KeyNameToVirtualKey turns into a code. Match compares a key press against the stored flags and
 * code.
 */
#include "engine/AcceleratorNode.h"

#include "drawing/StringHelpers.h"
#include "engine/AsciiCase.h"
#include "engine/MenuFileText.h"

namespace {

constexpr uint16_t kF1 = 0x70;
constexpr uint16_t kF2 = 0x71;

}  // namespace

uint16_t KeyNameToVirtualKey(std::string_view quotedName)
{
    if (quotedName.size() < 2 || quotedName.front() != '"' || quotedName.back() != '"')
        return 0;
    const std::string_view name = quotedName.substr(1, quotedName.size() - 2);
    static constexpr struct {
        const char* name;
        uint16_t key;
    } kNamedKeys[] = {{"INSERT", 0x2D}, {"DELETE", 0x2E}, {"ESCAPE", 0x1B}, {"BACK", 0x08},
                      {"UP", 0x26},     {"DOWN", 0x28},   {"LEFT", 0x25},   {"RIGHT", 0x27}};
    for (const auto& entry : kNamedKeys) {
        if (EqualsIgnoringAsciiCase(name, entry.name))
            return entry.key;
    }
    int32_t number = 0;
    // ParseInt alone would accept a sign or white space after the F, so the digit check on name[1]
    // rejects "F+5". "F5" gives 0x70 + 5 - 1 = 0x74.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && ParseInt(name.substr(1), number) &&
        name[1] >= '0' && name[1] <= '9' && number >= 1 && number <= 12)
        return static_cast<uint16_t>(kF1 + number - 1);
    // "NUMPAD3" gives 0x60 + 3 = 0x63.
    if (name.size() == 7 && StartsWithIgnoringAsciiCase(name, "NUMPAD") && name[6] >= '0' && name[6] <= '9')
        return static_cast<uint16_t>(0x60 + (name[6] - '0'));
    if (name.size() == 1) {
        const char c = name[0];
        // A single lower-case letter is folded to upper case, so "c" and "C" both give 0x43; any
        // other single byte is its own code.
        return static_cast<uint16_t>(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    return 0;
}

bool AcceleratorNode::Parse(std::string_view line)
{
    size_t position = 0;
    idName = std::string(TrimMenuText(NextToken(line, position, "[]")));
    const std::string_view keys = TrimMenuText(NextToken(line, position, "[]"));
    if (keys.empty())
        return false;
    macro = std::string(MenuLineTail(line, position));
    if (macro.empty() && idName.empty())
        return false;

    size_t keyPosition = 0;
    // Only three parts are read. An empty first part gives no key name and fails, later empty
    // parts are skipped, and a second key name replaces the first.
    for (int part = 0; part < 3; ++part) {
        const std::string_view piece = TrimMenuText(NextToken(keys, keyPosition, "+"));
        if (part > 0 && piece.empty())
            continue;
        if (EqualsIgnoringAsciiCase(piece, "CONTROL")) {
            control = true;
        } else if (EqualsIgnoringAsciiCase(piece, "SHIFT")) {
            shift = true;
        } else {
            key = KeyNameToVirtualKey(piece);
            if (key == 0)
                return false;
        }
    }
    if (control || shift)
        return true;
    // F1 and F2 alone belong to the message filter (help file, text window).
    return key != kF1 && key != kF2;
}

bool AcceleratorNode::Match(bool controlDown, bool shiftDown, int32_t virtualKey, std::string& out) const
{
    if (control != controlDown || shift != shiftDown || key != virtualKey || macro.empty())
        return false;
    out = macro;
    return true;
}
