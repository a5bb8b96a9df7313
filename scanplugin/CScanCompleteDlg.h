// The question at the end of a scan: see the result, do another scan or quit. Its answer becomes the
// wizard result, which steers the wizard's earlier steps once the dialogs above them close.
//
// SEE SCAN RESULT starts kespcad with the finished .ksi file as its one argument (a process started
// with an argument list, never a shell command line); tests put their own launcher in its place.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <string>

class CPicButton;
class QLabel;

// What the wizard does next: 0 quit, 1 back to step 1 for a new scan, 2 open the finished file and
// quit, 3 back one step.
enum WizardResultValue { WIZARD_QUIT = 0, WIZARD_NEW_SCAN = 1, WIZARD_OPEN_FILE = 2, WIZARD_GO_BACK = 3 };
void SetWizardResult(int value);
// With `show`, first asks the user in the scan complete dialog and stores the answer; `scanPath` is
// the file that SEE SCAN RESULT opens, `origin` the dialog's line on where the drawing's 0,0 lies.
int GetWizardResult(bool show, const std::string& scanPath = {}, const std::string& origin = {});
// Where a finished scan's drawing has its 0,0 on the machine: the work position 0,0, which lies the
// setup's margin left of and below the start point the user set (the start point is declared as
// margin, margin); in machine coordinates as the host reports its G92 offset.
std::string DrawingOriginText(double margin, bool setupIsInch);

// Starts a program detached with the given arguments; true when it started.
using ProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
// Replaces the launcher (empty: the real one); returns the one it replaces.
ProgramLauncher SetProgramLauncher(ProgramLauncher launcher);
// Opens a finished scan in kespcad: the program beside the plug-in, beside the host, or on the PATH.
bool OpenScanResult(const std::string& scanPath);

class CScanCompleteDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_SEE_RESULT = 4215;

    explicit CScanCompleteDlg(QWidget* parent = nullptr);
    void SetScanPath(const std::string& path) { scanPath_ = path; }
    void SetOriginText(const std::string& text);
    QString OriginText() const;
    int GetResult() const { return result_; }
    CPicButton* Button(int id) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void Choose(int result, bool accepted);

    CPicButton* seeResult_;
    CPicButton* anotherScan_;
    CPicButton* quit_;
    QLabel* origin_;
    int result_ = WIZARD_NEW_SCAN;
    std::string scanPath_;
};
