/*
 * Builds a dialog from controls added at run time. Each Add call makes a CDynDialogItem, widens
 * the template rectangle to cover it and moves the next row down. DoModal then adds the default
 * buttons if asked, chooses the font, creates and places the widgets, loads their data and runs
 * exec, or shows the dialog when it is modeless. Control signals become OnCommand calls packed as
 * id and notification. OnCommand handles OK and Cancel and forwards other ids to a parent that is
 * a MessageTarget.
 */
#include "controls/CDynDialogEx.h"

#include "controls/DialogControls.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {
// What every control is placed in when its rectangle is not given: one row of 12 dialog units.
constexpr int32_t kRowHeight = 12;
constexpr int32_t kMargin = 5;
// The style given to the OK and Cancel buttons.
constexpr uint32_t kDefaultButtonStyle = WindowStyle::kChild | WindowStyle::kVisible | WindowStyle::kTabStop;
// The face and height used when no font can be found.
const QString kFallbackFace = QStringLiteral("MS Sans Serif");
constexpr int kFallbackHeight = 8;

QWidget* ApplicationMainWindow()
{
    // The first top-level QMainWindow, or null when there is none.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(top))
            return top;
    }
    return nullptr;
}
}  // namespace

CDynDialogEx::CDynDialogEx(QWidget* parent) : QDialog(parent), parent_(parent) {}

CDynDialogEx::~CDynDialogEx()
{
    // Items go from the last added to the first, as they were stacked.
    while (!items_.empty())
        items_.pop_back();
}

void CDynDialogEx::SetCaption(const QString& caption)
{
    caption_ = caption;
}

DialogRect CDynDialogEx::GetDlgRect() const
{
    // The header holds an origin and a size; the rectangle is rebuilt from them.
    return DialogRect{header_.x, header_.y, header_.x + header_.cx, header_.y + header_.cy};
}

void CDynDialogEx::SetDlgRect(const DialogRect& rect)
{
    // The values are narrowed to int16_t, so anything beyond ±32767 wraps.
    header_.x = int16_t(rect.left);
    header_.y = int16_t(rect.top);
    header_.cx = int16_t(rect.right - rect.left);
    header_.cy = int16_t(rect.bottom - rect.top);
}

DialogRect CDynDialogEx::NextRowRect(int right) const
{
    // A default control starts at x = 10 on the next free row and is 12 units high.
    return DialogRect{10, nextRow_, right, nextRow_ + kRowHeight};
}

int CDynDialogEx::AddItem(std::unique_ptr<CDynDialogItem> item, const DialogRect& r)
{
    // The dialog spans every control with a margin of 5 dialog units on the right and at the bottom.
    DialogRect d = GetDlgRect();
    if (r.left < d.left)
        d.left = r.left;
    // The margin is added only when the right edge grows: a right of 100 with a control ending at
    // 120 becomes 125. Left and top get no margin.
    if (r.right > d.right)
        d.right = r.right + kMargin;
    if (r.top < d.top)
        d.top = r.top;
    if (r.bottom > d.bottom)
        d.bottom = r.bottom + kMargin;
    SetDlgRect(d);
    // The row advances even when the control had its own rectangle.
    nextRow_ += kRowHeight;
    const int id = item->Id();
    items_.push_back(std::move(item));
    return id;
}

int CDynDialogEx::AddDlgControl(int typeCode, const QString& caption, uint32_t style, uint32_t exStyle,
                                const DialogRect* rect, void* data, int id)
{
    // Controls chosen by type code default to 120 units wide, and controls chosen by class name
    // default to 270.
    const DialogRect r = rect ? *rect : NextRowRect(120);
    auto item = std::make_unique<CDynDialogItem>();
    item->InitByCode(typeCode, style, exStyle, r, caption, id, false, data);
    return AddItem(std::move(item), r);
}

int CDynDialogEx::AddDlgControl(const QString& className, const QString& caption, uint32_t style, uint32_t exStyle,
                                const DialogRect* rect, void* data, int id)
{
    const DialogRect r = rect ? *rect : NextRowRect(270);
    auto item = std::make_unique<CDynDialogItem>();
    item->InitByName(className, style, exStyle, r, caption, id, false, data);
    return AddItem(std::move(item), r);
}

int CDynDialogEx::AddSubclassedDlgControl(const QString& className, const QString& caption, uint32_t style,
                                          uint32_t exStyle, const DialogRect* rect, int id)
{
    const DialogRect r = rect ? *rect : NextRowRect(270);
    auto item = std::make_unique<CDynDialogItem>();
    item->InitByName(className, style, exStyle, r, caption, id, true, nullptr);
    // Only subclassed controls are counted in header_.itemCount.
    ++header_.itemCount;
    return AddItem(std::move(item), r);
}

void CDynDialogEx::AddDefaultButtons()
{
    // A gap of 6 units, then two 50-by-14 buttons 5 units apart.
    nextRow_ += 6;
    const DialogRect ok{10, nextRow_, 60, nextRow_ + 14};
    const DialogRect cancel{65, nextRow_, 115, nextRow_ + 14};
    AddDlgControl(DialogControlType::kButton, QStringLiteral("OK"), kDefaultButtonStyle, 0, &ok, nullptr, IDOK);
    AddDlgControl(DialogControlType::kButton, QStringLiteral("Annuleren"), kDefaultButtonStyle, 0, &cancel, nullptr,
                  IDCANCEL);
}

std::optional<QFont> CDynDialogEx::FontForTemplate() const
{
    // Order of choice: the dialog's own font, the parent's, the main window's, then none.
    if (font_)
        return *font_;
    if (parent_)
        return parent_->font();
    if (QWidget* main = ApplicationMainWindow())
        return main->font();
    return std::nullopt;
}

void CDynDialogEx::ChooseTemplateFont()
{
    const std::optional<QFont> chosen = FontForTemplate();
    faceName_ = chosen ? chosen->family() : kFallbackFace;
    if (pointSize_ == 0) {
        // A font set in pixels reports pointSize -1, so pixelSize is used instead. A pointSize_
        // that was already set is kept.
        const int size = chosen ? (chosen->pointSize() > 0 ? chosen->pointSize() : chosen->pixelSize()) : kFallbackHeight;
        pointSize_ = uint16_t(size);
    }
}

DialogBaseUnits CDynDialogEx::BaseUnits() const
{
    return DialogBaseUnitsOf(font());
}

void CDynDialogEx::CreateWindow()
{
    QFont dialogFont(faceName_);
    dialogFont.setPointSize(std::max<int>(pointSize_, 1));
    setFont(dialogFont);
    setWindowTitle(caption_);
    const DialogBaseUnits units = BaseUnits();
    // The template size in dialog units is converted with the base units of the font set just
    // above, so setFont must come first.
    const QRect frame = MapDialogRect(DialogRect{0, 0, header_.cx, header_.cy}, units);
    setFixedSize(frame.size());

    if (!font_)
        ownedFont_ = QFont(kFallbackFace, kFallbackHeight);
    const QFont& itemFont = font_ ? *font_ : *ownedFont_;
    for (const auto& item : items_) {
        if (!item->CreateItem(this)) {
            ShowFailure(QStringLiteral("Failed to create DlgItem."));
            // A failed item is reported and skipped; the remaining items are still created.
            continue;
        }
        if (item->InTemplate())
            item->PlaceItem(this);  // the template places its own controls
        else
            item->SetItemFont(itemFont);
        ConnectCommands(*item);
    }
}

void CDynDialogEx::OnInitDialog()
{
    for (const auto& item : items_) {
        // Controls outside the template are placed here; template controls were already placed by
        // CreateWindow.
        if (!item->InTemplate() && !item->PlaceItem(this))
            ShowFailure(QStringLiteral("Failed SetWindowPos for control %1.").arg(item->ClassName()));
    }
    // false loads the values into the controls.
    DoDataExchange(false);
    // Centred over the parent window, or over the screen without one.
    const QRect over = parent_ ? parent_->window()->frameGeometry() : screen()->availableGeometry();
    move(over.center() - QPoint(width() / 2, height() / 2));
}

void CDynDialogEx::ConnectCommands(CDynDialogItem& item)
{
    QWidget* window = item.Window();
    if (!window)
        return;
    // The low 16 bits hold the id and the high 16 bits the notification: id 0x3E9 with
    // notification 1 gives 0x103E9.
    const uintptr_t id = uintptr_t(item.Id()) & 0xFFFF;
    const intptr_t control = intptr_t(window);
    auto command = [this, id, control](uint32_t notification) {
        OnCommand(id | (uintptr_t(notification) << 16), control);
    };
    if (auto* button = qobject_cast<QAbstractButton*>(window)) {
        connect(button, &QAbstractButton::clicked, this, [command] { command(ControlNotification::kButtonClicked); });
        // The OK push button becomes the default, so Enter triggers it.
        if (auto* push = qobject_cast<QPushButton*>(button); push && item.Id() == IDOK)
            push->setDefault(true);
    } else if (auto* edit = qobject_cast<QLineEdit*>(window)) {
        connect(edit, &QLineEdit::textChanged, this, [command] { command(ControlNotification::kEditChanged); });
    } else if (auto* combo = qobject_cast<QComboBox*>(window)) {
        connect(combo, &QComboBox::activated, this, [command] { command(ControlNotification::kSelectionChanged); });
    } else if (auto* list = qobject_cast<QListWidget*>(window)) {
        connect(list, &QListWidget::currentRowChanged, this,
                [command] { command(ControlNotification::kSelectionChanged); });
    }
}

int CDynDialogEx::DoModal()
{
    // The buttons are added before creation so that CreateWindow builds them, and the font is
    // chosen before CreateWindow uses it.
    if (addDefaultButtons_)
        AddDefaultButtons();
    ChooseTemplateFont();
    CreateWindow();
    OnInitDialog();
    if (modeless_) {
        show();
        // A modeless dialog returns 1 at once and stays shown.
        return 1;
    }
    return exec();
}

bool CDynDialogEx::OnCommand(uintptr_t wParam, intptr_t lParam)
{
    const int id = int(wParam & 0xFFFF);
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    // Id 0 is not forwarded, and nothing is sent when the parent is not a MessageTarget.
    if (id != 0) {
        if (auto* target = dynamic_cast<MessageTarget*>(parent_))
            target->Send(WM_COMMAND, wParam, lParam);
    }
    return false;
}

void CDynDialogEx::OnOK()
{
    if (modeless_) {
        hide();
        return;
    }
    // The controls are read back before done makes exec return IDOK.
    DoDataExchange(true);
    done(IDOK);
}

void CDynDialogEx::OnCancel()
{
    if (modeless_) {
        // A modeless dialog hides; done is not called.
        hide();
        return;
    }
    done(IDCANCEL);
}

void CDynDialogEx::reject()
{
    // Routing Esc and the close button through OnCommand lets a modeless dialog hide instead of
    // closing.
    OnCommand(IDCANCEL, 0);
}

void CDynDialogEx::DoDataExchange(bool saveAndValidate)
{
    // Items exchange data in reverse order of adding.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        (*it)->DoDataExchange(saveAndValidate);
}

void CDynDialogEx::ShowFailure(const QString& text)
{
    QMessageBox::warning(this, windowTitle(), text);
}

void CDynDialogEx::keyPressEvent(QKeyEvent* event)
{
    // F1 goes to OnHelp and never reaches QDialog.
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}
