// Asks for the name under which something is stored (a chart type, a width or an angle series): the
// existing names are offered in a combo box, a new one can be typed; reusing an existing name (letter
// case ignored) asks the overwrite question first.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

class CInputNameDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInputNameDlg(QWidget* parent = nullptr);
    ~CInputNameDlg() override;

    // Set before the run.
    std::string overwriteQuestion;
    std::string prompt;
    std::vector<std::string> names;
    // The entered name after OK.
    std::string name;

    // Fills the controls from the settings (done when shown).
    void Initialise();
    int DoModal();

    QComboBox* NameCombo() const { return combo_; }
    QPushButton* OkButton() const { return ok_; }
    QLabel* PromptLabel() const { return promptLabel_; }

    void accept() override;

private:
    void OnTextEdited(const QString& text);
    void OnListClosed();

    QLabel* promptLabel_;
    QComboBox* combo_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool initialised_ = false;
};
