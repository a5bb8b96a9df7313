// A tab control whose tabs and body pane take the look of the running desktop style, with the tabs on
// any of the four sides (labels of left and right tabs run vertically).
//
// The tabbed control bar of the main frame holds one and adds a window per tab (the Property and
// Layers tabs). Painting is the style's (QStyle), which draws every side itself, so nothing is
// rendered off screen and turned. GUI thread only.
#pragma once

#include <QImage>
#include <QTabWidget>

class CXPTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    // Where the tabs are.
    enum Side { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };
    static constexpr int kPictureWidth = 16;

    explicit CXPTabCtrl(QWidget* parent = nullptr);

    int GetSide() const;
    void SetSide(int side);
    // Builds the tab pictures from a strip of 16-pixel-wide pictures with magenta as the transparent
    // colour; only once, and only while there are none. False when nothing was built.
    bool InitImageList(const QImage& strip);
    int PictureCount() const { return int(pictures_.size()); }
    // Shows picture `picture` (-1: none) on a tab.
    void SetTabPicture(int tab, int picture);
    // The selection before the last change; -1 until the selection first changes.
    int PreviousSelection() const { return previousSelection_; }

    // Set at construction and never changed: the style's themed painting is used.
    bool themed = true;

private:
    std::vector<QPixmap> pictures_;
    int previousSelection_ = -1;
    int currentSelection_ = -1;
};
