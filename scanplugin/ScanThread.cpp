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

// The shortest time a move is waited for: however short, a move may take this long to start and end.
constexpr int kMinMoveTimeLimitSeconds = 10;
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
// A planner queue head the host did not show.
constexpr int32_t kNoQueueHead = -1;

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
    // START was pressed: only the stops at the control from now on end this scan.
    stopsAtStart_ = 0.0;
    ReadStopCount(stopsAtStart_);
    moveSent_ = false;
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
    if (StoppedAtControl())
        return EndEarly(file, SCAN_STATUS_STOPPED_AT_CONTROL);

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
            if (!WaitForSteadyPicture(*frames))
                return EndEarly(file, SCAN_STATUS_STOPPED_AT_CONTROL, i);
            // The picture is kept only when the machine stood at its place from before its frame was
            // captured until after it was read: read-outs before and after, a frame from between.
            if (!MachineStandsWhereSent(failure))
                return EndEarly(file, failure, i);
            int32_t queueHead = kNoQueueHead;
            ReadPlannerQueueHead(queueHead);
            const int64_t standingSeenMs = clock.NowMs();
            clock.SleepMs(kAfterSettleMs);
            SendToWindow(WM_SCAN_STATUS, SCAN_STATUS_GRABBING, intptr_t(i));
            if (!GrabPicture(*frames, standingSeenMs + 1))
                return EndEarly(file, SCAN_STATUS_NO_PICTURE, i);
            if (!MachineStayedWhereSent(queueHead, failure))
                return EndEarly(file, failure, i);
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
    // A stop at the control while the machine stood is obeyed: the machine is not moved again.
    if (StoppedAtControl()) {
        failure = SCAN_STATUS_STOPPED_AT_CONTROL;
        return false;
    }
    const bool inch = plan_->GetSetup().IsInch();
    const double toX = (absolute ? 0.0 : plannedX_) + HostLineValue(x, inch);
    const double toY = (absolute ? 0.0 : plannedY_) + HostLineValue(y, inch);
    const int timeLimit = MoveTimeLimitSeconds(DistanceTo(toX, toY), kMinMoveTimeLimitSeconds);
    if (!RapidMove(x, y, absolute, inch)) {
        failure = SCAN_STATUS_MOVE_FAILED;
        failureText_ = MoveRefusalText(LastMoveRefusal());
        return false;
    }
    plannedX_ = toX;
    plannedY_ = toY;
    moveSent_ = true;
    Report(SCAN_STATUS_WAIT_STOP, waitIndex);
    if (!WaitMachineStopped(timeLimit)) {
        // A machine still running is never left to run on by a scan that gave up on it.
        const bool stopped = PressStopButton() && PollMachineStopped(kStopTimeoutSeconds);
        failure = SCAN_STATUS_TIME_OUT;
        failureText_ = NumberText::Printf("The machine did not reach its position within %d seconds. ", timeLimit) +
                       (stopped ? "It was stopped." : "It could not be stopped from here: stop it at the machine.");
        return false;
    }
    stillSinceMs_ = GetWaitClock().NowMs();
    return MachineStandsWhereSent(failure);
}

double ScanThread::DistanceTo(double x, double y) const
{
    double fromX = plannedX_, fromY = plannedY_;
    ReadWorkPosition(fromX, fromY);  // where the plan left it, for a host without read-outs
    return std::hypot(x - fromX, y - fromY);
}

bool ScanThread::IsPlannedPosition(double x, double y) const
{
    const ScanSetup& setup = plan_->GetSetup();
    const double tolerance = SetupToHostUnit(kPositionTolerancePixels * setup.GetScale(), setup.IsInch());
    return std::fabs(x - plannedX_) <= tolerance && std::fabs(y - plannedY_) <= tolerance;
}

bool ScanThread::StoppedAtControl()
{
    double stops = 0.0;
    if (!ReadStopCount(stops) || stops == stopsAtStart_)
        return false;
    std::string where;
    double x = 0.0, y = 0.0;
    if (ReadWorkPosition(x, y)) {
        where = NumberText::Printf(": it stands at X %.4f Y %.4f", x, y);
        if (moveSent_ && !IsPlannedPosition(x, y))
            where += NumberText::Printf(", but the scan sent it to X %.4f Y %.4f", plannedX_, plannedY_);
        where += NumberText::Printf(" (work coordinates, %s)", HostUnitName());
    }
    failureText_ = "The machine was stopped at its control (STOP or feed hold)" + where +
                   ". The scan ended there and moves the machine no further.";
    return true;
}

bool ScanThread::MachineStandsWhereSent(ScanStatus& failure)
{
    if (StoppedAtControl()) {
        failure = SCAN_STATUS_STOPPED_AT_CONTROL;
        return false;
    }
    double x = 0.0, y = 0.0;
    if (!ReadWorkPosition(x, y))
        return true;  // a host without read-outs cannot tell
    const bool moving = GetLED && GetLED(LED_MACHINE_MOVING);
    if (!moving && IsPlannedPosition(x, y))
        return true;
    failure = SCAN_STATUS_OFF_POSITION;
    failureText_ = NumberText::Printf("The machine %s X %.4f Y %.4f, but the scan sent it to X %.4f Y %.4f (work "
                                      "coordinates, %s): it was stopped or moved during the scan.",
                                      moving ? "is moving, now at" : "stands at", x, y, plannedX_, plannedY_,
                                      HostUnitName());
    return false;
}

bool ScanThread::MachineStayedWhereSent(int32_t queueHead, ScanStatus& failure)
{
    if (!MachineStandsWhereSent(failure))
        return false;
    int32_t head = kNoQueueHead;
    if (!ReadPlannerQueueHead(head) || head == queueHead)
        return true;
    failure = SCAN_STATUS_OFF_POSITION;
    failureText_ = NumberText::Printf("The machine was moved while a picture was taken and came back to X %.4f Y %.4f "
                                      "(work coordinates, %s): the picture was left out.",
                                      plannedX_, plannedY_, HostUnitName());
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
// A stop at the control ends the wait at once (false).
bool ScanThread::WaitForSteadyPicture(PreviewFrames& frames)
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
        if (StoppedAtControl())
            return false;
        const bool read = frames.GetMeanGrey(grey, capturedMs);
        const bool fresh = !read || capturedMs >= stillSinceMs_;
        if (fresh && havePrevious && std::fabs(grey - previous) < errorForBright_)
            return true;
        if (fresh) {
            previous = grey;
            havePrevious = true;
        }
        if (clock.NowMs() - started > int64_t(timeOut_ * 1000.0))
            return true;
    }
}

// Grabs the usable region of a frame captured at `notBeforeMs` or later into the picture; a missed or
// older frame is tried again every 200 ms for up to timeOut seconds, so a picture is never silently
// left out of the file, nor taken from before the machine was seen standing at its place.
bool ScanThread::GrabPicture(PreviewFrames& frames, int64_t notBeforeMs)
{
    WaitClock& clock = GetWaitClock();
    const int64_t started = clock.NowMs();
    for (;;) {
        if (frames.GrabFrame(fovPicture_, -fovLeft_, -fovTop_, notBeforeMs))
            return true;
        if (clock.NowMs() - started >= int64_t(timeOut_ * 1000.0))
            return false;
        WaitWhileSuspended();
        clock.SleepMs(kReadingIntervalMs);
    }
}
