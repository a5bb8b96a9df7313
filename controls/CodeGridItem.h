// A sample custom item of the property grid: an 8-character code shown as two groups of four
// joined by "-", typed anew in the in-place edit.
#pragma once

#include "controls/GridCustomItem.h"

class CodeGridItem : public GridCustomItem {
public:
    int GetEditKind() override;
    void DrawValue(QPainter& dc, const QRect& rect, bool selected) override;
    QString GetEditText() override;
    // Exactly 8 characters replace the code; any other length is refused with a message.
    bool SetEditText(const QString& text) override;

    QString code = QStringLiteral("KESP0001");
};
