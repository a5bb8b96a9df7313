// The brightness and contrast page: two track bars from -100 to 100, each with a number edit as its
// buddy that shows and sets its value.
#pragma once

#include "raster/CCommonRasterPage.h"
#include "raster/RasterProcess.h"

class CLineTrackBarCtrl;
class CNumberEdit;
class QLineEdit;

class CBrightContrastPage : public CCommonRasterPage {
    Q_OBJECT
public:
    explicit CBrightContrastPage(BrightContrastProcess* process = nullptr, QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Typing into an edit: the slider takes the value (clamped) and the edit shows the slider's value.
    void OnEditChanged(QLineEdit* edit);

    BrightContrastProcess& Values() { return static_cast<BrightContrastProcess&>(Parameters()); }
    CLineTrackBarCtrl* BrightnessSlider() const { return sliders_[0]; }
    CLineTrackBarCtrl* ContrastSlider() const { return sliders_[1]; }
    CNumberEdit* BrightnessEdit() const { return edits_[0]; }
    CNumberEdit* ContrastEdit() const { return edits_[1]; }

protected:
    void TakeValues() override;

private:
    // The change callback of both track bars: the values and the preview follow.
    static void OnSliderMoved(void* page, CLineTrackBarCtrl* slider);

    CLineTrackBarCtrl* sliders_[2];
    CNumberEdit* edits_[2];
};
