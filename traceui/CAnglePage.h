// The "Angle Series" page of the preferences: picks a stored or built-in angle series by name, lists
// its ranges (main, max and min angle) and draws them as rays on a half circle, adds, changes and
// removes ranges, saves the series under a name and deletes stored series. Angles are shown and typed
// in degrees and kept in radians. The page works on its own copy; on OK the tracer reloads its angle
// series from the store, so only what was saved reaches it.
#pragma once

#include "trace/AngleSeries.h"

#include <QWidget>

#include <optional>

class CColorEdit;
class QComboBox;
class QFrame;
class QPainter;
class QPushButton;
class QTreeWidget;

class CAnglePage : public QWidget {
    Q_OBJECT
public:
    explicit CAnglePage(QWidget* parent = nullptr);
    ~CAnglePage() override;

    // Fills the page (done when its tab is first shown).
    void Initialise();
    bool IsInitialised() const { return initialised_; }
    // The tracer's angle series is read again from the store under its name.
    void OnOK();

    // Reads the three edits; a bad value focuses its edit, says why and gives none.
    std::optional<AngleRange> ReadRange();
    // A left click at client pixel (x, y) of the preview selects the first range holding its angle.
    void PickInPreview(int button, int x, int y);

    const AngleSeries& Series() const { return series_; }
    int SelectedRow() const { return selectedRow_; }
    QComboBox* NameCombo() const { return combo_; }
    QTreeWidget* RangeList() const { return list_; }
    CColorEdit* MainEdit() const { return mainEdit_; }
    CColorEdit* MaxEdit() const { return maxEdit_; }
    CColorEdit* MinEdit() const { return minEdit_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* UpdateButton() const { return update_; }
    QPushButton* RemoveButton() const { return remove_; }
    QFrame* Preview() const { return preview_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class PreviewArea;

    void FillList();
    void UpdateControls();
    void ShowRow(int row);
    void OnSeriesChosen(int index);
    void OnSelectionChanged();
    void OnAdd();
    void OnUpdate();
    void OnRemove();
    void OnSave();
    void OnDelete();
    void DrawPreview(QPainter& painter);

    AngleSeries series_;
    int selectedRow_ = -1;
    QComboBox* combo_;
    CColorEdit* mainEdit_;
    CColorEdit* maxEdit_;
    CColorEdit* minEdit_;
    QFrame* preview_;
    QTreeWidget* list_;
    QPushButton* save_;
    QPushButton* delete_;
    QPushButton* add_;
    QPushButton* update_;
    QPushButton* remove_;
    bool initialised_ = false;
};
