// The keyword popup of an input request: one item per option written in brackets in the prompt
// ("Specify next point or [Close]"), with command ids from 40000 downwards. The frame shows it as a
// popup menu; a chosen item comes back to the message filter as WM_COMMAND with its id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KeywordMenuItem {
    int32_t id = 0;
    std::string text;  // "&" marks the mnemonic after every "(" of the option
};

struct KeywordMenu {
    static constexpr int32_t kFirstId = 40000;

    std::vector<KeywordMenuItem> items;

    bool IsEmpty() const { return items.empty(); }
    void Clear() { items.clear(); }
    const KeywordMenuItem* FindItem(int32_t id) const
    {
        for (const KeywordMenuItem& item : items) {
            if (item.id == id)
                return &item;
        }
        return nullptr;
    }
};
