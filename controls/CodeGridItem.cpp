/*
 * A grid item that edits its code in place, draws it split into two groups of four, and accepts
 * only 8-character replacements.
 */
#include "controls/CodeGridItem.h"

#include "controls/CPropertyGrid.h"
#include "controls/PointGridItem.h"
#include "platform/UiServices.h"

int CodeGridItem::GetEditKind()
{
    return EDIT_INPLACE;
}

void CodeGridItem::DrawValue(QPainter& dc, const QRect& rect, bool)
{
    // Padding to 8 keeps left and mid in range for shorter codes: "KESP0001" shows as "KESP-0001".
    const QString padded = code.leftJustified(8, QLatin1Char(' '));
    DrawGridItemText(dc, rect, *this, padded.left(4) + QLatin1Char('-') + padded.mid(4, 4));
}

QString CodeGridItem::GetEditText()
{
    return code;
}

bool CodeGridItem::SetEditText(const QString& text)
{
    if (text.size() != 8) {
        GetUiServices().ShowMessage("Invalid code: a code has 8 characters.");
        return false;
    }
    code = text;
    return true;
}
