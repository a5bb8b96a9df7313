// The palette colour dialog: the palette of a palette raster as a grid of cells; OK takes the chosen
// cell's colour (or index). PickPaletteColor falls back to the system colour dialog for rasters
// without a palette.
#pragma once

#include "drawing/ColorRef.h"

#include <QDialog>

class CPaletteGridCtrl;
class CPreviewCtrl;
class QLabel;
class RasterImage;

class CPaletteColorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPaletteColorDlg(const RasterImage* raster, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnSelectionChanged();
    // The palette entry of the selected index; 0 without raster, selection or such an entry.
    COLORREF SelectedColor() const;
    int32_t SelectedIndex() const;
    void Select(int32_t index);

    CPaletteGridCtrl* Grid() const { return grid_; }
    QString LabelText() const;

private:
    const RasterImage* raster_;
    CPreviewCtrl* swatch_ = nullptr;
    CPaletteGridCtrl* grid_ = nullptr;
    QLabel* label_ = nullptr;
};

// In colour mode `chosen` receives a COLORREF, in index mode a palette index. False on Cancel.
bool PickPaletteColor(COLORREF initial, COLORREF& chosen, bool indexMode, const RasterImage* raster,
                      QWidget* parent = nullptr);
