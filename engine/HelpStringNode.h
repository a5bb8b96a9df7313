// A help-string line of the menu file: the status-bar text of every menu item and toolbar button
// with its ID name. The command ids are gathered once the menus and toolbars are numbered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HelpStringNode {
    // ID "[" text "]"; false when the ID or the text is empty.
    bool Parse(std::string_view line);
    bool GetText(int32_t commandId, std::string& out) const;

    std::string idName;
    std::vector<int32_t> commandIds;
    std::string text;
};
