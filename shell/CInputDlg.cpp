/*
 * Builds the input dialog from a label, a one-line edit and an OK/Cancel button box, with OK as
 * the default button. The caller fills value, prompt, caption and hiddenInput. DoModal copies them
 * into the widgets and runs the dialog, and accept copies the edit's text back into value.
 * InputDialogRunner connects the engine's command-dialog interface to this window, and
 * RegisterInputDialog makes the factory create one.
 */
#include "shell/CInputDlg.h"

#include "drawing/LanguageTable.h"
#include "shell/InputDialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

CInputDlg::CInputDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Input");
    setFont(QFont("Tahoma", 9));
    promptLabel_ = new QLabel(this);
    edit_ = new QLineEdit(this);
    auto* buttons = new QDialogButtonBox(this);
    okButton_ = buttons->addButton(QString::fromStdString(GetLangString("InputDlgOk", "确定 (&K)", false)), QDialogButtonBox::AcceptRole);
    cancelButton_ = buttons->addButton(QString::fromStdString(GetLangString("InputDlgCancel", "取消 (&C)", false)), QDialogButtonBox::RejectRole);
    okButton_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInputDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CInputDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(promptLabel_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    setMinimumWidth(280);
}

void CInputDlg::OnInitDialog()
{
    edit_->setText(QString::fromStdString(value));
    // The old value starts out selected, so typing replaces it.
    edit_->selectAll();
    promptLabel_->setText(QString::fromStdString(prompt));
    setWindowTitle(QString::fromStdString(caption));
    edit_->setEchoMode(hiddenInput ? QLineEdit::Password : QLineEdit::Normal);
    // The button texts set in the constructor are replaced here by the shared Ok and Cancel
    // strings.
    okButton_->setText(QString::fromStdString(GetLangString("Ok", "确定", true)));
    cancelButton_->setText(QString::fromStdString(GetLangString("Cancel", "取消", true)));
}

int CInputDlg::DoModal()
{
    OnInitDialog();
    // Any result other than Accepted, closing the window included, counts as Cancel and returns 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CInputDlg::accept()
{
    // value changes only on OK; after Cancel it still holds what the caller set.
    value = edit_->text().toStdString();
    QDialog::accept();
}

namespace {

// The plain dialog whose DoModal shows the window on the UI thread.
class InputDialogRunner : public InputDialog {
public:
    int32_t DoModal() override
    {
        CInputDlg dialog;
        dialog.value = value;
        dialog.prompt = prompt;
        dialog.hiddenInput = hiddenInput;
        dialog.caption = caption;
        const int answer = dialog.DoModal();
        // The caller's value is overwritten only when the user pressed OK.
        if (answer == 1)
            value = dialog.value;
        return answer;
    }
};

} // namespace

void RegisterInputDialog()
{
    RegisterCommandDialog(kInputDialog, [] { return std::unique_ptr<CommandDialog>(new InputDialogRunner); });
}
