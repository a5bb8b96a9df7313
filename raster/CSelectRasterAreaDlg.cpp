/*
 * Shows a full-screen picker for where a fixed-size window lies on a raster. OnInitDialog sizes
 * the dialog to the primary screen and fits the raster into imageRect_ with scale_. It then paints
 * a waiting text into the buffer and schedules OnTimer. OnTimer renders the picture into the
 * buffer and sets ready_, which lets OnMouseMove clamp the outline inside the picture and convert
 * its corner to raster pixels in selection_. paintEvent copies the buffer and XORs the outline at
 * last_.
 */
#include "raster/CSelectRasterAreaDlg.h"

#include "drawing/LanguageTable.h"
#include "raster/RasterImage.h"
#include "raster/StretchRasterToDC.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

const QColor kHatchColor(195, 240, 195);

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

} // namespace

CSelectRasterAreaDlg::CSelectRasterAreaDlg(const RasterImage* raster, const QRect& selection, QWidget* parent)
    : QDialog(parent), raster_(raster), selection_(selection)
{
    // Tracking delivers mouse moves without a button held, so the outline follows the pointer
    // freely.
    setMouseTracking(true);
    setCursor(Qt::SizeAllCursor);
    // paintEvent covers the whole widget with the buffer, so no background clear is needed.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSelectRasterAreaDlg::OnInitDialog()
{
    last_ = QPoint(-1, -1);
    setWindowTitle(Text("SelectDlgCaption",
                        "Select Raster--Press mouse left button to select raster,press ESC to cancel select"));
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 800, 600);
    setGeometry(screen);
    buffer_ = QImage(screen.size(), QImage::Format_RGB888);
    if (raster_ && !raster_->IsEmpty())
        FitPicture(screen.width(), screen.height());
    drawn_ = ready_ = false;
    DrawBuffer();
    QTimer::singleShot(10, this, &CSelectRasterAreaDlg::OnTimer);
}

void CSelectRasterAreaDlg::FitPicture(int w, int h)
{
    const double a = static_cast<double>(w) / h;
    const double g = static_cast<double>(raster_->Width()) / raster_->Height();
    // Example: a screen of 1920 x 1080 (ratio 1.78) and a raster of 4000 x 1000 (ratio 4) fit by
    // width. The scale is 0.48 and the picture is 480 high, starting 300 down.
    if (a < g) {
        scale_ = static_cast<double>(w) / raster_->Width();
        const double t = std::fabs((h - w / g) / 2);
        imageRect_ = QRect(QPoint(0, int(t)), QPoint(w, int(t + w / g)));
    } else {
        scale_ = static_cast<double>(h) / raster_->Height();
        const double l = std::fabs((w - h * g) / 2);
        imageRect_ = QRect(QPoint(int(l), 0), QPoint(int(l + h * g), h));
    }
    // QRect's right and bottom are inclusive: keep the exclusive edges of the fit.
    imageRect_.setRight(imageRect_.right() - 1);
    imageRect_.setBottom(imageRect_.bottom() - 1);
    // The outline is the selection's size in screen pixels. For example, 625 x 400 raster pixels
    // at 0.48 give 300 x 192.
    outline_ = QSize(int(selection_.width() * scale_), int(selection_.height() * scale_));
}

void CSelectRasterAreaDlg::DrawBuffer()
{
    QPainter dc(&buffer_);
    dc.fillRect(buffer_.rect(), Qt::white);
    dc.fillRect(buffer_.rect(), QBrush(kHatchColor, Qt::DiagCrossPattern));
    // Until the timer has set drawn_, only the waiting text is drawn over the hatch. ready_ turns
    // true only once the picture itself is in the buffer.
    if (raster_ && !raster_->IsEmpty() && drawn_) {
        dc.setPen(Qt::black);
        dc.drawRect(imageRect_.adjusted(-1, -1, 0, 0));
        StretchRasterToDC(raster_, QRect(0, 0, raster_->Width(), raster_->Height()), &dc, imageRect_);
        ready_ = true;
    } else if (!drawn_) {
        const QRect band(0, buffer_.height() / 2 - 20, buffer_.width(), 40);
        dc.setPen(Qt::black);
        dc.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter,
                    Text("SelectDlgInit", "Initializing, please wait..."));
    }
}

void CSelectRasterAreaDlg::OnTimer()
{
    // The guard keeps a repeated tick from rendering the picture twice.
    if (drawn_)
        return;
    drawn_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DrawBuffer();
    update();
    QApplication::restoreOverrideCursor();
}

void CSelectRasterAreaDlg::OnMouseMove(int x, int y)
{
    if (!raster_ || !drawn_ || !ready_)
        return;
    const int w = outline_.width();
    const int h = outline_.height();
    const int left = imageRect_.left(), right = imageRect_.right() + 1;
    const int top = imageRect_.top(), bottom = imageRect_.bottom() + 1;
    // Keeps the outline inside the picture. With a picture from 0 to 1920 and an outline 300 wide,
    // x = 1800 becomes 1620. An outline wider than the picture is pinned to the left edge.
    if (x < left || right - left < w)
        x = left;
    else if (x > right - w)
        x = right - w;
    if (y < top || bottom - top < h)
        y = top;
    else if (y > bottom - h)
        y = bottom - h;
    last_ = QPoint(x, y);
    // Converts back to raster pixels. For example, x = 960 at a scale of 0.48 gives a left of
    // 2000, and a width of 300 gives 625.
    const int newLeft = int((x - left) / scale_);
    const int newTop = int((y - top) / scale_);
    const int newRight = int(newLeft + w / scale_);
    const int newBottom = int(newTop + h / scale_);
    selection_ = QRect(newLeft, newTop, newRight - newLeft, newBottom - newTop);
    update();
}

void CSelectRasterAreaDlg::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.drawImage(0, 0, buffer_);
    // last_ stays (-1, -1) until the first accepted move, so no outline appears before then.
    if (last_.x() >= 0 && last_.y() >= 0) {
        dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        dc.setPen(QPen(Qt::white, 1));
        dc.drawRect(QRect(last_, outline_));
    }
}

void CSelectRasterAreaDlg::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(int(event->position().x()), int(event->position().y()));
}

void CSelectRasterAreaDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        accept();
}

void CSelectRasterAreaDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        reject();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        accept();
    else
        QDialog::keyPressEvent(event);
}

bool SelectRasterArea(const RasterImage& raster, QRect& rect, QWidget* parent)
{
    CSelectRasterAreaDlg dialog(&raster, rect, parent);
    // OnInitDialog must run before exec, because it sets the geometry, creates the buffer and
    // starts the timer.
    dialog.OnInitDialog();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rect = dialog.Selection();
    return true;
}
