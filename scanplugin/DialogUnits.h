// Dialog units of the plug-in's dialog layouts ("MS Shell Dlg" 8: a unit is a quarter of the average
// character width, 6 pixels, across, and an eighth of the character height, 13 pixels, down).
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

inline QRect Dlu(int x, int y, int width, int height)
{
    return QRect(x * 3 / 2, y * 13 / 8, width * 3 / 2, height * 13 / 8);
}

inline QSize DluSize(int width, int height)
{
    return QSize(width * 3 / 2, height * 13 / 8);
}

// A control's dialog id as its object name, so a script or a test finds each control of a step by id.
template <typename Control>
Control* WithControlId(Control* control, int id)
{
    control->setObjectName(QString::number(id));
    return control;
}
