// An owner-drawn button with a normal and a disabled picture, optional text on a background colour,
// a flat look that shows a raised edge only while the mouse is over it, and a toggle (check) mode.
//
// Used for the picture buttons of the raster processing dialog, the colour replace page and the Set
// Parameter dialog (some of them toggles), and for coloured text buttons of the tracing preferences.
// Setters that return the previous value repaint only when the value changes. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QPixmap>
#include <QPushButton>

#include <cstdint>

class CFlatButton : public QPushButton {
    Q_OBJECT
public:
    explicit CFlatButton(QWidget* parent = nullptr);
    ~CFlatButton() override;

    // Bitmaps of the program's resources (a Qt resource path or a file); false leaves none.
    bool LoadBitmap(const QString& resourceName);
    bool LoadDisabledBitmap(const QString& resourceName);

    int32_t SetToggleMode(int32_t toggle);
    int32_t SetFlat(int32_t flat);
    int16_t SetImagePosition(int16_t position);
    int16_t SetSpacing(int16_t spacing);
    int32_t SetTransparent(int32_t transparent);
    COLORREF SetTransparentColor(COLORREF colour);
    int32_t SetShowText(int32_t show);
    COLORREF SetTextColor(COLORREF colour);
    void SetCheck(int32_t state);
    void SetBackColor(COLORREF colour);

    int32_t GetCheck() const { return checked_; }
    bool IsHover() const { return hover_; }
    COLORREF GetBackColor() const { return backColour_; }

    // Paints the button as its owner-draw routine does.
    void DrawItem(QPainter& dc);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    template <class T>
    T Exchange(T& member, T value);
    const QPixmap& Picture() const;

    QPixmap bitmap_;
    QPixmap disabledBitmap_;
    int32_t checked_ = 0;
    int16_t imagePosition_ = 1;
    int16_t spacing_ = 4;
    int32_t transparent_ = 1;
    COLORREF maskColour_ = 0;
    int32_t showText_ = 0;
    COLORREF textColour_ = 0;
    int32_t toggle_ = 0;
    int32_t flat_ = 1;
    int32_t hover_ = 0;
    COLORREF backColour_ = 0;
    int32_t savedCheck_ = 0;
};
