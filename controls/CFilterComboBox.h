// A combo box whose edit part is a CLockableEdit, so that its owner can filter what is typed into the
// combo or lock it. GUI thread only.
#pragma once

#include "controls/CLockableEdit.h"

#include <QComboBox>

class CFilterComboBox : public QComboBox {
    Q_OBJECT
public:
    // A drop-down combo (with an edit part) or, with dropDown false, a drop list without one.
    explicit CFilterComboBox(QWidget* parent = nullptr, bool dropDown = true);
    ~CFilterComboBox() override;

    // Puts the edit on the combo's edit part; a combo without an edit part gets no filtering.
    void PreSubclassWindow();
    void SetCharFilter(void* context, CharFilterProc filter);
    void SetReadOnly(bool locked);
    CLockableEdit* Edit() const { return edit_; }

private:
    CLockableEdit* edit_;
};

