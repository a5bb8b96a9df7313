/*
 * Dialog that takes one snapshot for scale by motion. CSnapshotView copies a region of each live
 * frame and darkens everything around it. The user can drag the region with the left mouse button
 * until StopTracking freezes it. In the dialog, the first show picks the unit and instructions and
 * starts two timers. One opens the camera once, 100 ms later; the other polls the machine position
 * every 100 ms. Go checks the typed distances and asks for a rapid move. Snap shot records the
 * position, freezes the region, closes the camera and accepts once the distances check out. The
 * caller then reads CopySnapshotTo, GetRegionOrigin and GetMachinePos.
 */
#include "scanplugin/CTakePictureDlg.h"

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CFontStatic.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/DialogUnits.h"
#include "scanplugin/HostServices.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ScanSetup.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

using kesptools::CFocusEdit;

namespace {

constexpr uint32_t kTitleColour = MakeColorRef(0, 0, 128);
constexpr uint32_t kNoteColour = MakeColorRef(135, 44, 28);
constexpr uint32_t kRegionShade = MakeColorRef(0, 0, 128);

// Five decimals with trailing zeros and a bare point removed: 0.11 gives "0.11000", then "0.11";
// 1.0 gives "1.00000", then "1." and finally "1"; -0.000001 prints as "-0.00000", ends as "-0" and
// is returned as "0".
std::string TrimTrailingZeros(double value)
{
    std::string text = NumberText::Printf("%.5f", value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

// Zeros without a host planner; the three axes are separate loads, not one snapshot.
void MachinePosition(double& x, double& y, double& z)
{
    x = hostPlanner ? hostPlanner->MachineX.load() : 0.0;
    y = hostPlanner ? hostPlanner->MachineY.load() : 0.0;
    z = hostPlanner ? hostPlanner->MachineZ.load() : 0.0;
}

}  // namespace

// ---- the view ----

bool CSnapshotView::OnCameraOpened()
{
    // Centres the region in the video: a 640×480 video with a 200×150 region gives origin (220,
    // 165).
    regionOrigin_ = QPoint((GetVideoWidth() - regionSize_.width()) / 2, (GetVideoHeight() - regionSize_.height()) / 2);
    // Maps window points to video pixels for MoveRegionTo.
    viewport_.Init(GetVideoWidth(), GetVideoHeight(), GetDisplayWidth(), GetDisplayHeight());
    setCursor(Qt::ClosedHandCursor);
    return true;
}

void CSnapshotView::DrawOverlay(MemBitmap& frame)
{
    // Once tracking stops, region_ keeps the last copied pixels and frames are no longer shaded.
    if (!regionTracking_)
        return;
    const int x = regionOrigin_.x(), y = regionOrigin_.y();
    const int w = regionSize_.width(), h = regionSize_.height();
    const int W = frame.GetWidth(), H = frame.GetHeight();
    // The copy happens before the shading, so region_ holds the frame's own pixels with its
    // top-left at the origin.
    region_.Create(w, h, 3);
    region_.CopyFrom(frame, -x, -y);
    // Four shaded bands at alpha 50: a full-height strip left of the region, bands above and below
    // it, and a full-height strip to its right; a band is skipped when the region touches that
    // edge.
    if (x > 0)
        frame.AlphaFillRect(0, 0, x, H - 1, kRegionShade, 50, false, 0);
    if (y > 0)
        frame.AlphaFillRect(x + 1, 0, x + w - 1, y, kRegionShade, 50, false, 0);
    if (y + h < H - 1)
        frame.AlphaFillRect(x + 1, y + h, x + w - 1, H - 1, kRegionShade, 50, false, 0);
    if (x + w < W - 1)
        frame.AlphaFillRect(x + w, 0, W - 1, H - 1, kRegionShade, 50, false, 0);
}

void CSnapshotView::MoveRegionTo(QPoint point)
{
    // Converts the point in place from window to video coordinates.
    viewport_.WindowToImage(point);
    const int w = regionSize_.width(), h = regionSize_.height();
    const int W = GetVideoWidth(), H = GetVideoHeight();
    // Clamped per axis: with W 640 and w 200, a click at x 600 gives 500, but 600+100 exceeds 640,
    // so x becomes 440; a click at 50 gives -50, clamped to 0.
    int x = point.x() - w / 2;
    if (x < 0)
        x = 0;
    else if (point.x() + w / 2 > W)
        x = W - w;
    int y = point.y() - h / 2;
    if (y < 0)
        y = 0;
    else if (point.y() + h / 2 > H)
        y = H - h;
    regionOrigin_ = QPoint(x, y);
    // Redraws at once with the new origin.
    RenderFrame();
    update();
}

void CSnapshotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        MoveRegionTo(event->position().toPoint());
    // The base class still receives every press and move.
    CCameraDevice::mousePressEvent(event);
}

void CSnapshotView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        MoveRegionTo(event->position().toPoint());
    CCameraDevice::mouseMoveEvent(event);
}

// ---- the dialog ----

CTakePictureDlg::CTakePictureDlg(QWidget* parent)
    : QDialog(parent), QtMessageTarget([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); })
{
    SetPluginWindowIcon(this);
    setWindowTitle("Scale By Motion");
    setFixedSize(DluSize(398, 370));
    placeholder_ = new QFrame(this);
    placeholder_->setFrameShape(QFrame::Box);
    placeholder_->setGeometry(Dlu(7, 7, 384, 268));
    placeholder_->hide();
    // The hidden frame only marks where and how large the live view is placed.
    live_.SetPlaceholder(placeholder_);
    // The y of the control rows, in pixels, from dialog units.
    const int top = Dlu(0, 282, 0, 0).y();

    position_ = new CFontStatic(this);
    position_->setText("POS");
    position_->setGeometry(10, top, 150, 60);
    auto* xLabel = new QLabel("X Axis:", this);
    xLabel->setGeometry(170, top, 50, 24);
    auto* xMinus = new QToolButton(this);
    xMinus->setText("-");
    xMinus->setGeometry(220, top, 24, 24);
    xEdit_ = new CFocusEdit(this, 4194);
    xEdit_->setGeometry(246, top, 80, 24);
    auto* xPlus = new QToolButton(this);
    xPlus->setText("+");
    xPlus->setGeometry(328, top, 24, 24);
    auto* yLabel = new QLabel("Y Axis:", this);
    yLabel->setGeometry(170, top + 30, 50, 24);
    auto* yMinus = new QToolButton(this);
    yMinus->setText("-");
    yMinus->setGeometry(220, top + 30, 24, 24);
    yEdit_ = new CFocusEdit(this, 4195);
    yEdit_->setGeometry(246, top + 30, 80, 24);
    auto* yPlus = new QToolButton(this);
    yPlus->setText("+");
    yPlus->setGeometry(328, top + 30, 24, 24);
    auto* stepLabel = new QLabel("Step:", this);
    stepLabel->setGeometry(170, top + 60, 50, 24);
    step_ = new QComboBox(this);
    step_->setEditable(true);
    step_->setGeometry(220, top + 60, 106, 24);
    inch_ = new QRadioButton("Inch", this);
    mm_ = new QRadioButton("MM", this);
    // The unit buttons stay hidden; showEvent sets them from the setup and OnGo reads the choice.
    inch_->hide();
    mm_->hide();
    go_ = new CPicButton(this);
    go_->move(360, top);
    note_ = new CFontStatic(this);
    note_->setGeometry(10, top + 92, 370, 60);
    cancel_ = new CPicButton(this);
    snap_ = new CPicButton(this);

    step_->addItems({"0.1", "0.01", "0.001", "0.0001", "0.00001"});
    step_->setCurrentText("0.01");
    xEdit_->setText("0.0");
    yEdit_->setText("0.0");
    snap_->LoadPicture(11007, "PIC", MakeColorRef(255, 0, 0));
    cancel_->LoadPicture(11003, "PIC", MakeColorRef(0, 0, 255));
    go_->LoadPicture(11008, "PIC", MakeColorRef(255, 0, 0));
    snap_->move(width() - snap_->width() - 8, height() - snap_->height() - 4);
    cancel_->move(snap_->x() - cancel_->width() - 8, snap_->y());
    position_->SetFont("Tahoma Bold", 14, kTitleColour, 0x41);

    connect(xPlus, &QToolButton::clicked, this, [this] { StepDistance(xEdit_, 1); });
    connect(xMinus, &QToolButton::clicked, this, [this] { StepDistance(xEdit_, -1); });
    connect(yPlus, &QToolButton::clicked, this, [this] { StepDistance(yEdit_, 1); });
    connect(yMinus, &QToolButton::clicked, this, [this] { StepDistance(yEdit_, -1); });
    connect(go_, &QAbstractButton::clicked, this, &CTakePictureDlg::OnGo);
    connect(snap_, &QAbstractButton::clicked, this, &CTakePictureDlg::OnSnapShot);
    connect(cancel_, &QAbstractButton::clicked, this, &CTakePictureDlg::reject);
    // The camera is opened after the first show, not during construction.
    openCameraTimer_.setSingleShot(true);
    openCameraTimer_.setInterval(100);
    connect(&openCameraTimer_, &QTimer::timeout, this, &CTakePictureDlg::OnOpenCameraTimer);
    positionTimer_.setInterval(100);
    connect(&positionTimer_, &QTimer::timeout, this, &CTakePictureDlg::RefreshPosition);
    // Only children existing now get the filter, so arrow keys jog whichever of them has focus;
    // view_ is not a child at this point and is added on its own.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    view_.installEventFilter(this);
}

CTakePictureDlg::~CTakePictureDlg()
{
    // Covers a dialog destroyed without going through Snap shot or Cancel.
    live_.Close();
}

void CTakePictureDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs once per dialog object; a null setup counts as Inch.
    if (timersStarted_)
        return;
    timersStarted_ = true;
    const bool inch = !setup_ || setup_->IsInch();
    inch_->setChecked(inch);
    mm_->setChecked(!inch);
    // The second snapshot's instructions ask for the opposite side of the view.
    if (otherTaken_) {
        note_->setText("MOVE THE FEATURE TO THE OPPOSITE SIDE OF THE FIELD OF VIEW,THEN TAKE THE SNAP SHOT\n"
                       "NOTE:THE GREATER THE DISTANCE IS BETWEEN THE 2 POINTS, THE MORE ACCURATE THE SCALE WILL BE.");
        note_->SetFont("Tahoma Bold", 11, kNoteColour, 0x21);
    } else {
        note_->setText("MOVE A DISTINCT FEATURE TO ONE SIDE OF THE FIELD OF VIEW,THEN TAKE THE SNAP SHOT.");
        note_->SetFont("Tahoma Bold", 15, kNoteColour, 0x41);
    }
    openCameraTimer_.start();
    positionTimer_.start();
}

QString CTakePictureDlg::PositionText() const { return position_->text(); }
QString CTakePictureDlg::NoteText() const { return note_->text(); }

void CTakePictureDlg::OnOpenCameraTimer()
{
    // Paints the dialog before the camera is opened.
    repaint();
    const QSize size = placeholder_->geometry().size();
    // The live view is opened at the placeholder's size.
    if (!live_.Open(this, size.width(), size.height()))
        ScanMessageBox(this, live_.FailureText("Can not open camera device!"));
}

intptr_t CTakePictureDlg::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // The video size arrives as width in wParam and height in lParam; other messages are ignored.
    if (msg == WM_CAM_VIDEO_SIZE)
        live_.Place(int(wParam), int(lParam));
    return 0;
}

void CTakePictureDlg::StepDistance(CFocusEdit* edit, int direction)
{
    // Adds one step in the given direction: "0.0" with step "0.01" and +1 gives "0.01".
    const double distance = NumberText::Atof(edit->text().toStdString());
    const double step = NumberText::Atof(step_->currentText().toStdString());
    edit->setText(QString::fromStdString(TrimTrailingZeros(distance + direction * step)));
}

// A typed distance, checked as the dialog's OK checks it: a number between -100 and 100. Otherwise the
// user hears why and the field takes the focus.
std::optional<double> CTakePictureDlg::CheckedDistance(CFocusEdit* edit)
{
    // Surrounding spaces are ignored: " 150 " is a number but out of range, while "abc" asks for a
    // number.
    const std::optional<double> v = NumberText::ParseDouble(edit->text().trimmed().toStdString());
    if (v && *v >= -100 && *v <= 100)
        return v;
    ScanMessageBox(this, v ? "Please enter a number between -100 and 100." : "Please enter a number.");
    edit->setFocus();
    return std::nullopt;
}

void CTakePictureDlg::OnGo()
{
    // Checked before the move, not only when the dialog ends: a mistyped 1e9 never reaches the machine.
    const std::optional<double> x = CheckedDistance(xEdit_);
    if (!x)
        return;
    const std::optional<double> y = CheckedDistance(yEdit_);
    if (!y)
        return;
    if (!RapidMove(*x, *y, false, inch_->isChecked()))
        ScanMessageBox(this, MoveRefusalText(LastMoveRefusal()));
}

void CTakePictureDlg::RefreshPosition()
{
    double x = 0, y = 0, z = 0;
    MachinePosition(x, y, z);
    // Refreshes only when X or Y moves by more than 0.0001; a change in Z alone leaves the text as
    // it was, and a machine at 0, 0 keeps "POS".
    if (std::fabs(x_ - x) <= 0.0001 && std::fabs(y_ - y) <= 0.0001)
        return;
    x_ = x;
    y_ = y;
    z_ = z;
    position_->setText(QString::fromStdString(NumberText::Printf("X: %.4f\nY: %.4f\nZ: %.4f", x, y, z)));
    // The font is applied again after the text changes.
    position_->SetFont("Tahoma Bold", 14, kTitleColour, 0x41);
}

void CTakePictureDlg::OnSnapShot()
{
    // The position is taken at the click, before the distances are checked; RefreshPosition
    // compares against these same fields.
    MachinePosition(x_, y_, z_);
    // Freezes region_ at the last frame drawn, before the camera closes.
    view_.StopTracking();
    live_.Close();
    // The typed distances must be numbers between -100 and 100 before the dialog ends.
    for (CFocusEdit* edit : {xEdit_, yEdit_})
        if (!CheckedDistance(edit))
            return;
    done(QDialog::Accepted);
}

void CTakePictureDlg::reject()
{
    live_.Close();
    // The camera closes before the dialog ends.
    done(QDialog::Rejected);
}

void CTakePictureDlg::CopySnapshotTo(MemBitmap& target)
{
    MemBitmap& region = view_.RegionBitmap();
    // A three-channel copy the size of the region.
    target.Create(region.GetWidth(), region.GetHeight(), 3);
    target.CopyFrom(region, 0, 0);
}

void CTakePictureDlg::GetMachinePos(double& x, double& y, double& z) const
{
    // The snapshot's position, or the last polled one when no snapshot was taken.
    x = x_;
    y = y_;
    z = z_;
}

// Arrow keys on any watched widget jog the distance fields and are consumed, so the edits never
// see them: Left and Right change X, Up and Down change Y.
bool CTakePictureDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left: StepDistance(xEdit_, -1); return true;
        case Qt::Key_Right: StepDistance(xEdit_, 1); return true;
        case Qt::Key_Up: StepDistance(yEdit_, 1); return true;
        case Qt::Key_Down: StepDistance(yEdit_, -1); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

