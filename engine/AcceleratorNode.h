// An accelerator line of the menu file: Control and Shift flags, a virtual key and the macro it runs.
// A line without a macro takes that of the menu item or toolbar button with its ID after the parse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The virtual-key code of a key name written in double quotes ("C", "DELETE", "F5"); 0 when unknown.
uint16_t KeyNameToVirtualKey(std::string_view quotedName);

struct AcceleratorNode {
    // ID "[" keys "]" macro, keys being up to three parts joined by "+".
    bool Parse(std::string_view line);
    // Exactly these modifiers and this key, and a macro to run. Alt is not looked at.
    bool Match(bool controlDown, bool shiftDown, int32_t virtualKey, std::string& out) const;
    bool NeedsMacro() const { return !idName.empty() && macro.empty(); }

    std::string idName;
    bool control = false;
    bool shift = false;
    uint16_t key = 0;
    std::string macro;
};
