// The in-place edit box of the tree list: placed over a cell, it takes the focus, commits when it
// loses it (Enter gives the focus back to the list), cancels on Esc, reports the result to the list
// (CTreeListCtrl::OnEndLabelEdit, a null text when cancelled) and deletes itself. The list creates it
// and keeps no pointer. GUI thread only.
#pragma once

#include <QLineEdit>

class CTreeListCtrl;

class CTreeListEdit : public QLineEdit {
    Q_OBJECT
public:
    CTreeListEdit(CTreeListCtrl* list, int row, int column, const QString& text, int id);

    // Takes the list's font, shows the initial text with the caret at its start and takes the focus.
    void Start();
    bool IsCancelled() const { return cancelled_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void WidenToText();
    void Finish();

    CTreeListCtrl* list_;
    int row_;
    int column_;
    QString initialText_;
    bool cancelled_ = false;
    bool finished_ = false;
};
