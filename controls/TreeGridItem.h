// The tree item of the property grid: a row whose value is chosen from a tree that drops down under
// its cell.
//
// Stands in for the property grid's tree item until the property grid is built: it only keeps the
// chosen text, which is what the drop-down tree hands it.
#pragma once

#include <string>

class TreeGridItem {
public:
    virtual ~TreeGridItem() = default;
    // Stores the text as the item's value (the grid repaints the row).
    virtual void SetChosenText(const std::string& text) { value_ = text; }
    const std::string& GetValue() const { return value_; }

private:
    std::string value_;
};
