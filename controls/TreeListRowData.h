// The row record of the tree list: the texts, per-column cell kinds and option lists of one row, and
// one pointer that belongs to the user of the control (the layer list stores the layer there).
//
// A plain record: whoever fills rows (the layer list) builds them without a window, and the tree list
// takes ownership when a row is inserted.
#pragma once

#include "drawing/ColorRef.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// How a cell is edited (the value of a column's cell kind; a column without one is kind 0).
namespace TreeListCellKind {
constexpr int32_t kEdit = 0;         // a click opens the in-place edit box
constexpr int32_t kReadOnly = 1;     // not edited by the mouse (Enter still edits it)
constexpr int32_t kDoubleClick = 2;  // a double click is reported to the parent
constexpr int32_t kChoice = 3;       // a double click toggles between the column's first and last option
constexpr int32_t kDropDown = 4;     // a click opens a drop-down list of the column's options
}

struct TreeListRowData {
    void* owner = nullptr;                           // never dereferenced or freed by the control
    int32_t reserved = 0;
    std::map<int32_t, int32_t> cellKinds;            // column -> cell kind
    std::map<int32_t, std::vector<std::string>> options;  // column -> choices of kind-3 and kind-4 cells
    std::string text;                                // column 0
    std::vector<std::string> subItemTexts;           // column i + 1 at index i
    int32_t checked = 0;
    int32_t picture = -1;                            // -1 lets the control choose
    COLORREF labelBackground = 0xFFFFFFFF;           // none: the window colour

    // The column's cell kind; kEdit for a column without one.
    int32_t CellKind(int32_t column) const
    {
        const auto kind = cellKinds.find(column);
        return kind == cellKinds.end() ? TreeListCellKind::kEdit : kind->second;
    }
    // Stores a copy of the list as the column's options, in place of any earlier ones.
    void SetColumnOptions(int32_t column, const std::vector<std::string>& list) { options[column] = list; }
    // The text at index i of the sub-items; throws std::out_of_range for an index outside them.
    std::string GetSubItemText(int32_t i) const
    {
        if (i < 0 || static_cast<size_t>(i) >= subItemTexts.size())
            throw std::out_of_range("TreeListRowData::GetSubItemText");
        return subItemTexts[static_cast<size_t>(i)];
    }
    // Sets the text at index i, growing the array as needed.
    void SetSubItemText(int32_t i, const std::string& value)
    {
        if (i < 0)
            return;
        if (static_cast<size_t>(i) >= subItemTexts.size())
            subItemTexts.resize(static_cast<size_t>(i) + 1);
        subItemTexts[static_cast<size_t>(i)] = value;
    }
};
