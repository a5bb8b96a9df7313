// The colour selection dialog: one colour index of the 256-entry colour table (1 to 255, or 256 for
// "by layer") from nine standard colours, six grey shades and the full table as two grids of 24 x 5
// cells. PickColorIndex runs it modally and answers the chosen index.
//
// The cells are plain frames that the dialog paints itself; a click on a cell or a grid selects an
// index at once (edit and swatch follow), nothing else changes until OK. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QGroupBox;
class QLabel;

// 0.299 red + 0.587 green + 0.114 blue of the colour, truncated; above 128 counts as light.
int GetColorBrightness(COLORREF color);

// Runs the dialog from the index (256 becomes 7 when by layer is not allowed); on OK the chosen index,
// otherwise the index exactly as given.
int16_t PickColorIndex(int16_t index, bool byLayerAllowed, QWidget* parent = nullptr);

class CSelectColorDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSwatchId = 2040;
    static constexpr int kFirstStandardId = 2042;  // 2042-2050: indices 1-9
    static constexpr int kFirstGreyId = 2051;      // 2051-2056: indices 250-255
    static constexpr int kUpperGridId = 2058;
    static constexpr int kLowerGridId = 2059;
    static constexpr int kByLayerId = 2077;
    static constexpr int kCellPitch = 18;
    static constexpr int kCellSize = 16;

    CSelectColorDlg(int16_t index, bool byLayerAllowed, QWidget* parent = nullptr);
    ~CSelectColorDlg() override;

    int DoModal();
    int16_t CurrentIndex() const { return index_; }

    // Stores the index and shows its name in the edit and its colour in the swatch.
    void SelectIndex(int16_t index);
    // The index of the grid cell at a point of the grid (edges included), or -1 between cells.
    static int GridIndexAt(bool upperGrid, QPoint point);
    // The rectangle of the cell of an index within its grid; empty for 1-9 and 250-255.
    static QRect GridCellRect(int index, bool* upperGrid = nullptr);

    QLineEdit* IndexEdit() const { return edit_; }
    QWidget* Control(int id) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Cell;
    void OnInitDialog();
    void LoadTexts();
    void PaintSwatch(QPainter& dc, Cell& cell, COLORREF color);
    void PaintGrid(QPainter& dc, Cell& grid, bool upper);
    void OnCellClicked(int id, QPoint at);
    Cell* AddCell(int id, const QRect& dialogUnits, bool clickable);

    int16_t index_;
    bool byLayerAllowed_;
    bool initialised_ = false;
    QLineEdit* edit_;
    QLabel* selectLabel_;
    QGroupBox* standardBox_;
    QGroupBox* greyBox_;
    QGroupBox* fullBox_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* byLayer_;
    std::vector<Cell*> cells_;
};
