/*
 * Runs a camera alignment dialog: a live view with a red crosshair, an optional circle and a
 * magnifier inset, beside a panel that jogs the crosshair offset, zeroes axes, sets the circle
 * radius, saves snapshots and keeps three named presets. CScopeView draws its marks onto each
 * frame from its current preset and reports clicks to the dialog with WM_CAM_CENTER_MOVED. The
 * dialog handles video size, centre moves and title focus in OnMessage. The three presets live in
 * presets_, while the one in use is edited in place in view_.Preset() and copied back when another
 * preset is selected or this one is saved. The camera opens from a single-shot timer started on
 * the first show.
 */
#include "scanplugin/CKESPCameraDlg.h"

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CFontStatic.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/MachineMotion.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanMessageBox.h"

#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWheelEvent>

#include <algorithm>

using kesptools::CFocusEdit;

namespace {

// Size of the view widget. The black placeholder around it is two pixels larger, and the same size
// is asked of the camera when it opens.
constexpr int kDisplayWidth = 640;
constexpr int kDisplayHeight = 480;
// The preset names serve as the names given to Load and Save and as the radio captions; index i
// pairs with kTitleIds[i], the control id of that preset's title edit.
const char* const kPresetNames[3] = {"One", "Two", "Three"};
constexpr int kTitleIds[3] = {4171, 4172, 4174};

}  // namespace

// ---- the view ----

void CScopeView::DrawOverlay(MemBitmap& frame)
{
    // Cleared first, so the inset rectangle is empty whenever no magnifier gets drawn on this
    // frame, including when the camera is closed or painting fails.
    insetRect_ = QRect();
    if (!IsOpen())
        return;
    const int w = GetVideoWidth(), h = GetVideoHeight();
    // The picture centre, truncated: for a 640 x 480 video, cx is 320 and cy is 240. The preset
    // offset moves the marks away from there.
    const int cx = int(w / 2.0), cy = int(h / 2.0);
    const int ox = preset_.GetOffsetX(), oy = preset_.GetOffsetY(), r = preset_.GetRadius();
    {
        QPainter painter;
        // This painter ends with its block, before DrawMagnifier paints on the frame again.
        if (!frame.BeginPaint(painter))
            return;
        // A zero-width pen draws one-pixel cosmetic lines.
        painter.setPen(QPen(QColor(255, 0, 0), 0));
        painter.setBrush(Qt::NoBrush);
        // GDI lines stop one pixel short of their end point.
        if (preset_.ShowHorizontalLine())
            painter.drawLine(0, cy + oy, w - 1, cy + oy);
        if (preset_.ShowVerticalLine())
            painter.drawLine(cx + ox, 0, cx + ox, h - 1);
        if (preset_.ShowCircle())
            painter.drawEllipse(QRect(cx + ox - r, cy + oy - r, 2 * r, 2 * r));
        // The picture centre, whatever the offset.
        painter.drawLine(cx - 4, cy - 4, cx + 4, cy + 4);
        painter.drawLine(cx + 4, cy - 4, cx - 4, cy + 4);
    }
    // The magnifier is centred on the offset crosshair, not on the picture centre.
    if (magnifier_)
        DrawMagnifier(frame, cx + ox, cy + oy);
}

void CScopeView::DrawMagnifier(MemBitmap& frame, int mx, int my)
{
    const int w = GetVideoWidth(), h = GetVideoHeight();
    const int cx = int(w / 2.0), cy = int(h / 2.0);
    // The inset is the video size divided by 2.3, truncated, so 640 x 480 gives 278 x 208. The
    // source patch is that size divided by the zoom: at zoom 2 it samples 139 x 104 video pixels
    // and shows them twice as large.
    const int iw = int(w / 2.3), ih = int(h / 2.3);
    const int sw = iw / zoom_, sh = ih / zoom_;
    // The quarter away from the crosshair.
    const int left = mx > cx ? 1 : w - 2 - iw;
    // With 640 x 480 and a 278 x 208 inset, a crosshair right of centre puts the inset at x 1 and
    // otherwise at 360; below centre puts it at y 1 and otherwise at 270. This leaves one pixel on
    // each side for the border.
    const int top = my > cy ? 1 : h - 2 - ih;
    inset_.Create(iw, ih, 3);
    // When Create did not give the requested size, this frame simply gets no magnifier.
    if (inset_.GetWidth() != iw || inset_.GetHeight() != ih)
        return;
    // Grey goes down first, so any part the draw below leaves untouched shows grey.
    inset_.FillColor(MakeColorRef(160, 160, 160), false);
    {
        QPainter painter;
        if (!inset_.BeginPaint(painter))
            return;
        // The source patch is centred on (mx, my) and can reach past the frame's edges.
        const QRectF source(mx - int(sw / 2.0), my - int(sh / 2.0), sw, sh);
        if (!frame.DrawTo(painter, QRectF(0, 0, iw, ih), source, false))
            return;
    }
    // The inset's painter has already ended when the inset is copied in. insetRect_ is set only
    // after that, so it stays empty if any earlier step returned.
    frame.CopyFrom(inset_, left, top);
    insetRect_ = QRect(left, top, iw, ih);
    QPainter painter;
    if (!frame.BeginPaint(painter))
        return;
    // The border is drawn by XOR with grey, so its colour depends on the pixels under it.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(QColor(192, 192, 192), 0));
    painter.setBrush(Qt::NoBrush);
    // The border runs one pixel outside the inset on every side, from (left-1, top-1) to (left+iw,
    // top+ih).
    painter.drawRect(QRect(QPoint(left - 1, top - 1), QPoint(left + iw, top + ih)));
}

void CScopeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The click is converted to video pixels before the offset is taken: a click at video (400,
    // 300) on 640 x 480 sets the offset to (80, 60).
    QPoint p = event->position().toPoint();
    ClientToVideo(p);
    preset_.SetOffset(p.x() - int(GetVideoWidth() / 2.0), p.y() - int(GetVideoHeight() / 2.0));
    // The dialog's OnMessage answers WM_CAM_CENTER_MOVED by refreshing its read-outs; the frame is
    // then re-rendered with the marks in their new place.
    if (auto* target = dynamic_cast<MessageTarget*>(parentWidget()))
        target->Send(WM_CAM_CENTER_MOVED, 0, 0);
    RenderFrame();
    update();
}

void CScopeView::wheelEvent(QWheelEvent* event)
{
    // Accepted even with the magnifier off, so the wheel never passes on to the parent.
    event->accept();
    if (!magnifier_)
        return;
    const int delta = event->angleDelta().y();
    // Each wheel event with a positive delta zooms in one step, and each negative one zooms out
    // one step, whatever the delta's size, within kMinZoom to kMaxZoom.
    if (delta > 0)
        zoom_ = std::min(kMaxZoom, zoom_ + 1);
    else if (delta < 0)
        zoom_ = std::max(kMinZoom, zoom_ - 1);
    RenderFrame();
    update();
}

void CScopeView::mouseMoveEvent(QMouseEvent*)
{
    // The wheel goes to the focus.
    if (!hasFocus())
        setFocus();
}

// ---- the dialog ----

CKESPCameraDlg::CKESPCameraDlg(QWidget* parent)
    : QDialog(parent), QtMessageTarget([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); })
{
    SetPluginWindowIcon(this);
    setWindowTitle("Velmora Tablescope");
    // The 640 x 480 view and the panel beside it.
    setFixedSize(900, 600);
    // A hidden black frame one pixel larger than the view on every side, handed to live_ as its
    // placeholder.
    placeholder_ = new QFrame(this);
    placeholder_->setStyleSheet("background: black");
    placeholder_->setGeometry(6, 6, kDisplayWidth + 2, kDisplayHeight + 2);
    placeholder_->hide();
    view_.setParent(this);
    view_.setGeometry(7, 7, kDisplayWidth, kDisplayHeight);
    // Click focus lets the view take the focus, which its mouse move handler and the wheel zoom
    // depend on.
    view_.setFocusPolicy(Qt::ClickFocus);
    live_.SetPlaceholder(placeholder_);

    const int px = 660;
    auto makeButton = [this] { return new CPicButton(this); };
    source_ = makeButton();
    zeroX_ = makeButton();
    zeroY_ = makeButton();
    zeroZ_ = makeButton();
    up_ = makeButton();
    left_ = makeButton();
    right_ = makeButton();
    down_ = makeButton();
    centre_ = makeButton();
    close_ = makeButton();
    snapshot_ = makeButton();
    spin_ = new QSpinBox(this);
    zeroLabel_ = new CFontStatic(this);
    zeroLabel_->setText("SET AXIS TO ZERO");
    radiusLabel_ = new CFontStatic(this);
    radiusLabel_->setText("Adjust the Radius of the circle");
    radiusLabel_->setWordWrap(true);
    snapshotLabel_ = new CFontStatic(this);
    snapshotLabel_->setText("TAKE A SNAP SHOT");
    auto* records = new QGroupBox("Records", this);
    records->setGeometry(6, 494, 640, 64);
    // The radios sit in the Records group 210 pixels apart. Each title edit is a child of the
    // dialog itself, placed level with its radio at the group's y plus 26, so its focus notices go
    // to this dialog's OnMessage.
    for (int i = 0; i < 3; ++i) {
        radios_[i] = new QRadioButton(kPresetNames[i], records);
        radios_[i]->setGeometry(8 + i * 210, 26, 62, 24);
        titles_[i] = new CFocusEdit(this, kTitleIds[i]);
        titles_[i]->setGeometry(6 + 78 + i * 210, 494 + 26, 120, 24);
    }
    auto* reset = new QPushButton("Reset", this);
    auto* save = new QPushButton("Save", this);
    offsetReadout_ = new QLabel(this);
    offsetReadout_->hide();  // inside the hidden "Offset" group
    machineReadout_ = new QLabel(this);

    // Initialisation, in its order.
    zeroLabel_->SetFont("Tahoma Bold", 17, MakeColorRef(0, 0, 128),
                        CFontStatic::kBold | CFontStatic::kAntialiased | CFontStatic::kLeft);
    radiusLabel_->SetFont("Tahoma Bold", 16, MakeColorRef(135, 44, 28), CFontStatic::kBold | CFontStatic::kCentre);
    snapshotLabel_->SetFont("Tahoma Bold", 16, MakeColorRef(0, 0, 128), CFontStatic::kBold | CFontStatic::kCentre);
    close_->LoadPicture(11001, "PIC", MakeColorRef(0, 0, 255));
    snapshot_->LoadPicture(11022, "PIC", MakeColorRef(0, 0, 0));
    const struct {
        CPicButton* button;
        int strip;
    } red[] = {{source_, 11017}, {zeroX_, 11018}, {zeroY_, 11019}, {zeroZ_, 11023}, {centre_, 11021},
               {right_, 11012}, {left_, 11013}, {up_, 11014}, {down_, 11015}};
    for (const auto& b : red)
        b.button->LoadPicture(b.strip, "PIC", MakeColorRef(255, 0, 0));
    centre_->SetPushMode(false);
    openCameraTimer_.setSingleShot(true);
    openCameraTimer_.setInterval(100);
    connect(&openCameraTimer_, &QTimer::timeout, this, &CKESPCameraDlg::OnOpenCameraTimer);
    // The centre button's check starts at the view's magnifier state; ToggleMagnifier keeps the
    // two equal from then on.
    centre_->SetCheck(view_.IsMagnifierOn());

    // The panel right of the view: zero buttons, the jog cross with the magnifier in its middle, the
    // radius, the snapshot, the machine position of the preset and Close.
    zeroLabel_->setGeometry(px, 8, 200, 24);
    // Cell widths are never below 40 for the zero row or 36 for the jog cross, so the buttons stay
    // spaced even if a button is smaller.
    const int zw = std::max(zeroX_->width(), 40) + 4;
    zeroX_->move(px, 36);
    zeroY_->move(px + zw, 36);
    zeroZ_->move(px + 2 * zw, 36);
    // The jog cross is a 3 x 3 grid of bw x bh cells starting at y 110: up in the top middle, then
    // left, centre and right across the middle row, and down in the bottom middle.
    const int bw = std::max(up_->width(), 36), bh = std::max(up_->height(), 36), jy = 110;
    up_->move(px + bw, jy);
    left_->move(px, jy + bh);
    centre_->move(px + bw, jy + bh);
    right_->move(px + 2 * bw, jy + bh);
    down_->move(px + bw, jy + 2 * bh);
    radiusLabel_->setGeometry(px, jy + 3 * bh + 8, 200, 40);
    spin_->setGeometry(px + 50, jy + 3 * bh + 50, 80, 24);
    snapshotLabel_->setGeometry(px, jy + 3 * bh + 86, 200, 24);
    snapshot_->move(px + 70, jy + 3 * bh + 112);
    // The source button and the machine read-out are placed from the snapshot button's final
    // position and size, so they must come after it.
    source_->move(px, snapshot_->y() + snapshot_->height() + 10);
    machineReadout_->setGeometry(px, source_->y() + source_->height() + 8, 120, 60);
    reset->setGeometry(px, 520, 70, 26);
    save->setGeometry(px + 76, 520, 70, 26);
    // Close sits 10 pixels in from the bottom-right corner of the fixed 900 x 600 dialog.
    close_->move(width() - close_->width() - 10, height() - close_->height() - 10);

    // Then the read-outs, the presets' titles and preset One.
    RefreshReadouts();
    // Loaded from Three down to One through the view's own preset, so the view ends holding preset
    // One. Each loaded preset is copied into presets_ and its title shown.
    for (int i = 2; i >= 0; --i) {
        view_.Preset().SetName(kPresetNames[i]);
        view_.Preset().Load();
        titles_[i]->setText(QString::fromStdString(view_.Preset().GetTitle()));
        presets_[i] = view_.Preset();
    }
    radios_[0]->setChecked(true);
    // SelectPreset copies presets_[0] into the view only when currentPreset_ differs from 0.
    // Either way it sets the spin box quietly and refreshes the read-outs.
    SelectPreset(0);

    // Connected after the presets are set up. Changes made in code go through SetSpinQuietly or a
    // QSignalBlocker, so only the user's steps reach this handler.
    connect(spin_, &QSpinBox::valueChanged, this, [this](int radius) {
        // The radius shown after the step.
        view_.Preset().SetRadius(radius);
        RefreshReadouts();
    });
    connect(up_, &QAbstractButton::clicked, this, [this] { MoveCentre(IDC_UP); });
    connect(down_, &QAbstractButton::clicked, this, [this] { MoveCentre(IDC_DOWN); });
    connect(left_, &QAbstractButton::clicked, this, [this] { MoveCentre(IDC_LEFT); });
    connect(right_, &QAbstractButton::clicked, this, [this] { MoveCentre(IDC_RIGHT); });
    for (int i = 0; i < 3; ++i)
        connect(radios_[i], &QRadioButton::clicked, this, [this, i] { SelectPreset(i); });
    connect(save, &QPushButton::clicked, this, &CKESPCameraDlg::OnSave);
    connect(reset, &QPushButton::clicked, this, &CKESPCameraDlg::OnReset);
    connect(zeroX_, &QAbstractButton::clicked, this, [] { ZeroAxis(0); });
    connect(zeroY_, &QAbstractButton::clicked, this, [] { ZeroAxis(1); });
    connect(zeroZ_, &QAbstractButton::clicked, this, [] { ZeroAxis(2); });
    connect(centre_, &QAbstractButton::clicked, this, &CKESPCameraDlg::ToggleMagnifier);
    connect(source_, &QAbstractButton::clicked, this, [this] { view_.ShowSourceDialog(); });
    connect(snapshot_, &QAbstractButton::clicked, this, &CKESPCameraDlg::OnSnapshot);
    connect(close_, &QAbstractButton::clicked, this, &CKESPCameraDlg::reject);
    // The dialog sees every key first, whichever of its windows has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

CKESPCameraDlg::~CKESPCameraDlg()
{
    // Closes the live view whether or not the dialog ended through reject.
    live_.Close();
}

// Maps the dialog's button ids to their buttons; any other id gives nullptr.
CPicButton* CKESPCameraDlg::Button(int id) const
{
    switch (id) {
    case IDC_UP: return up_;
    case IDC_LEFT: return left_;
    case IDC_RIGHT: return right_;
    case IDC_DOWN: return down_;
    case IDC_ZERO_X: return zeroX_;
    case IDC_ZERO_Y: return zeroY_;
    case IDC_ZERO_Z: return zeroZ_;
    case IDC_CENTRE: return centre_;
    case IDC_SOURCE: return source_;
    case IDC_SNAPSHOT: return snapshot_;
    case IDC_CLOSE: return close_;
    default: return nullptr;
    }
}

void CKESPCameraDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Started on the first show only, so the camera opens once the dialog is on screen, and a
    // later show does not open it again.
    if (!timerStarted_) {
        timerStarted_ = true;
        openCameraTimer_.start();
    }
}

void CKESPCameraDlg::OnOpenCameraTimer()
{
    // Painted at once, before Open runs, so the dialog is fully drawn while the camera opens.
    repaint();
    if (!live_.Open(this, kDisplayWidth, kDisplayHeight)) {
        // Without a camera, the snapshot and source buttons take their disabled faces while the
        // rest of the panel stays usable.
        snapshot_->SetDisabledFace();
        source_->SetDisabledFace();
        ScanMessageBox(this, live_.FailureText("Can not open camera device!"));
    }
}

intptr_t CKESPCameraDlg::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // For WM_CAM_VIDEO_SIZE, wParam and lParam carry the video width and height.
    const int w = int(wParam), h = int(lParam);
    // Sizes under 100 in either direction are ignored.
    if (msg == WM_CAM_VIDEO_SIZE && w >= 100 && h >= 100) {
        live_.Place(w, h);
        const QSignalBlocker quiet(spin_);
        // The range runs from 3 up to half the shorter side, truncated: a 640 x 480 video allows 3
        // to 240. Signals stay blocked, so a radius outside the range is shown clamped while the
        // preset keeps its own value.
        spin_->setRange(3, int(std::min(w, h) / 2.0));
        spin_->setValue(view_.Preset().GetRadius());
    } else if (msg == WM_CAM_CENTER_MOVED) {
        RefreshReadouts();
    } else if (msg == WM_SCAN_STATUS && wParam == 1) {
        // A preset's title box took the focus: that preset becomes the current one.
        for (int i = 0; i < 3; ++i) {
            // Only a gain of focus (wParam 1) selects a preset; lParam is the edit's control id,
            // matched against kTitleIds.
            if (kTitleIds[i] != int(lParam))
                continue;
            radios_[i]->setChecked(true);
            SelectPreset(i);
        }
    }
    return 0;
}

void CKESPCameraDlg::SetSpinQuietly(int value)
{
    // Blocks valueChanged, so setting the value neither writes the radius back into the preset nor
    // refreshes the read-outs.
    const QSignalBlocker quiet(spin_);
    spin_->setValue(value);
}

void CKESPCameraDlg::RefreshReadouts()
{
    const CameraPreset& p = view_.Preset();
    // The offset read-out is hidden but still kept current; OffsetText reads it.
    offsetReadout_->setText(QString::fromStdString(NumberText::Printf(
        "X : %d pixel\nY : %d pixel\n\nRadius : %d", p.GetOffsetX(), p.GetOffsetY(), p.GetRadius())));
    const Point3d& m = p.GetMachinePos();
    machineReadout_->setText(QString::fromStdString(NumberText::Printf("X: %.4f\nY: %.4f\nZ: %.4f", m.x, m.y, m.z)));
    // Every refresh also re-renders the frame, so the marks follow the preset at once.
    view_.RenderFrame();
    view_.update();
}

QString CKESPCameraDlg::OffsetText() const
{
    return offsetReadout_->text();
}

QString CKESPCameraDlg::MachineText() const
{
    return machineReadout_->text();
}

void CKESPCameraDlg::SelectPreset(int index)
{
    CameraPreset& p = view_.Preset();
    // Selecting the current preset again keeps the view's unsaved edits and only brings the spin
    // box and read-outs back in line.
    if (index != currentPreset_) {
        // A negative currentPreset_ means no preset is selected yet, so nothing is stored back.
        if (currentPreset_ >= 0)
            presets_[currentPreset_] = p;  // unsaved values stay with their preset
        p = presets_[index];
        currentPreset_ = index;
    }
    SetSpinQuietly(p.GetRadius());
    RefreshReadouts();
}

void CKESPCameraDlg::MoveCentre(int buttonId)
{
    CameraPreset& p = view_.Preset();
    int x = p.GetOffsetX(), y = p.GetOffsetY();
    switch (buttonId) {
    case IDC_UP: --y; break;
    case IDC_DOWN: ++y; break;
    case IDC_LEFT: --x; break;
    case IDC_RIGHT: ++x; break;
    default: return;
    }
    const double halfW = view_.GetVideoWidth() / 2.0, halfH = view_.GetVideoHeight() / 2.0;
    // The offset stays strictly inside half the video size. For 640 x 480 that is x from -319 to
    // 319 and y from -239 to 239; a step past those limits is dropped.
    if (!(x > -halfW && x < halfW && y > -halfH && y < halfH))
        return;
    p.SetOffset(x, y);
    RefreshReadouts();
}

void CKESPCameraDlg::OnSave()
{
    // The checked radio decides which preset is saved. With none checked it is One, and One's
    // radio is then checked.
    int index = 0;
    if (radios_[1]->isChecked())
        index = 1;
    else if (radios_[2]->isChecked())
        index = 2;
    else
        radios_[0]->setChecked(true);
    CameraPreset& p = view_.Preset();
    p.SetName(kPresetNames[index]);
    // The title comes from that preset's own edit, so saving renames only the checked preset.
    p.SetTitle(titles_[index]->text().toStdString());
    ScanMessageBox(this, p.Save() ? p.GetTitle() : "Failed");
    // Stored in presets_ whether or not Save succeeded, and made current, so selecting another
    // preset later copies the view's values back into this slot.
    presets_[index] = p;
    currentPreset_ = index;
    const Point3d& m = p.GetMachinePos();
    // Only the machine read-out is updated here; the frame is not re-rendered.
    machineReadout_->setText(QString::fromStdString(NumberText::Printf("X:%.4f\nY:%.4f\nZ:%.4f", m.x, m.y, m.z)));
}

void CKESPCameraDlg::OnReset()
{
    // The defaults apply to the view's preset only; presets_ takes them on Save or when another
    // preset is selected.
    view_.Preset().SetDefaults();
    RefreshReadouts();
}

void CKESPCameraDlg::ToggleMagnifier()
{
    // The button's check is flipped first and the view then takes its state, so the two never
    // differ.
    centre_->SetCheck(!centre_->GetCheck());
    view_.SetMagnifier(centre_->GetCheck());
    view_.RenderFrame();
    view_.update();
}

void CKESPCameraDlg::OnSnapshot()
{
    // Overwrite confirmation is turned off, so choosing an existing file asks nothing.
    const QString path = QFileDialog::getSaveFileName(this, "Save the current frame to BITMAP file", QString(),
                                                      "Windows bitmap file(*.bmp)", nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    // A name not ending in .bmp, in any letter case, gets ".bmp" appended: frame becomes
    // frame.bmp, while SHOT.BMP stays as it is.
    const QString withExtension = path.endsWith(".bmp", Qt::CaseInsensitive) ? path : path + ".bmp";
    ScanMessageBox(this, view_.SaveFrameDib(withExtension.toStdString()) ? "OK" : "Error");
}

// Returns true for the keys it handles, so the event filter consumes them; Z and F11 both toggle
// the magnifier.
bool CKESPCameraDlg::HandleKey(int key)
{
    switch (key) {
    case Qt::Key_Left: MoveCentre(IDC_LEFT); return true;
    case Qt::Key_Up: MoveCentre(IDC_UP); return true;
    case Qt::Key_Right: MoveCentre(IDC_RIGHT); return true;
    case Qt::Key_Down: MoveCentre(IDC_DOWN); return true;
    case Qt::Key_Z:
    case Qt::Key_F11: ToggleMagnifier(); return true;
    default: return false;
    }
}

bool CKESPCameraDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Each key press reaching a filtered child goes to HandleKey first, and a handled key never
    // reaches the child, so a title edit gets no arrow, Z or F11 presses.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void CKESPCameraDlg::reject()
{
    // The live view is closed before the dialog ends with Rejected; the Close button, Esc and the
    // close box all come here.
    live_.Close();
    done(QDialog::Rejected);
}
