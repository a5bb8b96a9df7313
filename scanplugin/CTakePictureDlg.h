// One snapshot for scale by motion: the live camera with a bright region the size of the caller's
// picture (the rest darkened), typed jog distances for the machine, and "Snap shot", which keeps the
// machine position of that moment and the region's pixels.
#pragma once

#include "platform/QtMessageTarget.h"
#include "scanplugin/CCameraDevice.h"
#include "scanplugin/LiveViewFrame.h"
#include "scanplugin/ZoomViewport.h"

#include <QDialog>
#include <QTimer>

#include <optional>

namespace kesptools {
class CFocusEdit;
}
class CFontStatic;
class CPicButton;
class QComboBox;
class QFrame;
class QRadioButton;
class QToolButton;
class ScanSetup;

// The snapshot dialog's live view: the region follows the frames until the snapshot freezes it.
class CSnapshotView : public CCameraDevice {
    Q_OBJECT
public:
    void SetRegionSize(int width, int height) { regionSize_ = QSize(width, height); }
    QPoint RegionOrigin() const { return regionOrigin_; }
    MemBitmap& RegionBitmap() { return region_; }
    void StopTracking() { regionTracking_ = false; }
    // Centres the region on a view point, kept inside the frame.
    void MoveRegionTo(QPoint windowPoint);

protected:
    void DrawOverlay(MemBitmap& frame) override;
    bool OnCaptureError(int, const std::string&) override { return true; }
    bool OnCameraOpened() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool regionTracking_ = true;
    ZoomViewport viewport_;
    MemBitmap region_;
    QPoint regionOrigin_;
    QSize regionSize_;
};

class CTakePictureDlg : public QDialog, public QtMessageTarget {
    Q_OBJECT
public:
    explicit CTakePictureDlg(QWidget* parent = nullptr);
    ~CTakePictureDlg() override;

    void SetScanSetup(ScanSetup* setup) { setup_ = setup; }
    void SetRegionSize(int width, int height) { view_.SetRegionSize(width, height); }
    void SetFovFraction(double fraction) { view_.SetFovFraction(fraction); }
    void SetOtherTaken(bool taken) { otherTaken_ = taken; }

    // After "Snap shot": the region's pixels, where it began in the frame and the machine position.
    void CopySnapshotTo(MemBitmap& target);
    QPoint GetRegionOrigin() const { return view_.RegionOrigin(); }
    void GetMachinePos(double& x, double& y, double& z) const;

    CSnapshotView& View() { return view_; }
    kesptools::CFocusEdit* XEdit() const { return xEdit_; }
    kesptools::CFocusEdit* YEdit() const { return yEdit_; }
    QComboBox* StepCombo() const { return step_; }
    QString PositionText() const;
    QString NoteText() const;
    void StepDistance(kesptools::CFocusEdit* edit, int direction);
    void OnGo();
    void OnSnapShot();
    void RefreshPosition();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void OnOpenCameraTimer();
    std::optional<double> CheckedDistance(kesptools::CFocusEdit* edit);

    ScanSetup* setup_ = nullptr;
    double x_ = 0.0, y_ = 0.0, z_ = 0.0;
    bool otherTaken_ = false;
    CSnapshotView view_;
    QFrame* placeholder_;
    CFontStatic* position_;
    kesptools::CFocusEdit* xEdit_;
    kesptools::CFocusEdit* yEdit_;
    QComboBox* step_;
    QRadioButton* inch_;
    QRadioButton* mm_;
    CPicButton* cancel_;
    CPicButton* snap_;
    CPicButton* go_;
    CFontStatic* note_;
    QTimer openCameraTimer_;
    LiveViewFrame live_{view_};
    QTimer positionTimer_;
    bool timersStarted_ = false;
};
