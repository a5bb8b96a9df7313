/*
 * Shows the end-of-scan choice between seeing the result, starting another scan and quitting, and
 * keeps that choice in a file-wide value. GetWizardResult runs the dialog when asked and returns
 * the value, and SetWizardResult can set it without showing the dialog. OpenScanResult starts
 * kespcad on the scan file, through the launcher set by SetProgramLauncher when there is one, or
 * else as a detached QProcess. DrawingOriginText builds the sentence the dialog shows about where
 * the drawing's origin lies.
 */
#include "scanplugin/CScanCompleteDlg.h"

#include "scanplugin/CPicButton.h"
#include "platform/NumberText.h"
#include "scanplugin/DialogUnits.h"
#include "scanplugin/HostServices.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/MemBitmap.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanMessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

#include <dlfcn.h>

namespace {

// Kept between calls, so GetWizardResult(false) returns the last choice or the last
// SetWizardResult value.
int wizardResult = WIZARD_NEW_SCAN;

ProgramLauncher& Launcher()
{
    // An empty launcher makes OpenScanResult fall back to QProcess::startDetached.
    static ProgramLauncher launcher;
    return launcher;
}

// The folder of the library (or program) this code was loaded from.
QString OwnFolder()
{
    Dl_info info{};
    // dladdr on the address of OpenScanResult finds the file that holds this code. Failure gives
    // an empty path, which FindKespcad skips.
    if (dladdr(reinterpret_cast<void*>(&OpenScanResult), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return {};
}

// Looks next to this code first, then next to the running program, then on PATH. If all fail, the
// bare name is still tried, so the start fails and reports itself.
QString FindKespcad()
{
    for (const QString& folder : {OwnFolder(), QCoreApplication::applicationDirPath()}) {
        const QFileInfo candidate(folder + "/kespcad");
        if (!folder.isEmpty() && candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    const QString onPath = QStandardPaths::findExecutable("kespcad");
    return onPath.isEmpty() ? QStringLiteral("kespcad") : onPath;
}

}  // namespace

void SetWizardResult(int value)
{
    wizardResult = value;
}

int GetWizardResult(bool show, const std::string& scanPath, const std::string& origin)
{
    if (show) {
        CScanCompleteDlg dialog;
        dialog.SetScanPath(scanPath);
        dialog.SetOriginText(origin);
        dialog.exec();
        wizardResult = dialog.GetResult();
    }
    return wizardResult;
}

std::string DrawingOriginText(double margin, bool setupIsInch)
{
    const bool hostInch = HostUnitsAreInch();
    // Axis offsets are read with relaxed atomic loads and count as 0 when there is no hostSetup.
    // The margin is in setup units and the offsets are in host units, so each carries its own unit
    // name.
    const double x = hostSetup ? hostSetup->AxisOffsetX.load(std::memory_order_relaxed) : 0.0;
    const double y = hostSetup ? hostSetup->AxisOffsetY.load(std::memory_order_relaxed) : 0.0;
    return NumberText::Printf("The drawing's 0,0 lies %g %s left of and below the start point you set: at machine "
                              "X %.4f, Y %.4f (%s).",
                              margin, setupIsInch ? "inch" : "mm", x, y, hostInch ? "inch" : "mm");
}

// Returns the launcher it replaces, so a caller can put it back.
ProgramLauncher SetProgramLauncher(ProgramLauncher launcher)
{
    ProgramLauncher previous = std::move(Launcher());
    Launcher() = std::move(launcher);
    return previous;
}

bool OpenScanResult(const std::string& scanPath)
{
    const QString program = FindKespcad();
    // One literal argument: whatever the path holds, no shell ever reads it.
    const QStringList arguments{QString::fromStdString(scanPath)};
    const bool started = Launcher() ? Launcher()(program, arguments) : QProcess::startDetached(program, arguments);
    if (!started)
        ScanMessageBox(nullptr, "Can not start kespcad to show the scan:\n" + scanPath);
    return started;
}

CScanCompleteDlg::CScanCompleteDlg(QWidget* parent) : QDialog(parent)
{
    SetPluginWindowIcon(this);
    setWindowTitle("SCAN COMPLETE");
    setFixedSize(DluSize(264, 96));
    // The buttons sit 91 DLUs apart in one row. Their ids are the same ones that Button maps back
    // to buttons.
    const auto make = [this](int id, int x, int strip, uint32_t transparent) {
        auto* button = WithControlId(new CPicButton(this), id);
        button->move(Dlu(x, 7, 70, 60).topLeft());
        button->LoadPicture(strip, "PIC", transparent);
        return button;
    };
    seeResult_ = make(IDC_SEE_RESULT, 7, 11009, MakeColorRef(255, 0, 0));
    anotherScan_ = make(1, 98, 11010, MakeColorRef(0, 0, 255));
    quit_ = make(2, 187, 11001, MakeColorRef(0, 0, 255));
    origin_ = new QLabel(this);
    origin_->setGeometry(Dlu(7, 70, 250, 22));
    origin_->setWordWrap(true);
    connect(seeResult_, &QAbstractButton::clicked, this, [this] {
        // Choose runs first, so WIZARD_OPEN_FILE is recorded even when the path is empty or
        // kespcad fails to start.
        Choose(WIZARD_OPEN_FILE, false);
        if (!scanPath_.empty())
            OpenScanResult(scanPath_);
    });
    connect(anotherScan_, &QAbstractButton::clicked, this, [this] { Choose(WIZARD_NEW_SCAN, true); });
    connect(quit_, &QAbstractButton::clicked, this, [this] { Choose(WIZARD_QUIT, false); });
}

void CScanCompleteDlg::SetOriginText(const std::string& text)
{
    origin_->setText(QString::fromStdString(text));
}

QString CScanCompleteDlg::OriginText() const
{
    return origin_->text();
}

CPicButton* CScanCompleteDlg::Button(int id) const
{
    return id == IDC_SEE_RESULT ? seeResult_ : id == 1 ? anotherScan_ : id == 2 ? quit_ : nullptr;
}

void CScanCompleteDlg::Choose(int result, bool accepted)
{
    result_ = result;
    // Only the new-scan choice ends the dialog as Accepted.
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void CScanCompleteDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter counts as Another Scan. Every other key keeps the QDialog handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        anotherScan_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CScanCompleteDlg::reject()
{
    // Esc and the close box count as QUIT.
    Choose(WIZARD_QUIT, false);
}
