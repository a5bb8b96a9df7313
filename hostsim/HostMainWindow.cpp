#include "hostsim/HostMainWindow.h"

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

constexpr int kRefreshMs = 50;

QString Position(const SimPoint& p)
{
    return QString("X %1   Y %2   Z %3").arg(p.x, 0, 'f', 4).arg(p.y, 0, 'f', 4).arg(p.z, 0, 'f', 4);
}

}  // namespace

HostMainWindow::HostMainWindow(SimHost& host, PluginLoader& plugin) : host_(host), plugin_(plugin)
{
    setWindowTitle("Machine-control host simulator");
    host_.View().mainFrame = this;
    BuildMenus();
    setCentralWidget(BuildMachinePanel());
    connect(&refresh_, &QTimer::timeout, this, &HostMainWindow::RefreshReadouts);
    refresh_.start(kRefreshMs);
    RefreshReadouts();
    qApp->installEventFilter(this);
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
    feed_->setRange(0.01, 100000.0);
    feed_->setValue(host_.Machine().GetFeedRate());
    feed_->setSuffix(" units/s");
    connect(feed_, &QDoubleSpinBox::valueChanged, this, [this](double v) { host_.Machine().SetFeedRate(v); });
    settingsForm->addRow(inch_);
    settingsForm->addRow("Rotation:", rotation_);
    settingsForm->addRow("Feed rate:", feed_);
    layout->addWidget(settings);
    layout->addWidget(BuildPendant());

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

QWidget* HostMainWindow::BuildPendant()
{
    auto* pendant = new QGroupBox("Pendant");
    pendant->setToolTip("Ctrl+Shift+arrow keys jog and the Pause key stops, also while a plug-in dialog is open.");
    auto* row = new QHBoxLayout(pendant);
    jogStep_ = new QDoubleSpinBox;
    jogStep_->setRange(0.001, 100.0);
    jogStep_->setDecimals(3);
    jogStep_->setValue(1.0);
    jogStep_->setSuffix(" units");
    jogStep_->setMinimumWidth(100);  // the step stays readable in a narrow window
    row->addWidget(new QLabel("Jog step:"));
    row->addWidget(jogStep_);
    const struct {
        const char* text;
        int x, y;
    } jogs[] = {{"X-", -1, 0}, {"X+", 1, 0}, {"Y-", 0, -1}, {"Y+", 0, 1}};
    for (const auto& jog : jogs) {
        auto* button = new QPushButton(jog.text);
        connect(button, &QPushButton::clicked, this, [this, x = jog.x, y = jog.y] { JogStep(x, y); });
        row->addWidget(button);
    }
    auto* stop = new QPushButton("STOP");
    stop->setStyleSheet("QPushButton { color: white; background: #c0392b; font-weight: bold; }");
    connect(stop, &QPushButton::clicked, this, &HostMainWindow::StopMachine);
    row->addWidget(stop);
    return pendant;
}

void HostMainWindow::JogStep(int xDirection, int yDirection)
{
    const double step = jogStep_->value();
    host_.Machine().Jog(xDirection * step, yDirection * step);  // a refusal shows in the log
    host_.Refresh();
}

void HostMainWindow::StopMachine()
{
    host_.Machine().Stop();
    host_.Refresh();
    Log("Stopped.");
}

bool HostMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Taken keys go no further, so each press jogs once, whichever window has the keyboard.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Pause) {
        StopMachine();
        return true;
    }
    if ((key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != (Qt::ControlModifier | Qt::ShiftModifier))
        return QMainWindow::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Left: JogStep(-1, 0); return true;
    case Qt::Key_Right: JogStep(1, 0); return true;
    case Qt::Key_Up: JogStep(0, 1); return true;
    case Qt::Key_Down: JogStep(0, -1); return true;
    default: return QMainWindow::eventFilter(watched, event);
    }
}

void HostMainWindow::SendTypedLine()
{
    const std::string line = mdi_->text().trimmed().toStdString();
    if (line.empty())
        return;
    SimHost::CodeProc(line.c_str());
    mdi_->clear();
}

void HostMainWindow::Log(const QString& text)
{
    log_->addItem(text);
    log_->scrollToBottom();
}

void HostMainWindow::RefreshReadouts()
{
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

    for (const std::string& line : machine.ReceivedSince(linesShown_)) {
        Log(QString::fromStdString(line));
        ++linesShown_;
    }
    const std::vector<std::string> errors = machine.Errors();
    for (; errorsShown_ < errors.size(); ++errorsShown_)
        Log("Refused: " + QString::fromStdString(errors[errorsShown_]));
}
