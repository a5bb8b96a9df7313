// Chooses the width series by which the traced entities are separated onto layers: the stored series
// in a drop list, the widths and the unit of the chosen one below it.
#pragma once

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class CSelectLayerBasisDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSelectLayerBasisDlg(QWidget* parent = nullptr);
    ~CSelectLayerBasisDlg() override;

    // Fills the controls (done when run).
    void Initialise();
    int DoModal();

    // The chosen series name.
    std::string name;

    QComboBox* SeriesCombo() const { return series_; }
    QListWidget* ValueList() const { return values_; }
    QLabel* UnitLabel() const { return unit_; }

private:
    void OnSeriesChosen(int index);
    void ShowValues();

    QLabel* seriesLabel_;
    QComboBox* series_;
    QLabel* valuesLabel_;
    QLabel* unitsLabel_;
    QLabel* unit_;
    QListWidget* values_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool initialised_ = false;
};
