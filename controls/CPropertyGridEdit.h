// The property grid's in-place edit: laid over the value column of the selected row. Enter hands
// the text to the grid and keeps the edit open; losing the focus hands it over and closes the edit;
// Escape puts the starting text back first. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QLineEdit>
#include <QPointer>

class CPropertyGrid;

class CPropertyGridEdit : public QLineEdit {
    Q_OBJECT
public:
    // Takes the starting text, the focus and the caret at the end.
    CPropertyGridEdit(CPropertyGrid* grid, const QRect& rect, const QString& text);

    void SetColors(COLORREF background, COLORREF text);
    const QString& StartingText() const { return startingText_; }

    bool arrowsLeave = false;  // arrows and page keys give the focus back to the grid

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Gives the focus to the grid, which commits the text.
    void LeaveToGrid();
    // The text to the grid, once; then the edit hides.
    void HandOver();

    QString startingText_;
    QRect rect_;
    QPointer<CPropertyGrid> grid_;
    bool handedOver_ = false;
};
