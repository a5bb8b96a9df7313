// The property grid's mouse, keyboard and scrolling: selecting items and focusing sections, opening
// and closing sections, dragging the divider, the editor button, double-clicks, the arrow keys and
// the scroll bar and wheel. Hit tests use the rectangles the last painting left.
#include "controls/CPropertyGrid.h"

#include "controls/GridCustomItem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// A press or hover counts as on the divider when its x is within 2 pixels of nameWidth_: with
// nameWidth_ 120, x from 118 to 122.
constexpr int kDividerGrab = 3;  // pixels either side of the divider that start a drag

}  // namespace

// Maps an item's type to how its value is edited. A custom item asks its own handler, and a custom
// item without one falls back to EDIT_CUSTOM, as does any unlisted type. The kind decides which
// button DrawItem paints and what a release or double-click opens.
int CPropertyGrid::GetEditorKind(const GridItem& item) const
{
    switch (item.type) {
    case IT_CUSTOM:
        return item.custom ? item.custom->GetEditKind() : EDIT_CUSTOM;
    case IT_STRING:
    case IT_INT:
    case IT_REAL:
        return EDIT_INPLACE;
    case IT_COMBO:
    case IT_BOOL:
    case IT_DATE:
        return EDIT_DROPDOWN;
    case IT_TEXT:
    case IT_DATETIME:
    case IT_FILE:
    case IT_FOLDER:
    case IT_COLOR:
    case IT_FONT:
        return EDIT_DIALOG;
    default:
        return EDIT_CUSTOM;
    }
}

// Tab does not move the focus out of the grid.
bool CPropertyGrid::focusNextPrevChild(bool)
{
    return false;
}

// Flipping the state changes the content height, so the layout and scroll range are redone.
// RecalcLayout ends in update(), which repaints.
void CPropertyGrid::ToggleSection(GridSection& section)
{
    section.collapsed = !section.collapsed;
    RecalcLayout();
}

// ---- Mouse ----

void CPropertyGrid::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go straight to the base handler, with no focus change and no editor closed.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // Taking the focus and closing any open editor come before every hit test, so a press anywhere
    // ends the current edit.
    setFocus(Qt::MouseFocusReason);
    CloseEditor();
    // buttonRect_ is the selected item's editor button from the last paint. A press on it captures
    // the mouse until release, and buttonPressed_ paints it sunken.
    if (buttonRect_.contains(point)) {
        buttonCaptured_ = true;
        buttonPressed_ = true;
        update();
        return;
    }
    // A custom item whose handler claims the press, by OnButtonDown returning true, captures the
    // mouse; the later moves and the release go to that handler.
    if (GridItem* item = SelectedRecord();
        item && item->type == IT_CUSTOM && GetEditorKind(*item) == EDIT_CUSTOM && item->custom
        && item->custom->OnButtonDown(item->valueRect, point)) {
        customCaptured_ = true;
        update();
        return;
    }
    // On the divider a drag starts. lastPoint_ anchors the deltas that mouseMoveEvent adds to
    // nameWidth_.
    if (std::abs(point.x() - nameWidth_) < kDividerGrab) {
        setCursor(Qt::SizeHorCursor);
        dragging_ = true;
        lastPoint_ = point;
        update();
        return;
    }
    // Past this point focus and selection are cleared and the button forgotten, so a press on
    // empty space leaves nothing selected. The button comes back only when painting draws a
    // selected item again.
    focusedSection_ = -1;
    selectedItem_ = -1;
    buttonRect_ = QRect();
    // Headers are hit-tested only in display mode 0, the one mode that paints them. A press on the
    // box toggles the section, while a press on the title only focuses it.
    if (displayMode_ == 0) {
        for (const auto& section : sections_) {
            if (section->boxRect.contains(point)) {
                focusedSection_ = section->id;
                ToggleSection(*section);
                return;
            }
            if (section->titleRect.contains(point)) {
                focusedSection_ = section->id;
                update();
                return;
            }
        }
    }
    for (const auto& section : sections_) {
        if (!ShowsItems(*section))
            continue;
        for (const auto& item : section->items) {
            // A press on a focusable row's name or value selects it. For in-place and drop-down
            // kinds, a press on the value sets openOnRelease_, so the editor opens on release
            // rather than on press.
            const bool inValue = item->valueRect.contains(point);
            if ((item->nameRect.contains(point) || inValue) && IsFocusable(*item)) {
                selectedItem_ = item->id;
                const int kind = GetEditorKind(*item);
                if (inValue && (kind == EDIT_INPLACE || kind == EDIT_DROPDOWN))
                    openOnRelease_ = true;
                update();
                return;
            }
        }
    }
    QWidget::mousePressEvent(event);
    update();
}

void CPropertyGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Captures are served in the same order that mousePressEvent grants them.
    if (customCaptured_) {
        if (GridItem* item = SelectedRecord(); item && item->custom)
            item->custom->OnMouseMove(item->valueRect, point);
        update();
    } else if (buttonCaptured_) {
        // The button looks pressed only while the pointer is over it; moving off and releasing
        // opens nothing.
        buttonPressed_ = buttonRect_.contains(point);
        update();
    } else if (dragging_) {
        setCursor(Qt::SizeHorCursor);
        // The divider follows the pointer's delta, kept between a fifth and four fifths of the
        // width. With a width of 500 that is 100 to 400.
        nameWidth_ += point.x() - lastPoint_.x();
        const int w = width();
        if (nameWidth_ < w / 5)
            nameWidth_ = w / 5;
        if (nameWidth_ > w * 4 / 5)
            nameWidth_ = w * 4 / 5;
        lastPoint_ = point;
        update();
    } else if (!popup_) {
        // The hover cursor changes only while no popup editor is open.
        setCursor(std::abs(point.x() - nameWidth_) < kDividerGrab ? Qt::SizeHorCursor : Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(event);
}

void CPropertyGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (customCaptured_) {
        // The capture ends before OnButtonUp runs, so the handler sees a finished gesture.
        customCaptured_ = false;
        update();
        if (GridItem* item = SelectedRecord(); item && item->custom)
            item->custom->OnButtonUp(item->valueRect, point);
        return;
    }
    if (buttonCaptured_ || openOnRelease_) {
        buttonCaptured_ = false;
        buttonPressed_ = false;
        update();
        GridItem* item = SelectedRecord();
        // A release counts only over the button, or, for openOnRelease_, over the selected item's
        // value. Anywhere else both flags clear and nothing opens.
        if (!buttonRect_.contains(point) && !(openOnRelease_ && item && item->valueRect.contains(point))) {
            openOnRelease_ = false;
            QWidget::mouseReleaseEvent(event);
            return;
        }
        openOnRelease_ = false;
        if (!item)
            return;
        // In-place and drop-down kinds open the popup editor, dialog kinds open the dialog, and a
        // custom item's handler gets the release.
        const int kind = GetEditorKind(*item);
        if (kind == EDIT_INPLACE || kind == EDIT_DROPDOWN)
            OpenPopupEditor();
        else if (kind == EDIT_DIALOG)
            OpenDialogEditor();
        else if (item->custom)
            item->custom->OnButtonUp(item->valueRect, point);
        return;
    }
    if (dragging_) {
        // nameWidth_ already holds the final position from the moves, so ending the drag only
        // restores the cursor.
        dragging_ = false;
        setCursor(Qt::ArrowCursor);
    }
    QWidget::mouseReleaseEvent(event);
}

void CPropertyGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Acts on whatever the press that came just before selected or focused.
    GridItem* item = SelectedRecord();
    if (!item) {
        // With no item selected, a double-click on a focused header opens or closes that section.
        if (GridSection* section = Section(focusedSection_))
            ToggleSection(*section);
    } else if (item->type == IT_BOOL && item->editable && !item->value.undefined) {
        // A defined, editable boolean flips and the owner is told.
        item->value.boolValue = !item->value.boolValue;
        NotifyOwner(item->id);
        update();
    } else if (item->type == IT_COMBO && item->editable && !item->value.undefined && !item->options.isEmpty()) {
        const int count = int(item->options.size());
        // A combo steps to its next option and wraps around: with 3 options, index 2 goes to 0,
        // and an index below 0 also goes to 0.
        item->value.intValue = item->value.intValue < 0 ? 0 : (item->value.intValue + 1) % count;
        NotifyOwner(item->id);
        update();
    } else if (GetEditorKind(*item) == EDIT_DIALOG) {
        OpenDialogEditor();
    }
    // The double-click stands in for the second press: it is not handled as one.
    event->accept();
}

// ---- Keyboard ----

void CPropertyGrid::keyPressEvent(QKeyEvent* event)
{
    // The characters come from the key's text, so the main keyboard and the keypad give the same
    // result.
    const QString text = event->text();
    GridSection* focused = Section(focusedSection_);
    if (text == QStringLiteral("*")) {
        OpenAllSections(true);
    } else if (text == QStringLiteral("/")) {
        OpenAllSections(false);
    } else if (text == QStringLiteral("+") || text == QStringLiteral("-")) {
        if (focused) {
            // '+' opens and '-' closes the focused section; without a focused section the keys do
            // nothing.
            focused->collapsed = text == QStringLiteral("-");
            RecalcLayout();
        }
    } else {
        switch (event->key()) {
        case Qt::Key_Down:
            FocusNext();
            break;
        case Qt::Key_Up:
            FocusPrevious();
            break;
        case Qt::Key_Left:
            // Left closes an open focused section and otherwise moves up. Right opens a closed one
            // and otherwise moves down.
            if (focused && !focused->collapsed) {
                focused->collapsed = true;
                RecalcLayout();
            } else {
                FocusPrevious();
            }
            break;
        case Qt::Key_Right:
            if (focused && focused->collapsed) {
                focused->collapsed = false;
                RecalcLayout();
            } else {
                FocusNext();
            }
            break;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

// The rows in focus order: in display mode 0 each section's header, then the items of every section
// that is open (of every section in the other modes). Visit returns true to stop.
template <class Visit>
void CPropertyGrid::WalkRows(Visit visit) const
{
    for (const auto& section : sections_) {
        if (displayMode_ == 0 && visit(section->id, -1, true))
            return;
        if (!ShowsItems(*section))
            continue;
        for (const auto& item : section->items) {
            // Every item is visited with its focusable flag, so callers skip the unfocusable ones
            // yet can still find the current row among them.
            if (visit(-1, item->id, IsFocusable(*item)))
                return;
        }
    }
}

std::pair<int, int> CPropertyGrid::FindNextFocus(int sectionId, int itemId) const
{
    std::pair<int, int> result{-1, -1};
    // With nothing focused, the first focusable row is the answer.
    const bool fromStart = sectionId == -1 && itemId == -1;
    bool passed = fromStart;
    WalkRows([&](int section, int item, bool focusable) {
        if (passed && focusable) {
            result = {section, item};
            return true;
        }
        // The current row only marks the point after which the next focusable row is taken; it is
        // never the result of its own pass.
        if ((section != -1 && section == sectionId) || (item != -1 && item == itemId))
            passed = true;
        return false;
    });
    // Nothing after the current row means a wrap to the top, so the last row leads to the first
    // focusable one. The recursion happens at most once, and with no focusable row at all the
    // answer is (-1, -1).
    if (result.first == -1 && result.second == -1 && !fromStart)
        return FindNextFocus(-1, -1);
    return result;
}

void CPropertyGrid::FocusNext()
{
    const auto [section, item] = FindNextFocus(focusedSection_, selectedItem_);
    focusedSection_ = section;
    selectedItem_ = item;
    BringFocusIntoView();
}

void CPropertyGrid::FocusPrevious()
{
    // The previous row is the focusable row whose next row is the current one. From the first row
    // the wrap makes that the last row. Since a focusable row's successor is never (-1, -1), Up
    // does nothing while nothing is focused. The -2 pair marks that nothing was found.
    const std::pair<int, int> current{focusedSection_, selectedItem_};
    std::pair<int, int> found{-2, -2};
    WalkRows([&](int section, int item, bool focusable) {
        if (focusable && FindNextFocus(section, item) == current) {
            found = {section, item};
            return true;
        }
        return false;
    });
    if (found.first == -2)
        return;
    focusedSection_ = found.first;
    selectedItem_ = found.second;
    BringFocusIntoView();
}

void CPropertyGrid::BringFocusIntoView()
{
    QRect row;
    if (const GridSection* section = Section(focusedSection_))
        row = section->titleRect;
    else if (const GridItem* item = Item(selectedItem_))
        row = item->nameRect;
    // The rectangles come from the last paint. A row that is cut by an edge, or lies outside the
    // widget, shows less than a full row height, so the view scrolls to put the row's top at the
    // top. row.top() plus the offset is the row's position in the content.
    if (!row.isEmpty() && row.intersected(rect()).height() != rowHeight_)
        OnVScroll(SB_THUMBPOSITION, row.top() + GetScrollOffset());
    update();
}

// ---- Scrolling ----

void CPropertyGrid::OnVScroll(int code, int thumbPosition)
{
    // Nothing scrolls while the bar is hidden, and an end-of-scroll code is ignored.
    if (!scrollBar_ || !scrollBarShown_ || code == SB_ENDSCROLL)
        return;
    // Scrolling takes the focus, so the arrow keys act on the grid afterwards.
    setFocus(Qt::OtherFocusReason);
    const int minimum = scrollBar_->minimum();
    const int position = scrollBar_->value();
    const int highest = scrollBar_->maximum();  // the content height less one page
    const int page = height();
    int target = position;
    switch (code) {
    case SB_LINEUP:
        // Line steps move one row height and page steps one widget height, kept within the range.
        target = std::max(position - rowHeight_, minimum);
        break;
    case SB_PAGEUP:
        target = std::max(position - page, minimum);
        break;
    case SB_LINEDOWN:
        target = std::min(position + rowHeight_, highest);
        break;
    case SB_PAGEDOWN:
        target = std::min(position + page, highest);
        break;
    case SB_TOP:
        target = minimum;
        break;
    case SB_BOTTOM:
        target = highest;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Thumb moves that would go nowhere, or push further past either end, are dropped. Any
        // other target is still kept in range by setValue.
        if (thumbPosition == position || (position <= minimum && thumbPosition < position)
            || (position >= highest && thumbPosition > position))
            return;
        target = thumbPosition;
        break;
    default:
        return;
    }
    scrollBar_->setValue(target);
    update();
}

void CPropertyGrid::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Each whole notch of 120 units scrolls three rows, and smaller deltas scroll nothing. A delta
    // of 240 gives six line steps.
    const int steps = std::abs(delta) / 120 * 3;
    for (int i = 0; i < steps; ++i)
        OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    event->accept();
}
