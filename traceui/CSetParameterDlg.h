// The "Set parameter" dialog: how the background image is traced. It edits the live TraceSettings in
// place: the method (outline, centre line or fill pattern), the chart types (named presets of the
// centre-line options) with their post-processing switches, the outline's straightening and fill, the
// fill pattern and the threshold. Beside the options a preview shows a window of the background image
// thresholded, which can be dragged, picked, zoomed 1:1 or 1:2 and traced with the options shown.
//
// Controls are reached by their dialog ids (Item). Results: 1 OK (labelled "Run" in the normal run
// mode), 6 the Run button of the batch run mode, 2 Cancel. Values typed into the controls reach
// TraceSettings on OK and Run after they are checked; saving, loading and resetting a chart type write
// it at once, which Cancel does not undo.
#pragma once

#include "drawing/HandleArray.h"
#include "trace/TracePreviewDoc.h"

#include <QDialog>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <map>
#include <memory>

class CColorEdit;
class CFlatButton;
class CHistogramCtrl;
class GxImage;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

class CSetParameterDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRunResult = 6;
    static constexpr int16_t kRasterToTrace = 1;
    static constexpr int16_t kNoRaster = 2;
    static constexpr int16_t kRunNormal = 1;
    static constexpr int16_t kRunBatch = 2;

    explicit CSetParameterDlg(QWidget* parent = nullptr);
    ~CSetParameterDlg() override;

    // Set by the caller before the dialog is shown.
    GxImage* sourceImage = nullptr;
    int16_t rasterMode = kNoRaster;
    int16_t runMode = kRunNormal;

    // Initialisation (done when first shown); then the controls load TraceSettings.
    void Initialise();
    int DoModal();

    // Moves the values between TraceSettings and the controls; a save that meets a bad value puts the
    // focus on its control and answers false, the fields before it already written.
    bool ExchangeOptions(bool save);
    void SelectMethod(int16_t method);
    void UpdateControls();

    // ---- Preview ----
    void RebuildPreview();
    void ClearPreview();
    void TracePreview();

    QWidget* Item(int id) const;
    int16_t Method() const { return method_; }
    int16_t Zoom() const { return zoom_; }
    uint8_t PreviewThreshold() const { return previewThreshold_; }
    QPoint PreviewOrigin() const { return origin_; }
    QSize RegionSize() const { return region_; }
    const HandleArray& PreviewEntities() const { return previewEntities_; }
    TracePreviewDoc& PreviewDocument() { return previewDoc_; }
    const GxImage& PreviewImage() const { return *previewImage_; }
    // The preview area's events, in client pixels (button 0 left).
    void PreviewButtonDown(int button, int x, int y);
    void PreviewButtonUp(int button, int x, int y);
    void PreviewMouseMove(int x, int y);

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PreviewArea;

    void BuildControls();
    QWidget* BuildPreviewPanel();
    QWidget* BuildOptionsPanel();
    QWidget* BuildCentreLineGroups();
    QWidget* BuildOutlineGroups();
    QWidget* BuildFillPatternGroup();
    template <class Widget>
    Widget* Add(int id, Widget* widget);
    void SetUpControls();
    void FillLists();
    void SetTexts();

    bool HasRaster() const;
    bool HasGreyRaster() const;
    bool ExchangeData(bool save);
    bool ExchangeCentreLine(bool save);
    bool ExchangeOutline(bool save);
    bool ExchangeFillPattern(bool save);
    // Refuses a bad value: focus on the control, false.
    bool Refuse(int id);

    void SwitchMethod(int16_t method);
    void OnOptionChanged();
    void OnChartTypeChanged();
    void LoadChartType();
    void OnSaveChartType();
    void OnDeleteChartType();
    void OnResetChartType();
    void OnWidthSeriesSheet();
    void OnAngleSeriesSheet();
    void OnAutoThreshold();
    void OnThresholdDialog();
    void ApplyTypedThreshold();
    void OnRun();
    void SetZoom(int16_t zoom);
    void OnPickArea();
    void SetPreviewThreshold(uint8_t threshold);
    static void OnHistogramChanged(void* context, CHistogramCtrl* control);

    // Preview.
    void PreparePreviewView();
    void BuildPreviewImage(int32_t x, int32_t y, int32_t width, int32_t height);
    void PaintPreview(QPainter& painter);
    void DrawPreview(QPainter& painter);
    void MoveOriginBy(int dx, int dy);

    std::map<int, QWidget*> items_;
    CColorEdit* tips_ = nullptr;
    CHistogramCtrl* histogram_ = nullptr;
    QFrame* previewArea_ = nullptr;
    QComboBox* chartType_ = nullptr;
    QComboBox* straighten_ = nullptr;
    QCheckBox* recogniseCircle_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QCheckBox* autoThreshold_ = nullptr;
    QPushButton* okButton_ = nullptr;

    TracePreviewDoc previewDoc_;
    std::unique_ptr<GxImage> previewImage_;
    HandleArray previewEntities_;
    bool previewPending_ = false;
    bool dragging_ = false;
    QPoint lastDrag_;
    int16_t method_ = 0;
    int16_t zoom_ = 1;
    uint8_t previewThreshold_ = 0;
    QPoint origin_;
    QSize region_;
    QSize sourceSize_;
    int32_t exchanging_ = 0;
    QString savedCentreChart_;
    QString savedCentreStraighten_;
    bool savedCentreCircle_ = false;
    QString savedOutlineStraighten_;
    bool savedOutlineCircle_ = false;
    bool initialised_ = false;
};
