// The scan: on its own thread, moves the machine over the plan's grid through the host, waits at each
// position until the machine stands still and the camera picture is steady, grabs the usable field of
// view from the live preview's frames and appends it, compressed, to the .ksi file. Every step is reported to
// the notify target as WM_SCAN_STATUS (wParam a ScanStatus, lParam the picture index).
//
// The thread pauses only at its own checkpoints (the stop checks, the settle and grab loops, and before
// each report), so whoever suspends it never finds it holding the frame lock or waiting on the GUI.
#pragma once

#include "engine/WorkerThread.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/MemBitmap.h"

#include <cstdint>
#include <string>

class KsiFile;
class PreviewFrames;
class ScanPlan;

enum ScanStatus : uintptr_t {
    SCAN_STATUS_COMPLETE = 0,        // the scan is complete and the file closed
    SCAN_STATUS_BEGIN = 1,           // before the first move
    SCAN_STATUS_MOVE_FAILED = 2,     // a move was refused; ended
    SCAN_STATUS_MOVING = 3,          // the camera moves to picture i
    SCAN_STATUS_GRABBING = 4,        // picture i is about to be grabbed (sent, not posted)
    SCAN_STATUS_SAVING = 5,          // all pictures taken; the file is being closed
    SCAN_STATUS_NEXT_ROW = 6,        // the camera moves to the start of a row
    SCAN_STATUS_SETTLING = 7,        // waiting for the picture to settle
    SCAN_STATUS_WAIT_STOP = 8,       // waiting for the machine to stop
    SCAN_STATUS_HEADER_WRITTEN = 9,  // the header is written; the picture buffer is being made
    SCAN_STATUS_APPEND_FAILED = 10,  // a picture could not be appended (or its buffer made); ended
    SCAN_STATUS_CREATE_FAILED = 11,  // the file could not be created; ended
    SCAN_STATUS_NO_PICTURE = 12,     // the camera gives no picture (none at all, or one missed for good); ended
    SCAN_STATUS_TIME_OUT = 13,       // a move did not end in time; the machine was told to stop; ended
    SCAN_STATUS_OFF_POSITION = 14,   // the machine stands elsewhere than the plan sent it (stopped, jogged); ended
    SCAN_STATUS_OUT_OF_REACH = 15,   // part of the plan lies beyond the machine's reach; nothing moved, no file
    SCAN_STATUS_STOPPED_AT_CONTROL = 16,  // motion was stopped at the host's control (STOP, feed hold); ended
};

// The folder of a path with its trailing "/"; empty when the path names no folder.
std::string GetHostProgramFolder(const std::string& path);
// The plug-in's settings file: "<host program folder>/PlugIns/kesptools.ini".
std::string PluginSettingsPath();

class ScanThread : public WorkerThread {
public:
    ScanThread();
    // Stops the scan and waits for the thread.
    ~ScanThread() override;

    void SetPlan(ScanPlan* plan) { plan_ = plan; }
    // The settings file to read; PluginSettingsPath() unless set.
    void SetSettingsPath(const std::string& path) { settingsPath_ = path; }

    // The tuning values the last run used.
    double GetErrorForBright() const { return errorForBright_; }
    double GetTimeOut() const { return timeOut_; }
    // Where the last run that ended early (stopped, or a failure after the first picture) kept what it
    // scanned; empty when it kept nothing. Read once the run has reported its end or finished.
    const std::string& GetPartialPath() const { return partialPath_; }
    // Why the host refused the move that ended the last run (kNone: no move was refused).
    MoveRefusal GetMoveRefusal() const { return moveRefusal_; }
    // Why the scan file of the last run could not be created or written ("... : No space left on
    // device."); empty when no file operation failed.
    const std::string& GetFileError() const { return fileError_; }
    // What the user reads about the failure that ended the last run (a refused or timed-out move, the
    // machine off its position or stopped at its control, an area out of reach); empty after any
    // other end.
    const std::string& GetFailureText() const { return failureText_; }

protected:
    // -1 when it cannot start (no plan, no live preview); 0 otherwise.
    int Run() override;

private:
    void ReadSettings();
    // Keeps the partial file, then reports `status` (none for SCAN_STATUS_COMPLETE, as after a stop).
    int EndEarly(KsiFile& file, ScanStatus status = SCAN_STATUS_COMPLETE, int64_t index = 0);
    void Report(ScanStatus status, int64_t index = 0);
    // False, with the status that ends the scan, when part of the plan lies beyond the machine's reach.
    bool PlanWithinReach();
    // Sends one move of the plan and waits until the machine stands still where the plan sent it.
    // False, with the status that ends the scan in `failure`, when the machine was stopped at its
    // control (then nothing is sent), or the move is refused, does not end in time (the machine is
    // then stopped) or ends elsewhere.
    bool MoveAndWait(double x, double y, bool absolute, int64_t waitIndex, ScanStatus& failure);
    // How far the machine travels from where it stands to the work position (x, y), host units.
    double DistanceTo(double x, double y) const;
    // (x, y), host work coordinates, is where the plan sent the machine, within a quarter pixel.
    bool IsPlannedPosition(double x, double y) const;
    // Motion was stopped at the host's control since the scan started; the failure text then says so.
    bool StoppedAtControl();
    // The machine stands still where the plan sent it and was not stopped at its control; otherwise
    // the failure text says what happened, with the status that ends the scan in `failure`.
    bool MachineStandsWhereSent(ScanStatus& failure);
    // As MachineStandsWhereSent, and no move was taken by the host since its planner queue's head
    // stood at `queueHead`: the machine did not go away and come back meanwhile.
    bool MachineStayedWhereSent(int32_t queueHead, ScanStatus& failure);
    // False when motion was stopped at the host's control meanwhile.
    bool WaitForSteadyPicture(PreviewFrames& frames);
    // Grabs a frame captured at `notBeforeMs` or later.
    bool GrabPicture(PreviewFrames& frames, int64_t notBeforeMs);

    ScanPlan* plan_ = nullptr;
    MemBitmap fovPicture_;
    int32_t fovLeft_ = 0;
    int32_t fovTop_ = 0;
    std::string settingsPath_;
    std::string partialPath_;
    std::string fileError_;
    MoveRefusal moveRefusal_ = MoveRefusal::kNone;
    std::string failureText_;
    // Where the plan has sent the machine so far: the work position in the host's unit, as the lines
    // carried it.
    double plannedX_ = 0.0;
    double plannedY_ = 0.0;
    // The run has sent a move, so the planned position means something.
    bool moveSent_ = false;
    // When the machine was last seen standing still (WaitClock time): only frames captured since
    // then show the place of the next picture.
    int64_t stillSinceMs_ = 0;
    // The host's count of stops at its control when the scan started: any later stop changes it.
    double stopsAtStart_ = 0.0;
    double errorForBright_ = 0.1;
    double timeOut_ = 2.0;
};
