// The median filter page: a 3 x 3 or 5 x 5 window.
#pragma once

#include "raster/CCommonRasterPage.h"
#include "raster/RasterProcess.h"

class QComboBox;

// Holds one combo box whose current item decides the window size stored in the process parameters.
class CMedianFilterPage : public CCommonRasterPage {
    Q_OBJECT
public:
    explicit CMedianFilterPage(MedianFilterProcess* process = nullptr, QWidget* parent = nullptr);

    void OnInitDialog() override;
    // The page reports an effect whatever size is chosen.
    void UpdateEffect() override { hasEffect = true; }
    void OnTemplateChosen();
    bool Process(RasterImage* source, RasterImage* target, const RasterRect* rect, ProgressSink* progress) override;

    // Relies on the base holding a MedianFilterProcess, which the constructor always supplies.
    MedianFilterProcess& Values() { return static_cast<MedianFilterProcess&>(Parameters()); }
    QComboBox* TemplateBox() const { return box_; }

private:
    QComboBox* box_;
};
