// A sample custom item of the property grid: its value is a leaf chosen from a tree that drops down
// under the row (CCustomTreeCtrl), which hands the leaf's text back through SetValueText.
#pragma once

#include "controls/GridCustomItem.h"

#include <string>

class TreeGridItem : public GridCustomItem {
public:
    int GetEditKind() override;
    void DrawValue(QPainter& dc, const QRect& rect, bool selected) override;
    // Opens the tree from the row's bottom edge, 100 pixels high, with two folders of sample leaves.
    void ShowDropDown(const QRect& rect) override;
    // The chosen text becomes the value and the grid repaints; the grid's owner is not told.
    virtual void SetValueText(const std::string& text);
    const std::string& GetValue() const { return value_; }

private:
    std::string value_;
};
