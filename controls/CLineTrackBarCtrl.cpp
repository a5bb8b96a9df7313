/*
 * Keeps slider records, each with a range, a step in pixels per unit and an optional buddy widget
 * of the parent. The first record is drawn into an offscreen image, which paintEvent copies to the
 * window. Until AddSlider has run there is no current record, and SetPos, GetPos and the mouse do
 * nothing. SetPos and a left-button drag clamp the position, redraw, write the buddy and call the
 * change callback.
 */
#include "controls/CLineTrackBarCtrl.h"

#include "controls/DialogControls.h"
#include "display/OffscreenDC.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <new>

int TrackBarWindowWidth(const TrackSlider& slider)
{
    // For the range -100..100 with step 1 the width is 200 + 11 = 211: 5 pixels left of min and
    // room for the thumb's half width of 5 to the right of max.
    return (slider.max - slider.min) * slider.step + 11;
}

int TrackBarXOfPosition(const TrackSlider& slider, int32_t position)
{
    return kTrackBarMargin + (position - slider.min) * slider.step;
}

int32_t TrackBarPositionAtX(const TrackSlider& slider, int x)
{
    // With min -100 and step 1, x = 55 gives (55 - 5) / 1 - 100 = -50; the clamp keeps points
    // beyond either end at min or max.
    return std::clamp((x - kTrackBarMargin) / slider.step + slider.min, slider.min, slider.max);
}

CLineTrackBarCtrl::CLineTrackBarCtrl(QWidget* parent) : QWidget(parent)
{
    // Before the first slider the class background shows: the stock light grey brush.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(colours);
}

CLineTrackBarCtrl::~CLineTrackBarCtrl() = default;

int CLineTrackBarCtrl::AddSlider(int buddyId, COLORREF colour, int32_t min, int32_t initial, int32_t max,
                                 int32_t step, int32_t focusBuddy, int32_t noBuddyText)
{
    dragging_ = false;
    TrackSlider* added = nullptr;
    try {
        auto slider = std::make_unique<TrackSlider>();
        slider->colour = colour;
        slider->min = min;
        slider->max = max;
        slider->initial = initial;
        slider->position = initial;
        // A step below 1 is raised to 1, so TrackBarPositionAtX never divides by zero.
        slider->step = std::max(step, 1);
        slider->noBuddyText = noBuddyText;
        slider->focusBuddy = focusBuddy;
        added = slider.get();
        sliders_.push_back(std::move(slider));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    resize(TrackBarWindowWidth(*added), kHeight);
    // The current record is always the first one, whichever slider was just appended.
    current_ = sliders_.front().get();
    if (picture_.isNull())
        DrawPicture();
    update();
    current_->buddy = buddyId == -1 ? nullptr : GetDlgItem(parentWidget(), buddyId);
    if (!added->noBuddyText)
        WriteBuddyText();
    return 1;
}

void CLineTrackBarCtrl::SetPos(int32_t value)
{
    if (!current_)
        return;
    value = std::clamp(value, current_->min, current_->max);
    // An unchanged position returns before drawing, so the buddy is not rewritten and the callback
    // is not called.
    if (value == current_->position)
        return;
    current_->position = value;
    DrawPicture();
    repaint();
    if (!current_->noBuddyText)
        WriteBuddyText();
    if (changeCallback)
        changeCallback(changeContext, this);
}

int32_t CLineTrackBarCtrl::GetPos() const
{
    return current_ ? current_->position : 0;
}

void CLineTrackBarCtrl::DrawPicture()
{
    if (picture_.isNull()) {
        picture_ = QImage(size(), QImage::Format_RGB32);
        if (picture_.isNull())
            return;
    }
    QPainter dc(&picture_);
    // The fill takes the application palette, not the light grey set on this widget in the
    // constructor.
    dc.fillRect(picture_.rect(), QApplication::palette().color(QPalette::Window));  // the active border colour
    const TrackSlider& slider = *current_;
    const int range = (slider.max - slider.min) * slider.step;
    dc.setPen(QPen(ToQColor(slider.colour), 1));
    dc.drawLine(kTrackBarMargin, 5, kTrackBarMargin + range, 5);
    // Ticks run from y 0 to 4 at min, at the initial value and at max; the track itself lies at y
    // 5.
    for (int x : {kTrackBarMargin, TrackBarXOfPosition(slider, slider.initial), kTrackBarMargin + range})
        dc.drawLine(x, 0, x, 4);
    const int x0 = TrackBarXOfPosition(slider, slider.position);
    // A closed triangle with its tip at y 6 under the position and its base at y 11, 5 pixels to
    // each side.
    const QPoint thumb[] = {{x0, 6}, {x0 - 5, 11}, {x0 + 5, 11}, {x0, 6}};
    dc.drawPolyline(thumb, 4);
}

void CLineTrackBarCtrl::WriteBuddyText()
{
    if (current_ && current_->buddy)
        SetWindowText(current_->buddy, QString::number(current_->position));
}

void CLineTrackBarCtrl::paintEvent(QPaintEvent*)
{
    // Before the first slider there is no image, and the auto-filled grey background shows
    // instead.
    if (picture_.isNull())
        return;
    QPainter dc(this);
    dc.drawImage(QRect(QPoint(0, 0), size()), picture_, QRect(QPoint(0, 0), size()));
}

void CLineTrackBarCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !current_)
        return;
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    // A press moves the thumb without reporting the change; the drag that follows reports.
    current_->position = TrackBarPositionAtX(*current_, event->position().toPoint().x());
    DrawPicture();
    update();
    if (!current_->noBuddyText)
        WriteBuddyText();
    if (current_->buddy && current_->focusBuddy == 1)
        current_->buddy->setFocus(Qt::OtherFocusReason);
}

void CLineTrackBarCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // Only a drag with the left button alone and no modifier keys moves the thumb, and it goes
    // through SetPos, so each step is reported.
    if (current_ && event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier)
        SetPos(TrackBarPositionAtX(*current_, event->position().toPoint().x()));
}

void CLineTrackBarCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}
