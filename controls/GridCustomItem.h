// A row of the property grid whose value is of its owner's own kind: the owner implements this
// interface and inserts the item with CPropertyGrid::InsertCustomItem.
//
// The grid calls the item on the GUI thread with the item's value rectangle in the grid's client
// coordinates; it never deletes the item, so the owner keeps it alive while the grid holds it.
#pragma once

#include <QRect>
#include <QString>

class CPropertyGrid;
class QPainter;

class GridCustomItem {
public:
    virtual ~GridCustomItem() = default;

    // The editor kind (CPropertyGrid::EditorKind): 0 the item handles clicks itself, 1 in-place edit,
    // 2 its own drop-down, 3 its own editing behind the "..." button.
    virtual int GetEditKind() = 0;
    // Paints the value area; the grid saves and restores the painter around the call and has selected
    // its normal font and the value colour.
    virtual void DrawValue(QPainter& dc, const QRect& rect, bool selected) = 0;
    // The grid takes the item's reference copy.
    virtual void OnSaveReference() {}
    // Kind 0: true captures the mouse until the button is released.
    virtual bool OnButtonDown(const QRect& rect, QPoint point) { (void)rect; (void)point; return false; }
    virtual void OnMouseMove(const QRect& rect, QPoint point) { (void)rect; (void)point; }
    virtual void OnButtonUp(const QRect& rect, QPoint point) { (void)rect; (void)point; }
    // Kind 1: the text the in-place edit starts with, and the committed text (true when taken).
    virtual QString GetEditText() { return QString(); }
    virtual bool SetEditText(const QString& text) { (void)text; return false; }
    // Kind 2: opens the item's drop-down over the row's value column (button included).
    virtual void ShowDropDown(const QRect& rect) { (void)rect; }
    // Kind 3: runs the item's editing; true when the value changed.
    virtual bool OnEditButton() { return false; }

    CPropertyGrid* owner = nullptr;  // set by InsertCustomItem
};
