/*
 * Measures a known length on the live camera picture to work out the scan scale. CMeasureView
 * draws either a line between two points or a circle of a set radius over each frame, then zooms
 * the frame to the viewport's visible part. It tells its parent dialog about changes through
 * WM_CAM_MEASURE_CHANGED and WM_CAM_MEASURE_STATUS. The dialog turns those messages into a new
 * scale (typed length over measured pixels, in the setup's unit) and a status line, and routes
 * every key through its event filter. It accepts only once a number in range, a scale and a
 * resolution check all pass; a one-shot timer opens the camera after the first show, and either
 * ending closes it.
 */
#include "scanplugin/CScaleByImage.h"

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "scanplugin/CDibButton.h"
#include "scanplugin/CFocusEdit.h"
#include "scanplugin/CPicButton.h"
#include "scanplugin/DialogUnits.h"
#include "scanplugin/PluginIcon.h"
#include "scanplugin/ScanMessageBox.h"
#include "scanplugin/ScanSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

using kesptools::CFocusEdit;

namespace {

// Converts the typed length to the setup's unit, and rewrites the field when its unit changes.
constexpr double kMmPerInch = 25.4;
// The size the camera is asked for, which also sets the size of the placeholder box.
constexpr int kVideoWidth = 640;
constexpr int kVideoHeight = 480;

// "%.<decimals>f" without trailing zeros and then without a trailing decimal point.
std::string FormatTrimmed(double value, int decimals)
{
    std::string text = NumberText::Printf("%.*f", decimals, value);
    // With 5 decimals, 2.5 prints as "2.50000" and becomes "2.5", and 3 becomes "3". Text without
    // a point is left alone, so the zeros of "100" survive.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

QCursor DragCursor(bool dragging)
{
    return dragging ? QCursor(Qt::ClosedHandCursor) : QCursor(Qt::CrossCursor);
}

}  // namespace

// ---- the measuring view ----

double CMeasureView::GetPixelLength() const
{
    // Circle mode measures the diameter, so a radius of 25 gives 50 pixels. Line mode gives the
    // straight distance: points (100, 100) and (130, 140) are 50 pixels apart.
    if (!lineMode_)
        return 2.0 * radius_;
    const double dx = first_.x() - second_.x();
    const double dy = first_.y() - second_.y();
    return std::sqrt(dx * dx + dy * dy);
}

bool CMeasureView::OnCameraOpened()
{
    // Both points start at the centre of the video, so a fresh line measures 0 pixels and the
    // scale stays Null until a point moves.
    first_ = second_ = QPoint(GetVideoWidth() / 2, GetVideoHeight() / 2);
    // The viewport is set up for this video and display size; clicks and the zoomed view are both
    // mapped through it.
    viewport_.Init(GetVideoWidth(), GetVideoHeight(), GetDisplayWidth(), GetDisplayHeight());
    UpdateCursor();
    return true;
}

void CMeasureView::DrawOverlay(MemBitmap& frame)
{
    const QRect visible = viewport_.GetVisibleRect();
    // The buffer is at least 2 x 2, so it is never created empty, even for a degenerate visible
    // rectangle.
    zoomBuffer_.Create(std::max(2, visible.width()), std::max(2, visible.height()), 3);
    {
        QPainter painter;
        if (!frame.BeginPaint(painter))
            return;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 0, 0), 0));
        if (lineMode_) {
            // The line is skipped while both points coincide, as they do right after the camera
            // opens.
            if (first_ != second_)
                painter.drawLine(first_, second_);
            const QPoint active = firstActive_ ? first_ : second_;
            // The active point's 10-pixel circle is red for the first point and blue for the
            // second, showing which end clicks and keys move.
            painter.setPen(QPen(firstActive_ ? QColor(255, 0, 0) : QColor(0, 0, 255), 0));
            painter.drawEllipse(active, 10, 10);
        } else {
            // In circle mode the radius circle is drawn around the first point, with a small
            // diagonal cross marking its centre.
            painter.drawEllipse(first_, radius_, radius_);
            const int x = first_.x(), y = first_.y();
            painter.drawLine(x - 4, y - 4, x + 5, y + 5);
            painter.drawLine(x + 4, y - 4, x - 5, y + 5);
        }
    }
    // The visible part, stretched back over the whole frame, is what the view shows.
    if (visible.size() == QSize(frame.GetWidth(), frame.GetHeight()) || !zoomBuffer_.CopyFrom(frame, -visible.x(), -visible.y()))
        return;
    // The frame is overwritten with its visible part stretched over it: at zoom 2, a 320 x 240
    // region fills a 640 x 480 frame. When the whole frame is visible, or the copy fails, the
    // frame is left as drawn.
    QPainter painter;
    if (frame.BeginPaint(painter))
        zoomBuffer_.DrawTo(painter, QRectF(0, 0, frame.GetWidth(), frame.GetHeight()),
                           QRectF(0, 0, visible.width(), visible.height()), false);
}

void CMeasureView::TellParent(uint32_t msg)
{
    // The dynamic_cast lets the view sit under any parent; a parent that is not a MessageTarget
    // gets no messages.
    if (auto* target = dynamic_cast<MessageTarget*>(parentWidget()))
        target->Send(msg, 0, 0);
}

void CMeasureView::UpdateCursor()
{
    setCursor(DragCursor(dragging_));
}

void CMeasureView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        QPoint point = event->position().toPoint();
        // The click is converted in place from window coordinates to video pixels through the
        // current zoom and pan.
        viewport_.WindowToImage(point);
        // The click moves the active point, which in line mode is the one chosen by the point
        // buttons, Tab or the 1 and 2 keys.
        ActivePoint() = point;
        setFocus();
        TellParent(WM_CAM_MEASURE_CHANGED);
        RenderFrame();
        update();
    } else if (event->button() == Qt::RightButton && !lineMode_) {
        QPoint click = event->position().toPoint();
        viewport_.WindowToImage(click);
        const double dx = click.x() - first_.x(), dy = click.y() - first_.y();
        // The radius is the distance from the circle's centre to the click, truncated: a click 30
        // to the right and 40 below gives 50.
        radius_ = int(std::sqrt(dx * dx + dy * dy));
        setFocus();
        // The scale follows what is drawn: Next must store what was measured.
        TellParent(WM_CAM_MEASURE_CHANGED);
        RenderFrame();
        update();
    } else if (event->button() == Qt::MiddleButton) {
        setFocus();
        panAnchor_ = event->position().toPoint();
        // Grabbing the mouse keeps moves arriving outside the view until the middle button is
        // released.
        grabMouse();
        dragging_ = true;
        UpdateCursor();
    }
}

void CMeasureView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && dragging_) {
        releaseMouse();
        dragging_ = false;
        UpdateCursor();
    }
}

void CMeasureView::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    // Hovering takes the focus for key handling, except from the calibration field, so moving the
    // mouse does not interrupt typing a length.
    if (focus != this && focus != focusKeeper_)
        setFocus();
    const QPoint point = event->position().toPoint();
    if (event->buttons() & Qt::MiddleButton) {
        if (viewport_.Pan(point.x() - panAnchor_.x(), point.y() - panAnchor_.y())) {
            // The anchor advances only when Pan moved the view; otherwise later offsets keep
            // growing from the old anchor.
            panAnchor_ = point;
            RenderFrame();
            update();
        }
        UpdateCursor();
    }
    // The window position is stored for the dialog's status line, which converts it to video
    // pixels.
    mouse_ = point;
    TellParent(WM_CAM_MEASURE_STATUS);
}

void CMeasureView::wheelEvent(QWheelEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Zooms around the pointer by the wheel's vertical angle delta, usually 120 per notch.
    viewport_.ZoomAt(point.x(), point.y(), event->angleDelta().y());
    RenderFrame();
    update();
    TellParent(WM_CAM_MEASURE_STATUS);
}

// ---- the dialog ----

CScaleByImage::CScaleByImage(QWidget* parent)
    : QDialog(parent), QtMessageTarget([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); })
{
    SetPluginWindowIcon(this);
    setWindowTitle("Scale by image reference");
    setFixedSize(DluSize(441, 367));
    placeholder_ = new QFrame(this);
    placeholder_->setFrameShape(QFrame::Box);
    // The box is 2 pixels wider and taller than the video, so its border surrounds a 640 x 480
    // picture.
    placeholder_->setGeometry(5, 5, kVideoWidth + 2, kVideoHeight + 2);
    placeholder_->hide();
    live_.SetPlaceholder(placeholder_);

    const int row1 = 495, row2 = 530;
    auto* typeLabel = new QLabel("Type:", this);
    typeLabel->setGeometry(8, row1, 40, 24);
    type_ = new QComboBox(this);
    type_->setGeometry(50, row1, 90, 24);
    calibration_ = new QLabel(this);
    calibration_->setGeometry(150, row1, 160, 24);
    length_ = new CFocusEdit(this, 4178);
    length_->setGeometry(310, row1, 80, 24);
    unit_ = new QComboBox(this);
    unit_->setGeometry(395, row1, 60, 24);
    const int row3 = 565;
    firstButton_ = new CPicButton(this);
    firstButton_->move(8, row3);
    secondButton_ = new CPicButton(this);
    secondButton_->move(112, row3);
    auto* scaleLabel = new QLabel("Scale:", this);
    scaleLabel->setGeometry(8, row2, 40, 24);
    scaleEdit_ = new QLineEdit(this);
    scaleEdit_->setReadOnly(true);
    scaleEdit_->setGeometry(50, row2, 150, 24);
    auto* resLabel = new QLabel("Res:", this);
    resLabel->setGeometry(210, row2, 30, 24);
    resEdit_ = new QLineEdit(this);
    resEdit_->setReadOnly(true);
    resEdit_->setGeometry(240, row2, 100, 24);
    zoomIn_ = new CDibButton(this);
    zoomIn_->setGeometry(350, row2, 24, 24);
    zoomOut_ = new CDibButton(this);
    zoomOut_->setGeometry(378, row2, 24, 24);
    zoomFit_ = new CDibButton(this);
    zoomFit_->setGeometry(406, row2, 24, 24);
    info_ = new QLabel(this);
    info_->setGeometry(215, row3, 240, 27);
    info_->setWordWrap(true);
    status_ = new QLabel("initializing camera...", this);
    status_->hide();
    goBack_ = new CPicButton(this);
    next_ = new CPicButton(this);

    // Initialisation, in its order.
    const struct {
        CDibButton* button;
        int bitmap;
    } zooms[] = {{zoomIn_, 4023}, {zoomOut_, 4022}, {zoomFit_, 4024}};
    // Each zoom button uses the same bitmap enabled and disabled, with magenta drawn as
    // transparent.
    for (const auto& z : zooms) {
        z.button->ShowText(0);
        z.button->SetBitmap(z.bitmap);
        z.button->SetDisabledBitmap(z.bitmap);
        z.button->SetTransparentColor(MakeColorRef(255, 0, 255));
    }
    // The point buttons are two-state, so their checked face shows which point clicks and keys
    // move.
    firstButton_->SetPushMode(false);
    firstButton_->LoadPicture(11004, "PIC", MakeColorRef(0, 0, 255));
    secondButton_->SetPushMode(false);
    secondButton_->LoadPicture(11005, "PIC", MakeColorRef(255, 0, 0));
    next_->LoadPicture(11000, "PIC", MakeColorRef(0, 0, 255));
    goBack_->LoadPicture(11003, "PIC", MakeColorRef(0, 0, 255));
    // The buttons are placed after loading, because a CPicButton takes its size from its picture.
    // Next sits 8 pixels from the right and 4 from the bottom; Go Back sits 8 pixels to its left.
    next_->move(width() - next_->width() - 8, height() - next_->height() - 4);
    goBack_->move(next_->x() - goBack_->width() - 8, next_->y());
    type_->addItems({"Linear", "Circle"});
    // The combo box follows the view's starting mode. Its signal is not connected yet, so this
    // does not call OnModeChange.
    type_->setCurrentIndex(view_.IsLineMode() ? 0 : 1);
    view_.SetFirstActive(true);
    unit_->addItems({"inch", "mm"});
    length_->setText("0");
    // The 100 ms one-shot timer starts on the first show, so the dialog is drawn before the camera
    // opens.
    openCameraTimer_.setSingleShot(true);
    openCameraTimer_.setInterval(100);
    connect(&openCameraTimer_, &QTimer::timeout, this, &CScaleByImage::OnOpenCameraTimer);
    info_->setText("Clicking mouse right button to set the radius of the circle.");
    // Lets the view take the focus on hover without taking it from the length field.
    view_.SetFocusKeeper(length_);
    // Next looks disabled until a scale is measured, but a click still says what is missing.
    next_->SetDisabledFaceClickable(true);
    next_->SetDisabledFace();
    scaleEdit_->setText("Null");
    resEdit_->setText("Null");

    // The signals are connected only after the starting values are set, so building the dialog
    // recalculates nothing.
    connect(type_, &QComboBox::currentIndexChanged, this, &CScaleByImage::OnModeChange);
    connect(unit_, &QComboBox::currentIndexChanged, this, &CScaleByImage::OnUnitChange);
    connect(length_, &QLineEdit::textChanged, this, [this] { Recalculate(); });
    // Each zoom button changes the viewport; RefreshStatus then rewrites the status line and
    // redraws.
    connect(zoomIn_, &QAbstractButton::clicked, this, [this] { view_.Viewport().ZoomIn(); RefreshStatus(); });
    connect(zoomOut_, &QAbstractButton::clicked, this, [this] { view_.Viewport().ZoomOut(); RefreshStatus(); });
    connect(zoomFit_, &QAbstractButton::clicked, this, [this] { view_.Viewport().Reset(); RefreshStatus(); });
    connect(firstButton_, &QAbstractButton::clicked, this, [this] {
        // In circle mode only the first point is used, so the point buttons just refresh the
        // controls.
        if (view_.IsLineMode())
            view_.SetFirstActive(true);
        RefreshModeControls();
    });
    connect(secondButton_, &QAbstractButton::clicked, this, [this] {
        if (view_.IsLineMode())
            view_.SetFirstActive(false);
        RefreshModeControls();
    });
    // Next goes through accept, which checks the input before ending; Go Back ends without any
    // checks.
    connect(next_, &QAbstractButton::clicked, this, &CScaleByImage::accept);
    connect(goBack_, &QAbstractButton::clicked, this, &CScaleByImage::reject);
    RefreshModeControls();
    // The dialog sees every key first, whichever of its windows has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // The view is filtered explicitly as well; children created after this loop are not filtered.
    view_.installEventFilter(this);
}

CScaleByImage::~CScaleByImage()
{
    // Closing here as well covers a dialog destroyed without EndDialog having run.
    live_.Close();
}

void CScaleByImage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The setup's values are applied once, on the first show, and only when a setup is attached.
    if (setup_ && !timerStarted_) {
        // Percent becomes a fraction: 80 becomes 0.8.
        view_.SetFovFraction(setup_->GetFovPercent() / 100.0);
        const QSignalBlocker quiet(unit_);  // the setup's unit, not a change of the typed length's
        unit_->setCurrentIndex(setup_->IsInch() ? 0 : 1);
        // Recording the setup's unit makes the next real change of unit convert from it.
        previousUnit_ = unit_->currentIndex();
    }
    // The camera is opened only after the first show; later shows leave it as it is.
    if (!timerStarted_) {
        timerStarted_ = true;
        openCameraTimer_.start();
    }
}

QString CScaleByImage::ScaleText() const { return scaleEdit_->text(); }
QString CScaleByImage::ResText() const { return resEdit_->text(); }
QString CScaleByImage::StatusText() const { return status_->text(); }
QString CScaleByImage::CalibrationLabel() const { return calibration_->text(); }

void CScaleByImage::OnOpenCameraTimer()
{
    // Draws the dialog at once, before the camera is opened.
    repaint();
    if (!live_.Open(this, kVideoWidth, kVideoHeight))
        ScanMessageBox(this, live_.FailureText("can not open camera!"));
    RefreshStatus();
}

intptr_t CScaleByImage::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // WM_CAM_VIDEO_SIZE passes wParam and lParam to Place as two ints; every message answers 0.
    if (msg == WM_CAM_VIDEO_SIZE)
        live_.Place(int(wParam), int(lParam));
    else if (msg == WM_CAM_MEASURE_CHANGED)
        Recalculate();
    else if (msg == WM_CAM_MEASURE_STATUS)
        RefreshStatus();
    return 0;
}

double CScaleByImage::ResForScale(double scale) const
{
    // The res is the scale times the pixels per res: a scale of 0.002 at 500 pixels per res gives
    // 1.
    return scale * (setup_ ? setup_->GetPixelsPerRes() : ScanSetupData().pixelsPerRes);
}

void CScaleByImage::Recalculate()
{
    // The typed length is brought into the setup's unit (inch when there is no setup): 1 inch
    // typed into a millimetre setup becomes 25.4.
    double length = NumberText::Atof(length_->text().toStdString());
    const double pixels = view_.GetPixelLength();
    const bool setupInch = !setup_ || setup_->IsInch();
    const bool typedInch = unit_->currentIndex() == 0;
    if (typedInch && !setupInch)
        length *= kMmPerInch;
    else if (!typedInch && setupInch)
        length /= kMmPerInch;
    // A scale needs at least one measured pixel and a positive length: 25.4 mm over 50 pixels
    // gives 0.508 per pixel. In any other case the fields show Null and Next takes its disabled
    // look, while scale_ keeps its previous value.
    if (pixels >= 1.0 && length > 1e-8) {
        scale_ = length / pixels;
        scaleEdit_->setText(QString::fromStdString(NumberText::Printf("%.6f / per pixel", scale_)));
        resEdit_->setText(QString::fromStdString(NumberText::Printf("%.6f", ResForScale(scale_))));
        next_->ClearDisabledFace();
    } else {
        scaleEdit_->setText("Null");
        resEdit_->setText("Null");
        next_->SetDisabledFace();
    }
}

void CScaleByImage::OnModeChange(int index)
{
    view_.SetLineMode(index == 0);
    // Circle mode uses only the first point, so that point becomes active.
    if (index != 0)
        view_.SetFirstActive(true);
    RefreshModeControls();
    // The measured length changed with the mode: so does the scale.
    Recalculate();
}

void CScaleByImage::OnUnitChange(int index)
{
    // The same index means there is nothing to convert.
    if (index == previousUnit_)
        return;
    previousUnit_ = index;
    double v = NumberText::Atof(length_->text().toStdString());
    // The typed value is converted so it keeps its physical length; index 1 is mm. So 2 inch
    // becomes 50.8 mm, and 50.8 mm turns back into 2.
    v = index == 1 ? v * kMmPerInch : v / kMmPerInch;
    // Blocking stops textChanged from calling Recalculate on its own; it runs once below.
    const QSignalBlocker quiet(length_);
    // The value keeps at most five decimals, with the zeros trimmed: 1 inch becomes "25.4".
    length_->setText(QString::fromStdString(FormatTrimmed(v, 5)));
    Recalculate();
}

void CScaleByImage::RefreshModeControls()
{
    const bool line = view_.IsLineMode();
    calibration_->setText(line ? "Calibration:(Distance)" : "Calibration:(Radius)");
    info_->setVisible(!line);
    secondButton_->setVisible(line);
    // In circle mode the first button always shows as checked, and the second is hidden.
    firstButton_->SetCheck(!line || view_.IsFirstActive());
    secondButton_->SetCheck(line && !view_.IsFirstActive());
    view_.RenderFrame();
    view_.update();
}

void CScaleByImage::RefreshStatus()
{
    ZoomViewport& v = view_.Viewport();
    QPoint under = view_.MousePosition();
    // The stored mouse position is in window coordinates; converting it gives the video pixel
    // under the pointer for the X and Y shown.
    v.WindowToImage(under);
    status_->setText(QString::fromStdString(NumberText::Printf(
        "Video: %d , %d\nView Scale: 1:%s , X: %d , Y: %d length=%.2f", view_.GetVideoWidth(), view_.GetVideoHeight(),
        FormatTrimmed(v.GetZoom(), 4).c_str(), under.x(), under.y(), view_.GetPixelLength())));
    view_.RenderFrame();
    view_.update();
}

bool CScaleByImage::HandleKey(int key)
{
    // The arrow keys keep the active point inside the video: in a 640-wide video, Right at x = 639
    // keeps 639.
    const int w = view_.GetVideoWidth(), h = view_.GetVideoHeight();
    QPoint& p = view_.ActivePoint();
    switch (key) {
    case Qt::Key_Tab:
        // Tab switches points only in line mode; in circle mode it just refreshes the controls.
        if (view_.IsLineMode())
            view_.SetFirstActive(!view_.IsFirstActive());
        RefreshModeControls();
        return true;
    case Qt::Key_Left: p.setX(std::max(0, p.x() - 1)); break;
    case Qt::Key_Right: p.setX(std::min(w - 1, p.x() + 1)); break;
    case Qt::Key_Up: p.setY(std::max(0, p.y() - 1)); break;
    case Qt::Key_Down: p.setY(std::min(h - 1, p.y() + 1)); break;
    case Qt::Key_1:
    case Qt::Key_2:
        // 1 picks the first point and 2 the second.
        view_.SetFirstActive(key == Qt::Key_1);
        RefreshModeControls();
        return true;
    case Qt::Key_A:
        // A does the same as the fit button.
        view_.Viewport().Reset();
        RefreshStatus();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // The radius stays between 0 and the video width minus 1, so 639 at most for a 640-wide
        // video.
        if (view_.GetRadius() + 1 < w)
            view_.SetRadius(view_.GetRadius() + 1);
        break;
    case Qt::Key_Minus:
        if (view_.GetRadius() - 1 >= 0)
            view_.SetRadius(view_.GetRadius() - 1);
        break;
    default:
        // Unhandled keys return false, so the event filter passes them on.
        return false;
    }
    // Points moved by keys and radii set by keys change the measurement: the scale follows, so Next
    // stores what was measured.
    Recalculate();
    view_.RenderFrame();
    view_.update();
    return true;
}

bool CScaleByImage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // What is typed into the calibration field is the user's number ("-20", "2.5"), not a view key:
        // characters and the keys that move within the text stay with the field.
        const bool intoCalibration = watched == length_ || QApplication::focusWidget() == length_;
        const bool editingKey = !key->text().isEmpty() && key->text().at(0).isPrint();
        const bool caretKey = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
        // Printable characters and Left and Right stay with the field, while Up, Down and Tab
        // still reach the view during typing.
        if (intoCalibration && (editingKey || caretKey))
            return QDialog::eventFilter(watched, event);
        // Keypad 1 acts as A and resets the view, while the 1 above the letters selects the first
        // point.
        const bool keypadOne = key->key() == Qt::Key_1 && (key->modifiers() & Qt::KeypadModifier);
        // Keys the dialog handles are consumed; the rest go on to their widget.
        if (keypadOne ? HandleKey(Qt::Key_A) : HandleKey(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CScaleByImage::accept()
{
    // The typed length is checked again here, as entered, before the scale.
    const std::optional<double> typed = NumberText::ParseDouble(length_->text().trimmed().toStdString());
    if (!typed) {
        ScanMessageBox(this, "Please enter a number.");
        return;
    }
    // The range is written in negated form, so a value that compares false against both bounds is
    // refused too.
    if (!(*typed >= 1e-9 && *typed <= 10000)) {
        ScanMessageBox(this, "Please enter a number between 0.000000001 and 10000.");
        return;
    }
    // Because scale_ keeps its last good value after the input turns invalid, the disabled look of
    // Next is checked as well.
    if (scale_ < 1e-9 || next_->HasDisabledFace()) {
        ScanMessageBox(this, "No scale yet: mark two points (or a circle) on the picture and type their distance "
                             "(or its radius).");
        return;
    }
    // The shown res, scale times pixels per res, may not exceed the setup's resolution: with
    // resolution 1 and 500 pixels per res, any scale above 0.002 is refused.
    if (setup_ && setup_->GetResolution() < setup_->GetPixelsPerRes() * scale_) {
        ScanMessageBox(this, "The distance from the camera and the machine is too far!");
        return;
    }
    EndDialog(true);
}

void CScaleByImage::reject()
{
    EndDialog(false);
}

void CScaleByImage::EndDialog(bool ok)
{
    // The camera is closed before the dialog ends, on both paths.
    live_.Close();
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

