/*
 * Shows a zoomable, pannable preview of one printed page. PlotPrintPage renders the page into an
 * off-screen image at the current zoom, and paintEvent draws that image around a pan point.
 * InitView sets the fit zoom once from the client size. Step, ZoomFit and the mouse, wheel, key
 * and menu handlers change zoom_ and panX_/panY_, set needsRender_ when the zoom changes, and
 * repaint. PageImage renders only when needsRender_ is set, so panning reuses the last image.
 */
#include "shell/CPrintPreviewDlg.h"

#include "drawing/LanguageTable.h"
#include "platform/UiServices.h"
#include "shell/AppLocale.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

namespace {

// The fit zoom makes the page fill 90% of the client along its tighter axis, which leaves a grey
// border.
constexpr double kFitShare = 0.9;
constexpr double kMaxZoom = 3.0;  // times the fit zoom
// Also a multiple of the fit zoom: the view can shrink to half the fitted page.
constexpr double kMinZoom = 0.5;
// The steps are not inverse: one step in and then one out leaves 1.1 × 0.9 = 0.99 of the zoom.
constexpr double kZoomInStep = 1.1;
constexpr double kZoomOutStep = 0.9;
// Lets CursorSlot treat a zoom within a millionth of a limit as being at that limit.
constexpr double kLimitTolerance = 0.000001;
const QColor kBackground(192, 192, 192);

// Rounds half up by adding 0.5 and truncating, for non-negative values: 2.5 gives 3 and 2.4 gives
// 2.
int32_t Rounded(double value)
{
    return static_cast<int32_t>(value + 0.5);
}

// Looks up the localised text for the key and falls back to the given default.
QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

}  // namespace

CPrintPreviewDlg::CPrintPreviewDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text("PreviewDlgCaption",
                        "Print Preview - Press ESC  or Enter to exit, Right click mouse button to popup menu"));
    // The paint handler fills the whole client area, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events also arrive with no button pressed; mouseMoveEvent ignores them unless a drag is
    // active.
    setMouseTracking(true);
    menu_ = new QMenu(this);
    QAction* pan = menu_->addAction(Text("PreviewPan", "&Pan"), this, [this] { SetZoomMode(false); });
    QAction* zoom = menu_->addAction(Text("PreviewZoom", "&Zoom"), this, [this] { SetZoomMode(true); });
    pan->setCheckable(true);
    zoom->setCheckable(true);
    menu_->addAction(Text("PreviewZoomFit", "Zoom &Fit"), this, [this] { ZoomFit(); });
    menu_->addSeparator();
    menu_->addAction(Text("PreviewExit", "E&xit"), this, &QDialog::accept);
    // Pan and Zoom are ticked just before each popup, so the menu matches a mode that was changed
    // by a key.
    connect(menu_, &QMenu::aboutToShow, this, [this, pan, zoom] {
        zoom->setChecked(zoomMode_);
        pan->setChecked(!zoomMode_);
    });
}

CPrintPreviewDlg::~CPrintPreviewDlg() = default;

void CPrintPreviewDlg::InitView(const QSize& client)
{
    const double cw = client.width(), ch = client.height();
    const double pw = physicalWidth > 0 ? physicalWidth : 1, ph = physicalHeight > 0 ? physicalHeight : 1;
    // The smaller of the two axis ratios wins. For a 1000 × 800 client and a 5000 × 6600 page,
    // 800/6600 = 0.1212 is below 1000/5000 = 0.2, so the fit zoom is 0.9 × 0.1212 = 0.10909.
    fitZoom_ = ch / ph < cw / pw ? kFitShare * ch / ph : kFitShare * cw / pw;
    zoom_ = fitZoom_;
    // Half the rendered page size centres the page, because paintEvent draws the image at the
    // window centre minus the pan. In the example, Rounded(545.45) = 545, and 545 / 2 = 272.
    panX_ = Rounded(pw * zoom_) / 2;
    panY_ = Rounded(ph * zoom_) / 2;
    needsRender_ = true;
    leftDrag_ = middleDrag_ = false;
    // Each initialisation resets to zoom mode with no drag in progress.
    zoomMode_ = true;
    initialised_ = true;
    UpdateCursor();
}

void CPrintPreviewDlg::Step(double factor)
{
    // Scaling the pan with the zoom keeps the page point at the window centre roughly in place.
    // The pan is truncated, so it can drift by a pixel per step.
    zoom_ *= factor;
    panX_ = static_cast<int32_t>(panX_ * factor);
    panY_ = static_cast<int32_t>(panY_ * factor);
    needsRender_ = true;
    UpdateCursor();
    Repaint();
}

bool CPrintPreviewDlg::ZoomIn()
{
    // The limit is checked before the step, so the zoom can end up to one step past it. For
    // example, 2.9 × fit steps to 3.19 × fit, and further zoom-ins are then refused.
    if (!(zoom_ < kMaxZoom * fitZoom_))
        return false;
    Step(kZoomInStep);
    return true;
}

bool CPrintPreviewDlg::ZoomOut()
{
    if (!(zoom_ > kMinZoom * fitZoom_))
        return false;
    Step(kZoomOutStep);
    return true;
}

void CPrintPreviewDlg::ZoomFit()
{
    zoom_ = fitZoom_;
    panX_ = Rounded(physicalWidth * zoom_) / 2;
    panY_ = Rounded(physicalHeight * zoom_) / 2;
    needsRender_ = true;
    UpdateCursor();
    Repaint();
}

void CPrintPreviewDlg::SetZoomMode(bool on)
{
    zoomMode_ = on;
    UpdateCursor();
}

int CPrintPreviewDlg::CursorSlot() const
{
    if (middleDrag_)
        return AppLocale::kClosedHandCursor;
    if (zoomMode_) {
        // The tolerance covers float drift from repeated steps. At either limit the cursor shows
        // only the direction still possible.
        if (zoom_ >= kMaxZoom * fitZoom_ - kLimitTolerance)
            return AppLocale::kZoomOutOnlyCursor;
        if (zoom_ <= kMinZoom * fitZoom_ + kLimitTolerance)
            return AppLocale::kZoomInOnlyCursor;
        return AppLocale::kZoomInOutCursor;
    }
    return leftDrag_ ? AppLocale::kClosedHandCursor : AppLocale::kOpenHandCursor;
}

void CPrintPreviewDlg::UpdateCursor()
{
    // Cursors need a GUI application; under a plain core application the cursor is left unchanged.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        setCursor(GetAppLocale().Cursor(CursorSlot()));
}

void CPrintPreviewDlg::Repaint()
{
    // Paints synchronously so that zoom and pan follow the mouse at once; a hidden dialog skips
    // painting.
    if (isVisible())
        repaint();
}

const QImage& CPrintPreviewDlg::PageImage()
{
    if (needsRender_) {
        RenderPage();
        needsRender_ = false;
    }
    return page_;
}

void CPrintPreviewDlg::RenderPage()
{
    WaitCursorGuard wait;
    const double z = zoom_;
    // Each side is at least one pixel, so QImage never gets a zero size at tiny zooms.
    const int32_t pw = std::max(1, Rounded(physicalWidth * z));
    const int32_t ph = std::max(1, Rounded(physicalHeight * z));
    page_ = QImage(pw, ph, QImage::Format_RGB888);
    page_.fill(Qt::white);
    // Without a database the preview is a blank white page.
    if (!database)
        return;
    const int32_t ox = Rounded(physicalOffsetX * z);
    const int32_t oy = Rounded(physicalOffsetY * z);
    QPainter painter(&page_);
    // The clip uses the left and top margins on all four sides, as the printable area is assumed to
    // be centred on the page.
    painter.setClipRect(QRect(QPoint(ox, oy), QPoint(pw - ox - 1, ph - oy - 1)));
    painter.translate(ox, oy);
    PrintPlacement scaled = placement;
    // The placement is in printer pixels. Multiplying its scale and offsets by the zoom maps it
    // onto the preview image, with the offsets truncated.
    scaled.scale = placement.scale * z;
    scaled.offsetX = static_cast<int32_t>(placement.offsetX * z);
    scaled.offsetY = static_cast<int32_t>(placement.offsetY * z);
    PlotPrintPage(painter, *database, region, scaled);
}

void CPrintPreviewDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show sets up the view; later shows keep their zoom and pan. The screen's
    // available size is used because the maximised window's size is not yet known here.
    if (!initialised_) {
        const QScreen* screen = this->screen();
        InitView(screen ? screen->availableGeometry().size() : size());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void CPrintPreviewDlg::paintEvent(QPaintEvent*)
{
    const QImage& image = PageImage();
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // The grey fill shows wherever the page image does not cover the window.
    painter.drawImage(width() / 2 - panX_, height() / 2 - panY_, image);
}

void CPrintPreviewDlg::wheelEvent(QWheelEvent* event)
{
    // Any non-positive vertical delta, including a purely horizontal turn, zooms out.
    if (event->angleDelta().y() > 0)
        ZoomIn();
    else
        ZoomOut();
}

void CPrintPreviewDlg::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        // The press position is the point the next move measures from.
        lastX_ = p.x();
        lastY_ = p.y();
        (event->button() == Qt::LeftButton ? leftDrag_ : middleDrag_) = true;
        UpdateCursor();
    } else if (event->button() == Qt::RightButton) {
        menu_->popup(event->globalPosition().toPoint());
    }
}

void CPrintPreviewDlg::mouseReleaseEvent(QMouseEvent*)
{
    leftDrag_ = middleDrag_ = false;
    UpdateCursor();
}

void CPrintPreviewDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (leftDrag_ && zoomMode_ && !middleDrag_) {
        // Dragging up zooms in, down zooms out: at most one step per move.
        if (p.y() < lastY_)
            ZoomIn();
        else if (p.y() > lastY_)
            ZoomOut();
        // While zooming, only the vertical position is tracked.
        lastY_ = p.y();
    } else if (leftDrag_ || middleDrag_) {
        // Subtracting the movement makes the page follow the mouse: moving right by 10 pixels
        // lowers panX_ by 10, which draws the image 10 pixels further right.
        panX_ -= p.x() - lastX_;
        panY_ -= p.y() - lastY_;
        lastX_ = p.x();
        lastY_ = p.y();
        Repaint();
    }
}

void CPrintPreviewDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F:
        ZoomFit();
        break;
    case Qt::Key_P:
        SetZoomMode(false);
        break;
    case Qt::Key_Z:
        SetZoomMode(true);
        break;
    default:
        QDialog::keyPressEvent(event);  // Esc and Enter end the preview
        break;
    }
    // Refreshes the cursor after every key, including Esc and Enter, which the base class handles.
    UpdateCursor();
}
