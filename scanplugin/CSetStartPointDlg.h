// Step 2 of the scan wizard: the centre of the live picture 1:1 under a red crosshair, four jog
// buttons that move the machine by a typed step, and Set, which declares the position under the
// crosshair as one margin above and right of the scan area's origin. Next runs the scaling step and
// shows this step again when the wizard comes back to it.
#pragma once

#include "platform/QtMessageTarget.h"
#include "scanplugin/CCameraDevice.h"
#include "scanplugin/LiveViewFrame.h"

#include <QDialog>
#include <QTimer>

#include <optional>
#include <string>

class CFontStatic;
class CPicButton;
class QFrame;
class ScanPlan;
namespace kesptools {
class CFocusEdit;
}

// The start point's live view: the centred crop of the frame 1:1, a crosshair and a circle of 18 pixels.
class CStartPointView : public CCameraDevice {
    Q_OBJECT
public:
    CStartPointView() { SetStretch(false); }

protected:
    void DrawOverlay(MemBitmap& frame) override;
    bool OnCaptureError(int, const std::string&) override { return true; }
};

class CSetStartPointDlg : public QDialog, public QtMessageTarget {
    Q_OBJECT
public:
    static constexpr int IDC_UP = 4158, IDC_DOWN = 4159, IDC_LEFT = 4156, IDC_RIGHT = 4157;
    static constexpr int IDC_SET = 4217, IDC_PREVIOUS_START = 4221, IDC_NEXT = 1, IDC_GO_BACK = 4216;
    static constexpr double kMinStep = 1e-6, kMaxStep = 10.0;

    explicit CSetStartPointDlg(QWidget* parent = nullptr);
    ~CSetStartPointDlg() override;

    // Must be called before the dialog runs; the plan's setup gives the unit and the margin.
    void SetScanPlan(ScanPlan* plan);
    void SetSettingsPath(const std::string& path) { settingsPath_ = path; }

    CPicButton* Button(int id) const;
    kesptools::CFocusEdit* StepEdit() const { return stepEdit_; }
    CStartPointView& View() { return view_; }
    QFrame* Placeholder() const { return placeholder_; }
    bool IsStartPointSet() const { return startPointSet_; }

    void Jog(int buttonId);
    void OnSet();
    void OnPreviousStartPoint();
    void OnNext();
    // Runs this step, and the scaling step after each Next, until the user leaves this step.
    int exec() override;
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void OnOpenCameraTimer();
    // The typed step amount; nullopt, after telling the user, when it is no number or out of range.
    std::optional<double> ReadStep();
    // Next without Set scans from whatever origin is active: the user confirms that.
    bool ConfirmUnsetStartPoint();
    void EndDialog(bool ok);

    ScanPlan* plan_ = nullptr;
    std::string settingsPath_;
    CStartPointView view_;
    QFrame* placeholder_;
    CPicButton* set_;
    CPicButton* next_;
    CPicButton* goBack_;
    kesptools::CFocusEdit* stepEdit_;
    CFontStatic* hint_;
    CFontStatic* title_;
    CPicButton* right_;
    CPicButton* up_;
    CPicButton* left_;
    CPicButton* down_;
    CPicButton* previousStart_;
    QTimer openCameraTimer_;
    LiveViewFrame live_{view_};
    bool timerStarted_ = false;
    bool startPointSet_ = false;
    bool nextPending_ = false;
};
