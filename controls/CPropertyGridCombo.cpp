/*
 * Shows a frameless popup list that the grid fills with entries and then reports one entry's index
 * back to the grid as a list-pick message. showEvent sets the height from the entry count once the
 * font is known. Every paint and every move clamps the highlight through Limited, so a starting
 * index out of range lands on the nearest entry. A mouse press inside starts tracking, moves
 * follow it and the release reports. Enter reports, while Escape or a press outside closes without
 * a choice.
 */
#include "controls/CPropertyGridCombo.h"

#include "controls/CPropertyGrid.h"
#include "controls/ControlPainting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CPropertyGridCombo::CPropertyGridCombo(CPropertyGrid* grid, const QRect& screenRect)
    : QWidget(grid, Qt::Popup | Qt::FramelessWindowHint), grid_(grid)
{
    setGeometry(screenRect);
    setFocusPolicy(Qt::StrongFocus);
}

void CPropertyGridCombo::SetColors(COLORREF background, COLORREF text, COLORREF highlight, COLORREF highlightText)
{
    background_ = background;
    text_ = text;
    highlight_ = highlight;
    highlightText_ = highlightText;
}

void CPropertyGridCombo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each row is the font height plus four pixels. With a font 13 pixels high, rows are 17, and
    // three entries give 3 * 17 + 2 = 53 pixels: one frame pixel at the top and one at the bottom.
    rowHeight_ = QFontMetrics(font_).height() + 4;
    resize(width(), int(entries_.size()) * rowHeight_ + 2);
    setFocus(Qt::PopupFocusReason);
}

int CPropertyGridCombo::Limited(int index) const
{
    // With no entries the result is -1, so no row is painted as highlighted.
    if (entries_.isEmpty())
        return -1;
    // With three entries, 5 becomes 2 and -1 becomes 0, so an unset highlight shows the first
    // entry.
    return std::clamp(index, 0, int(entries_.size()) - 1);
}

void CPropertyGridCombo::paintEvent(QPaintEvent*)
{
    highlighted_ = Limited(highlighted_);
    QPainter dc(this);
    dc.setFont(font_);
    dc.fillRect(rect(), QColorOf(background_));
    FrameRect(dc, rect(), QColorOf(text_));
    for (int i = 0; i < entries_.size(); ++i) {
        // Row i runs from y = 1 + i * rowHeight_ to (i + 1) * rowHeight_, inside the one-pixel
        // frame.
        const QRect entry(QPoint(1, 1 + i * rowHeight_), QPoint(width() - 2, (i + 1) * rowHeight_));
        if (i == highlighted_) {
            QPen dotted(QColorOf(text_), 1, Qt::DotLine);
            dc.setPen(dotted);
            dc.drawRect(entry.adjusted(0, 0, -1, -1));
            dc.fillRect(entry.adjusted(1, 1, -1, -1), QColorOf(highlight_));
            dc.setPen(QColorOf(highlightText_));
        } else {
            dc.setPen(QColorOf(text_));
        }
        dc.drawText(entry.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entries_[i]);
    }
}

void CPropertyGridCombo::HighlightAt(int y)
{
    // The row is y divided by the row height, and the max guards against a zero height. For
    // example, y = 40 with 17-pixel rows gives row 2, and rows past the end clamp to the last.
    highlighted_ = Limited(y / std::max(rowHeight_, 1));
    update();
}

void CPropertyGridCombo::mousePressEvent(QMouseEvent* event)
{
    // A press outside the popup closes it without a choice.
    if (!rect().contains(event->position().toPoint())) {
        close();
        return;
    }
    HighlightAt(event->position().toPoint().y());
    tracking_ = true;
}

void CPropertyGridCombo::mouseMoveEvent(QMouseEvent* event)
{
    if (tracking_)
        HighlightAt(event->position().toPoint().y());
}

void CPropertyGridCombo::mouseReleaseEvent(QMouseEvent*)
{
    // A release with no press inside the popup before it reports nothing.
    if (!tracking_)
        return;
    tracking_ = false;
    update();
    Report();
}

void CPropertyGridCombo::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Execute:
        Report();
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        highlighted_ = Limited(highlighted_ - 1);
        update();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        highlighted_ = Limited(highlighted_ + 1);
        update();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CPropertyGridCombo::Report()
{
    // grid_ is a QPointer, so it is null once the grid is gone and nothing is sent.
    if (grid_)
        grid_->Send(WM_CAD_PROPGRID_LISTPICK, static_cast<uintptr_t>(Limited(highlighted_)), 0);
}
