// The brightness and contrast page: two sliders from -100 to 100, each with an edit that shows and
// sets its value.
#pragma once

#include "raster/CCommonRasterPage.h"
#include "raster/RasterProcess.h"

class QLineEdit;
class QSlider;

class CBrightContrastPage : public CCommonRasterPage {
    Q_OBJECT
public:
    explicit CBrightContrastPage(BrightContrastProcess* process = nullptr, QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Typing into an edit: the slider takes the value (clamped) and the edit shows the slider's value.
    void OnEditChanged(QLineEdit* edit);

    BrightContrastProcess& Values() { return static_cast<BrightContrastProcess&>(Parameters()); }
    QSlider* BrightnessSlider() const { return sliders_[0]; }
    QSlider* ContrastSlider() const { return sliders_[1]; }
    QLineEdit* BrightnessEdit() const { return edits_[0]; }
    QLineEdit* ContrastEdit() const { return edits_[1]; }

protected:
    void TakeValues() override;

private:
    QSlider* sliders_[2];
    QLineEdit* edits_[2];
};
