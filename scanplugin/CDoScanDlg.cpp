#include "scanplugin/CDoScanDlg.h"

#include "platform/Messages.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/CScanCompleteDlg.h"
#include "scanplugin/DialogUnits.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ScanPlan.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

CDoScanDlg::CDoScanDlg(QWidget* parent)
    : QDialog(parent), QtMessageTarget([this](uint32_t msg, uintptr_t w, intptr_t l) { return OnMessage(msg, w, l); })
{
    SetPluginWindowIcon(this);
    setWindowTitle("Scanning...");
    setFixedSize(DluSize(366, 239));
    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::Box);
    frame_->setStyleSheet("QFrame { border: 1px solid black; background: black; }");
    frame_->setGeometry(Dlu(7, 7, 272, 198));
    live_.SetPlaceholder(frame_);
    info_ = new QLabel(this);
    info_->setGeometry(Dlu(286, 7, 67, 28));
    info_->hide();
    status_ = new QLabel(this);
    status_->setGeometry(Dlu(7, 210, 272, 8));
    progress_ = new QProgressBar(this);
    progress_->setGeometry(Dlu(7, 221, 271, 11));
    progress_->setTextVisible(false);
    start_ = WithControlId(new CPicButton(this), 4206);
    start_->move(Dlu(285, 94, 74, 67).topLeft());
    start_->setEnabled(false);
    cancel_ = WithControlId(new CPicButton(this), 2);
    cancel_->move(Dlu(288, 176, 69, 56).topLeft());
    connect(start_, &QAbstractButton::clicked, this, &CDoScanDlg::OnStart);
    connect(cancel_, &QAbstractButton::clicked, this, &CDoScanDlg::reject);

    openCameraTimer_.setSingleShot(true);
    openCameraTimer_.setInterval(kOpenCameraTimerMs);
    connect(&openCameraTimer_, &QTimer::timeout, this, &CDoScanDlg::OnOpenCameraTimer);

    SetStatus("Initializing capture device...");
    start_->LoadPicture(11006, "PIC", MakeColorRef(255, 0, 0));
    cancel_->LoadPicture(11001, "PIC", MakeColorRef(0, 0, 255));
}

CDoScanDlg::~CDoScanDlg()
{
    thread_.SetNotifyWindow(nullptr);
    thread_.RequestStop();
    thread_.Join();
    live_.Close();
}

void CDoScanDlg::SetScanPlan(ScanPlan* plan)
{
    plan_ = plan;
    thread_.SetPlan(plan);
    if (!plan)
        return;
    info_->setText(QString::fromStdString(plan->Describe()));
    const int64_t last = plan->GetPictureCount() - 1;
    // The range is a pair of 16-bit values, as the progress message carries the index.
    progress_->setRange(0, int(std::clamp<int64_t>(last, 0, 32767)));
    progress_->setValue(0);
}

QString CDoScanDlg::StatusText() const { return status_->text(); }
QString CDoScanDlg::InfoText() const { return info_->text(); }
int CDoScanDlg::ProgressValue() const { return progress_->value(); }
int CDoScanDlg::ProgressMaximum() const { return progress_->maximum(); }

void CDoScanDlg::SetStatus(const QString& text)
{
    status_->setText(text);
    status_->setToolTip(text);  // a long cause is read whole here
}

void CDoScanDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!timerStarted_) {
        timerStarted_ = true;
        openCameraTimer_.start();
    }
}

void CDoScanDlg::OnOpenCameraTimer()
{
    repaint();
    const QSize inside = frame_->contentsRect().size();
    if (!live_.Open(this, inside.width(), inside.height()))
        ScanMessageBox(this, live_.FailureText("Can not find camera.\nCheck to see if camera software is installed correctly."));
    start_->setEnabled(true);
    start_->setFocus();
    SetStatus("Please click 'Start' button to start the scan.");
}

intptr_t CDoScanDlg::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    if (msg == WM_CAM_VIDEO_SIZE)
        live_.Place(int(wParam), int(lParam));
    else if (msg == WM_SCAN_STATUS)
        OnScanStatus(wParam, lParam);
    return 0;
}

void CDoScanDlg::OnStart()
{
    scanFileExisted_ = QFileInfo::exists(QString::fromStdString(ScanPath()));
    start_->SetDisabledFace();
    thread_.SetNotifyWindow(this);
    if (!thread_.Start()) {
        SetStatus("The scan could not be started.");
        StartUsableAgain();
    }
}

void CDoScanDlg::StartUsableAgain()
{
    start_->ClearDisabledFace();
    start_->setFocus();
}

void CDoScanDlg::OnScanStatus(uintptr_t code, intptr_t index)
{
    if (ending_)
        return;
    progress_->setValue(int(int16_t(uint16_t(index))));
    switch (code) {
    case SCAN_STATUS_COMPLETE:
        SetStatus("Process complete");
        GetWizardResult(true, ScanPath(),
                        plan_ ? DrawingOriginText(plan_->GetSetup().GetMargin(), plan_->GetSetup().IsInch()) : "");
        EndDialog(true);
        break;
    case SCAN_STATUS_BEGIN: SetStatus("Beginning to scan..."); break;
    case SCAN_STATUS_MOVE_FAILED:
        EndedByMachine("The machine refused a move: the scan was stopped.");
        break;
    case SCAN_STATUS_TIME_OUT:
        EndedByMachine("The machine did not reach its position in time and was stopped.");
        break;
    case SCAN_STATUS_OFF_POSITION:
        EndedByMachine("The machine is not where the scan sent it: the scan was stopped.");
        break;
    case SCAN_STATUS_STOPPED_AT_CONTROL:
        EndedByMachine("The machine was stopped at its control: the scan was stopped.");
        break;
    case SCAN_STATUS_OUT_OF_REACH:
        EndedByMachine("Part of the area is out of the machine's reach: nothing was moved.");
        break;
    case SCAN_STATUS_MOVING: SetStatus("Moving the camera..."); break;
    case SCAN_STATUS_GRABBING: SetStatus("Taking a picture..."); break;
    case SCAN_STATUS_SAVING: SetStatus("Saving the result..."); break;
    case SCAN_STATUS_NEXT_ROW: SetStatus("Moving the camera to the next row..."); break;
    case SCAN_STATUS_SETTLING: SetStatus("Waiting for the camera to be steady."); break;
    case SCAN_STATUS_WAIT_STOP: SetStatus("Waiting for the camera to stop."); break;
    case SCAN_STATUS_HEADER_WRITTEN: SetStatus("Creating a large raster buffer..."); break;
    case SCAN_STATUS_APPEND_FAILED:
        // A file that could not be written (a full disk) is told whole in a box; otherwise memory ran out.
        if (!thread_.GetFileError().empty()) {
            EndedEarly("The scan file could not be written: the scan was stopped.", thread_.GetFileError());
            break;
        }
        SetStatus(WithPartialFile("Allocation memory failed"));
        StartUsableAgain();
        break;
    case SCAN_STATUS_CREATE_FAILED:
        // The scan file's own message names the file and the cause (no such folder, read-only).
        ScanMessageBox(this, thread_.GetFileError().empty() ? "Can not create file:\n" + ScanPath()
                                                            : thread_.GetFileError());
        EndDialog(false);
        break;
    case SCAN_STATUS_NO_PICTURE:
        SetStatus(WithPartialFile("No picture from the camera: check its connection, then start again."));
        StartUsableAgain();
        break;
    default:
        break;
    }
}

std::string CDoScanDlg::ScanPath() const
{
    return plan_ ? plan_->GetSetup().GetPath() : std::string();
}

// A scan the machine ended: its status, with the scan thread's account of what the machine did.
void CDoScanDlg::EndedByMachine(const QString& status)
{
    EndedEarly(status, thread_.GetFailureText());
}

// A scan that the machine or the scan file ended: a short status, and the whole story in a box (the
// cause, and what became of the scan file and of the pictures taken); then it may start again.
void CDoScanDlg::EndedEarly(const QString& status, const std::string& cause)
{
    SetStatus(status);
    const std::string kept = EarlyEndText();
    ScanMessageBox(this, cause + (kept.empty() ? "" : "\n\n" + kept), ScanBoxButtons::Ok, ScanBoxIcon::Stop);
    StartUsableAgain();
}

// What a scan that ended before its last picture left: the scan file as it was (when there was one)
// and the partial file with the pictures taken.
std::string CDoScanDlg::EarlyEndText() const
{
    const std::string& partial = thread_.GetPartialPath();
    std::string text = scanFileExisted_ ? ScanPath() + " was not changed." : std::string();
    if (!partial.empty())
        text += (text.empty() ? "" : "\n\n") + std::string("The pictures taken so far are kept in\n") + partial +
                "\n(the pictures not taken are left blank).";
    return text;
}

// A failed scan's status names the file that keeps the pictures taken before it failed.
QString CDoScanDlg::WithPartialFile(const QString& status) const
{
    const std::string& partial = thread_.GetPartialPath();
    if (partial.empty())
        return status;
    return status + " Pictures taken: " + QFileInfo(QString::fromStdString(partial)).fileName();
}

void CDoScanDlg::reject()
{
    if (ending_)
        return;
    thread_.Suspend();
    if (ScanMessageBox(this, "ARE YOU SURE\n   YOU WISH\n  TO QUIT?", ScanBoxButtons::YesNo, ScanBoxIcon::Stop) != IDYES) {
        thread_.Resume();
        return;
    }
    // Detached first, so whatever it still reports is dropped; then it runs on to its next stop check.
    thread_.SetNotifyWindow(nullptr);
    thread_.RequestStop();
    thread_.Resume();
    ending_ = true;
    if (!thread_.IsFinished())
        thread_.Wait();
    if (!thread_.GetPartialPath().empty())
        ScanMessageBox(this, "The scan was stopped. " + EarlyEndText());
    EndDialog(false);
}

void CDoScanDlg::EndDialog(bool ok)
{
    ending_ = true;
    // The thread has posted its last message (complete, file error) or was told to stop: it ends
    // without waiting for this dialog, and Wait keeps serving a report it may still be sending.
    if (!thread_.IsFinished())
        thread_.Wait();
    live_.Close();
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

