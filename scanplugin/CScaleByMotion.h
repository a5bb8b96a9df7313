// Calibration by motion: a snapshot of a feature, a machine move, a second snapshot of the same
// feature, and a mark on the feature in both. The machine's distance over the feature's distance in
// camera pixels is the scale; the direction of the motion in the picture against its direction on
// the machine is the camera angle, in the sense the scan plan uses.
#pragma once

#include "platform/QtMessageTarget.h"

#include <QDialog>
#include <QPoint>

#include <string>

class CFontStatic;
class CPicButton;
class CPictureCtrl;
class QLabel;
class QPushButton;
class ScanSetup;

class CScaleByMotion : public QDialog, public QtMessageTarget {
    Q_OBJECT
public:
    explicit CScaleByMotion(QWidget* parent = nullptr);

    void SetScanSetup(ScanSetup* setup) { setup_ = setup; }
    double GetScale() const { return scale_; }
    // Radians, in [0, 2 pi).
    double GetCameraAngle() const { return cameraAngle_; }

    // Runs the snapshot dialog for picture 1 or 2 and takes its result.
    void TakeSnapshot(int n);
    // What a snapshot leaves: the picture (already in Picture(n)), where its region began in the
    // camera frame and the machine position (host units) when it was taken.
    void StoreSnapshot(int n, QPoint regionOrigin, double x, double y, double z);
    void Recalculate();

    CPictureCtrl& Picture(int n) const { return n == 1 ? *picture1_ : *picture2_; }
    QString InfoText() const;
    QString PromptText() const;

    void accept() override;

private:
    struct Snapshot {
        QPoint origin;
        double x = 0, y = 0, z = 0;
    };

    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void SetInfo(const std::string& text);
    void UpdatePrompt(int fromButton);

    ScanSetup* setup_ = nullptr;
    double scale_ = 0.0;
    double cameraAngle_ = 0.0;
    CPictureCtrl* picture1_;
    CPictureCtrl* picture2_;
    Snapshot snap1_, snap2_;
    QLabel* info_;
    CFontStatic* title_;
    CPicButton* next_;
    CPicButton* cancel_;
    CFontStatic* prompt_;
};
