// An owner-drawn push button that shows a bitmap and its window text side by side or one above the
// other. Without the owner-draw style it draws as a standard push button (the filter template page
// places one over its "&Modify" button that way). GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QPixmap>
#include <QPushButton>

#include <cstdint>

class CImageButton : public QPushButton {
    Q_OBJECT
public:
    explicit CImageButton(QWidget* parent = nullptr);
    ~CImageButton() override;

    // A bitmap of the program's resources (a Qt resource path or a file); false leaves none.
    bool LoadBitmap(const QString& resourceName);
    const QPixmap& Bitmap() const { return bitmap_; }
    // BS_OWNERDRAW: on (the default) the button draws its picture and text itself.
    void SetOwnerDraw(bool ownerDraw);

    int16_t imagePosition = 1;  // 1 left of the text, 2 right, 3 above, 4 below
    int16_t spacing = 4;
    int32_t transparent = 0;
    COLORREF maskColour = 0;

    // Paints the button as its owner-draw routine does.
    void DrawItem(QPainter& dc);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap bitmap_;
    bool ownerDraw_ = true;
};
