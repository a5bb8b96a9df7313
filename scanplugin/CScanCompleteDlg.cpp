#include "scanplugin/CScanCompleteDlg.h"

#include "scanplugin/CPicButton.h"
#include "scanplugin/DialogUnits.h"
#include "scanplugin/MemBitmap.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanMessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>

#include <dlfcn.h>

namespace {

int wizardResult = WIZARD_NEW_SCAN;

ProgramLauncher& Launcher()
{
    static ProgramLauncher launcher;
    return launcher;
}

// The folder of the library (or program) this code was loaded from.
QString OwnFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OpenScanResult), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return {};
}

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

int GetWizardResult(bool show, const std::string& scanPath)
{
    if (show) {
        CScanCompleteDlg dialog;
        dialog.SetScanPath(scanPath);
        dialog.exec();
        wizardResult = dialog.GetResult();
    }
    return wizardResult;
}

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
    setFixedSize(DluSize(264, 74));
    const auto make = [this](int id, int x, int strip, uint32_t transparent) {
        auto* button = WithControlId(new CPicButton(this), id);
        button->move(Dlu(x, 7, 70, 60).topLeft());
        button->LoadPicture(strip, "PIC", transparent);
        return button;
    };
    seeResult_ = make(IDC_SEE_RESULT, 7, 11009, MakeColorRef(255, 0, 0));
    anotherScan_ = make(1, 98, 11010, MakeColorRef(0, 0, 255));
    quit_ = make(2, 187, 11001, MakeColorRef(0, 0, 255));
    connect(seeResult_, &QAbstractButton::clicked, this, [this] {
        Choose(WIZARD_OPEN_FILE, false);
        if (!scanPath_.empty())
            OpenScanResult(scanPath_);
    });
    connect(anotherScan_, &QAbstractButton::clicked, this, [this] { Choose(WIZARD_NEW_SCAN, true); });
    connect(quit_, &QAbstractButton::clicked, this, [this] { Choose(WIZARD_QUIT, false); });
}

CPicButton* CScanCompleteDlg::Button(int id) const
{
    return id == IDC_SEE_RESULT ? seeResult_ : id == 1 ? anotherScan_ : id == 2 ? quit_ : nullptr;
}

void CScanCompleteDlg::Choose(int result, bool accepted)
{
    result_ = result;
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void CScanCompleteDlg::keyPressEvent(QKeyEvent* event)
{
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
