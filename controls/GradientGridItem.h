// A sample custom item of the property grid: a colour gradient between two colours, each end chosen
// with the colour dialog from a "..." button at its side while the row is selected.
#pragma once

#include "controls/GridCustomItem.h"
#include "drawing/ColorRef.h"

class GradientGridItem : public GridCustomItem {
public:
    int GetEditKind() override;
    void DrawValue(QPainter& dc, const QRect& rect, bool selected) override;
    bool OnButtonDown(const QRect& rect, QPoint point) override;
    void OnMouseMove(const QRect& rect, QPoint point) override;
    void OnButtonUp(const QRect& rect, QPoint point) override;

    COLORREF first = MakeColorRef(0, 0, 0);
    COLORREF second = MakeColorRef(0, 255, 0);
    int pressedPart = 0;  // 0 none, 1 the left button, 2 the right button

private:
    int PartAt(const QRect& rect, QPoint point) const;
};
