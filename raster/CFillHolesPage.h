// The fill holes page: the hole size (1 to 10 pixels) as the passes of the closing.
#pragma once

#include "raster/CCommonRasterPage.h"
#include "raster/RasterProcess.h"

class QComboBox;

class CFillHolesPage : public CCommonRasterPage {
    Q_OBJECT
public:
    explicit CFillHolesPage(FillHolesProcess* process = nullptr, QWidget* parent = nullptr);

    void OnInitDialog() override;
    bool Process(RasterImage* source, RasterImage* target, const RasterRect* rect, ProgressSink* progress) override;

    FillHolesProcess& Values() { return static_cast<FillHolesProcess&>(Parameters()); }
    QComboBox* SizeBox() const { return box_; }

protected:
    void TakeValues() override;

private:
    QComboBox* box_;
};
