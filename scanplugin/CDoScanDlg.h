// The scanning dialog, the wizard's last step: the live camera picture while the scan runs, a status
// line and a progress bar over the pictures; it owns the scan thread. A complete scan ends in the scan
// complete dialog, whose answer becomes the wizard result.
//
// Cancel pauses the thread at its next checkpoint while the question is asked; the dialog keeps
// handling messages meanwhile, and a Yes detaches the thread before letting it run to its end, so
// neither ever waits for the other.
#pragma once

#include "platform/QtMessageTarget.h"
#include "scanplugin/CCameraDevice.h"
#include "scanplugin/LiveViewFrame.h"
#include "scanplugin/ScanThread.h"

#include <QDialog>
#include <QTimer>

class CPicButton;
class QFrame;
class QLabel;
class QProgressBar;
class ScanPlan;

// The scanning dialog's live view: no marks, capture errors ignored, every camera accepted.
class CScanView : public CCameraDevice {
    Q_OBJECT
protected:
    void DrawOverlay(MemBitmap&) override {}
    bool OnCaptureError(int, const std::string&) override { return true; }
};

class CDoScanDlg : public QDialog, public QtMessageTarget {
    Q_OBJECT
public:
    static constexpr int kOpenCameraTimerMs = 100;

    explicit CDoScanDlg(QWidget* parent = nullptr);
    ~CDoScanDlg() override;

    void SetScanPlan(ScanPlan* plan);
    // The thread's settings file (tests); the plug-in's own file otherwise.
    void SetSettingsPath(const std::string& path) { thread_.SetSettingsPath(path); }

    QString StatusText() const;
    QString InfoText() const;
    int ProgressValue() const;
    int ProgressMaximum() const;
    CPicButton* StartButton() const { return start_; }
    CPicButton* CancelButton() const { return cancel_; }
    CScanView& View() { return view_; }
    bool IsScanFinished() const { return thread_.IsFinished(); }

    void OnStart();
    // Cancel, Esc and the close box.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void OnOpenCameraTimer();
    void OnScanStatus(uintptr_t code, intptr_t index);
    void SetStatus(const QString& text);
    void StartUsableAgain();
    std::string ScanPath() const;
    QString WithPartialFile(const QString& status) const;
    void EndedByMachine(const QString& status);
    void EndedEarly(const QString& status, const std::string& cause);
    std::string EarlyEndText() const;
    void EndDialog(bool ok);

    ScanPlan* plan_ = nullptr;
    CScanView view_;
    ScanThread thread_;
    QFrame* frame_;
    QLabel* info_;
    QProgressBar* progress_;
    QLabel* status_;
    CPicButton* start_;
    CPicButton* cancel_;
    QTimer openCameraTimer_;
    LiveViewFrame live_{view_};
    bool timerStarted_ = false;
    bool ending_ = false;
    bool scanFileExisted_ = false;  // a file was at the scan's path when it started
};
