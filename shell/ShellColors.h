// Colours of the preference (0x00BBGGRR) as Qt colours.
#pragma once

#include "drawing/ColorRef.h"

#include <QColor>

inline QColor ToQColor(COLORREF color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

// Each channel below 235 raised by 20 (the pressed look of a pane).
inline QColor Lightened(const QColor& color)
{
    const auto up = [](int channel) { return channel < 235 ? channel + 20 : channel; };
    return QColor(up(color.red()), up(color.green()), up(color.blue()));
}

// Each channel above 20 lowered by 20.
inline QColor Darkened(const QColor& color)
{
    const auto down = [](int channel) { return channel > 20 ? channel - 20 : channel; };
    return QColor(down(color.red()), down(color.green()), down(color.blue()));
}
