// Step 3 of the scan wizard: how the camera scale and angle are found before the scan runs. Keep the
// last calibration ("Previous"), measure a reference in the picture, or compare two snapshots taken
// before and after a machine move. Every path saves the setup, builds the plan and runs the scanning
// dialog; the wizard result tells the step below what to do once this one closes.
#pragma once

#include <QDialog>

#include <string>

class CDibButton;
class CFontStatic;
class CPicButton;
class ScanPlan;

class CStep2Dlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_PREVIOUS = 3, IDC_SCALE_BY_IMAGE = 4, IDC_SCALE_BY_MOTION = 5;

    explicit CStep2Dlg(QWidget* parent = nullptr);

    // Also disables "Previous" when the setup holds no calibration.
    void SetScanPlan(ScanPlan* plan);
    // The scan thread's settings file (tests); the plug-in's own file otherwise.
    void SetSettingsPath(const std::string& path) { settingsPath_ = path; }

    CDibButton* Button(int id) const;
    CPicButton* GoBackButton() const { return goBack_; }

    void OnPrevious();
    void OnScaleByImage();
    void OnScaleByMotion();

private:
    // Builds the plan and runs the scanning dialog; false when the plan cannot be built.
    bool BuildAndScan();
    // Stores a new calibration and scans with it.
    void ScanWithCalibration(double scale, double angle);

    ScanPlan* plan_ = nullptr;
    std::string settingsPath_;
    CDibButton* previous_;
    CDibButton* byImage_;
    CDibButton* byMotion_;
    CFontStatic* title_;
    CPicButton* goBack_;
};
