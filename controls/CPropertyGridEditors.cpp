// The property grid's editors: opening the in-place edit, the drop-down list and calendar and the
// dialog editors, checking and storing what they hand back, and telling the owner.
#include "controls/CPropertyGrid.h"

#include "controls/CDynDialogEx.h"
#include "controls/CPropertyGridCombo.h"
#include "controls/CPropertyGridEdit.h"
#include "controls/CPropertyGridMonthCalCtrl.h"
#include "controls/ControlPainting.h"
#include "controls/GridCustomItem.h"
#include "platform/NumberText.h"
#include "platform/UiServices.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

#include <algorithm>

namespace {

// The title of the folder browser: the last folder item's title text.
QString& FolderBrowserTitle()
{
    // As a function-local static, ChooseFolderDialog writes each folder item's title here and
    // BrowseForFolder reads it back, so the title survives between the two calls. Until the first
    // folder item is edited it keeps this default text.
    static QString title = QStringLiteral("Choose a directory");
    return title;
}

// The window styles of the dialog editors' controls.
constexpr uint32_t kChildVisible = WindowStyle::kChild | WindowStyle::kVisible;
// The tab stop puts the dialog editors' edits, pickers and buttons into keyboard navigation.
constexpr uint32_t kChildVisibleTab = kChildVisible | WindowStyle::kTabStop;
constexpr uint32_t kEditMultiLineStyles = 0x00100000 | 0x00200000 | 0x0004 | 0x0040 | 0x0080 | 0x1000;
constexpr uint32_t kExClientEdge = 0x00000200;
constexpr uint32_t kDateRightAlign = 0x0020;
constexpr uint32_t kDateTimeFormat = 0x0009;

// "Text files|*.txt|All|*.*|" as the file dialog's "Text files (*.txt);;All (*.*)".
QString QtFileFilter(const QString& filter)
{
    // Empty parts are skipped, so a trailing '|' adds nothing. The parts then pair up as a
    // description followed by a pattern.
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList pairs;
    // A last description with no pattern after it is dropped. Semicolons inside a pattern become
    // spaces, so "Images|*.png;*.jpg|" gives "Images (*.png *.jpg)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        pairs.append(parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                     QLatin1Char(')'));
    return pairs.join(QStringLiteral(";;"));
}

}  // namespace

// ---- Opening ----

void CPropertyGrid::OpenPopupEditor()
{
    // Only an editable selected record gets an editor, and its editor kind chooses between a
    // drop-down and the in-place edit.
    GridItem* item = SelectedRecord();
    if (!item || !item->editable)
        return;
    const int kind = GetEditorKind(*item);
    const QRect button = buttonRect_;
    // column covers the selected row's value column, from nameWidth_ to the button's right edge.
    // below has the same width and starts one row lower, 100 pixels tall. With a button top of 40
    // and rows of 18, below spans y 58 to 157.
    const QRect column(QPoint(nameWidth_, button.top()), QPoint(button.right(), button.bottom()));
    const QRect below(QPoint(nameWidth_, button.top() + rowHeight_), QPoint(button.right(), button.top() + rowHeight_ + 99));
    if (kind == EDIT_DROPDOWN) {
        // Custom items show their own drop-down over the value column. A drop-down item of any
        // other type opens nothing.
        if (item->type == IT_CUSTOM && item->custom)
            item->custom->ShowDropDown(column);
        else if (item->type == IT_DATE)
            OpenCalendar(*item, below);
        else if (item->type == IT_COMBO || item->type == IT_BOOL)
            OpenList(*item, below);
    } else if (kind == EDIT_INPLACE) {
        OpenEdit(*item);
    }
}

void CPropertyGrid::OpenCalendar(GridItem& item, const QRect& below)
{
    // popup_ holds the calendar so that OnDatePick can read its date and CloseEditor can remove
    // it.
    auto* calendar = new CPropertyGridMonthCalCtrl(this);
    popup_ = calendar;
    if (item.value.dateValue.isValid())
        calendar->setSelectedDate(item.value.dateValue.date());
    const QSize size = calendar->minimumSizeHint();
    // The calendar is right-aligned with the value column: its right edge is mapped to the screen
    // and the calendar extends leftward by its size-hint width.
    const QPoint topRight = mapToGlobal(QPoint(below.right() + 1, below.top()));
    calendar->setGeometry(QRect(QPoint(topRight.x() - size.width(), topRight.y()), size));
    calendar->show();
}

void CPropertyGrid::OpenList(GridItem& item, const QRect& below)
{
    // The list is a top-level popup, so it takes screen coordinates. Its height is reset to fit
    // its entries when it is shown.
    auto* list = new CPropertyGridCombo(this, QRect(mapToGlobal(below.topLeft()), below.size()));
    popup_ = list;
    list->SetColors(backColor_, textColor_, focusColor_, focusTextColor_);
    list->SetListFont(normalFont_);
    // True comes first, so index 0 means true, which OnListPick relies on. An undefined value
    // leaves the highlight unset, and the list shows the first entry.
    if (item.type == IT_BOOL) {
        list->AddEntry(trueText_);
        list->AddEntry(falseText_);
        if (!item.value.undefined)
            list->SetHighlighted(item.value.boolValue ? 0 : 1);
    } else {
        for (const QString& option : item.options)
            list->AddEntry(option);
        if (!item.value.undefined)
            list->SetHighlighted(item.value.intValue);
    }
    list->show();
}

void CPropertyGrid::OpenEdit(GridItem& item)
{
    const QRect rect = buttonRect_.adjusted(1, 2, 0, 0);
    QString start;
    // Strings always start from their text. Undefined numbers and types with no branch here start
    // with an empty edit.
    if (item.type == IT_STRING)
        start = item.value.textValue;
    else if (item.type == IT_INT && !item.value.undefined)
        start = QString::number(item.value.intValue);
    else if (item.type == IT_REAL && !item.value.undefined)
        start = FormatReal(QString(), item.value.realValue);
    else if (item.type == IT_CUSTOM && item.custom)
        start = item.custom->GetEditText();
    auto* edit = new CPropertyGridEdit(this, rect, start);
    popup_ = edit;
    edit->SetColors(backColor_, textColor_);
    edit->setFont(normalFont_);
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
}

void CPropertyGrid::CloseEditor()
{
    // popup_ is cleared before hiding. Hiding a focused edit hands its text to OnEditDone, which
    // calls CloseEditor again, and that inner call then finds popup_ null and returns without
    // deleting twice.
    QPointer<QWidget> editor = popup_;
    popup_ = nullptr;
    if (!editor)
        return;
    // Hiding a focused edit makes it commit; the object goes once its own handlers have returned.
    editor->hide();
    editor->deleteLater();
}

// ---- What the popups hand back ----

void CPropertyGrid::OnListPick(int index)
{
    // A pick is ignored once the selection is no longer a combo or bool item.
    GridItem* item = SelectedRecord();
    if (!item || (item->type != IT_COMBO && item->type != IT_BOOL))
        return;
    // Entry 0 is the true text, and any other index stores false.
    if (item->type == IT_BOOL)
        item->value.boolValue = index == 0;
    else
        item->value.intValue = index;
    item->value.undefined = false;
    // The owner is told before the popup goes and the grid repaints.
    NotifyOwner(item->id);
    CloseEditor();
    update();
}

bool CPropertyGrid::TakeNumber(GridItem& item, const QString& text)
{
    // Empty text is rejected and the stored value stays.
    if (text.isEmpty())
        return false;
    std::string typed = text.toStdString();
    // The grid's decimal character is swapped for '.' before parsing, so with ',' the text "3,5"
    // parses as 3.5.
    if (decimal_ != '.')
        std::replace(typed.begin(), typed.end(), decimal_, '.');
    const double number = item.type == IT_INT ? double(NumberText::Atoi(typed)) : NumberText::Atof(typed);
    // Bounds get a tolerance of 0.001. With a range of 0 to 10, 10.0005 passes and 10.002 is
    // rejected, which leaves the old value.
    if (item.hasRange && (item.minimum - 0.001 > number || number > item.maximum + 0.001))
        return false;
    // Integer items store the Atoi result itself, not the double used for the range check.
    if (item.type == IT_INT)
        item.value.intValue = NumberText::Atoi(typed);
    else
        item.value.realValue = number;
    item.value.undefined = false;
    return true;
}

void CPropertyGrid::OnEditDone(const QString* text, bool keepOpen)
{
    GridItem* item = SelectedRecord();
    if (!item || !text)
        return;
    const bool number = item->type == IT_INT || item->type == IT_REAL;
    // With keepOpen, only numbers are stored and the editor stays open. A rejected number is
    // ignored without any message.
    if (keepOpen) {
        if (number && TakeNumber(*item, *text))
            NotifyOwner(item->id);
        return;
    }
    if (item->type == IT_STRING) {
        item->value.textValue = *text;
        item->value.undefined = false;
        NotifyOwner(item->id);
    } else if (number) {
        // A number outside its range still closes the editor, keeping the old value and telling no
        // one.
        if (TakeNumber(*item, *text))
            NotifyOwner(item->id);
    } else if (item->type == IT_CUSTOM) {
        // A custom item decides for itself, through SetEditText, whether the text is accepted.
        if (item->custom && item->custom->SetEditText(*text))
            NotifyOwner(item->id);
    } else {
        // Any other type leaves the editor open and the grid unrepainted.
        return;
    }
    CloseEditor();
    update();
}

void CPropertyGrid::OnDatePick()
{
    GridItem* item = SelectedRecord();
    if (!item || item->type != IT_DATE)
        return;
    // The popup is read only if it is a calendar with a valid date, and the time is set to
    // midnight. Otherwise the old date stays, but it is still marked defined and the owner is
    // told.
    if (auto* calendar = qobject_cast<QCalendarWidget*>(popup_.data()); calendar && calendar->selectedDate().isValid())
        item->value.dateValue = QDateTime(calendar->selectedDate(), QTime(0, 0));
    item->value.undefined = false;
    NotifyOwner(item->id);
    CloseEditor();
    update();
}

// ---- Dialog editors ----

void CPropertyGrid::OpenDialogEditor()
{
    GridItem* item = SelectedRecord();
    if (!item || !item->editable)
        return;
    // The id is taken before any dialog runs.
    const int id = item->id;
    bool changed = false;
    switch (item->type) {
    case IT_TEXT: {
        QString text = item->value.textValue;
        // changed is true only when the dialog was accepted, and only then is the copy written
        // back.
        if ((changed = EditTextDialog(item->name, text)))
            item->value.textValue = text;
        break;
    }
    case IT_DATETIME: {
        QDateTime value = item->value.dateValue;
        // The time picker holds seconds since 1970: an earlier or unset value cannot be edited.
        if (!value.isValid() || value.toSecsSinceEpoch() < 0)
            return;
        if ((changed = EditDateTimeDialog(item->name, value)))
            item->value.dateValue = value;
        break;
    }
    case IT_COLOR: {
        COLORREF color = item->value.color;
        if ((changed = ChooseColorDialog(color)))
            item->value.color = color;
        break;
    }
    case IT_FILE: {
        QString path = item->value.textValue;
        // The first option holds the filter in the '|'-separated form that QtFileFilter converts.
        if ((changed = ChooseFileDialog(item->options.value(0), path)))
            item->value.textValue = path;
        break;
    }
    case IT_FOLDER: {
        QString path = item->value.textValue;
        // For folder items, the first option is the browser's title.
        if ((changed = ChooseFolderDialog(item->options.value(0), path)))
            item->value.textValue = path;
        break;
    }
    case IT_FONT: {
        QFont font = item->value.font;
        if ((changed = ChooseFontDialog(font)))
            item->value.font = font;
        break;
    }
    case IT_CUSTOM:
        // A custom item handles its own button and returns here, so the shared tail, which marks
        // the value defined, does not run for it.
        if (item->custom && item->custom->OnEditButton()) {
            NotifyOwner(id);
            update();
        }
        return;
    default:
        return;
    }
    // The dialog may have run a nested event loop: look the item up again.
    item = Item(id);
    // A cancelled dialog, or an item gone while the dialog ran, changes nothing and notifies no
    // one.
    if (!changed || !item)
        return;
    item->value.undefined = false;
    NotifyOwner(id);
    update();
}

bool CPropertyGrid::EditTextDialog(const QString& caption, QString& text)
{
    CDynDialogEx dialog(parentWidget());
    dialog.SetUseDefaultButtons(false);
    dialog.SetCaption(caption);
    dialog.SetFont(&normalFont_);
    // The edit control works on this buffer, and the buffer is copied back into text only when OK
    // closes the dialog.
    std::string buffer = text.toStdString();
    const DialogRect editRect{7, 7, 200, 100};
    const DialogRect okRect{56, 106, 106, 120};
    const DialogRect cancelRect{110, 106, 160, 120};
    dialog.AddDlgControl(QStringLiteral("EDIT"), text, kChildVisibleTab | kEditMultiLineStyles, kExClientEdge,
                         &editRect, &buffer, 0);
    dialog.AddDlgControl(QStringLiteral("BUTTON"), okText_, kChildVisibleTab, 0, &okRect, nullptr, IDOK);
    dialog.AddDlgControl(QStringLiteral("BUTTON"), cancelText_, kChildVisibleTab, 0, &cancelRect, nullptr, IDCANCEL);
    if (dialog.DoModal() != IDOK)
        return false;
    text = QString::fromStdString(buffer);
    return true;
}

bool CPropertyGrid::EditDateTimeDialog(const QString& caption, QDateTime& value)
{
    CDynDialogEx dialog(parentWidget());
    dialog.SetUseDefaultButtons(false);
    dialog.SetCaption(caption);
    dialog.SetFont(&normalFont_);
    // The date picker and the time picker each get their own copy of the value.
    QDateTime date = value;
    QDateTime time = value;
    const DialogRect dateLabel{7, 3, 60, 12}, timeLabel{67, 3, 120, 12};
    const DialogRect datePicker{7, 13, 60, 26}, timePicker{67, 13, 120, 26};
    const DialogRect okRect{7, 37, 60, 51}, cancelRect{67, 37, 120, 51};
    dialog.AddDlgControl(QStringLiteral("STATIC"), dateText_, kChildVisible, 0, &dateLabel, nullptr, 0);
    dialog.AddDlgControl(QStringLiteral("STATIC"), timeText_, kChildVisible, 0, &timeLabel, nullptr, 0);
    dialog.AddDlgControl(QStringLiteral("SysDateTimePick32"), QString(), kChildVisibleTab | kDateRightAlign, 0,
                         &datePicker, &date, 0);
    dialog.AddDlgControl(QStringLiteral("SysDateTimePick32"), QString(),
                         kChildVisibleTab | kDateRightAlign | kDateTimeFormat, 0, &timePicker, &time, 0);
    dialog.AddDlgControl(QStringLiteral("BUTTON"), okText_, kChildVisibleTab, 0, &okRect, nullptr, IDOK);
    dialog.AddDlgControl(QStringLiteral("BUTTON"), cancelText_, kChildVisibleTab, 0, &cancelRect, nullptr, IDCANCEL);
    if (dialog.DoModal() != IDOK)
        return false;
    // The date comes from the first picker and the hour, minute and second from the second picker,
    // so milliseconds are dropped.
    value = QDateTime(date.date(), QTime(time.time().hour(), time.time().minute(), time.time().second()));
    return true;
}

bool CPropertyGrid::ChooseColorDialog(COLORREF& color)
{
    // An invalid colour means the dialog was cancelled.
    const QColor chosen = QColorDialog::getColor(QColorOf(color), parentWidget());
    if (!chosen.isValid())
        return false;
    color = ColorRefOf(chosen);
    return true;
}

bool CPropertyGrid::ChooseFileDialog(const QString& filter, QString& path)
{
    // The dialog opens at the current path, and an empty result counts as cancelled.
    const QString chosen = QFileDialog::getOpenFileName(parentWidget(), QString(), path, QtFileFilter(filter));
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

bool CPropertyGrid::ChooseFolderDialog(const QString& title, QString& path)
{
    // The title is stored for BrowseForFolder to read.
    FolderBrowserTitle() = title;
    return BrowseForFolder(path, parentWidget());
}

bool CPropertyGrid::BrowseForFolder(QString& path, QWidget*)
{
    // The program's folder browser opens at the current path with the item's title.
    std::string chosen = path.toStdString();
    // A browser that succeeds but returns an empty path also counts as no choice.
    if (!GetUiServices().BrowseForFolder(FolderBrowserTitle().toStdString(), chosen) || chosen.empty())
        return false;
    path = QString::fromStdString(chosen);
    return true;
}

bool CPropertyGrid::ChooseFontDialog(QFont& font)
{
    bool ok = false;
    // ok stays false when the font dialog is cancelled, and the font is then left unchanged.
    const QFont chosen = QFontDialog::getFont(&ok, font, parentWidget());
    if (!ok)
        return false;
    font = chosen;
    return true;
}
