/*
 * Implements the name dialog. The caller fills the public fields, and DoModal then runs Initialise
 * and the modal loop, returning 1 for OK and 2 otherwise. After 1, name holds the accepted text.
 * OK stays disabled while the text is empty.
 */
#include "traceui/CInputNameDlg.h"

#include "trace/TraceText.h"
#include "traceui/TraceMessageBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CInputNameDlg::CInputNameDlg(QWidget* parent)
    : QDialog(parent),
      promptLabel_(new QLabel(this)),
      combo_(new QComboBox(this)),
      ok_(new QPushButton(this)),
      cancel_(new QPushButton(this))
{
    setWindowTitle(tr("Name"));
    combo_->setEditable(true);
    // With NoInsert, a typed name is not added to the list.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // A typed prefix of a listed name stays what was typed.
    combo_->setCompleter(nullptr);
    combo_->setMinimumWidth(260);
    ok_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(promptLabel_);
    layout->addWidget(combo_);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &CInputNameDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CInputNameDlg::reject);
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this, &CInputNameDlg::OnTextEdited);
    connect(combo_, &QComboBox::textActivated, this, [this](const QString&) { OnListClosed(); });
}

CInputNameDlg::~CInputNameDlg() = default;

void CInputNameDlg::Initialise()
{
    if (initialised_)
        return;
    initialised_ = true;
    promptLabel_->setText(QString::fromStdString(prompt));
    for (const std::string& entry : names)
        combo_->addItem(QString::fromStdString(entry));
    // No entry starts selected, and the edit starts with the preset name; OK is enabled only when
    // that name is not empty.
    combo_->setCurrentIndex(-1);
    combo_->setEditText(QString::fromStdString(name));
    ok_->setText(QString::fromStdString(TraceText("ButtonOK", "O&K")));
    cancel_->setText(QString::fromStdString(TraceText("ButtonCancel", "&Cancel")));
    combo_->setFocus();
    ok_->setEnabled(!combo_->currentText().isEmpty());
}

int CInputNameDlg::DoModal()
{
    Initialise();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CInputNameDlg::OnTextEdited(const QString& text)
{
    ok_->setEnabled(!text.isEmpty());
}

void CInputNameDlg::OnListClosed()
{
    // After an entry is activated from the list, OK follows whether the combo has a current index.
    ok_->setEnabled(combo_->currentIndex() >= 0);
}

void CInputNameDlg::accept()
{
    const QString text = combo_->currentText();
    // An empty text keeps the dialog open. A listed name that matches without letter case asks the
    // overwrite question, and any answer but Yes keeps the dialog open. name then takes the text
    // as typed, in its own letter case.
    if (text.isEmpty())
        return;
    for (int i = 0; i < combo_->count(); ++i) {
        if (combo_->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            if (TraceMessageBox(this, overwriteQuestion, true) != kTraceBoxYes)
                return;
            break;
        }
    }
    name = text.toStdString();
    QDialog::accept();
}
