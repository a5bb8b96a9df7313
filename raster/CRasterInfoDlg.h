// The raster information dialog: pixel size and colour depth of a raster, and its resolution, set
// directly (pixels per inch or per centimetre) or through the print width or height it should have.
// OK stores the resolution in the raster; Cancel leaves the raster as it was.
//
// UI thread only. The edits raise their handlers only when the user types (textEdited), so the
// fields that UpdateFields rewrites never recompute the resolution from a reformatted text.
#pragma once

#include "controls/CFocusEdit.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class RasterImage;

class CRasterInfoDlg : public QDialog {
    Q_OBJECT
public:
    enum Unit { PixelsPerInch = 0, PixelsPerCentimetre = 1 };
    enum Edited { kNone = 0, kPrintWidth = 1, kPrintHeight = 2, kResolution = 3 };

    explicit CRasterInfoDlg(QWidget* parent = nullptr);

    // The raster; set before the dialog runs. Not owned.
    void SetRaster(RasterImage* raster) { raster_ = raster; }
    // Runs the dialog modally: 1 for OK, 2 for Cancel.
    int DoModal();

    // Pixels per inch; -1 while the fields give none.
    double Resolution() const { return resolution_; }
    QLineEdit* PixelWidthEdit() const { return pixelWidthEdit_; }
    QLineEdit* PixelHeightEdit() const { return pixelHeightEdit_; }
    CFocusEdit* PrintWidthEdit() const { return printWidthEdit_; }
    CFocusEdit* PrintHeightEdit() const { return printHeightEdit_; }
    CFocusEdit* ResolutionEdit() const { return resolutionEdit_; }
    QComboBox* UnitBox() const { return unitBox_; }
    QLabel* ColorDepthLabel() const { return colorDepthLabel_; }
    QString PrintGroupCaption() const;

    // The dialog's own steps.
    void OnInitDialog();
    void UpdateFields(int edited);
    void OnPrintWidthChanged();
    void OnPrintHeightChanged();
    void OnResolutionChanged();
    void OnUnitSelected();
    // OK: refuses (message, focus on the resolution) while there is no resolution.
    void accept() override;

    // Shows the refusal; a message box unless a test replaces it.
    std::function<void(const std::string&)> showMessage;

private:
    void BuildControls();
    void ReadTexts();
    void WriteTexts();
    Unit CurrentUnit() const;
    // Pixels per inch from a typed print size of `pixels` pixels, or from a typed resolution.
    double ResolutionFromPrintSize(const std::string& text, int32_t pixels) const;

    RasterImage* raster_ = nullptr;
    double resolution_ = -1.0;
    std::string pixelWidthText_;
    std::string pixelHeightText_;
    std::string printWidthText_;
    std::string printHeightText_;
    std::string resolutionText_;
    std::string colorDepthText_;

    QGroupBox* pixelGroup_ = nullptr;
    QGroupBox* printGroup_ = nullptr;
    QLineEdit* pixelWidthEdit_ = nullptr;
    QLineEdit* pixelHeightEdit_ = nullptr;
    CFocusEdit* printWidthEdit_ = nullptr;
    CFocusEdit* printHeightEdit_ = nullptr;
    CFocusEdit* resolutionEdit_ = nullptr;
    QComboBox* unitBox_ = nullptr;
    QLabel* colorDepthLabel_ = nullptr;
    QLabel* labels_[5] = {};
};
