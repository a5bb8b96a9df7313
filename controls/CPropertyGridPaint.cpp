// The property grid's set-up, layout, scroll bar and painting. Painting leaves in every laid-out row
// the rectangles that the mouse and the editors use: a section's box and title, an item's name and
// value, and the selected item's editor button.
#include "controls/CPropertyGrid.h"

#include "controls/CDynDialogEx.h"
#include "controls/ControlPainting.h"
#include "controls/DialogControls.h"
#include "controls/GridCustomItem.h"
#include "platform/NumberText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <ctime>

namespace {

// The box spans x 2 to 10 and y+4 to y+12. The bars drawn at y+8 and x 6 are its centre lines,
// making a minus, or a plus when the section is closed. Titles start at x 14 and names at 18.
constexpr int kBoxLeft = 2;
constexpr int kBoxSize = 9;
constexpr int kBoxTop = 4;
constexpr int kTitleLeft = 14;
constexpr int kItemLeft = 10;
constexpr int kItemNameLeft = 18;
constexpr int kCellFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// The style's scroll-bar width; it both places the bar and narrows the painted area.
int ScrollBarWidth(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

// One line, vertically centred, cut with an ellipsis.
void DrawCellText(QPainter& dc, const QRect& rect, const QString& text)
{
    // A cell with no width draws nothing.
    if (rect.width() <= 0)
        return;
    const QString shown = dc.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    dc.drawText(rect, kCellFlags, shown);
}

// A date formatted with a strftime format, as the date items' display format is written.
QString FormatDate(const QDateTime& value, const QString& format)
{
    const QDate date = value.date();
    const QTime time = value.time();
    std::tm parts{};
    parts.tm_year = date.year() - 1900;
    parts.tm_mon = date.month() - 1;
    parts.tm_mday = date.day();
    parts.tm_hour = time.hour();
    parts.tm_min = time.minute();
    parts.tm_sec = time.second();
    // Qt numbers Monday 1 to Sunday 7, and % 7 turns Sunday into the 0 that tm expects. tm_yday
    // counts from 0.
    parts.tm_wday = date.dayOfWeek() % 7;
    parts.tm_yday = date.dayOfYear() - 1;
    char buffer[256];
    // strftime returns 0 when the result does not fit in 256 bytes, which gives an empty string.
    const size_t length = std::strftime(buffer, sizeof buffer, format.toUtf8().constData(), &parts);
    return QString::fromUtf8(buffer, int(length));
}

}  // namespace

// ---- Set-up ----

void CPropertyGrid::InitControl()
{
    // The divider starts at half the width.
    nameWidth_ = width() / 2;
    // The fonts are made once: the parent's font if there is a parent, otherwise Tahoma at 8.5
    // points, plus a bold copy.
    if (!fontsMade_) {
        if (parentWidget()) {
            normalFont_ = parentWidget()->font();
        } else {
            normalFont_ = QFont(QStringLiteral("Tahoma"));
            normalFont_.setPointSizeF(8.5);
        }
        boldFont_ = normalFont_;
        boldFont_.setWeight(QFont::Bold);
        fontsMade_ = true;
    }
    // A font 13 pixels high gives 17-pixel rows.
    rowHeight_ = QFontMetrics(normalFont_).height() + 4;
    // The OK and Cancel captions take the text of the parent dialog's IDOK and IDCANCEL controls
    // when these exist. They are filled only while empty, so later calls keep them.
    if (okText_.isEmpty()) {
        okText_ = QStringLiteral("OK");
        if (QWidget* ok = parentWidget() ? GetDlgItem(parentWidget(), IDOK) : nullptr)
            okText_ = GetWindowText(ok);
    }
    if (cancelText_.isEmpty()) {
        cancelText_ = QStringLiteral("Cancel");
        if (QWidget* cancel = parentWidget() ? GetDlgItem(parentWidget(), IDCANCEL) : nullptr)
            cancelText_ = GetWindowText(cancel);
    }
}

// ---- Layout and scroll bar ----

int CPropertyGrid::GetScrollOffset() const
{
    // A hidden, disabled bar gives offset 0, so content that fits draws from the top whatever
    // value the bar still holds.
    if (!scrollBar_ || !scrollBar_->isEnabled())
        return 0;
    return scrollBar_->value();
}

void CPropertyGrid::RecalcLayout()
{
    // The offset is read before the bar can be disabled below.
    const int position = GetScrollOffset();
    // Content is one row per header in mode 0 plus the rows of each section that shows items.
    // Three sections with one open section of 5 items, at 17 pixels a row, give 136.
    int content = 0;
    for (const auto& section : sections_) {
        if (displayMode_ == 0)
            content += rowHeight_;
        if (ShowsItems(*section))
            content += rowHeight_ * int(section->items.size());
    }
    const int client = height();
    if (content < client) {
        if (scrollBar_) {
            scrollBar_->setEnabled(false);
            scrollBar_->hide();
        }
        scrollBarShown_ = false;
    } else {
        // The bar is made once, on the first overflow, and later only shown or hidden.
        if (!scrollBar_) {
            scrollBar_ = new QScrollBar(Qt::Vertical, this);
            SetDlgCtrlID(scrollBar_, kScrollBarId);
            scrollBar_->setFocusPolicy(Qt::NoFocus);
            scrollBar_->setGeometry(width() - ScrollBarWidth(this), 0, ScrollBarWidth(this), client);
            connect(scrollBar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
                static const std::pair<int, int> codes[] = {
                    {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
                    {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
                    {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
                    {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
                    {QAbstractSlider::SliderToMinimum, SB_TOP},
                    {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
                    {QAbstractSlider::SliderMove, SB_THUMBTRACK},
                };
                // The requested thumb position is read first. The slider is then put back so that
                // only OnVScroll, through setValue, moves it, and the Qt action is handed on as
                // the matching code.
                const int thumb = scrollBar_->sliderPosition();
                // The bar moves only as OnVScroll decides.
                scrollBar_->setSliderPosition(scrollBar_->value());
                for (const auto& [qtAction, code] : codes) {
                    if (qtAction == action)
                        OnVScroll(code, thumb);
                }
            });
            // Any change of value repaints, whether it comes from OnVScroll or from RecalcLayout.
            connect(scrollBar_, &QAbstractSlider::valueChanged, this, [this] { update(); });
        }
        scrollBar_->setEnabled(true);
        // The highest position is the content height less one page, as the platform's bar keeps it.
        scrollBar_->setRange(0, content - client);
        scrollBar_->setPageStep(client);
        scrollBar_->setSingleStep(std::max(rowHeight_, 1));
        // The old position is kept, and setValue clamps it into the new range.
        scrollBar_->setValue(std::min(position, content));
        scrollBar_->show();
        scrollBarShown_ = true;
    }
    update();
}

void CPropertyGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bar stays on the right edge at full height. The layout is redone because the height
    // decides the page size and whether a bar is needed.
    if (scrollBar_)
        scrollBar_->setGeometry(width() - ScrollBarWidth(this), 0, ScrollBarWidth(this), height());
    RecalcLayout();
}

// ---- Painting ----

int CPropertyGrid::PaintedWidth() const
{
    // Rows and their rectangles end at the bar, so they never reach under it.
    return width() - (scrollBarShown_ ? ScrollBarWidth(this) : 0);
}

void CPropertyGrid::paintEvent(QPaintEvent*)
{
    const int position = GetScrollOffset();
    const int w = PaintedWidth();
    const int h = height();
    QPainter dc(this);
    const QPen shadePen(QColorOf(shadeColor_), 1);
    const QPen titlePen(QColorOf(titleColor_), 1);
    dc.setFont(normalFont_);
    dc.fillRect(QRect(0, 0, w, h), QColorOf(backColor_));
    dc.setBackgroundMode(Qt::TransparentMode);

    // With no sections, only the message is drawn, word-wrapped in the middle half, and no
    // rectangles are set.
    if (sections_.empty()) {
        dc.setPen(QColorOf(textColor_));
        dc.drawText(QRect(w / 4, 10, w - w / 2, h - 10), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                    emptyMessage_);
        return;
    }

    // Rows start above the top by the scroll offset.
    int y = -position;
    // Mode 1 lists every item of every section, without headers, sorted by name. For equal names,
    // stable_sort keeps section order.
    if (displayMode_ == 1) {
        std::vector<GridItem*> items;
        for (const auto& section : sections_) {
            for (const auto& item : section->items)
                items.push_back(item.get());
        }
        // Byte order of the names, as a plain string comparison sorts them.
        std::stable_sort(items.begin(), items.end(),
                         [](const GridItem* a, const GridItem* b) { return a->name.toUtf8() < b->name.toUtf8(); });
        for (GridItem* item : items) {
            LayOutItem(dc, *item, w, y);
            y += rowHeight_;
        }
        return;
    }

    const int r = rowHeight_;
    for (const auto& section : sections_) {
        // Every header's rectangles are reset each pass. An unpainted header keeps a full-row
        // title rectangle at its content position, so BringFocusIntoView can scroll to it, and an
        // empty box, so it can't be toggled.
        section->boxRect = QRect();
        section->titleRect = QRect(0, y, w, r);
        // A header is drawn only when its row meets the widget.
        if (displayMode_ == 0 && y + r > 0 && y < h) {
            if (shadeTitles_)
                dc.fillRect(QRect(0, y, w, r), QColorOf(shadeColor_));
            dc.setPen(shadePen);
            if (drawLines_) {
                dc.drawLine(0, y, w, y);
                dc.drawLine(0, y + r, w, y + r);
            }
            if (drawDivider_)
                dc.drawLine(nameWidth_, y, nameWidth_, y + r);
            section->boxRect = QRect(kBoxLeft, y + kBoxTop, kBoxSize, kBoxSize);
            FrameRect(dc, section->boxRect, QColorOf(titleColor_));
            dc.setPen(titlePen);
            dc.drawLine(4, y + 8, 8, y + 8);
            if (section->collapsed)
                dc.drawLine(6, y + 6, 6, y + 10);
            // The title rectangle narrows to start right of the box, so box and title hits never
            // overlap.
            section->titleRect = QRect(QPoint(kTitleLeft, y), QPoint(w - 1, y + r - 1));
            dc.setFont(boldFont_);
            if (section->id == focusedSection_) {
                // The focused header gets a dotted frame around its title text, 6 pixels wider
                // than the text.
                const QSize extent = dc.fontMetrics().size(Qt::TextSingleLine, section->title);
                const int top = y + (r - extent.height()) / 2;
                QPen dotted(QColorOf(titleColor_), 1, Qt::DotLine);
                dc.setPen(dotted);
                dc.drawRect(QRect(kTitleLeft, top, extent.width() + 6 - 1, extent.height() - 1));
            }
            dc.setPen(QColorOf(titleColor_));
            DrawCellText(dc, QRect(QPoint(kItemNameLeft, y), QPoint(w - 1, y + r - 1)), section->title);
            dc.setFont(normalFont_);
        }
        // Headers take a row only in mode 0; in the other modes items follow each other directly.
        if (displayMode_ == 0)
            y += r;
        if (ShowsItems(*section)) {
            for (const auto& item : section->items) {
                LayOutItem(dc, *item, w, y);
                y += r;
            }
        }
    }
}

void CPropertyGrid::LayOutItem(QPainter& dc, GridItem& item, int width, int y)
{
    // Every laid-out item first gets a full-row name rectangle and no value rectangle. DrawItem
    // replaces both only for rows on screen, so an item off screen can't be hit on its value, but
    // its row can still be scrolled to.
    item.nameRect = QRect(0, y, width, rowHeight_);
    item.valueRect = QRect();
    if (y + rowHeight_ > 0 && y < height())
        DrawItem(dc, width, kItemLeft, y, item);
}

void CPropertyGrid::DrawItem(QPainter& dc, int width, int x, int y, GridItem& item)
{
    const int r = rowHeight_;
    const int n = nameWidth_;
    dc.setFont(normalFont_);
    if (shadeTitles_)
        dc.fillRect(QRect(0, y, x + 4, r), QColorOf(shadeColor_));
    dc.setPen(QPen(QColorOf(shadeColor_), 1));
    if (drawLines_)
        dc.drawLine(0, y + r, width, y + r);
    if (drawDivider_)
        dc.drawLine(n, y, n, y + r);

    int valueEnd = width;
    const bool selected = item.id == selectedItem_;
    const int kind = GetEditorKind(item);
    // A selected, editable, non-custom item gets a square button one row high at the right, and
    // its value area stops before it. Painting is what sets buttonRect_ for the hit tests.
    if (selected && item.editable && kind != EDIT_CUSTOM) {
        valueEnd = width - r;
        buttonRect_ = QRect(QPoint(width - r, y), QPoint(width - 1, y + r - 1));
        if (kind == EDIT_INPLACE) {
            // For in-place kinds no button is drawn. Instead the button rectangle covers the whole
            // value column from the divider, so a press anywhere on the value captures the mouse,
            // and the release opens the editor.
            buttonRect_.setLeft(n);
        } else {
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = buttonRect_;
            option.state = QStyle::State_Enabled | (buttonPressed_ ? QStyle::State_Sunken : QStyle::State_Raised);
            style()->drawControl(QStyle::CE_PushButtonBevel, &option, &dc, this);
            // A drop-down kind shows an arrow; a dialog kind shows "...".
            if (kind == EDIT_DROPDOWN) {
                QStyleOption arrow = option;
                arrow.rect = buttonRect_.adjusted(3, 3, -3, -3);
                style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &dc, this);
            } else {
                dc.setFont(boldFont_);
                dc.setPen(QColorOf(textColor_));
                dc.drawText(buttonRect_, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("..."));
                dc.setFont(normalFont_);
            }
        }
    }
    // The name ends one pixel before the divider, and the value starts on it.
    item.nameRect = QRect(QPoint(0, y), QPoint(n - 1, y + r - 1));
    item.valueRect = QRect(QPoint(n, y), QPoint(valueEnd - 1, y + r - 1));
    const QRect valueText = item.valueRect.adjusted(kTextMargin, 0, 0, 0);

    if (selected) {
        // The selection fill covers only the name part, from the title indent to the divider.
        dc.fillRect(QRect(QPoint(kTitleLeft, y), QPoint(n - 1, y + r - 1)), QColorOf(focusColor_));
        dc.setPen(QColorOf(focusTextColor_));
    } else {
        dc.setPen(QColorOf(textColor_));
    }
    DrawCellText(dc, QRect(QPoint(kItemNameLeft, y), QPoint(n - 2, y + r - 1)), item.name);

    const QColor valueColor = QColorOf(item.editable ? editableColor_ : disabledColor_);
    if (item.type == IT_CUSTOM) {
        // A custom item paints its own value with the pen already set; save and restore keep its
        // changes from leaking into later rows.
        dc.save();
        dc.setPen(valueColor);
        if (item.custom)
            item.custom->DrawValue(dc, item.valueRect, selected);
        dc.restore();
        return;
    }
    // The value is bold when it is modified and boldModified_ is set, or when it is editable and
    // boldEditables_ is set.
    const bool bold = (item.IsModified() && boldModified_) || (item.editable && boldEditables_);
    dc.setFont(bold ? boldFont_ : normalFont_);
    dc.setPen(valueColor);
    if (item.value.undefined) {
        DrawCellText(dc, valueText, undefinedText_);
        return;
    }
    if (item.type == IT_COLOR) {
        const int left = valueText.left();
        // The swatch is one row height wide and inset 3 pixels top and bottom, and the text starts
        // 6 pixels to its right.
        const QRect swatch(QPoint(left, y + 3), QPoint(left + r - 1, y + r - 3));
        FrameRect(dc, swatch, QColorOf(textColor_));
        dc.fillRect(swatch.adjusted(1, 1, -1, -1), QColorOf(item.value.color));
        dc.setPen(valueColor);
        DrawCellText(dc, QRect(QPoint(left + r + 6, y), valueText.bottomRight()), DisplayText(item, 0));
        return;
    }
    DrawCellText(dc, valueText, DisplayText(item, valueText.width()));
}

QString CPropertyGrid::FormatReal(const QString& format, double value) const
{
    // The default format is %g. Every '.' in the result becomes decimal_, so 2.5 with ',' shows as
    // "2,5"; this includes any '.' in the format's own literal text.
    const std::string pattern = format.isEmpty() ? std::string("%g") : format.toStdString();
    QString text = QString::fromStdString(NumberText::Printf(pattern.c_str(), value));
    if (decimal_ != '.')
        text.replace(QLatin1Char('.'), QLatin1Char(decimal_));
    return text;
}

QString CPropertyGrid::DisplayText(const GridItem& item, int textWidth) const
{
    // The first option serves as the format for numbers and dates; for combos the options are the
    // entries.
    const QString format = item.options.isEmpty() ? QString() : item.options.front();
    switch (item.type) {
    case IT_STRING:
        return item.value.textValue;
    case IT_TEXT: {
        QString text = item.value.textValue;
        // Each CR LF pair becomes the single marker string, which keeps multi-line text on one
        // row.
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("?"));
    }
    case IT_INT: {
        const std::string pattern = format.isEmpty() ? std::string("%d") : format.toStdString();
        return QString::fromStdString(NumberText::Printf(pattern.c_str(), item.value.intValue));
    }
    case IT_REAL:
        return FormatReal(format, item.value.realValue);
    case IT_COMBO: {
        const int index = item.value.intValue;
        // An index outside the entries, such as -1, falls back to the stored text.
        return index >= 0 && index < item.options.size() ? item.options[index] : item.value.textValue;
    }
    case IT_BOOL:
        return item.value.boolValue ? trueText_ : falseText_;
    case IT_DATE:
    case IT_DATETIME: {
        const QDateTime& value = item.value.dateValue;
        // A null date shows as empty, and one that is set but invalid shows a fixed message.
        if (value.isNull())
            return QString();
        if (!value.isValid())
            return QStringLiteral("Invalid DateTime");
        if (!format.isEmpty())
            return FormatDate(value, format);
        // Without a format, the current locale's short format is used, showing the date alone for
        // IT_DATE.
        const QLocale locale;
        return item.type == IT_DATE ? locale.toString(value.date(), QLocale::ShortFormat)
                                    : locale.toString(value, QLocale::ShortFormat);
    }
    case IT_FILE:
    case IT_FOLDER:
        // The path is cut to 1024 characters and then elided in the middle to the width, so both
        // its start and its file name stay visible. A negative width counts as 0.
        return QFontMetrics(normalFont_).elidedText(item.value.textValue.left(1024), Qt::ElideMiddle,
                                                    std::max(textWidth, 0));
    case IT_COLOR:
        return QString::fromStdString(NumberText::Printf("%d; %d; %d", RedOf(item.value.color),
                                                         GreenOf(item.value.color), BlueOf(item.value.color)));
    case IT_FONT:
        return QString::fromStdString(NumberText::Printf("%s; %dpt", item.value.font.family().toUtf8().constData(),
                                                         item.value.font.pointSize()));
    default:
        return QString();
    }
}
