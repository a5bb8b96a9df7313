// The tracing progress dialog: a small modal window that runs one whole trace and shows its
// progress. Shown, it posts itself WM_CAD_DIALOG_START; the handler runs the trace on the UI thread
// (its TraceRunProcess part) and closes the dialog when the trace returns.
//
// While the trace runs, the steps report through the dialog's ProgressSink part and through the
// step messages its process sends to its window; both are handled at once. The dialog lets the UI
// breathe between positions (repaints, the Stop button), and Stop makes the sink's cancel query
// answer true, so the steps stop at their next check. Enter, Escape and the window's close do
// nothing while it runs.
#pragma once

#include "shell/ProgressSink.h"
#include "trace/TraceRunProcess.h"

#include <QDialog>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class DrawingDatabase;
class HandleArray;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QtMessageTarget;
class RasterImage;

class CTraceProgressDlg : public QDialog, public ProgressSink, public TraceRunProcess {
    Q_OBJECT
public:
    static constexpr int kResultNone = 4;

    explicit CTraceProgressDlg(QWidget* parent = nullptr);
    ~CTraceProgressDlg() override;

    // Set before the dialog runs.
    DrawingDatabase* document = nullptr;
    RasterImage* sourceRaster = nullptr;
    HandleArray* entityRecord = nullptr;

    void ResetStepCount()
    {
        currentStep_ = 0;
        stepTotal_ = 0;
    }
    void AddStep() { ++stepTotal_; }

    // Runs modally: 1 after a run, 2 without a document.
    int DoModal();

    // The code of WM_CAD_PROCESS_RESULT (0, 2, 10, 20), kResultNone while none came.
    int32_t ResultCode() const { return resultCode_; }
    // Milliseconds the run took (once a result came).
    int64_t ElapsedMs() const { return elapsedMs_; }

    // ---- What the window shows ----
    QString StepCounterText() const;
    QString StepText() const;
    int BarValue() const;
    int BarMaximum() const;
    QPushButton* StopButton() const { return stop_; }
    bool StopRequested() const { return stopRequested_; }

    // ---- The window's messages ----
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void BeginStepWithRange(const char* text, int32_t range);
    void SetPosition(int32_t position);

    // ---- ProgressSink ----
    bool IsCancelled() override;
    void ReservedPair(int32_t, int32_t) override {}
    void ReservedSingle(int32_t) override {}
    void SendMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void PostMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void BeginStep(const char* text, int32_t range) override { BeginStepWithRange(text, range); }
    void StepTo(const char*, int32_t position) override { SetPosition(position); }
    void SetPos(int32_t position) override { SetPosition(position); }
    void StepIt(int32_t) override {}
    void EndStep(const char*) override;

public slots:
    void accept() override {}
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RunTheTrace();
    // Lets the UI repaint and take a click on Stop, at most every few milliseconds.
    void Breathe();

    std::unique_ptr<QtMessageTarget> messageTarget_;
    QGroupBox* group_ = nullptr;
    QLabel* stepText_ = nullptr;
    QLabel* stepCounter_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* stop_ = nullptr;

    int32_t resultCode_ = kResultNone;
    int64_t elapsedMs_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastBreath_;
    int16_t currentStep_ = 0;
    int16_t stepTotal_ = 0;
    bool countdown_ = false;
    bool firstPosition_ = false;
    int32_t range_ = 100;
    bool stopRequested_ = false;
    bool running_ = false;
};
