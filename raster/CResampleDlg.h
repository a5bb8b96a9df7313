// The resample dialog: new pixel size, print size and resolution of the background image, and
// the reconstruction filter.
//
// The edits hold texts; each handler reads them into the text members, works on the members and
// writes them back, as the dialog's data exchange does. The handlers and the OK check are public
// so that their rules can be exercised without a user.
#pragma once

#include "controls/CFocusEdit.h"
#include "raster/ResampleFilter.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QGroupBox;
class RasterImage;

class CResampleDlg : public QDialog {
    Q_OBJECT
public:
    enum Unit { PixelsPerInch = 0, PixelsPerCentimetre = 1 };
    enum Field { PixelWidth, PixelHeight, PrintWidth, PrintHeight, Resolution };
    struct Refusal {
        std::string message;
        Field field;
    };

    explicit CResampleDlg(QWidget* parent = nullptr);
    ~CResampleDlg() override;

    // The background image; set before the dialog runs. Not owned.
    void SetImage(RasterImage* image) { image_ = image; }
    // Runs the dialog modally: 1 for OK, 2 for Cancel.
    int DoModal();

    bool IsChanged() const;
    // Releases the previous filter and makes the chosen one; the dialog keeps ownership.
    ResampleFilter* CreateFilter();
    void DeleteFilter();

    int32_t NewPixelWidth() const { return newPixelWidth_; }
    int32_t NewPixelHeight() const { return newPixelHeight_; }
    double ResolutionPixelsPerInch() const;
    int FilterIndex() const { return filterIndex_; }
    Unit CurrentUnit() const { return unit_; }
    CFocusEdit* Edit(Field field) const;
    QComboBox* UnitList() const { return unitList_; }
    QComboBox* FilterList() const { return filterList_; }
    QString PrintGroupCaption() const;

    // The dialog's own steps.
    void OnInitDialog();
    void UpdatePixelSize(bool fromImage);
    void UpdatePrintSize(bool fromImage);
    void OnPixelWidthChanged();
    void OnPixelHeightChanged();
    void OnPrintWidthChanged();
    void OnPrintHeightChanged();
    void OnResolutionChanged();
    void OnUnitSelected(int unit);
    void OnReset();
    // The OK check without the message box: the refusal of the first field that fails.
    std::optional<Refusal> CheckTexts();
    // The OK check: shows the refusal and puts the focus on its field.
    bool Validate();

    void accept() override;

private:
    void BuildControls();
    void ReadEdits();
    void WriteEdits();
    void SetPrintGroupCaption();
    int32_t ImageWidth() const;
    int32_t ImageHeight() const;

    RasterImage* image_ = nullptr;
    int32_t newPixelWidth_ = 0;
    int32_t newPixelHeight_ = 0;
    double resolution_ = 0;
    int filterIndex_ = 0;
    Unit unit_ = PixelsPerInch;
    std::unique_ptr<ResampleFilter> filter_;
    std::string printHeightText_;
    std::string resolutionText_;
    std::string printWidthText_;
    std::string pixelHeightText_;
    std::string pixelWidthText_;

    CFocusEdit* pixelWidthEdit_ = nullptr;
    CFocusEdit* pixelHeightEdit_ = nullptr;
    CFocusEdit* printWidthEdit_ = nullptr;
    CFocusEdit* printHeightEdit_ = nullptr;
    CFocusEdit* resolutionEdit_ = nullptr;
    QComboBox* unitList_ = nullptr;
    QComboBox* filterList_ = nullptr;
    QGroupBox* pixelGroup_ = nullptr;
    QGroupBox* printGroup_ = nullptr;
};
