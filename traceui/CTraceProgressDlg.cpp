/*
 * Runs one whole trace on the UI thread while showing its progress. Showing the dialog posts
 * WM_CAD_DIALOG_START through its message target, and HandleMessage sends that to RunTheTrace,
 * which calls Setup and Run and then ends the dialog with done(1). Step messages and ProgressSink
 * calls both reach BeginStepWithRange and SetPosition, which update the bar and the step counter
 * and then call Breathe. Breathe's processEvents is the only point where repaints and the Cancel
 * click get through; the click sets stopRequested_, and IsCancelled returns that flag. The
 * running_ flag guards against a second start.
 */
#include "traceui/CTraceProgressDlg.h"

#include "platform/Messages.h"
#include "platform/QtMessageTarget.h"
#include "trace/TraceOptions.h"
#include "trace/TraceText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// How often a running trace lets the UI repaint and take a click.
constexpr auto kBreathInterval = std::chrono::milliseconds(30);

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(TraceText(key, defaultText));
}

bool EqualsNoCase(const char* text, const std::string& other)
{
    return QString::fromUtf8(text).compare(QString::fromStdString(other), Qt::CaseInsensitive) == 0;
}

} // namespace

CTraceProgressDlg::CTraceProgressDlg(QWidget* parent) : QDialog(parent)
{
    // A caption without system menu or close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(Text("JdWinCaption", "Tracing"));

    group_ = new QGroupBox(Text("JdCurProgress", "Current progress"), this);
    // The placeholder "1/5" also sets the sizeHint height that the counter's font is derived from
    // below; the first step replaces both texts.
    stepText_ = new QLabel(QStringLiteral("Content"), group_);
    stepCounter_ = new QLabel(QStringLiteral("1/5"), group_);
    stepCounter_->setAlignment(Qt::AlignCenter);
    stepCounter_->setAutoFillBackground(true);
    // Blue ground, yellow bold text.
    stepCounter_->setStyleSheet(QStringLiteral("QLabel { background-color: #0000FF; color: #FFFF00; font-weight: bold; }"));
    stepCounter_->setMinimumWidth(70);
    bar_ = new QProgressBar(group_);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    stop_ = new QPushButton(Text("ButtonCancel", "&Cancel"), this);
    stop_->setAutoDefault(false);
    // The click only sets a flag, and it is seen only when a running step calls Breathe and then
    // asks IsCancelled.
    connect(stop_, &QPushButton::clicked, this, [this] { stopRequested_ = true; });

    auto* top = new QHBoxLayout;
    top->addWidget(stepText_, 1);
    top->addWidget(stepCounter_);
    auto* inner = new QVBoxLayout(group_);
    inner->addLayout(top);
    inner->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(stop_);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group_);
    outer->addLayout(buttons);
    resize(400, 140);

    // The counter's font is three quarters of its height.
    QFont font = stepCounter_->font();
    font.setBold(true);
    // The height comes from the default font and the placeholder text, with a floor of 8 pixels; a
    // sizeHint height of 20 gives a 15 pixel font.
    font.setPixelSize(std::max(8, stepCounter_->sizeHint().height() * 3 / 4));
    stepCounter_->setFont(font);

    messageTarget_ = std::make_unique<QtMessageTarget>(
        [this](uint32_t message, uintptr_t wParam, intptr_t lParam) { return HandleMessage(message, wParam, lParam); });
    SetWindow(messageTarget_.get());
}

CTraceProgressDlg::~CTraceProgressDlg() = default;

int CTraceProgressDlg::DoModal()
{
    return exec();
}

QString CTraceProgressDlg::StepCounterText() const
{
    return stepCounter_->text();
}

QString CTraceProgressDlg::StepText() const
{
    return stepText_->text();
}

int CTraceProgressDlg::BarValue() const
{
    return bar_->value();
}

int CTraceProgressDlg::BarMaximum() const
{
    return bar_->maximum();
}

void CTraceProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Posting rather than running the trace here lets the show finish and exec's loop start before
    // the trace takes over the thread.
    if (!running_)
        messageTarget_->Post(WM_CAD_DIALOG_START, 0, 0);
}

void CTraceProgressDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring every close means only done() in RunTheTrace ends the dialog; accept and reject are
    // also empty.
    event->ignore();
}

intptr_t CTraceProgressDlg::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_CAD_DIALOG_START: RunTheTrace(); break;
    case WM_CAD_PROCESS_RESULT:
        resultCode_ = static_cast<int32_t>(wParam);
        elapsedMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_)
                         .count();
        break;
    // lParam carries the step text as a char pointer; a titled step always gets a range of 100.
    case WM_CAD_STEP_TITLE: BeginStepWithRange(reinterpret_cast<const char*>(lParam), 100); break;
    case WM_CAD_STEP_PROGRESS: SetPosition(static_cast<int32_t>(wParam)); break;
    case WM_CAD_STEP_DONE: bar_->setValue(range_); break;
    default: break;
    }
    return 0;
}

void CTraceProgressDlg::RunTheTrace()
{
    if (running_)
        return;
    if (!document) {
        done(2);
        return;
    }
    running_ = true;
    Setup(this, document, entityRecord, sourceRaster, messageTarget_.get(), TraceSettings.i_AutoTraceWhat);
    // The counter restarts so that the first step shows 1 out of the total counted by the earlier
    // AddStep calls.
    currentStep_ = 0;
    started_ = std::chrono::steady_clock::now();
    // Resetting to the clock's epoch makes the first Breathe of the run process events at once.
    lastBreath_ = {};
    Run();
    // The result the run posted is taken before the dialog ends, so a failure is never lost.
    if (LastPostedCode() >= 0)
        HandleMessage(WM_CAD_PROCESS_RESULT, static_cast<uintptr_t>(LastPostedCode()), 0);
    running_ = false;
    done(1);
}

void CTraceProgressDlg::BeginStepWithRange(const char* text, int32_t range)
{
    range_ = range;
    // A range of 0 to 0 would turn QProgressBar into a busy indicator, so the maximum is at least
    // 1.
    bar_->setRange(0, std::max(range, 1));
    bar_->setValue(0);
    stepText_->setText(QString::fromUtf8(text ? text : ""));
    ++currentStep_;
    stepCounter_->setText(QString::asprintf("%d / %d", currentStep_, stepTotal_));
    // The run holds the thread and Breathe is throttled, so repaint draws the new counter
    // immediately.
    stepCounter_->repaint();
    firstPosition_ = true;
    const char* step = text ? text : "";
    countdown_ = EqualsNoCase(step, TraceText("ProcessThinFirstStep", "Thin first step"))
                 || EqualsNoCase(step, TraceText("ProcessThinSecondStep", "Thin second step"));
    Breathe();
}

void CTraceProgressDlg::SetPosition(int32_t position)
{
    if (!countdown_) {
        bar_->setValue(position);
    } else if (!firstPosition_) {
        // The thinning passes report the pixels each pass removed: the bar counts them down.
        bar_->setValue(range_ - position);
    } else {
        range_ = position;
        bar_->setRange(0, std::max(position, 1));
        // The first count sets the range. For example, 8000 pixels gives a range of 8000 and a bar
        // at 200, and a later count of 6000 puts the bar at 2000.
        bar_->setValue(static_cast<int32_t>(static_cast<uint32_t>(position) / 40u));
        firstPosition_ = false;
    }
    Breathe();
}

void CTraceProgressDlg::EndStep(const char*)
{
    bar_->setValue(range_);
}

bool CTraceProgressDlg::IsCancelled()
{
    // Every cancel query also breathes, so a step that only polls for cancel still keeps the
    // window live.
    Breathe();
    return stopRequested_;
}

void CTraceProgressDlg::SendMsg(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    messageTarget_->Send(message, wParam, lParam);
}

void CTraceProgressDlg::PostMsg(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    messageTarget_->Post(message, wParam, lParam);
}

void CTraceProgressDlg::Breathe()
{
    if (!running_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Calls closer together than kBreathInterval return without processing, which keeps the trace
    // from spending its time in the event loop.
    if (now - lastBreath_ < kBreathInterval)
        return;
    lastBreath_ = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
