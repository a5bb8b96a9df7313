// Step 1 of the scan wizard: the scan file's name, the size of the area, the wanted resolution, the
// camera pixels per resolution step, the usable part of the field of view and the unit. The dialog
// owns the wizard's scan plan, checks once for a camera and its picture size, and runs the later
// steps from Next; it shows itself again for a new scan or when the user goes back to it.
#pragma once

#include "platform/QtMessageTarget.h"
#include "scanplugin/ScanPlan.h"

#include <QDialog>

#include <memory>
#include <string>

class CameraSource;
class CFontStatic;
class CPicButton;
class QComboBox;
class QLabel;
class QPushButton;
namespace kesptools {
class CFocusEdit;
}

class CScannerDlg : public QDialog, public QtMessageTarget {
    Q_OBJECT
public:
    static constexpr int IDC_FILE = 4171, IDC_WIDTH = 4176, IDC_DEPTH = 4175, IDC_RESOLUTION = 4174;
    static constexpr int IDC_PIXELS_PER_RES = 4178, IDC_FOV = 4177;
    static constexpr int IDC_CAMERA_SETTING = 4211, IDC_NEXT = 4212, IDC_QUIT = 4213;

    explicit CScannerDlg(QWidget* parent = nullptr);
    ~CScannerDlg() override;

    ScanPlan& Plan() { return plan_; }
    // Checks the fields and copies them into the setup; with `showMessages` the user hears why not.
    bool Validate(bool showMessages);
    void OnNext();
    // Runs this step, and the later steps after each Next, until the wizard ends.
    int exec() override;
    // The file chosen in the save dialog (CREATE FILE) goes into the name field.
    void OnCreateFile();
    void OnCameraSetting(bool formatDialog);
    void SetSettingsPath(const std::string& path) { settingsPath_ = path; }

    kesptools::CFocusEdit* Edit(int id) const;
    QComboBox* UnitCombo() const { return unit_; }
    CPicButton* Button(int id) const;
    QString CameraPixelsText() const;
    QString UnitLabelText() const;
    int HelpPicture() const { return helpPicture_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    // The start point step and what follows it; false when the wizard ends.
    bool RunLaterSteps();
    void CheckCamera();
    // Reads the connected camera's picture size into the setup.
    void ReadVideoFormat();
    void RefreshCameraPixels();
    void RefreshUnitLabels();
    // One field through the exchange: nullopt, after the range message, when it does not fit.
    std::optional<double> ExchangeNumber(int id, double low, double high, bool showMessages);
    bool Refuse(const std::string& message, bool showMessages);
    // Asks before a scan goes to a file that exists; false when the user keeps it.
    bool ConfirmReplace();

    ScanPlan plan_;
    std::unique_ptr<CameraSource> query_;
    std::string settingsPath_;
    std::string cameraError_;  // why the camera check failed; empty when it did not
    kesptools::CFocusEdit* file_;
    kesptools::CFocusEdit* width_;
    kesptools::CFocusEdit* depth_;
    kesptools::CFocusEdit* resolution_;
    kesptools::CFocusEdit* pixelsPerRes_;
    kesptools::CFocusEdit* fov_;
    QLabel* help_;
    QComboBox* unit_;
    QLabel* widthUnit_;
    QLabel* depthUnit_;
    QLabel* cameraPixels_;
    CFontStatic* title_;
    CPicButton* cameraSetting_;
    CPicButton* next_;
    CPicButton* quit_;
    QPushButton* createFile_;
    QPushButton* format_;
    QPushButton* source_;
    int helpPicture_ = 0;
    bool hasFormatDialog_ = false;
    bool nextPending_ = false;
};
