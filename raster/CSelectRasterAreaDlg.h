// The select-area dialog: the whole raster fitted to the screen, an outline of the chosen window's
// size following the mouse over it; releasing the left button takes the position (OK), Esc cancels.
//
// The picture is drawn into an off-screen buffer once, at the first timer tick (until then a waiting
// text shows), so that a large raster does not hold up the dialog's appearance. The outline is drawn
// over the buffer with XOR, as on the screen. The handlers are public so that the rules can be
// exercised without a user.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>

class RasterImage;

class CSelectRasterAreaDlg : public QDialog {
    Q_OBJECT
public:
    // The rectangle is in raster pixels: left, top, right, bottom (right and bottom excluded).
    CSelectRasterAreaDlg(const RasterImage* raster, const QRect& selection, QWidget* parent = nullptr);

    // Covers the screen, fits the picture and starts the timer.
    void OnInitDialog();
    void OnTimer();
    // Client coordinates; ignored until the picture is drawn.
    void OnMouseMove(int x, int y);

    QRect Selection() const { return selection_; }
    QRect ImageRect() const { return imageRect_; }
    QSize OutlineSize() const { return outline_; }
    double Scale() const { return scale_; }
    bool IsReady() const { return ready_; }
    const QImage& Buffer() const { return buffer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DrawBuffer();
    void FitPicture(int width, int height);

    const RasterImage* raster_;
    QRect selection_;  // left, top, right, bottom as QRect(left, top, right - left, bottom - top)
    QSize outline_;
    QPoint last_{-1, -1};
    bool drawn_ = false;
    bool ready_ = false;
    QImage buffer_;
    double scale_ = 1.0;
    QRect imageRect_;
};

// Runs the dialog over the raster with the rectangle; on OK the rectangle becomes the chosen one and
// the result is true; on Cancel it keeps its value.
bool SelectRasterArea(const RasterImage& raster, QRect& rect, QWidget* parent = nullptr);
