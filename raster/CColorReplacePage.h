// The colour replace page: a source and a new colour, each picked from the raster or chosen, and the
// colour bound on a slider.
#pragma once

#include "drawing/ColorRef.h"
#include "raster/CCommonRasterPage.h"
#include "raster/RasterProcess.h"

#include <functional>

class CPreviewCtrl;
class QPushButton;
class QSlider;

class CColorReplacePage : public CCommonRasterPage {
    Q_OBJECT
public:
    explicit CColorReplacePage(ColorReplaceProcess* process = nullptr, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void SetSource(RasterImage* source) override;
    // The eyedroppers (from the raster) and the choosers (palette or system colour dialog).
    void OnPickSource();
    void OnPickNew();
    void OnChooseSource();
    void OnChooseNew();
    void OnBoundMoved(int position);

    ColorReplaceProcess& Values() { return static_cast<ColorReplaceProcess&>(Parameters()); }
    QSlider* BoundSlider() const { return slider_; }
    CPreviewCtrl* SourceSwatch() const { return sourceSwatch_; }
    CPreviewCtrl* NewSwatch() const { return newSwatch_; }

    // Stand-ins for the colour dialogs, for tests: (raster, in/out colour) -> OK.
    using ColorQuestion = std::function<bool(const RasterImage*, COLORREF&)>;
    ColorQuestion pickFromImage;
    ColorQuestion chooseColor;

private:
    void Chosen(bool source, COLORREF color, bool postAlways);

    RasterImage* image_ = nullptr;
    QSlider* slider_;
    CPreviewCtrl* sourceSwatch_;
    CPreviewCtrl* newSwatch_;
};
