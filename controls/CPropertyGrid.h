// The property grid: named values in rows, grouped into collapsible sections, a name column on the
// left and a value column on the right, each value changed with an editor that suits its type (an
// edit over the row, a drop-down list or calendar below it, or a modal dialog).
//
// The owner builds the rows with the insert operations, reads and writes values by item id, and is
// told of every change the user makes by WM_CAD_PROPGRID_CHANGED (wParam the item id), sent to the
// owner window (SetOwner, else the parent) when it is a MessageTarget; the new value is already
// stored then. Setters neither notify nor take the reference copy.
//
// The model and its operations are in CPropertyGrid.cpp, layout and painting in
// CPropertyGridPaint.cpp, the editors in CPropertyGridEditors.cpp, mouse, keys and scrolling in
// CPropertyGridInput.cpp. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"
#include "platform/MessageTarget.h"

#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class GridCustomItem;
class QScrollBar;

// The grid's messages: the change of an item's value to the owner (wParam the item id), and what the
// popup editors hand to the grid (texts are const QString*, valid during the call). They are kept
// beside the grid rather than in platform/Messages.h because only the grid, its editors and its owner
// exchange them.
constexpr uint32_t WM_CAD_PROPGRID_CHANGED = 0x5E6;
constexpr uint32_t WM_CAD_PROPGRID_LISTPICK = 0x5E7;   // wParam the chosen index
constexpr uint32_t WM_CAD_PROPGRID_EDITDONE = 0x5E8;   // lParam the text; the edit gave up the focus
constexpr uint32_t WM_CAD_PROPGRID_DATEPICK = 0x5E9;
constexpr uint32_t WM_CAD_PROPGRID_EDITAPPLY = 0x6B0;  // lParam the text; Enter, the edit stays open

// Item types (stored in the item).
enum GridItemType : int32_t {
    IT_CUSTOM = 0,
    IT_STRING = 1,
    IT_TEXT = 2,  // multi-line text
    IT_INT = 3,
    IT_REAL = 4,
    IT_COMBO = 5,
    IT_BOOL = 6,
    IT_DATE = 7,
    IT_DATETIME = 8,
    IT_FILE = 9,
    IT_FOLDER = 10,
    IT_COLOR = 11,
    IT_FONT = 12,
};

// How an item's value is edited.
enum GridEditorKind : int32_t {
    EDIT_CUSTOM = 0,    // the custom item handles clicks in its value area
    EDIT_INPLACE = 1,   // an edit over the value column
    EDIT_DROPDOWN = 2,  // a list, calendar or custom drop-down below the row
    EDIT_DIALOG = 3,    // a modal dialog behind the "..." button
};

// One row. Values live in the field of the item's type; the reference copy decides whether a value
// counts as modified.
struct GridItem {
    struct Values {
        bool undefined = false;
        int32_t intValue = 0;  // integer value, or a combo's chosen index (-1 none)
        double realValue = 0.0;
        QString textValue;     // string, text, file and folder items
        bool boolValue = false;
        QDateTime dateValue;   // null: no date
        COLORREF color = 0;
        QFont font;
    };

    int32_t id = -1;
    bool editable = true;
    int32_t type = IT_STRING;
    QString name;
    QStringList options;  // a combo's entries; the display format, filter or title of other types
    Values value;
    GridCustomItem* custom = nullptr;  // not owned
    Values reference;
    QRect nameRect;
    QRect valueRect;
    bool hasRange = false;
    double minimum = 0.0;
    double maximum = 0.0;

    bool IsModified() const;
};

struct GridSection {
    int32_t id = -1;
    QString title;
    bool collapsed = false;
    std::vector<std::unique_ptr<GridItem>> items;
    QRect boxRect;
    QRect titleRect;
};

class CPropertyGrid : public QWidget, public MessageTarget {
    Q_OBJECT
public:
    static constexpr int kScrollBarId = 1000;
    static constexpr int kEditId = 1000;
    static constexpr int kTextMargin = 4;

    explicit CPropertyGrid(QWidget* parent = nullptr);
    ~CPropertyGrid() override;

    // ---- Building the rows (item inserts: the id, or -1 without such a section or for a name the
    // section already holds; the reserved argument is not kept) ----
    // Before the section with that id; at the end when none has it.
    int InsertSection(const QString& title, bool collapsed, int beforeId);
    int InsertCustomItem(int section, const QString& name, GridCustomItem* item, bool editable, int reserved = -1);
    int InsertStringItem(int section, const QString& name, const QString& value, bool editable, int reserved = -1);
    int InsertTextItem(int section, const QString& name, const QString& value, bool editable, int reserved = -1);
    int InsertIntItem(int section, const QString& name, int32_t value, const QString& format, bool editable,
                      bool undefined, int reserved = -1);
    int InsertRealItem(int section, const QString& name, double value, const QString& format, bool editable,
                       bool undefined, int reserved = -1);
    int InsertComboItem(int section, const QString& name, const QStringList& options, int32_t index, bool editable,
                        bool undefined, int reserved = -1);
    int InsertBoolItem(int section, const QString& name, bool value, bool editable, bool undefined, int reserved = -1);
    int InsertDateItem(int section, const QString& name, const QDateTime& value, const QString& format,
                       bool editable, bool undefined, int reserved = -1);
    int InsertDateTimeItem(int section, const QString& name, const QDateTime& value, const QString& format,
                           bool editable, bool undefined, int reserved = -1);
    // The filter in the file dialog's form: pairs of description and pattern, each ended by "|".
    int InsertFileItem(int section, const QString& name, const QString& path, const QString& filter, bool editable,
                       int reserved = -1);
    int InsertFolderItem(int section, const QString& name, const QString& path, const QString& title,
                         bool editable, int reserved = -1);
    int InsertColorItem(int section, const QString& name, COLORREF color, bool editable, bool undefined,
                        int reserved = -1);
    int InsertFontItem(int section, const QString& name, const QFont& font, bool editable, bool undefined,
                       int reserved = -1);
    // Every section and item; both id counters back to 0. The focus, the selection and an open editor
    // stay as they are.
    void RemoveAll();
    // Model only: no layout, no repaint.
    bool RemoveSection(int id);
    bool RemoveItem(int id);

    // ---- Values: getters fail for a missing, other-typed or undefined item; setters for a missing
    // or other-typed one, clear the undefined flag and repaint ----
    bool GetStringValue(int id, QString& value) const;
    bool GetIntValue(int id, int32_t& value) const;
    bool GetRealValue(int id, double& value) const;
    bool GetBoolValue(int id, bool& value) const;
    bool GetDateTimeValue(int id, QDateTime& value) const;
    bool GetColorValue(int id, COLORREF& value) const;
    bool GetFontValue(int id, QFont& value) const;
    GridCustomItem* GetCustomItem(int id) const;
    bool SetStringValue(int id, const QString& value);
    bool SetIntValue(int id, int32_t value, bool hasRange = false, double minimum = 0.0, double maximum = 0.0);
    bool SetRealValue(int id, double value, bool hasRange = false, double minimum = 0.0, double maximum = 0.0);
    bool SetBoolValue(int id, bool value);
    bool SetDateTimeValue(int id, const QDateTime& value);
    bool SetColorValue(int id, COLORREF value);
    bool SetFontValue(int id, const QFont& value);
    // Takes the reference copy of every item, so no value counts as modified.
    void AcceptChanges();

    // ---- Sections and display ----
    void OpenAllSections(bool open);
    void OpenSection(int id, bool open);
    bool IsSectionCollapsed(int id) const;
    int GetNumSections() const { return int(sections_.size()); }
    int GetNumItems(int sectionId) const;
    // 0 by section, 1 alphabetical, any other value flat.
    void SetDisplayMode(int mode);
    int GetDisplayMode() const { return displayMode_; }
    int GetNameWidth() const { return nameWidth_; }
    void SetNameWidth(int width);
    bool GetShadeTitles() const { return shadeTitles_; }
    void SetShadeTitles(bool on);
    bool GetDrawLines() const { return drawLines_; }
    void SetDrawLines(bool on);
    bool GetDrawDivider() const { return drawDivider_; }
    void SetDrawDivider(bool on);
    bool GetFocusDisabled() const { return focusDisabled_; }
    void SetFocusDisabled(bool on);
    bool GetBoldModified() const { return boldModified_; }
    void SetBoldModified(bool on) { boldModified_ = on; }
    bool GetBoldEditables() const { return boldEditables_; }
    void SetBoldEditables(bool on) { boldEditables_ = on; }
    // Also sets the editable value colour when that was the old text colour.
    void SetTextColor(COLORREF color);
    void SetTitleColor(COLORREF color);
    void SetBackColor(COLORREF color);
    void SetShadeColor(COLORREF color);
    void SetFocusColor(COLORREF color);
    void SetFocusTextColor(COLORREF color);
    void SetEditableColor(COLORREF color);
    void SetDisabledColor(COLORREF color);
    void SetTrueFalseStrings(const QString& trueText, const QString& falseText);
    void SetOkCancelStrings(const QString& ok, const QString& cancel);
    void SetDateTimeStrings(const QString& date, const QString& time);
    void SetUndefinedString(const QString& text) { undefinedText_ = text; }
    void SetEmptyMessage(const QString& text) { emptyMessage_ = text; }
    const QFont& GetNormalFont() const { return normalFont_; }
    const QFont& GetBoldFont() const { return boldFont_; }
    int GetTextMargin() const { return kTextMargin; }
    // The characters that numbers are shown and read with: the decimal separator, and the separator
    // between the coordinates of a point. '.' and ',' until the owner sets the user's.
    void SetNumberSeparators(char decimal, char list);
    char DecimalSeparator() const { return decimal_; }
    char ListSeparator() const { return list_; }
    // The window told of changes; the parent when none is set.
    void SetOwner(QWidget* owner) { owner_ = owner; }

    // ---- State the editors and the input handling share ----
    int FocusedSection() const { return focusedSection_; }
    int SelectedItem() const { return selectedItem_; }
    int RowHeight() const { return rowHeight_; }
    const GridItem* FindItem(int id) const;
    const GridSection* FindSection(int id) const;
    QScrollBar* ScrollBar() const { return scrollBar_; }
    bool IsScrollBarShown() const { return scrollBarShown_; }
    QRect EditorButtonRect() const { return buttonRect_; }
    QWidget* PopupEditor() const { return popup_.data(); }
    QString TrueText() const { return trueText_; }
    QString FalseText() const { return falseText_; }

    // ---- Layout and painting ----
    // Name column half the width, fonts (first run only), row height, the OK and Cancel texts.
    void InitControl();
    // Content height and the scroll bar; repaints.
    void RecalcLayout();
    // The scroll bar's position; 0 without a scroll bar or while it is disabled.
    int GetScrollOffset() const;
    // A number as the grid shows it: the format ("%g" when empty) with the user's decimal separator.
    QString FormatReal(const QString& format, double value) const;

    // ---- Editors ----
    void OpenPopupEditor();
    void OpenDialogEditor();
    // Destroys the popup editor's window (if any) and releases it once its own handlers returned.
    void CloseEditor();
    // The folder browser: true and the path replaced when the user chose a folder.
    static bool BrowseForFolder(QString& path, QWidget* owner);

    // ---- Mouse, keys, focus ----
    int GetEditorKind(const GridItem& item) const;
    // The next focusable row after (section, item): (section id, -1) for a header, (-1, item id).
    std::pair<int, int> FindNextFocus(int sectionId, int itemId) const;
    void FocusNext();
    void FocusPrevious();
    // The scroll bar's step (SB_LINEUP ... SB_BOTTOM, SB_THUMBPOSITION, SB_THUMBTRACK).
    void OnVScroll(int code, int thumbPosition);

    static constexpr int SB_LINEUP = 0;
    static constexpr int SB_LINEDOWN = 1;
    static constexpr int SB_PAGEUP = 2;
    static constexpr int SB_PAGEDOWN = 3;
    static constexpr int SB_THUMBPOSITION = 4;
    static constexpr int SB_THUMBTRACK = 5;
    static constexpr int SB_TOP = 6;
    static constexpr int SB_BOTTOM = 7;
    static constexpr int SB_ENDSCROLL = 8;

    bool IsTargetThread() const override { return true; }

protected:
    // The modal dialogs of the dialog editors; true with the new value after OK.
    virtual bool EditTextDialog(const QString& caption, QString& text);
    virtual bool EditDateTimeDialog(const QString& caption, QDateTime& value);
    virtual bool ChooseColorDialog(COLORREF& color);
    virtual bool ChooseFileDialog(const QString& filter, QString& path);
    virtual bool ChooseFolderDialog(const QString& title, QString& path);
    virtual bool ChooseFontDialog(QFont& font);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    intptr_t DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    GridItem* Item(int id) const;
    GridSection* Section(int id) const;
    GridItem* SelectedRecord() const { return Item(selectedItem_); }
    // The common steps of every item insert; the item's value fields are filled by the caller.
    int InsertItem(int section, std::unique_ptr<GridItem> item, const QStringList& options);
    // A getter's or setter's item: found and of one of the types.
    GridItem* TypedItem(int id, std::initializer_list<int32_t> types) const;
    bool ShowsItems(const GridSection& section) const { return displayMode_ != 0 || !section.collapsed; }
    void NotifyOwner(int itemId);

    // Painting steps.
    int PaintedWidth() const;
    void LayOutItem(QPainter& dc, GridItem& item, int width, int y);
    void DrawItem(QPainter& dc, int width, int x, int y, GridItem& item);
    QString DisplayText(const GridItem& item, int textWidth) const;

    // The editors' hand-over.
    void OnListPick(int index);
    void OnEditDone(const QString* text, bool keepOpen);
    void OnDatePick();
    bool TakeNumber(GridItem& item, const QString& text);
    void OpenList(GridItem& item, const QRect& below);
    void OpenCalendar(GridItem& item, const QRect& below);
    void OpenEdit(GridItem& item);

    // Input steps.
    void BringFocusIntoView();
    void ToggleSection(GridSection& section);
    template <class Visit>
    void WalkRows(Visit visit) const;
    bool IsFocusable(const GridItem& item) const { return item.editable || focusDisabled_; }

    std::vector<std::unique_ptr<GridSection>> sections_;
    int focusedSection_ = -1;
    int selectedItem_ = -1;
    int displayMode_ = 0;
    bool shadeTitles_ = true;
    bool drawLines_ = true;
    bool drawDivider_ = true;
    bool focusDisabled_ = true;
    bool boldModified_ = false;
    bool boldEditables_ = false;
    int nameWidth_ = 0;
    bool dragging_ = false;
    QPoint lastPoint_;
    QFont normalFont_;
    QFont boldFont_;
    bool fontsMade_ = false;
    int rowHeight_ = 0;
    QRect buttonRect_;
    QPointer<QWidget> popup_;
    bool buttonCaptured_ = false;
    bool buttonPressed_ = false;
    bool openOnRelease_ = false;
    bool customCaptured_ = false;
    int nextSectionId_ = 0;
    int nextItemId_ = 0;
    QString trueText_ = QStringLiteral("True");
    QString falseText_ = QStringLiteral("False");
    QString okText_;
    QString cancelText_;
    QString dateText_ = QStringLiteral("Date");
    QString timeText_ = QStringLiteral("Time");
    QString undefinedText_;
    QString emptyMessage_;
    COLORREF textColor_;
    COLORREF titleColor_;
    COLORREF backColor_;
    COLORREF shadeColor_;
    COLORREF focusColor_;
    COLORREF focusTextColor_;
    COLORREF editableColor_;
    COLORREF disabledColor_;
    QScrollBar* scrollBar_ = nullptr;
    bool scrollBarShown_ = false;
    char decimal_ = '.';
    char list_ = ',';
    QPointer<QWidget> owner_;
};
