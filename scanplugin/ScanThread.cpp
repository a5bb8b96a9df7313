#include "scanplugin/ScanThread.h"

#include "drawing/KsiFile.h"
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "scanplugin/HostServices.h"
#include "scanplugin/KeyValueFile.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/PreviewFrames.h"
#include "scanplugin/ScanPlan.h"
#include "scanplugin/WaitClock.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMachineStopTimeoutSeconds = 10;
constexpr int64_t kStartDelayMs = 1000;
constexpr int64_t kReadingIntervalMs = 200;
constexpr int64_t kAfterSettleMs = 100;
constexpr double kDefaultErrorForBright = 0.1;
constexpr double kDefaultTimeOut = 2.0;
// How far, in camera pixels, the machine may stand from where the plan sent it: a quarter of a pixel
// leaves the lines' rounding room and shows any stop or jog.
constexpr double kPositionTolerancePixels = 0.25;
// How long the machine may take to stand still once the scan has stopped it.
constexpr int kStopTimeoutSeconds = 2;

}  // namespace

std::string GetHostProgramFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string PluginSettingsPath()
{
    // The program's own folder, always absolute, whatever the command line looked like.
    const std::string program = QCoreApplication::instance()
                                    ? QCoreApplication::applicationFilePath().toStdString()
                                    : std::string();
    return GetHostProgramFolder(program) + "PlugIns/kesptools.ini";
}

ScanThread::ScanThread() = default;

ScanThread::~ScanThread()
{
    SetNotifyWindow(nullptr);
    RequestStop();
    Join();
}

void ScanThread::ReadSettings()
{
    KeyValueFile settings;
    settings.Load(settingsPath_.empty() ? PluginSettingsPath() : settingsPath_);
    errorForBright_ = NumberText::Atof(settings.GetValue("errorForBright"));
    timeOut_ = NumberText::Atof(settings.GetValue("timeOut"));
    if (!(errorForBright_ >= 0.0001 && errorForBright_ <= 1.0))
        errorForBright_ = kDefaultErrorForBright;
    if (!(timeOut_ >= 1.0 && timeOut_ <= 10.0))
        timeOut_ = kDefaultTimeOut;
}

void ScanThread::Report(ScanStatus status, int64_t index)
{
    PostToWindow(WM_SCAN_STATUS, status, intptr_t(index));
}

int ScanThread::Run()
{
    // The live preview's frames, held for the whole scan: the preview may close meanwhile, the
    // frames stay valid and then answer that no picture can be had.
    const std::shared_ptr<PreviewFrames> frames = GetActivePreviewFrames();
    partialPath_.clear();
    fileError_.clear();
    failureText_.clear();
    moveRefusal_ = MoveRefusal::kNone;
    if (!plan_ || !frames)
        return -1;
    ReadSettings();
    const ScanSetup& setup = plan_->GetSetup();
    const bool inch = setup.IsInch();

    // The usable region of the live video, centred in the frame.
    const double fov = setup.GetFovPercent();
    const int videoWidth = frames->GetVideoWidth();
    const int videoHeight = frames->GetVideoHeight();
    const int32_t fovWidth = int32_t(videoWidth * fov / 100.0);
    const int32_t fovHeight = int32_t(videoHeight * fov / 100.0);
    fovLeft_ = (videoWidth - fovWidth) / 2;
    fovTop_ = (videoHeight - fovHeight) / 2;
    if (fovWidth < 2 || fovHeight < 2) {
        // No camera picture to take: make no file rather than one that can never be complete.
        Report(SCAN_STATUS_NO_PICTURE);
        return 0;
    }
    // Refused before the first move and before any file is touched.
    if (!PlanWithinReach()) {
        Report(SCAN_STATUS_OUT_OF_REACH);
        return 0;
    }

    KsiFile file;
    file.SetHeader(plan_->GetColumnCount(), plan_->GetRowCount(), plan_->GetStepX(), plan_->GetStepY(),
                   setup.GetScale(), fovWidth, fovHeight, fov, setup.GetCameraWidth(), setup.GetCameraHeight(),
                   setup.GetResolution(), setup.GetPixelsPerRes(), setup.GetAngle(), inch, plan_->GetTransform());
    if (!file.WriteHeader(setup.GetPath())) {
        fileError_ = file.GetLastError();
        Report(SCAN_STATUS_CREATE_FAILED);
        return 0;
    }

    Report(SCAN_STATUS_HEADER_WRITTEN);
    fovPicture_.Create(fovWidth, fovHeight, 3);
    if (fovPicture_.GetWidth() != fovWidth || fovPicture_.GetHeight() != fovHeight ||
        fovPicture_.GetBytesPerPixel() != 3)
        return EndEarly(file, SCAN_STATUS_APPEND_FAILED);
    WaitClock& clock = GetWaitClock();
    clock.SleepMs(kStartDelayMs);
    if (CheckPoint())
        return EndEarly(file);

    Report(SCAN_STATUS_BEGIN);
    Report(SCAN_STATUS_NEXT_ROW, 0);
    ScanStatus failure = SCAN_STATUS_COMPLETE;
    if (!MoveAndWait(0.0, 0.0, true, 0, failure))
        return EndEarly(file, failure);

    const int32_t columns = plan_->GetColumnCount();
    const int32_t rows = plan_->GetRowCount();
    for (int32_t r = 0; r < rows; ++r) {
        const int64_t rowIndex = int64_t(columns) * r;
        if (CheckPoint())
            return EndEarly(file);
        Report(SCAN_STATUS_NEXT_ROW, rowIndex);
        Point2d first;
        plan_->GetPictureCentre(0, r, first);
        if (!MoveAndWait(0.0, first.y, true, rowIndex, failure))
            return EndEarly(file, failure);

        for (int32_t c = 0; c < columns; ++c) {
            const int64_t i = rowIndex + c;
            if (CheckPoint())
                return EndEarly(file);
            Report(SCAN_STATUS_MOVING, i);
            if (c == 0)
                Report(SCAN_STATUS_WAIT_STOP, i);
            // Column 0 stands at the plan's start: half a step for a straight camera, and for a
            // turned one where its usable rectangle's cell begins at X = 0.
            const double step = c == 0 ? plan_->GetStart().x : plan_->GetStepX();
            if (!MoveAndWait(step, 0.0, false, i, failure))
                return EndEarly(file, failure, i);
            Report(SCAN_STATUS_SETTLING, i);
            if (CheckPoint())
                return EndEarly(file);
            WaitForSteadyPicture(*frames);
            clock.SleepMs(kAfterSettleMs);
            SendToWindow(WM_SCAN_STATUS, SCAN_STATUS_GRABBING, intptr_t(i));
            if (!GrabPicture(*frames))
                return EndEarly(file, SCAN_STATUS_NO_PICTURE, i);
            // A machine that moved while the picture was taken (a jog) leaves the picture out.
            if (!MachineAtPlannedPosition())
                return EndEarly(file, SCAN_STATUS_OFF_POSITION, i);
            if (!file.WritePicture(fovPicture_.GetBits(), uint32_t(fovPicture_.GetImageSize()))) {
                fileError_ = file.GetLastError();
                return EndEarly(file, SCAN_STATUS_APPEND_FAILED);
            }
        }
    }

    Report(SCAN_STATUS_SAVING);
    if (!file.Close()) {
        // The finished file could not be put in place: never report it as complete.
        fileError_ = file.GetLastError();
        Report(SCAN_STATUS_APPEND_FAILED);
        return 0;
    }
    Report(SCAN_STATUS_COMPLETE);
    return 0;
}

// Every place the plan takes the machine lies in the rectangle from the work origin (the first move
// goes there, each row starts at X 0) to the last picture's centre.
bool ScanThread::PlanWithinReach()
{
    Point2d last;
    plan_->GetPictureCentre(plan_->GetColumnCount() - 1, plan_->GetRowCount() - 1, last);
    return AreaWithinReach(0.0, std::max(0.0, last.x), 0.0, std::max(0.0, last.y), plan_->GetSetup().IsInch(),
                           failureText_);
}

bool ScanThread::MoveAndWait(double x, double y, bool absolute, int64_t waitIndex, ScanStatus& failure)
{
    const bool inch = plan_->GetSetup().IsInch();
    if (!RapidMove(x, y, absolute, inch)) {
        failure = SCAN_STATUS_MOVE_FAILED;
        failureText_ = MoveRefusalText(LastMoveRefusal());
        return false;
    }
    const double hostX = HostLineValue(x, inch);
    const double hostY = HostLineValue(y, inch);
    plannedX_ = absolute ? hostX : plannedX_ + hostX;
    plannedY_ = absolute ? hostY : plannedY_ + hostY;
    Report(SCAN_STATUS_WAIT_STOP, waitIndex);
    if (!WaitMachineStopped(kMachineStopTimeoutSeconds)) {
        // A machine still running is never left to run on by a scan that gave up on it.
        const bool stopped = PressStopButton() && PollMachineStopped(kStopTimeoutSeconds);
        failure = SCAN_STATUS_TIME_OUT;
        failureText_ = NumberText::Printf("The machine did not reach its position within %d seconds. ",
                                          kMachineStopTimeoutSeconds) +
                       (stopped ? "It was stopped." : "It could not be stopped from here: stop it at the machine.");
        return false;
    }
    stillSinceMs_ = GetWaitClock().NowMs();
    if (!MachineAtPlannedPosition()) {
        failure = SCAN_STATUS_OFF_POSITION;
        return false;
    }
    return true;
}

bool ScanThread::MachineAtPlannedPosition()
{
    double x = 0.0, y = 0.0;
    if (!ReadWorkPosition(x, y))
        return true;  // a host without read-outs cannot tell
    const ScanSetup& setup = plan_->GetSetup();
    const double tolerance = SetupToHostUnit(kPositionTolerancePixels * setup.GetScale(), setup.IsInch());
    const bool moving = GetLED && GetLED(LED_MACHINE_MOVING);
    if (!moving && std::fabs(x - plannedX_) <= tolerance && std::fabs(y - plannedY_) <= tolerance)
        return true;
    failureText_ = NumberText::Printf("The machine %s X %.4f Y %.4f, but the scan sent it to X %.4f Y %.4f (work "
                                      "coordinates, %s): it was stopped or moved during the scan.",
                                      moving ? "is moving, now at" : "stands at", x, y, plannedX_, plannedY_,
                                      HostUnitName());
    return false;
}

// A scan that ends before its last picture never replaces the file at the plan's path: what it took
// is kept in a partial file of its own, and then the status (if any) is reported.
int ScanThread::EndEarly(KsiFile& file, ScanStatus status, int64_t index)
{
    partialPath_ = file.KeepPartial();
    moveRefusal_ = status == SCAN_STATUS_MOVE_FAILED ? LastMoveRefusal() : MoveRefusal::kNone;
    if (status != SCAN_STATUS_COMPLETE)
        Report(status, index);
    return 0;
}

// Reads the mean grey every 200 ms until two readings differ by less than errorForBright, or until
// timeOut seconds have passed. Only frames captured since the machine was seen standing still count:
// an older one still shows the way there. A reading the preview cannot give keeps the previous value.
void ScanThread::WaitForSteadyPicture(PreviewFrames& frames)
{
    WaitClock& clock = GetWaitClock();
    const int64_t started = clock.NowMs();
    double previous = 0.0;
    double grey = 0.0;
    int64_t capturedMs = 0;
    bool havePrevious = !frames.GetMeanGrey(previous, capturedMs) || capturedMs >= stillSinceMs_;
    for (;;) {
        WaitWhileSuspended();
        clock.SleepMs(kReadingIntervalMs);
        const bool read = frames.GetMeanGrey(grey, capturedMs);
        const bool fresh = !read || capturedMs >= stillSinceMs_;
        if (fresh && havePrevious && std::fabs(grey - previous) < errorForBright_)
            return;
        if (fresh) {
            previous = grey;
            havePrevious = true;
        }
        if (clock.NowMs() - started > int64_t(timeOut_ * 1000.0))
            return;
    }
}

// Grabs the usable region of a frame captured since the machine was seen standing still into the
// picture; a missed or older frame is tried again every 200 ms for up to timeOut seconds, so a
// picture is never silently left out of the file, nor taken from the way to its place.
bool ScanThread::GrabPicture(PreviewFrames& frames)
{
    WaitClock& clock = GetWaitClock();
    const int64_t started = clock.NowMs();
    for (;;) {
        if (frames.GrabFrame(fovPicture_, -fovLeft_, -fovTop_, stillSinceMs_))
            return true;
        if (clock.NowMs() - started >= int64_t(timeOut_ * 1000.0))
            return false;
        WaitWhileSuspended();
        clock.SleepMs(kReadingIntervalMs);
    }
}
