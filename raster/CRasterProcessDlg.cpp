/*
 * Shows a raster beside the result of a hosted processing page and lets the user zoom, scroll,
 * drag and pick the shown area. scale_ counts source pixels per preview pixel. UpdateScrollBars
 * turns it into the visible source size and the bar ranges, and UpdatePreviews reads those to draw
 * the source slice and to have the page process only that slice into previewImage_. Mouse events
 * from both preview controls reach the drag and wheel handlers through the callbacks set by
 * HookPreview. OnInitDialog creates every widget, so it must run before any handler; DoModal calls
 * it before exec.
 */
#include "raster/CRasterProcessDlg.h"

#include "controls/CPreviewCtrl.h"
#include "drawing/LanguageTable.h"
#include "raster/CCommonRasterPage.h"
#include "raster/CSelectRasterAreaDlg.h"
#include "raster/RasterProcess.h"
#include "raster/StretchRasterToDC.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

// Shared by all instances and set by OnInitDialog to the preview window less 4 pixels, i.e. 300 x
// 260.
int CRasterProcessDlg::previewWidth_ = 0;
int CRasterProcessDlg::previewHeight_ = 0;

namespace {

constexpr int kPreviewWindowWidth = 304;
constexpr int kPreviewWindowHeight = 264;
constexpr int kMargin = 10;
// Colour of the hatch drawn behind the raster, so preview area outside the destination rectangle
// stays visibly empty.
const QColor kHatchColor(195, 240, 195);

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

// The context is the dialog pointer that HookPreview stored in the preview control.
CRasterProcessDlg* Host(void* context)
{
    return static_cast<CRasterProcessDlg*>(context);
}

// The right button is ignored; any other button starts a drag at the pressed point.
void ButtonDown(void* context, CPreviewCtrl*, int button, int x, int y)
{
    if (button != PreviewButton::kRight)
        Host(context)->OnButtonDown(x, y);
}

void ButtonUp(void* context, CPreviewCtrl*, int button, int, int)
{
    if (button != PreviewButton::kRight)
        Host(context)->OnButtonUp();
}

void Move(void* context, CPreviewCtrl*, int x, int y)
{
    Host(context)->OnDragMove(x, y);
}

void Wheel(void* context, CPreviewCtrl*, int delta, int, int)
{
    Host(context)->OnWheel(delta);
}

// All four contexts point at the same dialog, which the callbacks cast back through Host.
void HookPreview(CPreviewCtrl* preview, CRasterProcessDlg* host)
{
    preview->buttonDownContext = preview->buttonUpContext = preview->moveContext = preview->wheelContext = host;
    preview->buttonDownCallback = &ButtonDown;
    preview->buttonUpCallback = &ButtonUp;
    preview->moveCallback = &Move;
    preview->wheelCallback = &Wheel;
}

} // namespace

CRasterProcessDlg::CRasterProcessDlg(RasterImage* source, QWidget* parent) : QDialog(parent), source_(source) {}

// An owned page is told the host is going and then deleted. An unowned page is detached: its
// parent is reset so that Qt's deletion of the dialog's children does not delete it too.
CRasterProcessDlg::~CRasterProcessDlg()
{
    if (page_ && ownsPage_) {
        page_->OnHostDestroy();
        delete page_;
    } else if (page_) {
        page_->hostWindow = nullptr;
        page_->setParent(nullptr);
    }
    page_ = nullptr;
}

void CRasterProcessDlg::SetPage(const QString& caption, uint32_t templateId, CCommonRasterPage* page, bool ownsPage)
{
    caption_ = caption;
    templateId_ = templateId;
    page_ = page;
    ownsPage_ = ownsPage;
}

void CRasterProcessDlg::OnInitDialog()
{
    dragging_ = hScrollShown_ = vScrollShown_ = false;
    sourceLabel_ = new QLabel(Text("ThresholdDlgOrgianlImage", "Original Image"), this);
    processedLabel_ = new QLabel(Text("ThresholdDlgProcessedImage", "Processed Image"), this);
    sourcePreview_ = new CPreviewCtrl(this);
    processedPreview_ = new CPreviewCtrl(this);
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    vBar_ = new QScrollBar(Qt::Vertical, this);
    oneToOne_ = new QPushButton(QStringLiteral("1:1"), this);
    zoomIn_ = new QPushButton(QStringLiteral("+"), this);
    zoomOut_ = new QPushButton(QStringLiteral("-"), this);
    displayArea_ = new QPushButton(Text("ThresholdDlgDisplayArea", "&Display area..."), this);
    ok_ = new QPushButton(Text("ButtonOK", "O&K"), this);
    cancel_ = new QPushButton(Text("ButtonCancel", "&Cancel"), this);
    ok_->setDefault(true);

    // Previews side by side, the processed one with its scroll bars.
    const int labelHeight = 18;
    sourceLabel_->setGeometry(kMargin, kMargin, kPreviewWindowWidth, labelHeight);
    const int previewTop = kMargin + labelHeight;
    sourcePreview_->setGeometry(kMargin, previewTop, kPreviewWindowWidth, kPreviewWindowHeight);
    // The drawn area is 4 pixels smaller than the window in each direction; both buffers are made
    // at that size.
    previewWidth_ = kPreviewWindowWidth - 4;
    previewHeight_ = kPreviewWindowHeight - 4;
    sourcePreview_->CreateBuffer(previewWidth_, previewHeight_, 16);
    processedPreview_->CreateBuffer(previewWidth_, previewHeight_, 16);
    // The processed preview starts at x = 10 + 304 + 10 = 324.
    const int right = kMargin + kPreviewWindowWidth + kMargin;
    processedLabel_->setGeometry(right, kMargin, kPreviewWindowWidth, labelHeight);
    processedPreview_->setGeometry(right, previewTop, previewWidth_ + 4, previewHeight_ + 4);
    const int barSize = 16;
    vBar_->setGeometry(right + previewWidth_ + 4, previewTop, barSize, previewHeight_ + 4);
    // Row below the previews: 28 + 264 + 5 = 297.
    int rowTop = previewTop + kPreviewWindowHeight + 5;
    hBar_->setGeometry(right, rowTop, previewWidth_ + 4, barSize);
    int x = kMargin;
    // The three zoom buttons sit at x = 10, 46 and 82, so the area button lands at 126.
    for (QPushButton* button : {oneToOne_, zoomIn_, zoomOut_}) {
        button->setGeometry(x, rowTop, 32, 24);
        x += 36;
    }
    displayArea_->setGeometry(x + 8, rowTop, 120, 24);
    const int pageTop = rowTop + 24 + kMargin;
    int bottom = pageTop;
    // The page is initialised before it gets the source, so its controls exist when SetSource
    // fills them; it is placed level with the "+" button, below the button row.
    if (page_) {
        page_->setParent(this);
        page_->OnInitDialog();
        page_->hostWindow = this;
        page_->SetSource(source_);
        page_->adjustSize();
        page_->move(zoomIn_->x(), pageTop);
        page_->show();
        bottom = pageTop + page_->height();
    }
    // Without a page: 324 + 300 + 4 + 16 + 10 = 654 pixels wide.
    int width = right + previewWidth_ + 4 + barSize + kMargin;
    if (page_)
        width = std::max(width, page_->x() + page_->width() + kMargin);  // a wide page widens the dialog
    // OK and Cancel are right-aligned: OK starts at width - 200, Cancel at width - 100, each 90
    // wide.
    ok_->setGeometry(width - 2 * (90 + kMargin), bottom + kMargin, 90, 26);
    cancel_->setGeometry(width - 90 - kMargin, bottom + kMargin, 90, 26);
    setFixedSize(width, bottom + 26 + 2 * kMargin);
    if (!caption_.isEmpty())
        setWindowTitle(caption_);

    connect(zoomIn_, &QPushButton::clicked, this, &CRasterProcessDlg::OnZoomIn);
    connect(zoomOut_, &QPushButton::clicked, this, &CRasterProcessDlg::OnZoomOut);
    connect(oneToOne_, &QPushButton::clicked, this, &CRasterProcessDlg::OnOneToOne);
    connect(displayArea_, &QPushButton::clicked, this, &CRasterProcessDlg::OnDisplayArea);
    connect(ok_, &QPushButton::clicked, this, &CRasterProcessDlg::OnOk);
    connect(cancel_, &QPushButton::clicked, this, &CRasterProcessDlg::OnCancel);
    connect(hBar_, &QScrollBar::valueChanged, this, [this] { UpdatePreviews(); });
    connect(vBar_, &QScrollBar::valueChanged, this, [this] { UpdatePreviews(); });
    // Bars first, because UpdatePreviews reads the visible size and bar values. The mouse
    // callbacks are hooked only after the first previews exist.
    UpdateScrollBars();
    UpdatePreviews();
    HookPreview(sourcePreview_, this);
    HookPreview(processedPreview_, this);
}

int CRasterProcessDlg::DoModal()
{
    OnInitDialog();
    const int result = exec() == QDialog::Accepted ? 1 : 2;
    if (page_)
        page_->hostWindow = nullptr;
    return result;
}

// The visible size is the preview size times the scale, in source pixels. Example: scale 1.0 and a
// 1000-pixel-wide source give 300 visible and a bar range of 0 to 700. If the raster is narrower
// than that, the bar is hidden and the visible width becomes source width times scale.
void CRasterProcessDlg::UpdateScrollBars()
{
    const bool hasRaster = source_ && !source_->IsEmpty();
    const int32_t sourceWidth = hasRaster ? source_->Width() : 0;
    const int32_t sourceHeight = hasRaster ? source_->Height() : 0;
    visibleWidth_ = int32_t(previewWidth_ * scale_);
    visibleHeight_ = int32_t(previewHeight_ * scale_);
    // Blocking signals keeps range changes that clamp a bar value from redrawing mid-update;
    // callers redraw afterwards.
    const QSignalBlocker blockH(hBar_), blockV(vBar_);
    hScrollShown_ = visibleWidth_ <= sourceWidth;
    if (!hScrollShown_)
        visibleWidth_ = int32_t(sourceWidth * scale_);
    hBar_->setVisible(hScrollShown_);
    if (hScrollShown_)
        hBar_->setRange(0, sourceWidth - visibleWidth_);
    vScrollShown_ = visibleHeight_ <= sourceHeight;
    if (!vScrollShown_)
        visibleHeight_ = int32_t(sourceHeight * scale_);
    vBar_->setVisible(vScrollShown_);
    if (vScrollShown_)
        vBar_->setRange(0, sourceHeight - visibleHeight_);
    hBar_->setPageStep(0);
    vBar_->setPageStep(0);
    // The title shows the scale to one decimal, e.g. "caption - [Scale: 1.5]".
    if (!caption_.isEmpty())
        setWindowTitle(QStringLiteral("%1 - [Scale: %2]").arg(caption_).arg(scale_, 0, 'f', 1));
}

// Fills the whole buffer white and then hatched, and stretches the raster over it. A focused
// preview gets a dotted outline just inside the destination. Nothing is drawn when BeginDraw gives
// no painter.
void CRasterProcessDlg::DrawPreview(CPreviewCtrl* preview, const RasterImage* raster, const QRect& source,
                                    const QRect& destination)
{
    QPainter* dc = preview->BeginDraw();
    if (!dc)
        return;
    dc->fillRect(0, 0, previewWidth_, previewHeight_, Qt::white);
    dc->fillRect(0, 0, previewWidth_, previewHeight_, QBrush(kHatchColor, Qt::DiagCrossPattern));
    StretchRasterToDC(raster, source, dc, destination);
    if (preview->hasFocus()) {
        dc->setPen(QPen(Qt::black, 1, Qt::DotLine));
        dc->drawRect(destination.adjusted(1, 1, -2, -2));
    }
}

// With a bar, the source slice starts at the bar value and the destination fills the preview.
// Without one, the whole dimension is shown at 1/scale. Example: 200 pixels at scale 2.0 give a
// 100-pixel-wide destination.
void CRasterProcessDlg::UpdatePreviews()
{
    if (!source_ || source_->IsEmpty())
        return;
    QRect source, destination;
    int left = 0, top = 0, right, bottom, destRight, destBottom;
    if (hScrollShown_) {
        left = hBar_->value();
        right = left + visibleWidth_;
        destRight = previewWidth_;
    } else {
        right = source_->Width();
        destRight = int(source_->Width() / scale_);
    }
    if (vScrollShown_) {
        top = vBar_->value();
        bottom = top + visibleHeight_;
        destBottom = previewHeight_;
    } else {
        bottom = source_->Height();
        destBottom = int(source_->Height() / scale_);
    }
    source = QRect(left, top, right - left, bottom - top);
    destination = QRect(0, 0, destRight, destBottom);
    DrawPreview(sourcePreview_, source_, source, destination);
    sourcePreview_->EndDrawAndRefresh();
    if (!page_)
        return;
    // The rectangle is passed as edges (right and bottom, not sizes). previewImage_ holds only the
    // visible region, so it is drawn from its origin. The counter also counts failed process
    // calls.
    const RasterRect rect{left, top, right, bottom};
    ++previewsComputed_;
    if (page_->Process(source_, &previewImage_, &rect, nullptr)) {
        const QRect processed(0, 0, hScrollShown_ ? visibleWidth_ : source_->Width(),
                              vScrollShown_ ? visibleHeight_ : source_->Height());
        DrawPreview(processedPreview_, &previewImage_, processed, destination);
        // Unlike the source preview, this one is not refreshed here; OnPreviewReady repaints it.
        processedPreview_->EndDraw();
    }
}

void CRasterProcessDlg::OnZoomIn()
{
    if (scale_ > 0.1000001) {
        scale_ -= 0.1;
        zoomOut_->setEnabled(true);
        UpdateScrollBars();
        UpdatePreviews();
    } else {
        zoomIn_->setEnabled(false);
    }
}

// Zooming out raises the scale by 0.1 up to 2.0, with the same tolerance and late disabling as
// OnZoomIn.
void CRasterProcessDlg::OnZoomOut()
{
    if (scale_ < 1.999999) {
        scale_ += 0.1;
        zoomIn_->setEnabled(true);
        UpdateScrollBars();
        UpdatePreviews();
    } else {
        zoomOut_->setEnabled(false);
    }
}

void CRasterProcessDlg::OnOneToOne()
{
    scale_ = 1.0;
    zoomIn_->setEnabled(true);
    zoomOut_->setEnabled(true);
    UpdateScrollBars();
    UpdatePreviews();
}

// A positive delta zooms in; zero or negative zooms out.
void CRasterProcessDlg::OnWheel(int delta)
{
    if (delta > 0)
        OnZoomIn();
    else
        OnZoomOut();
}

// The current visible rectangle is offered for change. Only the top-left of the returned rectangle
// is used; QScrollBar::setValue clamps it to the bar range. Signals are blocked so the previews
// are computed once.
void CRasterProcessDlg::OnDisplayArea()
{
    if (!source_ || source_->IsEmpty())
        return;
    const int h = hBar_->value(), v = vBar_->value();
    QRect rect(h, v, visibleWidth_, visibleHeight_);
    if (!SelectRasterArea(*source_, rect, this))
        return;
    const QSignalBlocker blockH(hBar_), blockV(vBar_);
    hBar_->setValue(rect.left());
    vBar_->setValue(rect.top());
    repaint();
    UpdatePreviews();
}

void CRasterProcessDlg::OnButtonDown(int x, int y)
{
    dragging_ = true;
    lastX_ = x;
    lastY_ = y;
}

void CRasterProcessDlg::OnButtonUp()
{
    dragging_ = false;
}

// Dragging left scrolls right by the same number of values, regardless of scale. A step past the
// bar maximum is dropped and the last point is kept, so the next move is measured from it. A step
// below the minimum is clamped.
void CRasterProcessDlg::OnDragMove(int x, int y)
{
    if (!dragging_)
        return;
    bool moved = false;
    const QSignalBlocker blockH(hBar_), blockV(vBar_);
    if (x != lastX_) {
        const int position = hBar_->value() + (lastX_ - x);
        if (position <= hBar_->maximum()) {
            hBar_->setValue(std::max(position, hBar_->minimum()));
            lastX_ = x;
            moved = true;
        }
    }
    if (y != lastY_) {
        const int position = vBar_->value() + (lastY_ - y);
        if (position <= vBar_->maximum()) {
            vBar_->setValue(std::max(position, vBar_->minimum()));
            lastY_ = y;
            moved = true;
        }
    }
    if (moved)
        UpdatePreviews();
}

void CRasterProcessDlg::OnPageChanged()
{
    UpdatePreviews();
}

void CRasterProcessDlg::OnPreviewReady()
{
    repaint();
    processedPreview_->repaint();
}

// The page gets UpdateEffect before accept, while it is still hosted.
void CRasterProcessDlg::OnOk()
{
    if (page_) {
        page_->quiet = true;
        page_->UpdateEffect();
    }
    accept();
}

// Calls QDialog::reject directly, because the overridden reject calls back here.
void CRasterProcessDlg::OnCancel()
{
    if (page_) {
        page_->quiet = true;
        page_->OnHostCancel();
    }
    QDialog::reject();
}

// Escape and other reject paths go through OnCancel, so the page always gets OnHostCancel.
void CRasterProcessDlg::reject()
{
    OnCancel();
}

// Closing the window unhooks the page from the dialog.
void CRasterProcessDlg::closeEvent(QCloseEvent* event)
{
    if (page_)
        page_->hostWindow = nullptr;
    QDialog::closeEvent(event);
}
