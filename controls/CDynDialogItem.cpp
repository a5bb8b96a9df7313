/*
 * Describes one control of a dialog built in memory and turns it into a Qt widget. The class code
 * comes from a table of predefined class names. For buttons, edits, combo boxes, scroll bars and
 * date pickers, the style bits then pick the widget. CreateItem makes the widget, or adopts a
 * caller's widget passed as data, and tags it with the id and style. PlaceItem then sizes it from
 * dialog units using the dialog font, so the font must be set before placing. DoDataExchange
 * copies the bound value in or out, depending on the widget's kind. WriteTemplate serialises the
 * same description as binary template bytes.
 */
#include "controls/CDynDialogItem.h"

#include "controls/DialogControls.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>

#include <atomic>
#include <cmath>
#include <string>

namespace {
constexpr int kFirstCode = 0x80;
// Indexed by code minus kFirstCode, so the order must match the Code enum below entry for entry.
const char* const kClassNames[] = {
    "BUTTON",           "EDIT",          "STATIC",          "LISTBOX",           "SCROLLBAR",
    "COMBOBOX",         "msctls_updown32", "msctls_progress32", "msctls_trackbar32", "msctls_hotkey32",
    "SysListView32",    "SysTreeView32", "SysTabControl32", "SysAnimate32",      "RICHEDIT",
    "SysDateTimePick32", "SysMonthCal32", "SysIPAddress32",  "ComboBoxEx32"};
constexpr int kClassCount = int(std::size(kClassNames));

enum Code {
    kButton = 0x80, kEdit, kStatic, kListBox, kScrollBar, kComboBox, kUpDown, kProgress, kTrackBar, kHotKey,
    kListView, kTreeView, kTabControl, kAnimate, kRichEdit, kDateTimePick, kMonthCal, kIpAddress, kComboBoxEx
};

// Button kinds in the low four style bits.
constexpr uint32_t kButtonTypeMask = 0x0F;
// MakeWidget tests owner-draw and group box before these two, because both of those values also
// satisfy them: 0xB gives (0xB & 9) == 9, and 7 gives (7 & 3) == 3.
constexpr bool IsRadioStyle(uint32_t style) { return (style & 9) == 9 || (style & kButtonTypeMask) == 4; }
constexpr bool IsCheckStyle(uint32_t style) { return (style & 3) == 3 || (style & kButtonTypeMask) == 2; }
constexpr uint32_t kGroupBox = 7;
constexpr uint32_t kOwnerDraw = 0xB;
constexpr uint32_t kEditMultiLine = 0x0004;
constexpr uint32_t kEditPassword = 0x0020;
constexpr uint32_t kComboDropDown = 0x0002;
constexpr uint32_t kComboDropDownList = 0x0003;
constexpr uint32_t kScrollVertical = 0x0001;
constexpr uint32_t kTimeFormat = 0x0009;

// Process-wide and atomic, so ids stay unique across every dialog. Explicit ids are not checked
// against it.
std::atomic<int> s_nextId{1024};
// The window style of a control made from an item, kept on its widget (radio groups read it).
constexpr const char* kStyleProperty = "dialogItemStyle";

// Rounds to the nearest integer, where plain integer division would truncate. For example, 5 * 13
// / 8 = 8.125 becomes 8, and 20 * 13 / 8 = 32.5 becomes 33.
int MulDiv(int value, int numerator, int denominator)
{
    return int(std::lround(double(value) * numerator / denominator));
}
}  // namespace

DialogBaseUnits DialogBaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The string holds 52 letters, so dividing by 26 gives twice the average width, and (w + 1) /
    // 2 halves it with rounding. For example, an advance of 318 px gives 318 / 26 = 12, then 13 /
    // 2 = 6.
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogBaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units)
{
    // Four horizontal units are one x base unit and eight vertical units are one y base unit. With
    // units {6, 13}, left 10 maps to 15 px and top 20 maps to 33 px. Width and height come from
    // the converted edges, so rounding cannot accumulate.
    const int left = MulDiv(rect.left, units.x, 4);
    const int top = MulDiv(rect.top, units.y, 8);
    const int right = MulDiv(rect.right, units.x, 4);
    const int bottom = MulDiv(rect.bottom, units.y, 8);
    return QRect(left, top, right - left, bottom - top);
}

QString DialogClassNameOfCode(int code)
{
    const int index = code - kFirstCode;
    // Codes outside 0x80 to 0x92, including 0, give an empty name.
    return index >= 0 && index < kClassCount ? QString::fromLatin1(kClassNames[index]) : QString();
}

int DialogClassCodeOfName(const QString& name)
{
    for (int i = 0; i < kClassCount; ++i) {
        // A prefix match, so "RICHEDIT20W" maps to the RICHEDIT code. Case matters, so
        // "ComboBoxEx32" does not match "COMBOBOX" and reaches its own entry.
        if (name.startsWith(QLatin1String(kClassNames[i]), Qt::CaseSensitive))
            return kFirstCode + i;
    }
    return 0;
}

int NextDialogItemId()
{
    // Post-increment: the first call returns 1024.
    return s_nextId++;
}

CDynDialogItem::CDynDialogItem() = default;

CDynDialogItem::~CDynDialogItem()
{
    DestroyWindow();
}

int CDynDialogItem::InitByCode(int typeCode, uint32_t style, uint32_t exStyle, const DialogRect& rect,
                               const QString& caption, int id, bool inTemplate, void* data)
{
    typeCode_ = typeCode;
    className_ = DialogClassNameOfCode(typeCode);
    style_ = style;
    exStyle_ = exStyle;
    rect_ = rect;
    caption_ = caption;
    // An explicit id is kept as given, even when another item already uses it.
    id_ = id == 0 ? NextDialogItemId() : id;
    inTemplate_ = inTemplate;
    data_ = data;
    return id_;
}

int CDynDialogItem::InitByName(const QString& className, uint32_t style, uint32_t exStyle, const DialogRect& rect,
                                const QString& caption, int id, bool inTemplate, void* data)
{
    // InitByCode overwrote the class name with the table's; restoring the caller's keeps names
    // such as "RICHEDIT20W", or unknown ones whose code is 0.
    const int result = InitByCode(DialogClassCodeOfName(className), style, exStyle, rect, caption, id, inTemplate, data);
    className_ = className;
    return result;
}

QWidget* CDynDialogItem::MakeWidget(QWidget* parent) const
{
    switch (typeCode_) {
    case kButton:
        // Owner-draw and group box must come before the radio and check tests (see IsRadioStyle).
        if ((style_ & kButtonTypeMask) == kOwnerDraw)
            return new QPushButton(caption_, parent);
        if ((style_ & kButtonTypeMask) == kGroupBox)
            return new QGroupBox(caption_, parent);
        if (IsRadioStyle(style_))
            return new QRadioButton(caption_, parent);
        if (IsCheckStyle(style_))
            return new QCheckBox(caption_, parent);
        return new QPushButton(caption_, parent);
    case kEdit:
    case kIpAddress: {
        if (style_ & kEditMultiLine)
            return new QPlainTextEdit(caption_, parent);
        auto* edit = new QLineEdit(caption_, parent);
        if (style_ & kEditPassword)
            edit->setEchoMode(QLineEdit::Password);
        return edit;
    }
    case kStatic:
    case kAnimate:
        return new QLabel(caption_, parent);
    case kListBox:
        return new QListWidget(parent);
    case kScrollBar:
        return new QScrollBar((style_ & kScrollVertical) ? Qt::Vertical : Qt::Horizontal, parent);
    case kComboBox:
    case kComboBoxEx: {
        auto* combo = new QComboBox(parent);
        // Only a low two-bit value of 2 makes the box editable; 1 and 3 give a fixed list.
        combo->setEditable((style_ & 3) == kComboDropDown);
        return combo;
    }
    case kUpDown:
        return new QSpinBox(parent);
    case kProgress:
        return new QProgressBar(parent);
    case kTrackBar:
        return new QSlider(Qt::Horizontal, parent);
    case kHotKey:
        return new QKeySequenceEdit(parent);
    case kListView:
    case kTreeView:
        return new QTreeWidget(parent);
    case kTabControl:
        return new QTabBar(parent);
    case kRichEdit:
        return new QTextEdit(caption_, parent);
    case kDateTimePick:
        // Both kTimeFormat bits must be set for a time editor; any other style gives a date
        // editor.
        if ((style_ & kTimeFormat) == kTimeFormat)
            return new QTimeEdit(parent);
        return new QDateEdit(parent);
    case kMonthCal:
        return new QCalendarWidget(parent);
    default:
        // Code 0, an unknown class, yields no widget; CreateItem returns before reaching this.
        return nullptr;
    }
}

bool CDynDialogItem::IsControlObject() const
{
    switch (typeCode_) {
    case kEdit:
    case kStatic:
    case kScrollBar:
    case kTrackBar:
    case kDateTimePick:
    case kMonthCal:
        return false;
    case kButton:
        // A button is a value holder when (style & 9) == 9 or (style & 3) == 3, so style 3 binds
        // an int. A plain push button, style 0, is treated as a control object.
        return (style_ & 9) != 9 && (style_ & 3) != 3;
    default:
        return true;
    }
}

bool CDynDialogItem::CreateItem(QWidget* dialog)
{
    // Rebuilding the dialog calls this again, and the previous widget is released first so two
    // copies never exist.
    DestroyWindow();
    if (typeCode_ == 0)
        return true;  // made, if at all, when it is placed
    if (data_ && IsControlObject()) {
        window_ = static_cast<QWidget*>(data_);
        window_->setParent(dialog);
        // A non-empty caption overrides the adopted button's own text; an empty one leaves it
        // unchanged.
        if (auto* button = qobject_cast<QAbstractButton*>(window_.data()); button && !caption_.isEmpty())
            button->setText(caption_);
    } else {
        window_ = MakeWidget(dialog);
    }
    if (!window_)
        return false;
    SetDlgCtrlID(window_, id_);
    // RadioGroup reads this property on sibling radio buttons to find where a group starts.
    window_->setProperty(kStyleProperty, uint(style_));
    window_->setEnabled(!(style_ & WindowStyle::kDisabled));
    window_->setFocusPolicy((style_ & WindowStyle::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    // Visibility comes only from the kVisible style bit; other style bits play no part.
    window_->setVisible(style_ & WindowStyle::kVisible);
    return true;
}

bool CDynDialogItem::PlaceItem(QWidget* dialog)
{
    if (!window_ || !dialog)
        return false;
    // Base units are taken from the dialog's current font on every call, so changing the font and
    // placing again rescales the control.
    window_->setGeometry(MapDialogRect(rect_, DialogBaseUnitsOf(dialog->font())));
    return true;
}

void CDynDialogItem::SetItemFont(const QFont& font)
{
    if (window_)
        window_->setFont(font);
}

void CDynDialogItem::DestroyWindow()
{
    // A control object belongs to the caller; it only leaves the dialog.
    if (window_ && data_ && IsControlObject() && window_.data() == static_cast<QWidget*>(data_))
        window_->setParent(nullptr);
    else
        delete window_.data();
    window_ = nullptr;
}

std::vector<QRadioButton*> CDynDialogItem::RadioGroup() const
{
    // The group runs from this item's button through the radio buttons made after it, up to the next
    // one that starts a group of its own.
    std::vector<QRadioButton*> group;
    QWidget* parent = window_ ? window_->parentWidget() : nullptr;
    if (!parent)
        return group;
    bool inGroup = false;
    // children() is in insertion order, so the group follows the order the widgets were created or
    // reparented. From r1 in [label, r1, r2, r3(group)], the result is {r1, r2}.
    for (QObject* child : parent->children()) {
        if (child == window_.data()) {
            inGroup = true;
        } else if (!inGroup) {
            continue;
        } else {
            auto* radio = qobject_cast<QRadioButton*>(child);
            if (!radio || (radio->property(kStyleProperty).toUInt() & WindowStyle::kGroup))
                break;
        }
        if (auto* radio = qobject_cast<QRadioButton*>(child))
            group.push_back(radio);
    }
    return group;
}

void CDynDialogItem::DoDataExchange(bool saveAndValidate)
{
    if (!data_ || !window_ || (data_ && IsControlObject()))
        return;
    // Radio buttons are checked before the general checkable-button case, because a QRadioButton
    // is also a checkable QAbstractButton.
    if (qobject_cast<QRadioButton*>(window_)) {
        int& value = *static_cast<int*>(data_);
        const std::vector<QRadioButton*> group = RadioGroup();
        if (saveAndValidate) {
            value = -1;
            for (size_t i = 0; i < group.size(); ++i) {
                if (group[i]->isChecked())
                    value = int(i);
            }
        } else {
            for (size_t i = 0; i < group.size(); ++i)
                group[i]->setChecked(int(i) == value);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(window_); button && button->isCheckable()) {
        int& value = *static_cast<int*>(data_);
        if (saveAndValidate)
            value = button->isChecked() ? 1 : 0;
        else
            button->setChecked(value == 1);
    } else if (typeCode_ == kEdit || typeCode_ == kStatic) {
        std::string& value = *static_cast<std::string*>(data_);
        if (saveAndValidate)
            value = GetWindowText(window_).toStdString();
        else
            SetWindowText(window_, QString::fromStdString(value));
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(window_)) {
        int& value = *static_cast<int*>(data_);
        if (saveAndValidate)
            value = slider->value();
        else
            slider->setValue(value);
    } else if (auto* picker = qobject_cast<QDateTimeEdit*>(window_)) {
        QDateTime& value = *static_cast<QDateTime*>(data_);
        if (saveAndValidate)
            value = picker->dateTime();
        else
            picker->setDateTime(value);
    } else if (auto* calendar = qobject_cast<QCalendarWidget*>(window_)) {
        QDateTime& value = *static_cast<QDateTime*>(data_);
        if (saveAndValidate)
            value = QDateTime(calendar->selectedDate(), value.time());
        else
            calendar->setSelectedDate(value.date());
    }
}

size_t CDynDialogItem::WriteTemplate(std::vector<uint8_t>& buffer, size_t position) const
{
    // Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8.
    position = (position + 3) & ~size_t(3);
    const std::u16string caption = caption_.toStdU16String();
    // The item takes 18 bytes of fixed fields, 4 bytes for 0xFFFF and the code, the UTF-16 caption
    // with its terminator, and 2 bytes of creation size. With "OK" at position 8, end is 8 + 18 +
    // 4 + 6 + 2 = 38.
    const size_t end = position + 18 + 4 + 2 * (caption.size() + 1) + 2;
    if (buffer.size() < end)
        buffer.resize(end, 0);
    uint8_t* at = buffer.data() + position;
    // Writes each value little-endian, low byte first, and advances the cursor.
    auto put16 = [&at](uint32_t value) {
        at[0] = uint8_t(value);
        at[1] = uint8_t(value >> 8);
        at += 2;
    };
    auto put32 = [&put16](uint32_t value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    put32(style_);
    put32(exStyle_);
    put16(uint32_t(rect_.left));
    put16(uint32_t(rect_.top));
    put16(uint32_t(rect_.right - rect_.left));
    put16(uint32_t(rect_.bottom - rect_.top));
    put16(uint32_t(id_));
    put16(0xFFFF);
    put16(uint32_t(typeCode_));
    for (char16_t c : caption)
        put16(c);
    put16(0);
    put16(0);  // no creation data
    return end;
}
