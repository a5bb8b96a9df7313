/*
 * Builds the simulator's main window around a SimHost and a PluginLoader and keeps it in step with
 * the simulated machine. The constructor records the window as the host view's main frame, creates
 * the pendant with its log callback, builds the menus and the panel, then starts a 50 ms timer.
 * Each tick runs RefreshReadouts, which calls host_.Refresh and then reads the machine for
 * positions, mode and the moving LED. It appends only the received lines and refusals not yet
 * logged, tracked by two counters. The pendant is a separate top-level window, so show, move,
 * resize and close are passed on to it by hand.
 */
#include "hostsim/HostMainWindow.h"

#include "hostsim/PendantWindow.h"
#include "hostsim/PluginLoader.h"
#include "hostsim/SimHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One refresh every 50 ms, that is 20 read-out updates a second.
constexpr int kRefreshMs = 50;

// Four decimals on each axis, e.g. (1.5, -2, 0) shows as "X 1.5000   Y -2.0000   Z 0.0000".
QString Position(const SimPoint& p)
{
    return QString("X %1   Y %2   Z %3").arg(p.x, 0, 'f', 4).arg(p.y, 0, 'f', 4).arg(p.z, 0, 'f', 4);
}

}  // namespace

HostMainWindow::HostMainWindow(SimHost& host, PluginLoader& plugin) : host_(host), plugin_(plugin)
{
    setWindowTitle("Machine-control host simulator");
    host_.View().mainFrame = this;
    // The pendant is a top-level tool window rather than a child widget, so the window owns it
    // only through pendant_ and must show, place and close it itself.
    pendant_ = std::make_unique<PendantWindow>(host_, this);
    pendant_->SetLog([this](const QString& text) { Log(text); });
    BuildMenus();
    setCentralWidget(BuildMachinePanel());
    connect(&refresh_, &QTimer::timeout, this, &HostMainWindow::RefreshReadouts);
    refresh_.start(kRefreshMs);
    // Fills the read-outs at once instead of leaving them blank until the first tick 50 ms later.
    RefreshReadouts();
}

HostMainWindow::~HostMainWindow() = default;

void HostMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Placed before it is shown, so it first appears already at the window's right.
    PlacePendant();
    pendant_->show();
}

void HostMainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    PlacePendant();
}

void HostMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PlacePendant();
}

void HostMainWindow::PlacePendant()
{
    // frameGeometry includes the title bar and border, so a frame spanning x 100 to 899 puts the
    // pendant's left edge at 907, 8 pixels clear.
    pendant_->move(frameGeometry().topRight() + QPoint(8, 0));
}

void HostMainWindow::closeEvent(QCloseEvent* event)
{
    // A top-level pendant would outlive the main window's close without this.
    pendant_->close();
    QMainWindow::closeEvent(event);
}

void HostMainWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu("File");
    file->addAction("Exit", this, &QWidget::close);
    pluginMenu_ = menuBar()->addMenu("PlugIn Control");
    // Entries a plug-in adds carry their command id as data; the host hands it to Notify.
    connect(pluginMenu_, &QMenu::triggered, this, [this](QAction* action) {
        bool isId = false;
        const int id = action->data().toInt(&isId);
        // Actions whose data is not an integer, such as "Exit" or a submenu's own action, fail the
        // toInt check and are ignored.
        if (isId && !plugin_.Notify(id))
            Log("The plug-in has no Notify entry.");
    });
}

QWidget* HostMainWindow::BuildMachinePanel()
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);

    auto* readouts = new QGroupBox("Machine");
    auto* form = new QFormLayout(readouts);
    machinePos_ = new QLabel;
    workPos_ = new QLabel;
    modeLabel_ = new QLabel;
    movingLed_ = new QLabel;
    // Without auto-fill the label would not paint the Window colour RefreshReadouts sets, and the
    // LED would keep no visible colour.
    movingLed_->setAutoFillBackground(true);
    form->addRow("Machine position:", machinePos_);
    form->addRow("Work position:", workPos_);
    form->addRow("Mode:", modeLabel_);
    form->addRow("Moving (LED 999):", movingLed_);
    layout->addWidget(readouts);

    auto* settings = new QGroupBox("Host settings");
    auto* settingsForm = new QFormLayout(settings);
    inch_ = new QCheckBox("Inch (LED 801)");
    inch_->setChecked(host_.Machine().IsInch());
    connect(inch_, &QCheckBox::toggled, this, [this](bool on) { host_.Machine().SetInch(on); });
    rotation_ = new QDoubleSpinBox;
    rotation_->setRange(-360.0, 360.0);
    rotation_->setDecimals(3);
    rotation_->setSuffix(" deg");
    connect(rotation_, &QDoubleSpinBox::valueChanged, this,
            [this](double degrees) { host_.SetRotation(degrees * M_PI / 180.0); });
    feed_ = new QDoubleSpinBox;
    // The 0.01 floor keeps the feed rate above zero, matching the --feed check.
    feed_->setRange(0.01, 100000.0);
    feed_->setValue(host_.Machine().GetFeedRate());
    feed_->setSuffix(" units/s");
    connect(feed_, &QDoubleSpinBox::valueChanged, this, [this](double v) { host_.Machine().SetFeedRate(v); });
    settingsForm->addRow(inch_);
    settingsForm->addRow("Rotation:", rotation_);
    settingsForm->addRow("Feed rate:", feed_);
    layout->addWidget(settings);

    auto* mdiRow = new QHBoxLayout;
    mdi_ = new QLineEdit;
    mdi_->setPlaceholderText("G-code line, e.g. G90 G00 X10 Y5");
    auto* send = new QPushButton("Send");
    connect(mdi_, &QLineEdit::returnPressed, this, &HostMainWindow::SendTypedLine);
    connect(send, &QPushButton::clicked, this, &HostMainWindow::SendTypedLine);
    mdiRow->addWidget(mdi_);
    mdiRow->addWidget(send);
    layout->addLayout(mdiRow);

    log_ = new QListWidget;
    layout->addWidget(log_, 1);
    return panel;
}

void HostMainWindow::SendTypedLine()
{
    const std::string line = mdi_->text().trimmed().toStdString();
    // A blank or whitespace-only line sends nothing and leaves the field as it is.
    if (line.empty())
        return;
    SimHost::CodeProc(line.c_str());
    // The field is cleared only after the line has been handed to CodeProc.
    mdi_->clear();
}

void HostMainWindow::Log(const QString& text)
{
    log_->addItem(text);
    log_->scrollToBottom();
}

void HostMainWindow::RefreshReadouts()
{
    // Refresh runs first so every read-out below reflects the same updated state.
    host_.Refresh();
    SimMachine& machine = host_.Machine();
    machinePos_->setText(Position(machine.MachinePosition()));
    workPos_->setText(Position(machine.WorkPosition()));
    modeLabel_->setText(QString("%1, %2").arg(machine.IsIncremental() ? "G91" : "G90", machine.IsInch() ? "inch" : "mm"));
    const bool moving = machine.IsMoving();
    movingLed_->setText(moving ? "ON" : "off");
    QPalette palette = movingLed_->palette();
    palette.setColor(QPalette::Window, moving ? QColor(255, 80, 60) : QColor(200, 200, 200));
    movingLed_->setPalette(palette);

    // ReceivedSince returns the lines after the first linesShown_ ones; counting each logged line
    // means the next tick shows only newer ones.
    for (const std::string& line : machine.ReceivedSince(linesShown_)) {
        Log(QString::fromStdString(line));
        ++linesShown_;
    }
    // Errors returns the whole list each tick; with 3 already logged and 5 in the list, entries 3
    // and 4 are logged and errorsShown_ becomes 5.
    const std::vector<std::string> errors = machine.Errors();
    for (; errorsShown_ < errors.size(); ++errorsShown_)
        Log("Refused: " + QString::fromStdString(errors[errorsShown_]));
}
