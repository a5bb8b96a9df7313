// Control ids and window texts of dialog controls.
//
// Dialogs find their controls by number (a buddy edit, the OK button): a Qt widget carries its id as
// a property. Window text is the one text a control shows: an edit's contents, a label's or a
// button's caption, a top-level window's title.
#pragma once

#include <QString>

class QWidget;

void SetDlgCtrlID(QWidget* control, int id);
// 0 for a widget without an id.
int GetDlgCtrlID(const QWidget* control);
// The first child of the parent (at any depth) with that id; null when there is none.
QWidget* GetDlgItem(const QWidget* parent, int id);

void SetWindowText(QWidget* control, const QString& text);
QString GetWindowText(const QWidget* control);
