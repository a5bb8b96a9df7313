// The input dialog: one line of text under a prompt, with the caller's title.
//
// UI thread only. Commands never make it themselves: they fill an InputDialog (shell/InputDialog.h)
// and run it through CmdDoModal; RegisterInputDialog lets the factory answer with a plain dialog
// whose DoModal shows this window.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class CInputDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInputDlg(QWidget* parent = nullptr);

    // Set before DoModal; value holds the typed text afterwards.
    std::string value;
    std::string prompt;
    bool hiddenInput = false;
    std::string caption;

    // Shows value, prompt and caption, the button texts and the hidden-input echo.
    void OnInitDialog();
    // Runs the dialog modally: 1 for OK, 2 for Cancel.
    int DoModal();

    QLineEdit* Edit() const { return edit_; }
    QLabel* PromptLabel() const { return promptLabel_; }
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }

    void accept() override;

private:
    QLabel* promptLabel_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Registers the window as the command dialog kInputDialog.
void RegisterInputDialog();
