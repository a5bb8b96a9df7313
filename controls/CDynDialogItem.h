// One control of a dialog built in memory: its window class, id, styles, rectangle in dialog units,
// caption and the variable that the dialog's data exchange binds to it.
//
// An item either goes into the dialog's template (the dialog makes and places it with the others) or is
// made by the dialog at run time (CreateItem) and then moved to its place (PlaceItem). The control is a
// Qt widget chosen by the class (and, for buttons, edits, combo boxes and date pickers, by the style),
// made as a child of the dialog; when the data is a control object (IsControlObject), that widget is the
// control instead. A class outside the table would be an ActiveX control, which this platform has not:
// placing such an item fails and the dialog reports it.
#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class QRadioButton;
class QWidget;

// Window styles and control codes that dialogs built in memory use.
namespace WindowStyle {
constexpr uint32_t kChild = 0x40000000;
constexpr uint32_t kVisible = 0x10000000;
constexpr uint32_t kDisabled = 0x08000000;
constexpr uint32_t kCaption = 0x00C00000;
constexpr uint32_t kSysMenu = 0x00080000;
constexpr uint32_t kGroup = 0x00020000;
constexpr uint32_t kTabStop = 0x00010000;
constexpr uint32_t kDsSetFont = 0x00000040;
constexpr uint32_t kExDlgModalFrame = 0x00000001;
}

// A rectangle in dialog units (right and bottom are exclusive, as Windows keeps them).
struct DialogRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const DialogRect&) const = default;
};

// Pixels per 4 horizontal and per 8 vertical dialog units: the dialog font's average character
// width and its height.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

DialogBaseUnits DialogBaseUnitsOf(const QFont& font);
// Dialog units to pixels, each value multiplied and divided with rounding as MulDiv does.
QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units);

// Predefined control classes by their template codes (0x80 "BUTTON" to 0x92 "ComboBoxEx32").
QString DialogClassNameOfCode(int code);
// The code of the first class name that the given name starts with (case-sensitive); 0 for none.
int DialogClassCodeOfName(const QString& name);
// The next automatic control id of the process, counting up from 1024.
int NextDialogItemId();

class CDynDialogItem {
public:
    CDynDialogItem();
    ~CDynDialogItem();
    CDynDialogItem(const CDynDialogItem&) = delete;
    CDynDialogItem& operator=(const CDynDialogItem&) = delete;

    // Stores the description and returns the id (0 is replaced by the next automatic one).
    int InitByCode(int typeCode, uint32_t style, uint32_t exStyle, const DialogRect& rect, const QString& caption,
                   int id, bool inTemplate, void* data);
    int InitByName(const QString& className, uint32_t style, uint32_t exStyle, const DialogRect& rect,
                   const QString& caption, int id, bool inTemplate, void* data);

    // Whether the data is a widget that becomes the control (true) or a value exchanged with it: false
    // for edits, statics, scroll bars, sliders, date-time pickers, month calendars, radio buttons and
    // check boxes; true for every other class, push buttons included.
    bool IsControlObject() const;

    // Creates the control as a child of the dialog (PlaceItem puts it at its rectangle); an item of a
    // class outside the table creates nothing and reports success.
    bool CreateItem(QWidget* dialog);
    // Moves the control to its rectangle converted to pixels with the dialog's font; false when there
    // is no control (always for a class outside the table).
    bool PlaceItem(QWidget* dialog);
    void SetItemFont(const QFont& font);
    // Moves the bound value into the control, or with saveAndValidate back out of it. Bound values:
    // int for radio buttons (the index of the checked button of the group that this item starts, -1
    // for none), check boxes (1 checked), scroll bars and sliders; std::string for edits and statics;
    // QDateTime for date-time pickers and month calendars; control objects are bound at creation.
    void DoDataExchange(bool saveAndValidate);

    // Writes the item's DLGITEMTEMPLATE at the position rounded up to 4 bytes (the buffer grows as
    // needed): style, extended style, x, y, cx, cy, id, 0xFFFF and the class code, the caption in
    // UTF-16 with its terminating zero, and 0 creation bytes. Returns the position after the item.
    size_t WriteTemplate(std::vector<uint8_t>& buffer, size_t position) const;

    // Destroys the control window (when the dialog builds its window again).
    void DestroyWindow();

    QWidget* Window() const { return window_.data(); }
    const QString& ClassName() const { return className_; }
    int TypeCode() const { return typeCode_; }
    int Id() const { return id_; }
    uint32_t Style() const { return style_; }
    const DialogRect& Rect() const { return rect_; }
    const QString& Caption() const { return caption_; }
    bool InTemplate() const { return inTemplate_; }

private:
    QWidget* MakeWidget(QWidget* parent) const;
    std::vector<QRadioButton*> RadioGroup() const;

    QString className_;
    int typeCode_ = 0;
    int id_ = 0;
    uint32_t style_ = 0;
    uint32_t exStyle_ = 0;
    DialogRect rect_;
    QString caption_;
    void* data_ = nullptr;
    bool inTemplate_ = false;
    QPointer<QWidget> window_;  // a child of the dialog
};
