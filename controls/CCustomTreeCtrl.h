// A tree that drops down under a cell of the property grid as a chooser: the user picks a leaf with
// the mouse, or moves to it with the keys and presses Enter, and the popup hands the leaf's text to
// its owner item and closes. Folders choose nothing; Esc and a click elsewhere close it unchanged.
//
// The owner item creates it with new, sets the owner, places it 100 pixels high under the cell, fills
// it and shows it. The control deletes itself when its window closes, so the owner keeps no pointer
// it would use afterwards. GUI thread only.
#pragma once

#include <QTreeWidget>

class TreeGridItem;

class CCustomTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CCustomTreeCtrl(QWidget* parent = nullptr);
    ~CCustomTreeCtrl() override;

    // The item that receives the chosen text; not owned.
    void SetOwnerItem(TreeGridItem* owner) { owner_ = owner; }
    TreeGridItem* OwnerItem() const { return owner_; }

    // Hands the current item's text to the owner and closes, when the current item is a leaf; a
    // folder or no current item leaves everything as it is.
    void Commit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TreeGridItem* owner_ = nullptr;
};
