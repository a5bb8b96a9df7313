// What the tree list reports to its parent when an edit of a cell ends (WM_CAD_TREELIST_ENDEDIT): the
// row and column, the new text and the row's data, whose owner pointer belongs to the list's user
// (the layer panel stores the layer there). The parent's answer accepts (non-zero) or refuses the
// new text.
#pragma once

#include <cstdint>
#include <string>

struct TreeListRowData;
class TreeListNode;

struct TreeListEditInfo {
    int32_t row = -1;
    int32_t column = -1;
    std::string newText;
    TreeListRowData* rowData = nullptr;
    TreeListNode* node = nullptr;  // the row's node in the tree list
};
