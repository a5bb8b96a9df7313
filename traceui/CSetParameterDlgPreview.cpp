// The preview of the Set Parameter dialog: a window of the background image thresholded with the
// dialog's threshold, moved by dragging or picking, shown at 1:1 or 1:2, and traced with the options
// shown into the dialog's own preview document.
//
// World coordinates of the preview are client pixels of the preview area (y up). The preview raster
// covers the region, which at 1:2 is twice the area: the picture and the traced entities are both
// placed at 1/zoom world units per raster pixel, so the entities lie on the picture at either zoom.
#include "traceui/CSetParameterDlg.h"

#include "controls/CFlatButton.h"
#include "display/GdiDisplayDevice.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayer.h"
#include "raster/RasterImage.h"
#include "trace/TraceOptions.h"
#include "trace/TraceResult.h"
#include "trace/TraceText.h"
#include "traceui/TraceMessageBox.h"
#include "traceui/TraceRasterChoices.h"
#include "traceui/TraceUiText.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>

#include <algorithm>

namespace {

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Puts the live settings back as they were when it was made.
class SettingsKeeper {
public:
    SettingsKeeper()
    {
        saved_.SetDefaults();
        saved_.Copy(TraceSettings);
    }
    ~SettingsKeeper() { TraceSettings.Copy(saved_); }
    SettingsKeeper(const SettingsKeeper&) = delete;
    SettingsKeeper& operator=(const SettingsKeeper&) = delete;

private:
    TraceOptions saved_;
};

} // namespace

void CSetParameterDlg::PreparePreviewView()
{
    previewDoc_.Reset();
    ViewContext& view = previewDoc_.View();
    view.SetDevice(std::make_unique<GdiDisplayDevice>());
    DisplayDevice* device = view.Device();
    const QSize client = previewArea_->size();
    device->SetBackColor(0xFFFFFF);
    device->Resize(client.width(), client.height());
    // The viewport's bounds are given as left, right, bottom, top.
    view.Transform().SetViewport(0, client.width(), 0, client.height());
    previewImage_->ShowInView(view);
    device->Resize(client.width(), client.height());
    view.Transform().ZoomWindow(Point2d(0, 0), Point2d(client.width(), client.height()));
    view.Transform().SetViewport(0, client.width(), 0, client.height());
    // The picture shows from the start, not only after the first change.
    previewPending_ = true;
}

void CSetParameterDlg::BuildPreviewImage(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const GxImage& source = *sourceImage;
    RasterImage& preview = previewImage_->Raster();
    source.Raster().ThresholdRectScaled(&preview, x, y, width, height, 1.0, previewThreshold_);
    previewImage_->fade = source.fade;
    previewImage_->SetColorIndex(source.ColorIndex());
    previewImage_->SetRgb(source.Rgb());
    previewImage_->insertion = Point2d(0, 0);
    // The raster made may be a pixel short of the rectangle at the image's edge: size by the raster.
    const int32_t columns = preview.IsEmpty() ? width : preview.Width();
    const int32_t rows = preview.IsEmpty() ? height : preview.Height();
    previewImage_->width = static_cast<double>(columns) / zoom_;
    previewImage_->height = static_cast<double>(rows) / zoom_;
}

void CSetParameterDlg::RebuildPreview()
{
    if (!HasRaster()) {
        UpdateControls();
        return;
    }
    region_ = previewArea_->size() * zoom_;
    origin_.setX(std::max(std::min(origin_.x(), sourceSize_.width() - region_.width()), 0));
    origin_.setY(std::max(std::min(origin_.y(), sourceSize_.height() - region_.height()), 0));
    const int32_t width = std::min(sourceSize_.width(), region_.width());
    const int32_t height = std::min(sourceSize_.height(), region_.height());
    BuildPreviewImage(origin_.x(), origin_.y(), width, height);
    previewImage_->ShowInView(previewDoc_.View());
    previewPending_ = true;
    previewArea_->repaint();
    UpdateControls();
}

void CSetParameterDlg::ClearPreview()
{
    previewEntities_.Clear();
    if (GxBlock* block = previewDoc_.CurrentBlock())
        block->Entities().RemoveAll(true);
    // The copies that the preview's undo steps keep are of no use.
    previewDoc_.Undo().Clear();
}

void CSetParameterDlg::PaintPreview(QPainter& painter)
{
    if (rasterMode == kRasterToTrace && HasRaster()) {
        if (previewPending_)
            DrawPreview(painter);
        else
            painter.fillRect(previewArea_->rect(), previewArea_->palette().color(QPalette::Base));
        return;
    }
    const QRect area = previewArea_->rect();
    painter.fillRect(area, previewArea_->palette().color(QPalette::Base));
    painter.setPen(previewArea_->palette().color(QPalette::Text));
    const QString text = UiText("SetDlgNoRaster", "Not open raster file.");
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
}

void CSetParameterDlg::DrawPreview(QPainter& painter)
{
    ViewContext& view = previewDoc_.View();
    DisplayDevice* device = view.Device();
    if (!device)
        return;
    const QSize client = previewArea_->size();
    device->Resize(client.width(), client.height());
    view.BeginRegen(true);
    GxBlock* block = previewDoc_.CurrentBlock();
    for (const ObjectHandle handle : previewEntities_) {
        GxEntity* entity = block ? block->Entities().Find(handle) : nullptr;
        if (!entity)
            continue;
        const GxLayer* layer = entity->Layer();
        if (!view.BeginEntity(entity->ClassName(), handle, layer ? std::string_view(layer->Name()) : "",
                              layer ? layer->Handle() : ObjectHandle(), entity->Rgb(), 0, {}, {}, 0, nullptr))
            continue;
        entity->Draw(view);
        view.EndEntity();
    }
    view.EndRegen();
    device->SetWindowDC(&painter);
    device->Compose(view.Transform(), true, nullptr);
    device->Present();
    device->SetWindowDC(nullptr);
}

void CSetParameterDlg::TracePreview()
{
    if (!HasRaster())
        return;
    WaitCursor wait;
    PreviewTraceResult result;
    {
        SettingsKeeper keeper;
        // A refused value leaves its control focused; the preview runs with what was written.
        ExchangeOptions(true);
        ClearPreview();
        TraceWorldMapping mapping;
        mapping.originX = 0.0;
        mapping.originY = 0.0;
        mapping.pixelWidth = 1.0 / zoom_;
        mapping.pixelHeight = 1.0 / zoom_;
        const bool centreLine = static_cast<CFlatButton*>(Item(1010))->GetCheck() != 0;
        const bool outline = static_cast<CFlatButton*>(Item(1009))->GetCheck() != 0;
        result = TracePreviewRaster(previewImage_->Raster(), sourceImage->Raster(), centreLine, outline, previewDoc_,
                                    previewEntities_, mapping);
    }
    if (result == PreviewTraceResult::kTraced || result == PreviewTraceResult::kFailed)
        RebuildPreview();
    if (result == PreviewTraceResult::kNoMemory)
        TraceMessageBox(this, TraceText("NoMemoryMsg", "Not enough memory to perform operation !"), false);
    else if (result == PreviewTraceResult::kFailed)
        TraceMessageBox(this, TraceText("TracePreviewFailMsg", "The preview could not be traced."), false);
}

void CSetParameterDlg::SetZoom(int16_t zoom)
{
    if (zoom_ == zoom) {
        UpdateControls();
        return;
    }
    zoom_ = zoom;
    ClearPreview();
    RebuildPreview();
}

void CSetParameterDlg::OnPickArea()
{
    if (!HasRaster())
        return;
    QRect area(origin_, region_);
    if (!SelectPreviewArea(this, sourceImage->Raster(), area))
        return;
    ClearPreview();
    origin_ = area.topLeft();
    RebuildPreview();
}

void CSetParameterDlg::MoveOriginBy(int dx, int dy)
{
    origin_ += QPoint(dx * zoom_, dy * zoom_);
}

void CSetParameterDlg::PreviewButtonDown(int button, int x, int y)
{
    if (rasterMode != kRasterToTrace || !HasRaster() || button != 0)
        return;
    lastDrag_ = QPoint(x, y);
    dragging_ = true;
    previewArea_->setCursor(Qt::ClosedHandCursor);
}

void CSetParameterDlg::PreviewMouseMove(int x, int y)
{
    if (!dragging_)
        return;
    ClearPreview();
    MoveOriginBy(lastDrag_.x() - x, lastDrag_.y() - y);
    RebuildPreview();
    previewArea_->setCursor(Qt::ClosedHandCursor);
    lastDrag_ = QPoint(x, y);
}

void CSetParameterDlg::PreviewButtonUp(int button, int x, int y)
{
    if (!dragging_ || button != 0)
        return;
    dragging_ = false;
    previewArea_->setCursor(Qt::OpenHandCursor);
    if (QPoint(x, y) != lastDrag_) {
        ClearPreview();
        MoveOriginBy(lastDrag_.x() - x, lastDrag_.y() - y);
        RebuildPreview();
    }
}
