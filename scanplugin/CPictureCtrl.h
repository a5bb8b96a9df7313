// A snapshot of scale by motion with a crosshair mark the user puts on the feature: left click or the
// arrow keys move the mark, the middle button pans and the wheel zooms.
#pragma once

#include "scanplugin/MemBitmap.h"
#include "scanplugin/ZoomViewport.h"

#include <QImage>
#include <QWidget>

constexpr uint32_t WM_CAM_MARK_MOVED = 0x8032;  // picture control to its dialog: its mark moved

class CPictureCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CPictureCtrl(QWidget* parent = nullptr);

    MemBitmap& GetPicture() { return picture_; }
    bool HasPicture() const { return picture_.GetWidth() > 0; }
    QPoint GetMark() const { return mark_; }
    // To be called once the picture was filled: the mark goes to its centre, the whole picture shows.
    void SetPicture();
    bool SaveMarkedPicture(const std::string& path);
    ZoomViewport& Viewport() { return viewport_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DrawMarked();
    void MarkMoved();

    QImage placeholder_;
    bool dragging_ = false;
    MemBitmap picture_;
    MemBitmap drawBuffer_;
    ZoomViewport viewport_;
    QPoint panAnchor_;
    QPoint mark_;
};
