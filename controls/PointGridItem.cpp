/*
 * Draws and edits a point item of the property grid as text: GetEditText prints both coordinates
 * with four decimals joined by the list separator, and SetEditText splits typed text on that
 * separator and reads each piece back. Both take the decimal and list separators from the owning
 * grid, falling back to '.' and ',' when the item has no owner.
 */
#include "controls/PointGridItem.h"

#include "controls/CPropertyGrid.h"
#include "platform/NumberText.h"

#include <QPainter>

#include <algorithm>

namespace {

char DecimalOf(const GridCustomItem& item)
{
    return item.owner ? item.owner->DecimalSeparator() : '.';
}

char ListOf(const GridCustomItem& item)
{
    return item.owner ? item.owner->ListSeparator() : ',';
}

double ReadNumber(const QString& piece, char decimal)
{
    std::string text = piece.toStdString();
    // The grid's decimal character becomes '.' before Atof, so with a decimal ',' the piece "1,5"
    // reads as 1.5.
    std::replace(text.begin(), text.end(), decimal, '.');
    return NumberText::Atof(text);
}

}  // namespace

void DrawGridItemText(QPainter& dc, const QRect& rect, const GridCustomItem& item, const QString& text)
{
    const int margin = item.owner ? item.owner->GetTextMargin() : CPropertyGrid::kTextMargin;
    const QRect area = rect.adjusted(margin, 0, 0, 0);
    if (area.width() <= 0)
        return;
    dc.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                dc.fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
}

int PointGridItem::GetEditKind()
{
    return EDIT_INPLACE;
}

void PointGridItem::DrawValue(QPainter& dc, const QRect& rect, bool)
{
    DrawGridItemText(dc, rect, *this, GetEditText());
}

QString PointGridItem::GetEditText()
{
    const char decimal = DecimalOf(*this);
    std::string text = NumberText::Printf("%.4f", x);
    std::string second = NumberText::Printf("%.4f", y);
    // Example: x 1.5 and y 2 with decimal ',' and list ';' give "1,5000;2,0000".
    std::replace(text.begin(), text.end(), '.', decimal);
    std::replace(second.begin(), second.end(), '.', decimal);
    return QString::fromStdString(text + ListOf(*this) + second);
}

bool PointGridItem::SetEditText(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char(ListOf(*this)), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return false;
    const char decimal = DecimalOf(*this);
    x = ReadNumber(pieces[0], decimal);
    y = ReadNumber(pieces[1], decimal);
    return true;
}
