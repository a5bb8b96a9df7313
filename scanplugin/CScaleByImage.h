// Calibration by a reference in the picture: the user lays a line between two points (Linear) or a
// circle (Circle) over a feature of known size in the live picture and types its true length; the
// scale is that length, in the setup's unit, over the measured length in camera pixels.
#pragma once

#include "platform/QtMessageTarget.h"
#include "scanplugin/CCameraDevice.h"
#include "scanplugin/LiveViewFrame.h"
#include "scanplugin/ZoomViewport.h"

#include <QDialog>
#include <QTimer>

class CDibButton;
namespace kesptools {
class CFocusEdit;
}
class CPicButton;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class ScanSetup;

constexpr uint32_t WM_CAM_MEASURE_STATUS = 0x801E;   // measuring view to its dialog: the mouse moved or zoomed
constexpr uint32_t WM_CAM_MEASURE_CHANGED = 0x801F;  // a click moved a measuring point

// The live view of scale by image: the measuring line or circle over the picture, zoomed and panned.
class CMeasureView : public CCameraDevice {
    Q_OBJECT
public:
    // In video pixels: the points' distance in line mode, the circle's diameter in circle mode.
    double GetPixelLength() const;

    ZoomViewport& Viewport() { return viewport_; }
    QPoint FirstPoint() const { return first_; }
    QPoint SecondPoint() const { return second_; }
    QPoint& ActivePoint() { return firstActive_ ? first_ : second_; }
    bool IsFirstActive() const { return firstActive_; }
    void SetFirstActive(bool first) { firstActive_ = first; }
    bool IsLineMode() const { return lineMode_; }
    void SetLineMode(bool line) { lineMode_ = line; }
    int GetRadius() const { return radius_; }
    void SetRadius(int radius) { radius_ = radius; }
    QPoint MousePosition() const { return mouse_; }
    void SetFocusKeeper(QWidget* keeper) { focusKeeper_ = keeper; }

protected:
    void DrawOverlay(MemBitmap& frame) override;
    bool OnCaptureError(int, const std::string&) override { return true; }
    bool OnCameraOpened() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void TellParent(uint32_t msg);
    void UpdateCursor();

    ZoomViewport viewport_;
    QPoint panAnchor_;
    MemBitmap zoomBuffer_;
    bool dragging_ = false;
    QPoint first_, second_;
    int radius_ = 20;
    bool lineMode_ = true;
    bool firstActive_ = true;
    QPoint mouse_;
    QWidget* focusKeeper_ = nullptr;
};

class CScaleByImage : public QDialog, public QtMessageTarget {
    Q_OBJECT
public:
    explicit CScaleByImage(QWidget* parent = nullptr);
    ~CScaleByImage() override;

    void SetScanSetup(ScanSetup* setup) { setup_ = setup; }
    double GetScale() const { return scale_; }
    void Recalculate();

    CMeasureView& View() { return view_; }
    QComboBox* TypeCombo() const { return type_; }
    QComboBox* UnitCombo() const { return unit_; }
    kesptools::CFocusEdit* LengthEdit() const { return length_; }
    QString ScaleText() const;
    QString ResText() const;
    QString StatusText() const;
    QString CalibrationLabel() const;
    CPicButton* NextButton() const { return next_; }
    CPicButton* FirstPointButton() const { return firstButton_; }
    CPicButton* SecondPointButton() const { return secondButton_; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void OnOpenCameraTimer();
    void OnModeChange(int index);
    void OnUnitChange(int index);
    void RefreshModeControls();
    void RefreshStatus();
    bool HandleKey(int key);
    double ResForScale(double scale) const;
    void EndDialog(bool ok);

    ScanSetup* setup_ = nullptr;
    double scale_ = 0.0;
    CMeasureView view_;
    QFrame* placeholder_;
    QComboBox* type_;
    kesptools::CFocusEdit* length_;
    CDibButton* zoomIn_;
    CDibButton* zoomOut_;
    CDibButton* zoomFit_;
    CPicButton* firstButton_;
    CPicButton* secondButton_;
    QLineEdit* scaleEdit_;
    QLineEdit* resEdit_;
    QComboBox* unit_;
    CPicButton* next_;
    CPicButton* goBack_;
    QLabel* status_;
    QLabel* calibration_;
    QLabel* info_;
    QTimer openCameraTimer_;
    LiveViewFrame live_{view_};
    bool timerStarted_ = false;
    int previousUnit_ = 0;
};
