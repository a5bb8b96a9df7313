// The print preview: the physical page as a white sheet over a grey background, with the printed area
// drawn exactly as the printer draws it and cut at the printable area. Zoom and pan with the mouse,
// the wheel, the keys F (fit), P (pan mode) and Z (zoom mode) and a context menu; Esc, Enter or
// "E&xit" leave.
//
// The page is rendered into an image once per zoom level; panning only copies it.
#pragma once

#include "commands/PrintJob.h"

#include <QDialog>
#include <QImage>

#include <cstdint>

class DrawingDatabase;
class QMenu;

class CPrintPreviewDlg : public QDialog {
public:
    explicit CPrintPreviewDlg(QWidget* parent = nullptr);
    ~CPrintPreviewDlg() override;

    // Set by the print dialog before the show.
    DrawingDatabase* database = nullptr;
    PrintRegion region;
    PrintPlacement placement;
    int32_t physicalWidth = 0;
    int32_t physicalHeight = 0;
    int32_t physicalOffsetX = 0;
    int32_t physicalOffsetY = 0;

    // Starts at the fit zoom with the page centred in a client area of the size (the maximised window
    // when shown; tests call it directly).
    void InitView(const QSize& client);
    bool ZoomIn();   // false at the limit
    bool ZoomOut();
    void ZoomFit();
    void SetZoomMode(bool on);
    bool IsZoomMode() const { return zoomMode_; }
    double Zoom() const { return zoom_; }
    double FitZoom() const { return fitZoom_; }
    QPoint Pan() const { return QPoint(panX_, panY_); }
    // The rendered page at the current zoom (rendered now when needed).
    const QImage& PageImage();
    // The cursor slot (AppLocale) for the current state.
    int CursorSlot() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RenderPage();
    void Step(double factor);
    void UpdateCursor();
    void Repaint();

    QImage page_;
    double fitZoom_ = 1.0;
    double zoom_ = 1.0;
    int32_t panX_ = 0;
    int32_t panY_ = 0;
    bool leftDrag_ = false;
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
    bool needsRender_ = true;
    bool zoomMode_ = true;
    bool middleDrag_ = false;
    bool initialised_ = false;
    QMenu* menu_ = nullptr;
};
