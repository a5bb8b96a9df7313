// A dialog whose layout is described by code instead of a resource: the caller adds controls one by
// one with their class, caption, styles, rectangle in dialog units and an optional variable for the
// data exchange, and DoModal shows the dialog and returns its result.
//
// The description is what a dialog template holds: the header (style, extended style, the count of
// controls written into the template, the rectangle in dialog units), the caption, the font's face
// and point size, and the items. DoModal builds the Qt widgets from it instead of a binary template,
// converting dialog units to pixels with the dialog font's base units. The property grid's date and
// time editor is built this way. GUI thread only.
#pragma once

#include "controls/CDynDialogItem.h"

#include <QDialog>
#include <QFont>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Control type codes of the predefined classes.
namespace DialogControlType {
constexpr int kButton = 0x80;
constexpr int kEdit = 0x81;
constexpr int kStatic = 0x82;
constexpr int kListBox = 0x83;
constexpr int kScrollBar = 0x84;
constexpr int kComboBox = 0x85;
}

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Notification codes carried in the high word of WM_COMMAND's wParam.
namespace ControlNotification {
constexpr uint32_t kButtonClicked = 0;       // BN_CLICKED
constexpr uint32_t kSelectionChanged = 1;    // LBN_SELCHANGE, CBN_SELCHANGE
constexpr uint32_t kEditChanged = 0x0300;    // EN_CHANGE
}

// The fixed part of a dialog template.
struct DialogTemplateHeader {
    uint32_t style = WindowStyle::kVisible | WindowStyle::kCaption | WindowStyle::kSysMenu | WindowStyle::kDsSetFont;
    uint32_t exStyle = WindowStyle::kExDlgModalFrame;
    uint16_t itemCount = 0;  // only the controls written into the template
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
};

class CDynDialogEx : public QDialog {
    Q_OBJECT
public:
    explicit CDynDialogEx(QWidget* parent = nullptr);
    ~CDynDialogEx() override;

    void SetCaption(const QString& caption);
    // The dialog's font, not owned; null: the parent's, else the main window's, else "MS Sans Serif" 8.
    void SetFont(const QFont* font) { font_ = font; }
    const QFont* GetFont() const { return font_; }
    void SetPointSize(uint16_t size) { pointSize_ = size; }
    uint16_t GetPointSize() const { return pointSize_; }
    void SetUseDefaultButtons(bool use) { addDefaultButtons_ = use; }
    void SetModeless(bool modeless) { modeless_ = modeless; }
    QWidget* GetParentWnd() const { return parent_; }
    void AddStyle(uint32_t bits) { header_.style |= bits; }
    uint32_t RemoveStyle(uint32_t bits) { return header_.style &= ~bits; }
    DialogRect GetDlgRect() const;
    void SetDlgRect(const DialogRect& rect);

    // Each returns the control's id; a null rectangle places the control in the next row.
    virtual int AddDlgControl(const QString& className, const QString& caption, uint32_t style, uint32_t exStyle,
                              const DialogRect* rect = nullptr, void* data = nullptr, int id = 0);
    virtual int AddDlgControl(int typeCode, const QString& caption, uint32_t style, uint32_t exStyle,
                              const DialogRect* rect = nullptr, void* data = nullptr, int id = 0);
    // A control written into the template (and counted in its item count).
    virtual int AddSubclassedDlgControl(const QString& className, const QString& caption, uint32_t style,
                                        uint32_t exStyle, const DialogRect* rect = nullptr, int id = 0);
    virtual void OnHelp() {}

    // Modal: the id of the button that ended the dialog (1 OK, 2 Cancel). Modeless: non-zero when
    // the dialog was created; it stays open.
    int DoModal();

    // A command from a control: OK and Cancel end the dialog; any other id goes to the parent window
    // as WM_COMMAND (when it takes messages) first. wParam holds the id and, above it, the notification.
    bool OnCommand(uintptr_t wParam, intptr_t lParam);
    virtual void OnOK();
    virtual void OnCancel();
    // Every item's data exchange, from the last added to the first.
    void DoDataExchange(bool saveAndValidate);

    const DialogTemplateHeader& TemplateHeader() const { return header_; }
    // The face the template asks for; empty before the first DoModal.
    const QString& TemplateFaceName() const { return faceName_; }
    DialogBaseUnits BaseUnits() const;
    int ItemCount() const { return int(items_.size()); }
    const CDynDialogItem& Item(int index) const { return *items_[size_t(index)]; }

    void reject() override;

protected:
    // Shows a failure of building the dialog; a message box unless overridden.
    virtual void ShowFailure(const QString& text);
    void keyPressEvent(QKeyEvent* event) override;

private:
    int AddItem(std::unique_ptr<CDynDialogItem> item, const DialogRect& rect);
    DialogRect NextRowRect(int right) const;
    void AddDefaultButtons();
    std::optional<QFont> FontForTemplate() const;
    void ChooseTemplateFont();
    void CreateWindow();
    void OnInitDialog();
    void ConnectCommands(CDynDialogItem& item);

    QWidget* parent_ = nullptr;
    QString caption_;
    const QFont* font_ = nullptr;
    uint16_t pointSize_ = 0;
    int32_t nextRow_ = 10;
    int32_t addDefaultButtons_ = 1;
    std::optional<QFont> ownedFont_;  // the font the dialog made itself when none was given
    int32_t modeless_ = 0;
    DialogTemplateHeader header_;
    std::vector<std::unique_ptr<CDynDialogItem>> items_;
    QString faceName_;
};
