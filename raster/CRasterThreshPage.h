// The threshold page: one global threshold, typed, dragged on the histogram or taken automatically.
// Callers may preset threshold, automatic and the histogram marker before the dialog runs and read
// them afterwards.
#pragma once

#include "raster/CCommonRasterPage.h"
#include "raster/RasterProcess.h"

class CHistogramCtrl;
class QCheckBox;
class CFocusEdit;

class CRasterThreshPage : public CCommonRasterPage {
    Q_OBJECT
public:
    explicit CRasterThreshPage(ThresholdProcess* process = nullptr, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void SetSource(RasterImage* source) override;
    void UpdateEffect() override { hasEffect = true; }
    // The "Auto" box's click.
    void ApplyAutomatic();
    void OnThresholdEdited();
    void OnMarkerMoved();

    ThresholdProcess& Values() { return static_cast<ThresholdProcess&>(Parameters()); }
    CFocusEdit* ThresholdEdit() const { return edit_; }
    QCheckBox* AutoBox() const { return autoBox_; }
    CHistogramCtrl* Histogram() const { return histogram_; }

protected:
    void TakeValues() override;

private:
    void PutValues();

    RasterImage* raster_ = nullptr;
    CFocusEdit* edit_;
    QCheckBox* autoBox_;
    CHistogramCtrl* histogram_;
};
