// The "Width Series" page of the preferences: picks a named width series, shows its widths, adds and
// removes widths, sets the unit and the policy above the largest width, saves the result under a
// name and deletes stored series. The page works on its own copy; on OK the tracer reloads its
// width series from the store, so only what was saved reaches it.
#pragma once

#include "trace/WidthSeries.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CWidthPage : public QWidget {
    Q_OBJECT
public:
    explicit CWidthPage(QWidget* parent = nullptr);
    ~CWidthPage() override;

    // Fills the page (done when its tab is first shown).
    void Initialise();
    // Whether the page was shown (initialised) during this run of the sheet.
    bool IsInitialised() const { return initialised_; }
    // The tracer's width series is read again from the store under its name.
    void OnOK();

    const WidthSeries& Series() const { return series_; }
    QComboBox* SeriesCombo() const { return combo_; }
    QListWidget* WidthList() const { return list_; }
    QLineEdit* WidthEdit() const { return edit_; }
    QPushButton* AddItemButton() const { return addItem_; }
    QPushButton* DelItemButton() const { return delItem_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* DeleteButton() const { return delete_; }
    QButtonGroup* UnitGroup() const { return units_; }
    QButtonGroup* PolicyGroup() const { return policies_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowSeries();
    void CollectSeries();
    void OnSeriesChosen(int index);
    void OnAddItem();
    void OnDelItem();
    void OnSave();
    void OnDelete();
    // The page no longer shows a stored series.
    void MarkChanged();

    WidthSeries series_;
    QComboBox* combo_;
    QListWidget* list_;
    QLineEdit* edit_;
    QPushButton* addItem_;
    QPushButton* delItem_;
    QPushButton* save_;
    QPushButton* delete_;
    QButtonGroup* units_;
    QButtonGroup* policies_;
    bool initialised_ = false;
};
