// The dynamic threshold page: box size and contrast ratio on two sliders.
#pragma once

#include "raster/CCommonRasterPage.h"
#include "raster/RasterProcess.h"

class QLabel;
class QSlider;

class CRasterSmartThresholdPage : public CCommonRasterPage {
    Q_OBJECT
public:
    explicit CRasterSmartThresholdPage(DynamicThresholdProcess* process = nullptr, QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Only sets the flag; the slider handlers have already written the values into the process.
    void UpdateEffect() override { hasEffect = true; }
    void OnSliderMoved();

    // Relies on the base holding a DynamicThresholdProcess, which the constructor always provides.
    DynamicThresholdProcess& Values() { return static_cast<DynamicThresholdProcess&>(Parameters()); }
    QSlider* BoxSlider() const { return boxSlider_; }
    QSlider* RatioSlider() const { return ratioSlider_; }
    QString BoxText() const;
    QString RatioText() const;

private:
    QSlider* boxSlider_;
    QSlider* ratioSlider_;
    QLabel* boxText_;
    QLabel* ratioText_;
    // Last applied ratio slider value, in hundredths.
    int appliedRatio_ = 65;
};
