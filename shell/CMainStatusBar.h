// The status bar of the main window: six panes. Pane 0 carries status texts (and, while an operation
// runs, gives way to the progress label and bar of the frame's simple mode); panes 2, 3 and 4 are the
// owner-drawn Ortho, OSnap and Highlight toggles. The bar itself only turns mouse actions on a pane
// into messages to the main window and hands the drawing of owner-drawn panes to it.
#pragma once

#include <QRect>
#include <QStatusBar>

#include <cstdint>

class MessageTarget;
class QPainter;

// What WM_CAD_DRAW_PANE's lParam points to.
struct PaneDrawing {
    int pane = 0;
    QPainter* painter = nullptr;
    QRect rect;
};

class CMainStatusBar : public QStatusBar {
public:
    static constexpr int kPaneCount = 6;

    // Messages go to `mainWindow` (sent).
    CMainStatusBar(QWidget* parent, MessageTarget* mainWindow);

    void SetMainWindow(MessageTarget* mainWindow) { mainWindow_ = mainWindow; }

    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    void SetPaneWidth(int pane, int width);
    int PaneWidth(int pane) const;
    // The pop-out (raised) look or the plain one.
    void SetPaneRaised(int pane, bool raised);
    bool IsPaneRaised(int pane) const;
    // The pane is drawn by the main window (WM_CAD_DRAW_PANE).
    void SetPaneOwnerDrawn(int pane, bool ownerDrawn);
    // The pane's rectangle in the bar's coordinates.
    QRect PaneRect(int pane) const;
    // The first pane from 1 on whose rectangle holds the point; -1 for none (pane 0 is never hit).
    int HitTest(const QPoint& point) const;

    // Simple mode: one text across the bar instead of the panes.
    void SetSimple(bool simple);
    bool IsSimple() const { return simple_; }
    void SetSimpleText(const QString& text);
    QString SimpleText() const;

    // The frame's messages are sent to this target (the main window).
    MessageTarget* MainWindow() const { return mainWindow_; }

    class Pane;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Pane* panes_[kPaneCount] = {};
    class QLabel* simpleLabel_ = nullptr;
    MessageTarget* mainWindow_ = nullptr;
    bool simple_ = false;
};
