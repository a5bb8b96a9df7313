/*
 * Works out the scale and camera angle from two snapshots of one feature taken at two machine
 * positions. TakeSnapshot runs CTakePictureDlg for a picture, and StoreSnapshot keeps the region
 * origin and machine position in snap1_ or snap2_. Recalculate runs after every snapshot and on
 * each WM_CAM_MARK_MOVED message, so the info text always follows both marks. UpdatePrompt tells
 * the user the next step. accept lets the dialog close only when both pictures exist and the scale
 * passes the range checks.
 */
#include "scanplugin/CScaleByMotion.h"

#include "drawing/Angle.h"
#include "drawing/Point2d.h"
#include "platform/NumberText.h"
#include "scanplugin/CFontStatic.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/CPictureCtrl.h"
#include "scanplugin/CTakePictureDlg.h"
#include "scanplugin/DialogUnits.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ScanSetup.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// Passed to CFontStatic::SetFont for the title, with the 0x41 flag used there.
constexpr uint32_t kTitleColour = MakeColorRef(0, 0, 128);
constexpr uint32_t kPromptColour = MakeColorRef(135, 44, 28);
// Slack for the angle wrapping loops, so an angle a hair below 0 or above 2 pi is left where it is
// rather than shifted by a full turn.
constexpr double kAngleTolerance = 1e-7;
// Lower bound accept demands of scale_; the negated comparison there also rejects NaN.
constexpr double kSmallestScale = 1e-9;

}  // namespace

// Lays out in dialog units: two 206x213 pictures side by side, each with its set-point button
// under it, and info_ hidden at the same spot as prompt_.
CScaleByMotion::CScaleByMotion(QWidget* parent)
    : QDialog(parent), QtMessageTarget([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); })
{
    SetPluginWindowIcon(this);
    setWindowTitle("Scale By Motion");
    setFixedSize(DluSize(432, 318));
    title_ = new CFontStatic(this);
    title_->setText("TAKE SNAPSHOTS");
    title_->setGeometry(Dlu(7, 4, 300, 20));
    picture1_ = new CPictureCtrl(this);
    picture1_->setGeometry(QRect(Dlu(7, 26, 206, 213).topLeft(), DluSize(206, 213)));
    picture2_ = new CPictureCtrl(this);
    picture2_->setGeometry(QRect(Dlu(219, 26, 206, 213).topLeft(), DluSize(206, 213)));
    auto* set1 = new QPushButton("Set 1st Point", this);
    set1->setGeometry(Dlu(7, 243, 80, 14));
    auto* set2 = new QPushButton("Set 2nd Point", this);
    set2->setGeometry(Dlu(219, 243, 80, 14));
    info_ = new QLabel(this);
    info_->setGeometry(Dlu(7, 262, 200, 20));
    info_->hide();
    prompt_ = new CFontStatic(this);
    prompt_->setGeometry(Dlu(7, 262, 250, 50));
    cancel_ = new CPicButton(this);
    next_ = new CPicButton(this);

    prompt_->setText("CLICK ON THE \n\"SET 1ST POINT\"\nBUTTON.");
    info_->setText("Scale : xxx.xxx (camera dist/ machine dist)\nAngle : xx.xx degree");
    cancel_->LoadPicture(11003, "PIC", MakeColorRef(0, 0, 255));
    next_->LoadPicture(11000, "PIC", MakeColorRef(0, 0, 255));
    // Next goes in the bottom right corner with 8 and 4 pixel margins, and Cancel 8 pixels to its
    // left. Both positions use the buttons' own sizes as they are at this point, after
    // LoadPicture.
    next_->move(width() - next_->width() - 8, height() - next_->height() - 4);
    cancel_->move(next_->x() - cancel_->width() - 8, next_->y());
    title_->SetFont("Tahoma Bold", 26, kTitleColour, 0x41);
    prompt_->SetFont("Tahoma Bold", 18, kPromptColour, 0x21);

    connect(set1, &QPushButton::clicked, this, [this] { TakeSnapshot(1); });
    connect(set2, &QPushButton::clicked, this, [this] { TakeSnapshot(2); });
    connect(next_, &QAbstractButton::clicked, this, &CScaleByMotion::accept);
    connect(cancel_, &QAbstractButton::clicked, this, &CScaleByMotion::reject);
}

QString CScaleByMotion::InfoText() const { return info_->text(); }
QString CScaleByMotion::PromptText() const { return prompt_->text(); }

// Only WM_CAM_MARK_MOVED does anything, and every message returns 0.
intptr_t CScaleByMotion::OnMessage(uint32_t msg, uintptr_t, intptr_t)
{
    if (msg == WM_CAM_MARK_MOVED)
        Recalculate();
    return 0;
}

void CScaleByMotion::TakeSnapshot(int n)
{
    CPictureCtrl& picture = Picture(n);
    CTakePictureDlg dialog(this);
    // The setup holds a percentage, so 50 becomes 0.5.
    if (setup_)
        dialog.SetFovFraction(setup_->GetFovPercent() / 100.0);
    dialog.SetScanSetup(setup_);
    dialog.SetRegionSize(picture.width(), picture.height());
    // Tells the snapshot dialog whether the other picture is already taken.
    dialog.SetOtherTaken(Picture(n == 1 ? 2 : 1).HasPicture());
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.CopySnapshotTo(picture.GetPicture());
    // Zeroed first, so the stored position is 0,0,0 for any coordinate GetMachinePos leaves
    // untouched.
    double x = 0, y = 0, z = 0;
    dialog.GetMachinePos(x, y, z);
    StoreSnapshot(n, dialog.GetRegionOrigin(), x, y, z);
    UpdatePrompt(n);
}

void CScaleByMotion::StoreSnapshot(int n, QPoint regionOrigin, double x, double y, double z)
{
    Snapshot& s = n == 1 ? snap1_ : snap2_;
    s.origin = regionOrigin;
    s.x = x;
    s.y = y;
    s.z = z;
    Picture(n).SetPicture();
    Picture(n).repaint();
    Recalculate();
}

void CScaleByMotion::UpdatePrompt(int fromButton)
{
    // Nothing is shown until at least one picture exists. fromButton only changes where the line
    // break falls.
    if (!picture1_->HasPicture() && !picture2_->HasPicture())
        return;
    if (!picture1_->HasPicture() || !picture2_->HasPicture()) {
        prompt_->setText(fromButton == 1
                             ? "PLACE THE CROSSHAIR ON THE FEATURE, THEN CLICK ON THE \n\"SET 2ND POINT\"\nBUTTON."
                             : "PLACE THE CROSSHAIR ON THE FEATURE, THEN CLICK ON THE \"SET 2ND POINT\"\nBUTTON.");
        prompt_->SetFont("Tahoma Bold", 16, kPromptColour, 0x21);
    } else {
        prompt_->setText("PLACE THE CROSSHAIR ON THE SAME FEATURE, THEN CLICK NEXT.");
        prompt_->SetFont("Tahoma Bold", 18, kPromptColour, 0x21);
    }
}

void CScaleByMotion::SetInfo(const std::string& text)
{
    info_->setText(QString::fromStdString(text));
}

void CScaleByMotion::Recalculate()
{
    SetInfo("Begin to calculate...");
    if (!picture1_->HasPicture() || !picture2_->HasPicture()) {
        SetInfo("Please specify another mark.");
        return;
    }
    // Machine positions are in host units. A move under 1e-8 on both axes cannot give a distance.
    const double dx = snap2_.x - snap1_.x, dy = snap2_.y - snap1_.y;
    if (std::fabs(dx) <= 1e-8 && std::fabs(dy) <= 1e-8) {
        SetInfo("Uncorrect machine pos...");
        return;
    }
    // Camera-frame marks with y growing upward like the machine's Y.
    const int cameraHeight = setup_ ? setup_->GetCameraHeight() : 0;
    // A mark is relative to its picture region, so the region origin is added to put it in camera
    // frame pixels.
    const QPoint k1 = picture1_->GetMark() + snap1_.origin;
    const QPoint k2 = picture2_->GetMark() + snap2_.origin;
    const Point2d p1(k1.x(), cameraHeight - k1.y());
    const Point2d p2(k2.x(), cameraHeight - k2.y());
    const int px = int(p1.x - p2.x), py = int(p1.y - p2.y);
    if (px == 0 && py == 0)
        return;  // one camera pixel: the previous values stay
    // With marks 100 pixels apart and a move of dx 3, dy 4 (distance 5), the scale is 5 / 100 =
    // 0.05 machine units per pixel.
    const double pixelDistance = std::sqrt(double(px) * px + double(py) * py);
    const double pictureAngle = VectorAngle(p2, p1);
    const Point2d m1(snap1_.x, snap1_.y), m2(snap2_.x, snap2_.y);
    double machineDistance = std::sqrt(dx * dx + dy * dy);
    const double machineAngle = VectorAngle(m1, m2);
    // The scale must be in the setup's unit. With no setup, inch is assumed. A 25.4 mm move in a
    // mm host with an inch setup becomes 1 inch.
    const bool setupInch = !setup_ || setup_->IsInch();
    if (HostUnitsAreInch() != setupInch)
        machineDistance = setupInch ? machineDistance / 25.4 : machineDistance * 25.4;

    // With a picture angle of 0.1 and a machine angle of 0.3, the difference is -0.2, which the
    // first loop raises to about 6.083.
    double angle = pictureAngle - machineAngle;
    while (angle < -kAngleTolerance)
        angle += kTwoPi;
    while (angle > kTwoPi + kAngleTolerance)
        angle -= kTwoPi;
    NormalizeAngle(angle);
    cameraAngle_ = angle;
    scale_ = machineDistance / pixelDistance;
    // Without a setup, the default pixelsPerRes of ScanSetupData is used for the Res figure.
    const double pixelsPerRes = setup_ ? setup_->GetPixelsPerRes() : ScanSetupData().pixelsPerRes;
    SetInfo(NumberText::Printf("Scale: %.5f inch/per pixel | Res=%.5f\nCamera Angle: %.4f degree", scale_,
                               scale_ * pixelsPerRes, cameraAngle_ * 180.0 / kPi));
}

void CScaleByMotion::accept()
{
    if (!picture1_->HasPicture() || !picture2_->HasPicture()) {
        ScanMessageBox(this, "you need to take these two picture first!");
        return;
    }
    // A scale of 0 (both marks on one camera pixel, or nothing measured) would reach the scan plan,
    // which divides by the steps it gives.
    if (!(scale_ >= kSmallestScale)) {
        ScanMessageBox(this, "Scale is uncorrect!");
        return;
    }
    // Rejects a setup whose resolution is below pixelsPerRes times the scale.
    if (setup_ && setup_->GetResolution() < setup_->GetPixelsPerRes() * scale_) {
        ScanMessageBox(this, "The distance from the camera and the machine is too far!");
        return;
    }
    done(QDialog::Accepted);
}
