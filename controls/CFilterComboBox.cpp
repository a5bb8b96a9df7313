/*
 * Gives a combo box a lockable edit as its edit part and passes the character filter and the lock
 * through to that edit.
 */
#include "controls/CFilterComboBox.h"

CFilterComboBox::CFilterComboBox(QWidget* parent, bool dropDown) : QComboBox(parent), edit_(new CLockableEdit(this))
{
    edit_->hide();
    setEditable(dropDown);
    PreSubclassWindow();
}

CFilterComboBox::~CFilterComboBox() = default;

void CFilterComboBox::PreSubclassWindow()
{
    // The edit is created hidden; only an editable combo takes it and shows it, and calling again
    // changes nothing.
    if (isEditable() && lineEdit() != edit_) {
        setLineEdit(edit_);
        edit_->show();
    }
}

void CFilterComboBox::SetCharFilter(void* context, CharFilterProc filter) { edit_->SetCharFilter(context, filter); }

void CFilterComboBox::SetReadOnly(bool locked)
{
    if (edit_->IsLocked() != locked)
        edit_->SetLocked(locked);
}
