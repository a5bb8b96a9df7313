/*
 * Step 3 dialog for choosing a scaling method: three bitmap buttons for reusing the stored
 * calibration, measuring by image and measuring by motion, plus a go-back button. SetScanPlan must
 * come before any click; each handler returns at once while no plan is set. Each method that gets
 * as far as scanning saves the setup, then goes through BuildAndScan. BuildAndScan builds the plan
 * and runs the scanning dialog modally. The step closes with Accepted after a scan, and the
 * measuring paths reject it when the plan cannot be built.
 */
#include "scanplugin/CStep2Dlg.h"

#include "scanplugin/CDibButton.h"
#include "scanplugin/CDoScanDlg.h"
#include "scanplugin/CFontStatic.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/CScaleByImage.h"
#include "scanplugin/CScaleByMotion.h"
#include "scanplugin/DialogUnits.h"
#include "scanplugin/MemBitmap.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanPlan.h"

#include <QGroupBox>

#include <cmath>

CStep2Dlg::CStep2Dlg(QWidget* parent) : QDialog(parent)
{
    SetPluginWindowIcon(this);
    setWindowTitle("KESP Scan");
    // Wide enough for the title in its large font.
    setFixedSize(620, DluSize(350, 242).height());
    title_ = new CFontStatic(this);
    title_->setText("STEP 3: CHOOSE SCALING METHOD");
    title_->setGeometry(10, 10, 600, 36);
    auto* group = new QGroupBox(this);
    group->setGeometry(10, 52, 600, 240);
    // One size in dialog units for all three method buttons; their left edges at 28, 233 and 438
    // are 205 pixels apart across the 600-pixel group.
    const QSize method = DluSize(102, 125);
    previous_ = WithControlId(new CDibButton(this), IDC_PREVIOUS);
    previous_->setGeometry(QRect(QPoint(28, 68), method));
    byImage_ = WithControlId(new CDibButton(this), IDC_SCALE_BY_IMAGE);
    byImage_->setGeometry(QRect(QPoint(233, 68), method));
    byMotion_ = WithControlId(new CDibButton(this), IDC_SCALE_BY_MOTION);
    byMotion_->setGeometry(QRect(QPoint(438, 68), method));
    goBack_ = WithControlId(new CPicButton(this), 4216);

    title_->SetFont("Tahoma Bold", 30, MakeColorRef(0, 0, 128), CFontStatic::kBold | CFontStatic::kLeft);
    // Normal and disabled bitmap ids per button; only Previous gets a distinct disabled picture,
    // and SetScanPlan is the only place a button is disabled.
    const struct {
        CDibButton* button;
        int normal, disabled;
        const char* text;
    } methods[] = {{previous_, 4050, 4057, "Previous"},
                   {byImage_, 4049, 4049, "Scale by image"},
                   {byMotion_, 4048, 4048, "Scale by Motion"}};
    for (const auto& m : methods) {
        m.button->setText(m.text);  // the accessible name; the bitmap carries the label
        m.button->ShowText(0);
        m.button->SetBitmap(m.normal);
        m.button->SetDisabledBitmap(m.disabled);
        m.button->SetTransparent(0);
    }
    goBack_->LoadPicture(11003, "PIC", MakeColorRef(0, 0, 255));
    goBack_->move(width() - goBack_->width() - 12, height() - goBack_->height() - 10);

    connect(previous_, &QAbstractButton::clicked, this, &CStep2Dlg::OnPrevious);
    connect(byImage_, &QAbstractButton::clicked, this, &CStep2Dlg::OnScaleByImage);
    connect(byMotion_, &QAbstractButton::clicked, this, &CStep2Dlg::OnScaleByMotion);
    // Go back closes the step with Accepted, the same result a finished scan gives.
    connect(goBack_, &QAbstractButton::clicked, this, &QDialog::accept);
}

CDibButton* CStep2Dlg::Button(int id) const
{
    switch (id) {
    case IDC_PREVIOUS: return previous_;
    case IDC_SCALE_BY_IMAGE: return byImage_;
    case IDC_SCALE_BY_MOTION: return byMotion_;
    default: return nullptr;
    }
}

void CStep2Dlg::SetScanPlan(ScanPlan* plan)
{
    plan_ = plan;
    // No stored calibration: nothing to reuse.
    previous_->setEnabled(plan_ && std::fabs(plan_->GetSetup().GetScale()) > 1e-7);
}

bool CStep2Dlg::BuildAndScan()
{
    // plan_ is used unchecked: every caller has already returned on a null plan.
    if (!plan_->Build())
        return false;
    // Modal and parented to this dialog's parent; its own result is ignored, so true means only
    // that the plan was built.
    CDoScanDlg scan(parentWidget());
    scan.SetScanPlan(plan_);
    // An empty path leaves the scanning dialog with its own settings file.
    if (!settingsPath_.empty())
        scan.SetSettingsPath(settingsPath_);
    scan.exec();
    return true;
}

void CStep2Dlg::OnPrevious()
{
    if (!plan_)
        return;
    plan_->GetSetup().Save();  // the stored scale and angle stay as loaded
    // When the plan cannot be built, this step stays open so another method can be chosen.
    if (BuildAndScan())
        accept();
}

void CStep2Dlg::OnScaleByImage()
{
    if (!plan_)
        return;
    CScaleByImage calibration(this);
    calibration.SetScanSetup(&plan_->GetSetup());
    // A reference in the picture says nothing about the camera's turn: the angle becomes 0.
    if (calibration.exec() == QDialog::Accepted)
        ScanWithCalibration(calibration.GetScale(), 0.0);
}

void CStep2Dlg::OnScaleByMotion()
{
    if (!plan_)
        return;
    CScaleByMotion calibration(this);
    calibration.SetScanSetup(&plan_->GetSetup());
    // Only this method supplies a measured camera angle along with the scale.
    if (calibration.exec() == QDialog::Accepted)
        ScanWithCalibration(calibration.GetScale(), calibration.GetCameraAngle());
}

void CStep2Dlg::ScanWithCalibration(double scale, double angle)
{
    ScanSetup& setup = plan_->GetSetup();
    setup.SetScale(scale);
    setup.SetAngle(angle);
    setup.Save();  // before the plan: the calibration survives a plan that cannot be built
    // The step closes whatever the scan does; a plan that cannot be built goes back one step.
    hide();
    if (BuildAndScan())
        accept();
    else
        reject();
}
