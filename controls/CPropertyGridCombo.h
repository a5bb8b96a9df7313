// The property grid's drop-down list: a popup just below the row with one entry per option (a bool
// item's true and false texts). A click, Enter or VK_EXECUTE reports the highlighted entry to the
// grid; Escape and a click elsewhere close it without a choice. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class CPropertyGrid;

class CPropertyGridCombo : public QWidget {
    Q_OBJECT
public:
    // A popup at the screen rectangle; shown by the caller.
    CPropertyGridCombo(CPropertyGrid* grid, const QRect& screenRect);

    void SetColors(COLORREF background, COLORREF text, COLORREF highlight, COLORREF highlightText);
    void SetListFont(const QFont& font) { font_ = font; }
    void AddEntry(const QString& text) { entries_.append(text); }
    const QStringList& Entries() const { return entries_; }
    void SetHighlighted(int index) { highlighted_ = index; }
    int Highlighted() const { return highlighted_; }
    int EntryHeight() const { return rowHeight_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Limited(int index) const;
    void HighlightAt(int y);
    void Report();

    QStringList entries_;
    int highlighted_ = -1;
    QFont font_;
    int rowHeight_ = 16;
    bool tracking_ = false;
    COLORREF background_ = 0xFFFFFF;
    COLORREF text_ = 0;
    COLORREF highlight_ = 0;
    COLORREF highlightText_ = 0xFFFFFF;
    QPointer<CPropertyGrid> grid_;
};
