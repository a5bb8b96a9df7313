// A point in a property grid row: its two coordinates shown as "x,y" with four decimals, typed anew
// in the in-place edit. The grid's number separators apply: with a decimal comma the coordinates
// are separated by the list separator instead.
#pragma once

#include "controls/GridCustomItem.h"

#include <cstdint>

class PointGridItem : public GridCustomItem {
public:
    PointGridItem() = default;
    PointGridItem(int16_t tagValue, double xValue, double yValue) : tag(tagValue), x(xValue), y(yValue) {}

    int GetEditKind() override;
    void DrawValue(QPainter& dc, const QRect& rect, bool selected) override;
    QString GetEditText() override;
    // Two non-empty pieces between separators (leading and repeated separators skipped) become x and
    // y; a further piece is ignored. Anything less leaves the point and answers false.
    bool SetEditText(const QString& text) override;

    int16_t tag = 0;  // for the owner; the item does not read it
    double x = 0.0;
    double y = 0.0;
};

// Text drawn in a custom item's value area as the grid draws its own values: from the text margin,
// one line, vertically centred, cut with an ellipsis.
void DrawGridItemText(QPainter& dc, const QRect& rect, const GridCustomItem& item, const QString& text);
