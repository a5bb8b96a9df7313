// The toolbar bar: one docked bar at the top of the frame whose tabs each hold a toolbar of the menu
// file (those placed -1); only the selected tab's toolbar shows, the others are hidden and disabled.
// The bar neither floats nor moves: it is part of the frame's top edge.
#pragma once

#include <QToolBar>

#include <string>

class CXPTabCtrl;

class CQzTabedReBar : public QToolBar {
    Q_OBJECT

public:
    explicit CQzTabedReBar(QWidget* parent);

    // Adds the child as the last tab with the caption; the first child is shown, later ones wait
    // hidden until their tab is chosen. Always true.
    bool AddBar(QWidget* child, const std::string& caption);
    CXPTabCtrl& Tabs() { return *tabs_; }
    int CurrentTab() const { return currentTab_; }

private:
    void OnSelChange(int index);

    CXPTabCtrl* tabs_ = nullptr;
    int currentTab_ = 0;
};
