// A static control that fills itself with one colour, or paints nothing at all (not even a
// background) while it is not shown. The layer page sets both members and repaints it.
#pragma once

#include "drawing/ColorRef.h"

#include <QWidget>

#include <cstdint>

class CColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit CColorSwatch(QWidget* parent = nullptr);
    ~CColorSwatch() override;

    COLORREF colour = 0xFFFFFF;
    uint8_t shown = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
