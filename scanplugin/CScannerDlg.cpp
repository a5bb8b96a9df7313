/*
 * Runs step 1 of the scan wizard, where the user plans the scan. The constructor loads the stored
 * setup, fills the fields from it, checks once for a camera and its picture size, and ties the
 * buttons to their handlers. Validate reads each number through ExchangeNumber against kRanges,
 * then checks the file name and its folder, and copies the values into the plan's setup only when
 * all of them pass. OnNext validates with messages, asks before replacing an existing file and
 * hides the dialog. exec then runs the later steps through RunLaterSteps and shows this step again
 * unless the shared wizard result says quit or open the file.
 */
#include "scanplugin/CScannerDlg.h"

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CFontStatic.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/CScanCompleteDlg.h"
#include "scanplugin/CSetStartPointDlg.h"
#include "scanplugin/CameraSource.h"
#include "scanplugin/DialogUnits.h"
#include "scanplugin/HostServices.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanMessageBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <cstdlib>

using kesptools::CFocusEdit;

namespace {

// Appended to the window title when a camera source exists but will not connect.
const char* const kNoCamera = " - Can not open camera device!";
// Shown for an empty name, a relative name or a name that is a folder; a wrong extension has its
// own message.
const char* const kBadFileName = "Error file name!";
// The area's width and depth: above 0, at most 500 (in either unit).
constexpr const char* kSizeRange = "Please enter a number greater than 0 and at most 500.";

// One row of the range table: the field's control id, its inclusive bounds, and the message for a
// number outside them.
struct FieldRange {
    int id;
    double low, high;
    const char* message;
};

// The exchange's ranges and their messages, as the user reads them.
constexpr FieldRange kRanges[] = {
    {CScannerDlg::IDC_WIDTH, 0.0, 500.0, kSizeRange},
    {CScannerDlg::IDC_DEPTH, 0.0, 500.0, kSizeRange},
    {CScannerDlg::IDC_RESOLUTION, 1e-7, 1.0, "Please enter a number between 0.0000001 and 1."},
    {CScannerDlg::IDC_PIXELS_PER_RES, 0.00001, 100000.0, "Please enter a number between 0.00001 and 100000."},
    {CScannerDlg::IDC_FOV, 1.0, 100.0, "Please enter a number between 1 and 100."},
};

// %g keeps short values short in the fields: 500 shows as 500 and 0.254 as 0.254.
QString Number(double value)
{
    return QString::fromStdString(NumberText::Printf("%g", value));
}

}  // namespace

// Each child is placed in fixed pixels on a dialog sized from dialog units; the QtMessageTarget
// lambda routes messages to OnMessage.
CScannerDlg::CScannerDlg(QWidget* parent)
    : QDialog(parent), QtMessageTarget([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); })
{
    SetPluginWindowIcon(this);
    setWindowTitle("Velmora Tablescan");
    setFixedSize(DluSize(352, 282));
    plan_.GetSetup().Load();  // a missing or unreadable record leaves the defaults
    const ScanSetup& setup = plan_.GetSetup();

    title_ = new CFontStatic(this);
    title_->setText("STEP 1: PLAN THE SCAN");
    title_->setGeometry(12, 8, 480, 34);
    const char* labels[] = {"Name of this scan file:", "Width of scanned area:", "Depth of scanned area:",
                            "Desired resolution:", "Unit:", "Pixels / Resolution:", "Usable field of view (%):"};
    // The seven label rows are 34 pixels apart from y 56, so the field of view row sits at 56 + 6
    // * 34 = 260 and the camera pixels line one row lower, at 298.
    const int left = 14, fieldX = 170, rowH = 34, top = 56;
    for (int i = 0; i < 7; ++i)
        (new QLabel(labels[i], this))->setGeometry(left, top + i * rowH, 155, 24);
    file_ = new CFocusEdit(this, IDC_FILE);
    file_->setGeometry(fieldX, top, 230, 24);
    createFile_ = new QPushButton("CREATE FILE", this);
    createFile_->setGeometry(fieldX + 236, top, 100, 24);
    width_ = new CFocusEdit(this, IDC_WIDTH);
    width_->setGeometry(fieldX, top + rowH, 100, 24);
    widthUnit_ = new QLabel(this);
    widthUnit_->setGeometry(fieldX + 106, top + rowH, 40, 24);
    depth_ = new CFocusEdit(this, IDC_DEPTH);
    depth_->setGeometry(fieldX, top + 2 * rowH, 100, 24);
    depthUnit_ = new QLabel(this);
    depthUnit_->setGeometry(fieldX + 106, top + 2 * rowH, 40, 24);
    resolution_ = new CFocusEdit(this, IDC_RESOLUTION);
    resolution_->setGeometry(fieldX, top + 3 * rowH, 100, 24);
    unit_ = new QComboBox(this);
    unit_->setGeometry(fieldX, top + 4 * rowH, 100, 24);
    pixelsPerRes_ = new CFocusEdit(this, IDC_PIXELS_PER_RES);
    pixelsPerRes_->setGeometry(fieldX, top + 5 * rowH, 100, 24);
    fov_ = new CFocusEdit(this, IDC_FOV);
    fov_->setGeometry(fieldX, top + 6 * rowH, 100, 24);
    cameraPixels_ = new QLabel(this);
    cameraPixels_->setGeometry(left, top + 7 * rowH + 4, 500, 24);
    help_ = new QLabel(this);
    help_->setGeometry(fieldX + 160, top + 1 * rowH + 4, 180, 130);
    help_->setAlignment(Qt::AlignCenter);
    format_ = new QPushButton("Format...", this);
    format_->hide();
    source_ = new QPushButton("Source...", this);
    source_->hide();
    cameraSetting_ = WithControlId(new CPicButton(this), IDC_CAMERA_SETTING);
    next_ = WithControlId(new CPicButton(this), IDC_NEXT);
    quit_ = WithControlId(new CPicButton(this), IDC_QUIT);

    // The dialog data: the stored setup; the file name starts empty.
    width_->setText(Number(setup.GetWidth()));
    depth_->setText(Number(setup.GetDepth()));
    resolution_->setText(Number(setup.GetResolution()));
    pixelsPerRes_->setText(Number(setup.GetPixelsPerRes()));
    fov_->setText(Number(setup.GetFovPercent()));

    // Initialisation, in its order.
    format_->setEnabled(false);
    next_->LoadPicture(11000, "PIC", MakeColorRef(0, 0, 255));
    quit_->LoadPicture(11001, "PIC", MakeColorRef(0, 0, 255));
    cameraSetting_->LoadPicture(11002, "PIC", MakeColorRef(255, 0, 0));
    title_->SetFont("Tahoma Bold", 30, MakeColorRef(0, 0, 128), CFontStatic::kBold | CFontStatic::kLeft);
    // Quit is placed from the dialog's bottom right corner, Next 10 pixels left of it and Camera
    // Setting at the left margin, all on Quit's row; the moves come after LoadPicture and use each
    // button's size.
    quit_->move(width() - quit_->width() - 12, height() - quit_->height() - 10);
    next_->move(quit_->x() - next_->width() - 10, quit_->y());
    cameraSetting_->move(left, quit_->y());
    // CheckCamera runs before RefreshCameraPixels, which shows either the size CheckCamera read or
    // the error it stored.
    CheckCamera();
    RefreshCameraPixels();
    // The items are added and the index set before the currentIndexChanged connection below, so
    // only the user's later changes reach that connection; RefreshUnitLabels fills the labels once
    // here by hand.
    unit_->addItems({"Inch", "Millimeter"});
    unit_->setCurrentIndex(setup.IsInch() ? 0 : 1);
    RefreshUnitLabels();
    // The file name starts empty, so this first check stops at the name and leaves Next showing
    // its disabled face.
    Validate(false);

    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { RefreshUnitLabels(); });
    connect(createFile_, &QPushButton::clicked, this, &CScannerDlg::OnCreateFile);
    connect(cameraSetting_, &QAbstractButton::clicked, this, [this] { OnCameraSetting(false); });
    connect(source_, &QPushButton::clicked, this, [this] { OnCameraSetting(false); });
    connect(format_, &QPushButton::clicked, this, [this] { OnCameraSetting(true); });
    // Next's face follows the fields only when one takes the focus; a click after typing must still
    // reach OnNext, which checks the fields again and says what is wrong.
    next_->SetDisabledFaceClickable(true);
    connect(next_, &QAbstractButton::clicked, this, &CScannerDlg::OnNext);
    connect(quit_, &QAbstractButton::clicked, this, &QDialog::reject);
}

CScannerDlg::~CScannerDlg() = default;

void CScannerDlg::CheckCamera()
{
    // The source is kept after the check so that OnCameraSetting can connect to it again later.
    query_ = CreateCameraSource();
    std::string error;
    if (query_ && query_->Connect(error)) {
        ReadVideoFormat();
        hasFormatDialog_ = query_->GetCapabilities().hasFormatDialog;
        format_->setEnabled(hasFormatDialog_);
        query_->Disconnect();  // the live views of the later steps connect on their own
        return;
    }
    // Without a camera, both Camera Setting and Next keep their disabled faces; Validate never
    // clears Next's face while Camera Setting has one.
    cameraSetting_->SetDisabledFace();
    next_->SetDisabledFace();
    if (query_)
        setWindowTitle(windowTitle() + kNoCamera);
    // The title says that it failed; the dialog says which camera and why.
    cameraError_ = query_ ? error : "No camera source is available.";
}

void CScannerDlg::ReadVideoFormat()
{
    const VideoFormat format = query_->GetVideoFormat();
    ScanSetup& setup = plan_.GetSetup();
    setup.SetCameraWidth(format.width);
    setup.SetCameraHeight(std::abs(format.height));  // negative: rows stored top-down
}

// Connects only for the length of the settings dialog; a failed connection does nothing and shows
// no message.
void CScannerDlg::OnCameraSetting(bool formatDialog)
{
    std::string error;
    if (!query_ || !query_->Connect(error))
        return;
    // The size is read again only when the chosen dialog reports a change, and the label is
    // refreshed only after the camera is released.
    const bool changed = formatDialog ? query_->ShowFormatDialog() : query_->ShowSourceDialog();
    if (changed)
        ReadVideoFormat();
    query_->Disconnect();
    if (changed)
        RefreshCameraPixels();
}

void CScannerDlg::RefreshCameraPixels()
{
    // A stored error takes the place of the size, so after a failed check the line reads "No
    // camera: " followed by the reason.
    if (!cameraError_.empty()) {
        cameraPixels_->setText(QString::fromStdString("No camera: " + cameraError_));
        return;
    }
    const ScanSetup& setup = plan_.GetSetup();
    cameraPixels_->setText(QString::fromStdString(
        NumberText::Printf("Camera pixels: %d, %d", setup.GetCameraWidth(), setup.GetCameraHeight())));
}

void CScannerDlg::RefreshUnitLabels()
{
    // Index 0 is Inch, as the constructor fills the combo; Validate uses the same test to set the
    // setup's unit.
    const QString unit = unit_->currentIndex() == 0 ? "inch" : "mm";
    widthUnit_->setText(unit);
    depthUnit_->setText(unit);
}

QString CScannerDlg::CameraPixelsText() const
{
    return cameraPixels_->text();
}

QString CScannerDlg::UnitLabelText() const
{
    return widthUnit_->text();
}

// Searches the six edits by control id; an id that matches none of them gives nullptr.
CFocusEdit* CScannerDlg::Edit(int id) const
{
    for (CFocusEdit* edit : {file_, width_, depth_, resolution_, pixelsPerRes_, fov_})
        if (edit->ControlId() == id)
            return edit;
    return nullptr;
}

CPicButton* CScannerDlg::Button(int id) const
{
    switch (id) {
    case IDC_CAMERA_SETTING: return cameraSetting_;
    case IDC_NEXT: return next_;
    case IDC_QUIT: return quit_;
    default: return nullptr;
    }
}

std::optional<double> CScannerDlg::ExchangeNumber(int id, double low, double high, bool showMessages)
{
    CFocusEdit* edit = Edit(id);
    // Surrounding spaces are trimmed before parsing, so " 12 " reads as 12.
    const std::optional<double> value = NumberText::ParseDouble(edit->text().trimmed().toStdString());
    const char* message = "Please enter a number.";
    if (value && *value >= low && *value <= high)
        return value;
    // An unparsable field keeps the generic message, while a number out of range takes its field's
    // message; a resolution of 2, for example, gets the 0.0000001-to-1 text.
    for (const FieldRange& range : kRanges)
        if (value && range.id == id)
            message = range.message;
    // With messages, the offending field also takes the focus and has its text selected so the
    // user can retype it.
    if (showMessages) {
        ScanMessageBox(this, message);
        edit->setFocus();
        edit->selectAll();
    }
    return std::nullopt;
}

bool CScannerDlg::Refuse(const std::string& message, bool showMessages)
{
    if (showMessages)
        ScanMessageBox(this, message);
    return false;
}

bool CScannerDlg::Validate(bool showMessages)
{
    // The disabled face is set first, so any early return below leaves Next looking disabled; only
    // the full pass at the end may clear it.
    next_->SetDisabledFace();
    // The values array follows the order of kRanges: width, depth, resolution, pixels per
    // resolution, field of view. The checks stop at the first field that fails.
    double values[std::size(kRanges)];
    for (size_t i = 0; i < std::size(kRanges); ++i) {
        const std::optional<double> v = ExchangeNumber(kRanges[i].id, kRanges[i].low, kRanges[i].high, showMessages);
        if (!v)
            return false;
        values[i] = *v;
    }
    // The name is checked only after every number has passed, so with messages the user hears of
    // one problem at a time.
    const QString name = file_->text().trimmed();
    if (name.isEmpty())
        return Refuse(kBadFileName, showMessages);
    // A full path: the scan is written where the user chose, never beside whatever the host runs in.
    if (!QFileInfo(name).isAbsolute())
        return Refuse(kBadFileName, showMessages);
    // The suffix must be ksi in any letter case, so part.KSI passes and part.txt is refused.
    if (QFileInfo(name).suffix().compare("ksi", Qt::CaseInsensitive) != 0 || name.endsWith('.'))
        return Refuse("The file ext name must be 'ksi'", showMessages);
    // The folder is checked now, not when the scan starts after three more steps.
    const QFileInfo folder(QFileInfo(name).absolutePath());
    // The folder is the name's parent path: for /scans/part.ksi it is /scans, which must exist and
    // be writable.
    if (!folder.isDir())
        return Refuse(("The folder " + folder.filePath() + " does not exist.").toStdString(), showMessages);
    if (!folder.isWritable())
        return Refuse(("The scan file cannot be written into the folder " + folder.filePath() + ".").toStdString(),
                      showMessages);
    // A name that is itself an existing folder is refused even when it ends in .ksi.
    if (QFileInfo(name).isDir())
        return Refuse(kBadFileName, showMessages);
    // The range table lets 0 through for width and depth, and this test refuses it, so a width of
    // 0 gets the size message here.
    if (!(values[0] > 0.0) || !(values[1] > 0.0))
        return Refuse(kSizeRange, showMessages);

    // The setup is written only after every check has passed; a refused field leaves the setup
    // unchanged.
    ScanSetup& setup = plan_.GetSetup();
    setup.SetPath(name.toStdString());
    setup.SetWidth(values[0]);
    setup.SetDepth(values[1]);
    setup.SetResolution(values[2]);
    setup.SetPixelsPerRes(values[3]);
    setup.SetFovPercent(values[4]);
    setup.SetInch(unit_->currentIndex() == 0);
    // Next loses its disabled face only when the camera check succeeded, because a failed check
    // leaves Camera Setting with a disabled face.
    if (!cameraSetting_->HasDisabledFace())
        next_->ClearDisabledFace();
    return true;
}

void CScannerDlg::OnCreateFile()
{
    // The save dialog starts at the current name cut to 260 characters and does not ask about
    // overwriting; ConfirmReplace asks at Next instead.
    const QString chosen = QFileDialog::getSaveFileName(this, "Save to Velmora Tablescan image file",
                                                        file_->text().left(260),
                                                        "Velmora Tablescan image file(*.ksi)", nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    // A name without a suffix gets .ksi appended, so /scans/part becomes /scans/part.ksi. Any
    // other suffix is kept, and the quiet check then leaves Next disabled.
    file_->setText(QFileInfo(chosen).suffix().isEmpty() ? chosen + ".ksi" : chosen);
    Validate(false);
}

intptr_t CScannerDlg::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // Only the focus notice is handled, which is WM_SCAN_STATUS with wParam 1; lParam carries the
    // id of the field that took the focus.
    if (msg != WM_SCAN_STATUS || wParam != 1)
        return 0;
    // The help picture of the field that took the focus.
    static constexpr int kHelp[][2] = {{IDC_FILE, 4042},  {IDC_WIDTH, 4043},          {IDC_DEPTH, 4044},
                                       {IDC_RESOLUTION, 4045}, {IDC_PIXELS_PER_RES, 4046}, {IDC_FOV, 4047}};
    // A field id that is not in the table changes neither the picture nor Next's face.
    for (const auto& h : kHelp) {
        if (h[0] != int(lParam))
            continue;
        helpPicture_ = h[1];
        help_->setPixmap(QPixmap(QString(":/kesptools/BITMAP/%1").arg(h[1])));
        // Each focus change runs the quiet check again, which is how Next's face follows the
        // fields.
        Validate(false);
    }
    return 0;
}

void CScannerDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing or hiding this step resets the shared wizard result to go back. The hide in OnNext
    // also overwrites the new-scan value it stored, so the value RunLaterSteps reads comes from
    // the later steps or stays at go back.
    SetWizardResult(WIZARD_GO_BACK);
}

void CScannerDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    SetWizardResult(WIZARD_GO_BACK);
}

void CScannerDlg::OnNext()
{
    // The new-scan value is stored before the check, so it is set even when Validate refuses.
    SetWizardResult(WIZARD_NEW_SCAN);
    if (!Validate(true))
        return;
    if (!ConfirmReplace())
        return;
    // The later steps run once this dialog's own modal loop has ended (see exec).
    nextPending_ = true;
    // Hiding the modal dialog ends the QDialog::exec call inside exec below.
    hide();
}

// A file of the chosen name is replaced only if the user says so (a finished scan replaces it).
bool CScannerDlg::ConfirmReplace()
{
    // The path is the one Validate just stored in the setup, so the question names the trimmed and
    // checked file.
    const std::string path = plan_.GetSetup().GetPath();
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return true;
    if (ScanMessageBox(this, path + " already exists.\nDo you want the new scan to replace it?", ScanBoxButtons::YesNo,
                       ScanBoxIcon::Question) == IDYES)
        return true;
    // On No, the name field takes the focus with its text selected, ready for another name.
    file_->setFocus();
    file_->selectAll();
    return false;
}

int CScannerDlg::exec()
{
    for (;;) {
        // Each pass shows the dialog modally; Quit or a close with no Next pending returns its
        // result at once.
        const int result = QDialog::exec();
        if (!nextPending_)
            return result;
        nextPending_ = false;
        // When RunLaterSteps returns true, the loop shows this step again with the values already
        // entered; false ends the wizard as Rejected.
        if (!RunLaterSteps())
            return QDialog::Rejected;
    }
}

bool CScannerDlg::RunLaterSteps()
{
    // The start point step is parented to the host's main frame and gets a pointer to this
    // dialog's plan, which outlives it; its own exec runs the steps after it.
    CSetStartPointDlg step(GetHostMainFrame());
    step.SetScanPlan(&plan_);
    step.SetSettingsPath(settingsPath_);
    step.exec();
    // The result is read without showing the completion dialog; for example, 1 or 3 returns true,
    // and exec then shows step 1 again.
    switch (GetWizardResult(false)) {
    case WIZARD_QUIT:
    case WIZARD_OPEN_FILE:  // the completion dialog has started kespcad with the file already
        return false;
    default:
        return true;  // a new scan or back to this step, with the values entered
    }
}
