// The in-place drop-down list of the tree list's kind-4 cells: it opens with the column's options,
// commits the selected entry when it loses the focus (picking an entry or closing the list gives the
// focus back to the list), cancels on Esc and deletes itself. Without a selected entry it reports
// nothing. The list creates it and keeps no pointer. GUI thread only.
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

class CTreeListCtrl;

class CTreeListCombo : public QComboBox {
    Q_OBJECT
public:
    CTreeListCombo(CTreeListCtrl* list, int row, int column, const std::vector<std::string>& options, int id);

    // Takes the list's font, adds the options, takes the focus, drops the list down and selects the
    // first entry that begins with the cell text.
    void Start(const QString& cellText);
    // The user picks an entry: it is selected and the list closes, which commits it.
    void Pick(int index);
    bool IsCancelled() const { return cancelled_; }
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Finish();

    CTreeListCtrl* list_;
    int row_;
    int column_;
    std::vector<std::string> options_;
    bool cancelled_ = false;
    bool finished_ = false;
};
