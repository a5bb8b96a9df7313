/*
 * Runs step 2 of the scan wizard, where the user drives the machine to the start point while
 * watching the camera. CStartPointView draws a red cross and circle at the centre of each frame.
 * The dialog opens the live camera from a single-shot timer after its first show, jogs the machine
 * by the step amount, and Set declares the current position as the setup's margin in X and Y. Next
 * closes the camera and ends the modal loop, and exec then runs CStep2Dlg with the same plan; only
 * a go-back result from it shows this step again, with the timer reopening the camera.
 */
#include "scanplugin/CSetStartPointDlg.h"

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CFontStatic.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/CStep2Dlg.h"
#include "scanplugin/CScanCompleteDlg.h"
#include "scanplugin/DialogUnits.h"
#include "scanplugin/HostServices.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ScanPlan.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMainWindow>
#include <QLabel>
#include <QPainter>

using kesptools::CFocusEdit;

namespace {

// The video size requested from the camera when it opens.
constexpr int kDisplayWidth = 640;
constexpr int kDisplayHeight = 480;
// Radius in pixels of the circle drawn around the frame centre.
constexpr int kCircleRadius = 18;

}  // namespace

void CStartPointView::DrawOverlay(MemBitmap& frame)
{
    QPainter painter;
    // When the frame cannot be painted, it is left as it is, with no overlay.
    if (!frame.BeginPaint(painter))
        return;
    const int w = GetVideoWidth(), h = GetVideoHeight();
    // The centre rounds down, so a 640 by 480 frame puts the cross at 320, 240.
    const int cx = int(w / 2.0), cy = int(h / 2.0);
    painter.setPen(QPen(QColor(255, 0, 0), 0));
    painter.setBrush(Qt::NoBrush);
    // GDI lines stop one pixel short of their end point.
    painter.drawLine(0, cy, w - 1, cy);
    painter.drawLine(cx, 0, cx, h - 1);
    painter.drawEllipse(QPoint(cx, cy), kCircleRadius, kCircleRadius);
}

CSetStartPointDlg::CSetStartPointDlg(QWidget* parent)
    : QDialog(parent), QtMessageTarget([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); })
{
    SetPluginWindowIcon(this);
    setWindowTitle("Set the start point");
    setFixedSize(720, 560);
    title_ = new CFontStatic(this);
    title_->setText("STEP 2: SET THE START POINT");
    title_->setGeometry(10, 8, 700, 36);
    placeholder_ = new QFrame(this);
    placeholder_->setGeometry(10, 50, 402, 362);
    placeholder_->setStyleSheet("background: black");
    view_.setParent(this);
    // The view sits one pixel inside the black frame: the 402 by 362 placeholder at 10, 50 gives a
    // 400 by 360 view at 11, 51.
    view_.setGeometry(placeholder_->geometry().adjusted(1, 1, -1, -1));
    live_.SetPlaceholder(placeholder_);
    hint_ = new CFontStatic(this);
    hint_->setText("Use the arrow buttons to move the machine.\n"
                   "The start point needs to be the lowest left hand corner of the part you wish to scan.");
    hint_->setWordWrap(true);
    hint_->setGeometry(10, 418, 440, 80);

    up_ = WithControlId(new CPicButton(this), IDC_UP);
    down_ = WithControlId(new CPicButton(this), IDC_DOWN);
    left_ = WithControlId(new CPicButton(this), IDC_LEFT);
    right_ = WithControlId(new CPicButton(this), IDC_RIGHT);
    set_ = WithControlId(new CPicButton(this), IDC_SET);
    previousStart_ = WithControlId(new CPicButton(this), IDC_PREVIOUS_START);
    next_ = WithControlId(new CPicButton(this), IDC_NEXT);
    goBack_ = WithControlId(new CPicButton(this), IDC_GO_BACK);
    auto* stepLabel = new QLabel("Step amount:", this);
    stepEdit_ = new CFocusEdit(this, 4171);

    // Initialisation, in its order.
    next_->LoadPicture(11000, "PIC", MakeColorRef(0, 0, 255));
    goBack_->LoadPicture(11003, "PIC", MakeColorRef(0, 0, 255));
    set_->LoadPicture(11011, "PIC", MakeColorRef(255, 0, 0));
    previousStart_->LoadPicture(11016, "PIC", MakeColorRef(255, 0, 0));
    right_->LoadPicture(11012, "PIC", MakeColorRef(255, 0, 0));
    left_->LoadPicture(11013, "PIC", MakeColorRef(255, 0, 0));
    up_->LoadPicture(11014, "PIC", MakeColorRef(255, 0, 0));
    down_->LoadPicture(11015, "PIC", MakeColorRef(255, 0, 0));
    next_->SetDisabledFace();  // a look only: Next works before Set too
    title_->SetFont("Tahoma Bold", 30, MakeColorRef(0, 0, 128), CFontStatic::kBold | CFontStatic::kLeft);
    hint_->SetFont("Tahoma Bold", 16, MakeColorRef(135, 44, 28), CFontStatic::kBold | CFontStatic::kLeft);
    // Fires once, 100 ms after it starts; showEvent starts it on the first show, and exec restarts
    // it after the scaling step.
    openCameraTimer_.setSingleShot(true);
    openCameraTimer_.setInterval(100);
    connect(&openCameraTimer_, &QTimer::timeout, this, &CSetStartPointDlg::OnOpenCameraTimer);

    // The jog cross right of the view, the step amount below it, then Set and the way back.
    const int padX = 470, padY = 70;
    // Each cell is at least 40 pixels. With 40-pixel buttons, Up sits at 510, 70, Left and Right
    // at 470 and 550 on y 110, and Down at 510, 150.
    const int bw = std::max(up_->width(), 40), bh = std::max(up_->height(), 40);
    up_->move(padX + bw, padY);
    left_->move(padX, padY + bh);
    right_->move(padX + 2 * bw, padY + bh);
    down_->move(padX + bw, padY + 2 * bh);
    stepLabel->setGeometry(padX, padY + 3 * bh + 14, 90, 24);
    stepEdit_->setGeometry(padX + 92, padY + 3 * bh + 14, 80, 24);
    set_->move(padX, padY + 3 * bh + 56);
    previousStart_->move(padX, set_->y() + set_->height() + 10);
    next_->move(width() - next_->width() - 12, height() - next_->height() - 10);
    goBack_->move(next_->x() - goBack_->width() - 10, next_->y());

    connect(up_, &QAbstractButton::clicked, this, [this] { Jog(IDC_UP); });
    connect(down_, &QAbstractButton::clicked, this, [this] { Jog(IDC_DOWN); });
    connect(left_, &QAbstractButton::clicked, this, [this] { Jog(IDC_LEFT); });
    connect(right_, &QAbstractButton::clicked, this, [this] { Jog(IDC_RIGHT); });
    connect(set_, &QAbstractButton::clicked, this, &CSetStartPointDlg::OnSet);
    connect(previousStart_, &QAbstractButton::clicked, this, &CSetStartPointDlg::OnPreviousStartPoint);
    connect(next_, &QAbstractButton::clicked, this, &CSetStartPointDlg::OnNext);
    connect(goBack_, &QAbstractButton::clicked, this, &CSetStartPointDlg::reject);
}

CSetStartPointDlg::~CSetStartPointDlg()
{
    // A dialog that ends by any path still releases the camera here.
    live_.Close();
}

void CSetStartPointDlg::SetScanPlan(ScanPlan* plan)
{
    plan_ = plan;
    // 0.01 inch in either unit.
    const double step = plan_ && !plan_->GetSetup().IsInch() ? 0.254 : 0.01;
    stepEdit_->setText(QString::fromStdString(NumberText::Printf("%g", step)));
}

CPicButton* CSetStartPointDlg::Button(int id) const
{
    switch (id) {
    case IDC_UP: return up_;
    case IDC_DOWN: return down_;
    case IDC_LEFT: return left_;
    case IDC_RIGHT: return right_;
    case IDC_SET: return set_;
    case IDC_PREVIOUS_START: return previousStart_;
    case IDC_NEXT: return next_;
    case IDC_GO_BACK: return goBack_;
    default: return nullptr;
    }
}

void CSetStartPointDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show starts the timer; a show after the scaling step relies on exec
    // restarting it.
    if (!timerStarted_) {
        timerStarted_ = true;
        openCameraTimer_.start();
    }
}

void CSetStartPointDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter means Next, also while Next only looks disabled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OnNext();
    else
        QDialog::keyPressEvent(event);
}

void CSetStartPointDlg::OnOpenCameraTimer()
{
    // The dialog is painted before the camera opens, and the view is cropped to the placeholder's
    // inner rectangle.
    repaint();
    const QRect inside = placeholder_->contentsRect();
    view_.SetCropSize(inside.width(), inside.height());
    // A failed open is reported, with the live source's own reason added to the fixed text.
    if (!live_.Open(this, kDisplayWidth, kDisplayHeight))
        ScanMessageBox(this, live_.FailureText("Can not open camera!"));
}

intptr_t CSetStartPointDlg::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // Video sizes under 100 in either direction are ignored; for a real size, the view is put back
    // inside the frame and raised above the placeholder.
    if (msg == WM_CAM_VIDEO_SIZE && int(wParam) >= 100 && int(lParam) >= 100) {
        view_.setGeometry(placeholder_->geometry().adjusted(1, 1, -1, -1));
        view_.raise();
        repaint();
    }
    return 0;
}

std::optional<double> CSetStartPointDlg::ReadStep()
{
    const std::optional<double> step = NumberText::ParseDouble(stepEdit_->text().trimmed().toStdString());
    if (!step) {
        ScanMessageBox(this, "Please enter a number.");
        return std::nullopt;
    }
    // The test is written as a negated range check, so a value that compares false against both
    // bounds is refused as well.
    if (!(*step >= kMinStep && *step <= kMaxStep)) {
        ScanMessageBox(this, "Please enter a number between 0.000001 and 10.");
        return std::nullopt;
    }
    return step;
}

void CSetStartPointDlg::Jog(int buttonId)
{
    const std::optional<double> step = ReadStep();
    if (!step || !plan_)
        return;
    // Up and Right are positive, so a step of 0.01 on Right gives dx 0.01 and dy 0.
    double dx = 0.0, dy = 0.0;
    switch (buttonId) {
    case IDC_UP: dy = *step; break;
    case IDC_DOWN: dy = -*step; break;
    case IDC_LEFT: dx = -*step; break;
    case IDC_RIGHT: dx = *step; break;
    default: return;
    }
    // The move uses the setup's unit; a refused move shows the reason that LastMoveRefusal gives.
    if (!RapidMove(dx, dy, false, plan_->GetSetup().IsInch()))
        ScanMessageBox(this, MoveRefusalText(LastMoveRefusal()));
}

void CSetStartPointDlg::OnSet()
{
    // Next's face clears on any press of Set, before the plan check and even when setting fails.
    next_->ClearDisabledFace();
    if (!plan_)
        return;
    const ScanSetup& setup = plan_->GetSetup();
    // The current position is declared as margin, margin, so the work 0,0 lies one margin to the
    // left of it and one margin below it. Only a success marks the start point as set, and any
    // failure shows the rotation refusal.
    if (SetPositionXY(setup.GetMargin(), setup.IsInch()))
        startPointSet_ = true;
    else
        ScanMessageBox(this, MoveRefusalText(MoveRefusal::kRotation));
}

void CSetStartPointDlg::OnPreviousStartPoint()
{
    if (!plan_)
        return;
    const ScanSetup& setup = plan_->GetSetup();
    // Rapids back to margin, margin, which is the point that Set declared, in the setup's unit.
    if (!RapidToXY(setup.GetMargin(), setup.IsInch()))
        ScanMessageBox(this, MoveRefusalText(LastMoveRefusal()));
}

bool CSetStartPointDlg::ConfirmUnsetStartPoint()
{
    // The question is asked only while no Set has succeeded in this dialog; Yes goes on without a
    // start point.
    if (startPointSet_)
        return true;
    return ScanMessageBox(this,
                          "The start point has not been set: the scan will start from the current work origin "
                          "without a margin around the part.\nContinue anyway?",
                          ScanBoxButtons::YesNo) == IDYES;
}

void CSetStartPointDlg::OnNext()
{
    if (!ConfirmUnsetStartPoint())
        return;
    // The camera is closed before the scaling step runs, and done ends the modal loop; exec tells
    // Next apart from Go Back by nextPending_.
    live_.Close();
    // The scaling step runs once this dialog's own modal loop has ended (see exec).
    nextPending_ = true;
    done(QDialog::Rejected);
}

int CSetStartPointDlg::exec()
{
    for (;;) {
        // A return with no Next pending comes from Go Back, Escape or a close, and its result is
        // passed back unchanged.
        const int result = QDialog::exec();
        if (!nextPending_)
            return result;
        nextPending_ = false;
        // The scaling step gets the same plan pointer and settings path as this step.
        CStep2Dlg step(GetHostMainFrame());
        step.SetScanPlan(plan_);
        step.SetSettingsPath(settingsPath_);
        step.exec();
        // 0, 1 and 2 end this step and go on to the plan step, which reads the same result.
        if (GetWizardResult(false) != WIZARD_GO_BACK)
            return QDialog::Rejected;
        openCameraTimer_.start();  // the camera reopens in the same view window
    }
}

void CSetStartPointDlg::accept()
{
    // Enter means Next.
    OnNext();
}

void CSetStartPointDlg::reject()
{
    // Go Back, Escape and a close all end here, and the camera is closed before the modal loop
    // ends.
    EndDialog(false);
}

void CSetStartPointDlg::EndDialog(bool ok)
{
    live_.Close();
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}
