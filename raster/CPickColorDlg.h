// The colour pick dialog: the raster over the whole screen; moving the mouse over the picture shows
// the pixel's colour at the left, clicking takes it (OK). Esc cancels, Enter takes the current colour.
// The handlers are public so that the rules can be exercised without a user.
#pragma once

#include "drawing/ColorRef.h"

#include <QDialog>
#include <QRect>

class CPreviewCtrl;
class QLabel;
class RasterImage;

class CPickColorDlg : public QDialog {
    Q_OBJECT
public:
    CPickColorDlg(const RasterImage& raster, COLORREF color, QWidget* parent = nullptr);

    // Covers the screen, lays out the panel and the image view and draws the picture.
    void OnInitDialog();
    // Image view coordinates.
    void OnImageMove(int x, int y);
    void OnImageButtonDown(int x, int y);

    COLORREF Color() const { return color_; }
    QRect ImageRect() const { return imageRect_; }
    double Scale() const { return scale_; }
    QString ComponentText(int component) const;  // 0 red, 1 green, 2 blue
    CPreviewCtrl* ImageView() const { return imageView_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The raster pixel under the point, as a colour; false outside the picture.
    bool PixelAt(int x, int y, COLORREF& color) const;
    void ShowColor();
    void DrawPicture();

    const RasterImage& raster_;
    COLORREF color_;
    QRect imageRect_;
    double scale_ = 1.0;
    bool drawn_ = false;
    CPreviewCtrl* swatch_ = nullptr;
    CPreviewCtrl* imageView_ = nullptr;
    QWidget* sidePanel_ = nullptr;
    QLabel* components_[3] = {};
};

// False at once for a 1-bit raster; otherwise runs the dialog and, on OK, writes the picked colour.
bool PickColorFromImage(const RasterImage& raster, COLORREF& color, QWidget* parent = nullptr);
