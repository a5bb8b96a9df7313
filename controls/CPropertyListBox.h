// A list of properties, one per row: a name cell on the left, a value cell on the right, and an
// in-place editor over the value cell of the row the user clicks (a drop-down list, a text edit, an
// integer edit with spin arrows that wrap, or a "..." button that opens a colour, font or file
// chooser). Rows can also be group headers, read-only texts and push buttons; the line between the
// two columns can be dragged.
//
// The toolbar-state dialog fills one with AddProperty and reads the values back with
// GetPropertyValue when the user confirms; the control sends nothing to its parent. An edited text
// is stored when the editor loses the focus (or on Enter), so confirming a dialog never loses it.
// GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QListWidget>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// One row's record.
struct PropertyListItem {
    QString name;
    QString value;
    int32_t kind = 0;
    QString options;  // drop-down entries, each followed by "|"
    int32_t number = 0;
    int32_t max = 0;
    int32_t min = 0;
};

namespace PropertyKind {
constexpr int32_t kGroup = -1;
constexpr int32_t kDropDown = 0;
constexpr int32_t kText = 1;
constexpr int32_t kColor = 2;
constexpr int32_t kReadOnly = 3;
constexpr int32_t kInteger = 4;
constexpr int32_t kFont = 5;
constexpr int32_t kFile = 6;
constexpr int32_t kButtonOnly = 7;
constexpr int32_t kMarked = 8;
constexpr int32_t kPushButton = 9;
constexpr int32_t kRaised = 10;
constexpr int32_t kUnchanged = -2;  // SetProperty: keep the kind
}

class CPropertyListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 26;
    static constexpr int kComboId = 2712;
    static constexpr int kEditId = 2713;
    static constexpr int kBrowseId = 2714;
    static constexpr int kSpinId = 2715;

    explicit CPropertyListBox(QWidget* parent = nullptr);
    ~CPropertyListBox() override;

    // Each returns the new row.
    int AddProperty(const QString& name, const QString& value, int32_t kind, const QString& options);
    int AddGroup(const QString& name);
    int AddSpinProperty(const QString& name, int32_t value, int32_t min, int32_t max);
    int AddMarkedProperty(const QString& name, int16_t number, const QString& value);

    bool GetPropertyValue(int row, QString& value) const;
    bool GetCurrentProperty(int& row, QString& name, QString& value, int32_t& kind, QString& options) const;
    // Null texts and the kind kUnchanged leave those fields; false for a row without record.
    bool SetProperty(int row, const QString* name, const QString* value, int32_t kind, const QString* options);
    void SelectNextRow();
    const PropertyListItem* Item(int row) const;

    int CurrentRow() const { return currentRow_; }
    int Split() const { return split_; }
    void SetSplit(int x) { split_ = x; viewport()->update(); }
    bool IsButtonPressed() const { return buttonPressed_; }
    // Opens the editor of the current row.
    void OpenEditor();

    // The in-place windows, null until first used.
    QComboBox* Combo() const { return combo_; }
    QLineEdit* Edit() const { return edit_; }
    QPushButton* BrowseButton() const { return browse_; }
    QWidget* Spin() const { return spin_; }

    // A spin step of the integer row: up +1, down -1, wrapping at the bounds.
    void SpinStep(int delta);
    // The colour a value names: "RGB(r,g,b)" read as the colour dialog starts with it; black without "RGB".
    static COLORREF ParseRgbValue(const QString& value);
    // The "..." button of the current row is clicked.
    void ClickBrowse();

    // Paints one row (called by the item delegate).
    void DrawRow(QPainter& dc, const QRect& rect, int row);

protected:
    // The choosers of the "..." button; true when the user confirms.
    virtual bool ChooseColor(COLORREF& colour);
    virtual bool ChooseFile(const QString& folder, QString& path);
    virtual bool ChooseFont(QString& face);

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int AppendRow(std::unique_ptr<PropertyListItem> item);
    PropertyListItem* Record(int row) const;
    QRect RowRect(int row) const;
    void EnsureSplit(int rowWidth);
    void StoreValue(PropertyListItem& item, const QString& text);
    // Takes the edit's text into the current row (the Enter rule); then hides the editors.
    void CommitEdit();
    void HideEditors();
    bool EditorShown() const;
    void OnComboChanged();
    bool NearSplit(int x) const { return split_ != 0 && x >= split_ - 5 && x <= split_ + 5; }

    std::vector<std::unique_ptr<PropertyListItem>> records_;
    QComboBox* combo_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* browse_ = nullptr;
    QWidget* spin_ = nullptr;
    QFont editorFont_;
    int currentRow_ = 1;
    int split_ = 0;
    int dragging_ = 0;
    int dragX_ = 0;
    bool buttonPressed_ = false;
    bool committing_ = false;
};
