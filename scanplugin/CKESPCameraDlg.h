// The scope tool: the table camera as an optical edge finder. A red crosshair and circle over the live
// picture, whose centre moves by clicks or the arrow keys and whose radius follows a spin control; an
// inset magnifies the region around the crosshair. Three buttons declare the machine's current X, Y or
// Z as zero; three named presets keep the crosshair, the radius and the machine position.
#pragma once

#include "platform/QtMessageTarget.h"
#include "scanplugin/CCameraDevice.h"
#include "scanplugin/CameraPreset.h"
#include "scanplugin/LiveViewFrame.h"
#include "scanplugin/MemBitmap.h"

#include <QDialog>
#include <QTimer>

class CFontStatic;
class CPicButton;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
namespace kesptools {
class CFocusEdit;
}

constexpr uint32_t WM_CAM_CENTER_MOVED = 0x8014;  // scope view to its dialog: a click moved the crosshair

// The scope's live view: the preset's crosshair and circle, and the magnifier inset.
class CScopeView : public CCameraDevice {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 2, kMaxZoom = 5;

    CameraPreset& Preset() { return preset_; }
    bool IsMagnifierOn() const { return magnifier_; }
    void SetMagnifier(bool on) { magnifier_ = on; }
    int GetZoom() const { return zoom_; }
    // Where the inset went in the last frame (video pixels); empty without one.
    QRect InsetRect() const { return insetRect_; }

protected:
    void DrawOverlay(MemBitmap& frame) override;
    bool OnCaptureError(int, const std::string&) override { return true; }
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void DrawMagnifier(MemBitmap& frame, int mx, int my);

    CameraPreset preset_;
    bool magnifier_ = true;
    int zoom_ = kMinZoom;
    MemBitmap inset_;
    QRect insetRect_;
};

class CKESPCameraDlg : public QDialog, public QtMessageTarget {
    Q_OBJECT
public:
    static constexpr int IDC_UP = 4158, IDC_LEFT = 4156, IDC_RIGHT = 4157, IDC_DOWN = 4159;
    static constexpr int IDC_ZERO_X = 4162, IDC_ZERO_Y = 4163, IDC_ZERO_Z = 4164, IDC_CENTRE = 4166;
    static constexpr int IDC_SOURCE = 4032, IDC_SNAPSHOT = 4223, IDC_CLOSE = 1;

    explicit CKESPCameraDlg(QWidget* parent = nullptr);
    ~CKESPCameraDlg() override;

    CScopeView& View() { return view_; }
    CPicButton* Button(int id) const;
    QSpinBox* Spin() const { return spin_; }
    QRadioButton* Radio(int preset) const { return radios_[preset]; }
    kesptools::CFocusEdit* TitleEdit(int preset) const { return titles_[preset]; }
    QString OffsetText() const;
    QString MachineText() const;

    // One video pixel up, down, left or right, within the picture.
    void MoveCentre(int buttonId);
    void SelectPreset(int index);
    void OnSave();
    void OnReset();
    // The centre button, Z and F11: the magnifier and the centre button's check toggle together.
    void ToggleMagnifier();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void OnOpenCameraTimer();
    void OnSnapshot();
    void RefreshReadouts();
    void SetSpinQuietly(int value);
    bool HandleKey(int key);

    CScopeView view_;
    QFrame* placeholder_;
    CPicButton* source_;
    CPicButton* zeroX_;
    CPicButton* zeroY_;
    CPicButton* zeroZ_;
    QSpinBox* spin_;
    CPicButton* up_;
    CPicButton* left_;
    CPicButton* right_;
    CPicButton* down_;
    CPicButton* centre_;
    kesptools::CFocusEdit* titles_[3];
    // Each preset as the user left it, saved or not: choosing another preset (its button or its title
    // box) keeps the values set for this one.
    CameraPreset presets_[3];
    int currentPreset_ = -1;
    QRadioButton* radios_[3];
    CPicButton* close_;
    CFontStatic* zeroLabel_;
    CFontStatic* radiusLabel_;
    CPicButton* snapshot_;
    CFontStatic* snapshotLabel_;
    QLabel* offsetReadout_;
    QLabel* machineReadout_;
    QTimer openCameraTimer_;
    LiveViewFrame live_{view_};
    bool timerStarted_ = false;
};
