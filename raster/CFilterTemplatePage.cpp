/*
 * Builds the filter template page. It holds a list of named templates loaded from and saved to the
 * settings store, and a 5 by 5 grid of coefficient edits whose top-left 3 by 3 block serves a 3 by
 * 3 template. It also has edits for the name, factor and centre. Choosing a template shows it in
 * the controls, and Add, Modify and Delete edit the list and save it at once. Before any hosted
 * processing, ReadControls checks the controls and copies them into the process's working
 * template.
 */
#include "raster/CFilterTemplatePage.h"

#include "controls/CFocusEdit.h"
#include "controls/CImageButton.h"
#include "drawing/LanguageTable.h"
#include "platform/SettingsStore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

// The buttons carry no picture: they draw as standard push buttons.
CImageButton* PlainButton(QWidget* parent)
{
    auto* button = new CImageButton(parent);
    button->SetOwnerDraw(false);
    return button;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

CFilterTemplatePage::CFilterTemplatePage(TemplateProcess* process, SettingsStore* store, QWidget* parent)
    : CCommonRasterPage(process, process ? nullptr : std::make_unique<TemplateProcess>()),
      store_(store ? *store : SettingsStore::User())
{
    setParent(parent);
    // A warning always counts as accepted, while a question counts as accepted only with OK.
    message = [this](const QString& text, bool question) {
        if (!question) {
            QMessageBox::warning(this, windowTitle(), text);
            return true;
        }
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel)
               == QMessageBox::Ok;
    };
    auto* group = new QGroupBox(this);
    auto* layout = new QVBoxLayout(group);
    auto* top = new QHBoxLayout;
    auto* selectLabel = new QLabel(group);
    selectLabel->setObjectName("1308");
    templateBox_ = new QComboBox(group);
    top->addWidget(selectLabel);
    top->addWidget(templateBox_, 1);
    layout->addLayout(top);
    auto* middle = new QHBoxLayout;
    auto* cells = new QGridLayout;
    for (int k = 0; k < 25; ++k) {
        cells_[k] = new CNumberEdit(group);
        cells_[k]->setFixedWidth(52);
        // Cell k sits at row k / 5 and column k % 5, so cell 7 is row 1, column 2.
        cells->addWidget(cells_[k], k / 5, k % 5);
    }
    middle->addLayout(cells);
    auto* fields = new QGridLayout;
    auto* nameLabel = new QLabel(group);
    nameLabel->setObjectName("1309");
    name_ = new CFocusEdit(group);
    auto* factorLabel = new QLabel(group);
    factorLabel->setObjectName("1310");
    factor_ = new CNumberEdit(group);
    apply_ = new QPushButton(group);
    auto* centreLabel = new QLabel(group);
    centreLabel->setObjectName("1311");
    centreX_ = new CNumberEdit(group);
    centreY_ = new CNumberEdit(group);
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(name_, 0, 1, 1, 3);
    fields->addWidget(factorLabel, 1, 0);
    fields->addWidget(factor_, 1, 1, 1, 2);
    fields->addWidget(apply_, 1, 3);
    fields->addWidget(centreLabel, 2, 0, 1, 4);
    fields->addWidget(new QLabel(QStringLiteral("X:"), group), 3, 0);
    fields->addWidget(centreX_, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Y:"), group), 3, 2);
    fields->addWidget(centreY_, 3, 3);
    middle->addLayout(fields);
    layout->addLayout(middle);
    auto* bottom = new QHBoxLayout;
    sizeBox_ = new QComboBox(group);
    add_ = PlainButton(group);
    modify_ = PlainButton(group);
    delete_ = PlainButton(group);
    bottom->addWidget(sizeBox_);
    bottom->addStretch(1);
    bottom->addWidget(add_);
    bottom->addWidget(modify_);
    bottom->addWidget(delete_);
    layout->addLayout(bottom);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);
}

void CFilterTemplatePage::OnInitDialog()
{
    CCommonRasterPage::OnInitDialog();
    findChild<QLabel*>("1308")->setText(Text("SelectTemp", "Select template"));
    findChild<QLabel*>("1309")->setText(Text("TempName", "Name"));
    findChild<QLabel*>("1310")->setText(Text("TempPara", "Parameter"));
    findChild<QLabel*>("1311")->setText(Text("CenterPos", "Center position:"));
    apply_->setText(Text("Apply", "Apply"));
    add_->setText(Text("Add", "Add"));
    modify_->setText(Text("Modify", "Modify"));
    delete_->setText(Text("Delete", "Delete"));
    sizeBox_->addItem(QStringLiteral("3 X 3"));
    sizeBox_->addItem(QStringLiteral("5 X 5"));
    sizeBox_->setCurrentIndex(0);
    // The size box is filled before this, because ShowSelected sets its index from the template.
    LoadTemplates();
    for (const TemplateRecord& record : templates_)
        templateBox_->addItem(QString::fromStdString(record.name));
    if (!templates_.empty())
        templateBox_->setCurrentIndex(0);
    ShowSelected();
    // modified_ starts false here, so UpdateEffect saves only after an Add, Modify or Delete.
    modified_ = false;
    EnableEditing();
    connect(sizeBox_, &QComboBox::activated, this, &CFilterTemplatePage::OnSizeChanged);
    connect(templateBox_, &QComboBox::activated, this, &CFilterTemplatePage::OnTemplateChanged);
    connect(apply_, &QPushButton::clicked, this, &CFilterTemplatePage::OnApply);
    connect(add_, &QPushButton::clicked, this, &CFilterTemplatePage::OnAdd);
    connect(modify_, &QPushButton::clicked, this, &CFilterTemplatePage::OnModify);
    connect(delete_, &QPushButton::clicked, this, &CFilterTemplatePage::OnDelete);
}

void CFilterTemplatePage::EnableEditing()
{
    modify_->setEnabled(!templates_.empty());
    delete_->setEnabled(!templates_.empty());
}

void CFilterTemplatePage::ShowSelected()
{
    // While the page is quiet, the remembered index is kept instead of the combo box's.
    selectedIndex_ = quiet ? selectedIndex_ : templateBox_->currentIndex();
    if (selectedIndex_ >= 0 && selectedIndex_ < int(templates_.size()))
        ShowTemplate(templates_[selectedIndex_]);
    else
        ShowTemplate(TemplateRecord());
}

void CFilterTemplatePage::ShowTemplate(const TemplateRecord& record)
{
    factor_->SetDouble("%.4f", record.factor);
    centreX_->SetInt("%d", record.centreX);
    centreY_->SetInt("%d", record.centreY);
    sizeBox_->setCurrentIndex(record.width == 3 ? 0 : 1);
    // Enables or disables the outer cells for the template's size and posts a page change.
    OnSizeChanged();
    if (record.width == 3) {
        // A 3 by 3 template first sets every cell to 1, so the unused outer cells show 1. It then
        // writes its nine coefficients into the top-left block: coefficient 5 (row 1, column 2)
        // goes to cell 7.
        for (CNumberEdit* cell : cells_)
            cell->SetDouble("%.0f", 1.0);
        for (size_t k = 0; k < record.coefficients.size() && k < 9; ++k)
            cells_[(k / 3) * 5 + k % 3]->SetDouble("%.4f", record.coefficients[k]);
    } else {
        for (size_t k = 0; k < record.coefficients.size() && k < 25; ++k)
            cells_[k]->SetDouble("%.4f", record.coefficients[k]);
    }
    name_->setText(QString::fromStdString(record.name));
}

void CFilterTemplatePage::OnSizeChanged()
{
    const bool five = sizeBox_->currentIndex() == 1;
    for (int k = 0; k < 25; ++k)
        if (k % 5 >= 3 || k / 5 >= 3)
            cells_[k]->setEnabled(five);
    PostPageChanged();
}

void CFilterTemplatePage::OnTemplateChanged()
{
    ShowSelected();
    PostPageChanged();
}

void CFilterTemplatePage::OnApply()
{
    PostPageChanged();
}

bool CFilterTemplatePage::ReadControls()
{
    // A quiet page leaves the working template as it is and counts as valid.
    if (quiet)
        return true;
    const std::string name = name_->text().toStdString();
    if (name.empty()) {
        message(QStringLiteral("name can't empty !"), false);
        return false;
    }
    const int size = sizeBox_->currentIndex() == 1 ? 5 : 3;
    // The stored templates are read back only with their centre inside the template.
    for (CNumberEdit* centre : {centreX_, centreY_}) {
        // For a 3 by 3 template, X and Y must each be 0 to 2.
        if (centre->GetInt() < 0 || centre->GetInt() >= size) {
            message(QStringLiteral("The centre must lie inside the template: X and Y from 0 to %1.").arg(size - 1),
                    false);
            centre->setFocus();
            centre->selectAll();
            return false;
        }
    }
    TemplateRecord& working = Values().working;
    working.name = name;
    working.centreX = centreX_->GetInt();
    working.centreY = centreY_->GetInt();
    working.factor = factor_->GetDouble();
    working.width = working.height = size;
    // The coefficients are sized from the width and height before the cells are read.
    working.AllocateCoefficients();
    for (int k = 0; k < size * size; ++k)
        working.coefficients[k] = cells_[(k / size) * 5 + k % size]->GetDouble();
    return true;
}

int CFilterTemplatePage::FindByName(const std::string& name) const
{
    for (size_t i = 0; i < templates_.size(); ++i)
        if (SameNameIgnoringCase(templates_[i].name, name))
            return int(i);
    return -1;
}

void CFilterTemplatePage::OnAdd()
{
    if (!ReadControls())
        return;
    // A duplicate name refocuses the name edit with its text selected, so it can be retyped.
    if (FindByName(Values().working.name) >= 0) {
        message(QStringLiteral("Name already exist ! please input again"), false);
        name_->setFocus();
        name_->selectAll();
        return;
    }
    // The new template becomes the selection, and the list is saved at once.
    templates_.push_back(Values().working);
    templateBox_->addItem(QString::fromStdString(Values().working.name));
    templateBox_->setCurrentIndex(templateBox_->count() - 1);
    selectedIndex_ = templateBox_->currentIndex();
    SaveTemplates();
    modified_ = true;
    EnableEditing();
}

void CFilterTemplatePage::OnModify()
{
    if (!ReadControls())
        return;
    // The selected template may keep its own name.
    const int selected = templateBox_->currentIndex();
    const int named = FindByName(Values().working.name);
    // A name conflict is reported before the selection is checked; with no valid selection, an
    // unused name changes nothing.
    if (named >= 0 && named != selected) {
        message(QStringLiteral("Name already exist ! please input again"), false);
        name_->setFocus();
        name_->selectAll();
        return;
    }
    if (selected < 0 || selected >= int(templates_.size()))
        return;
    templates_[selected] = Values().working;
    SaveTemplates();
    modified_ = true;
    PostPageChanged();
}

void CFilterTemplatePage::OnDelete()
{
    const int selected = templateBox_->currentIndex();
    if (selected < 0 || selected >= int(templates_.size())) {
        message(QStringLiteral("Please first select a item !"), false);
        return;
    }
    // Declining the question leaves the list unchanged.
    if (!message(QStringLiteral("Delete < %1 >").arg(templateBox_->itemText(selected)), true))
        return;
    templates_.erase(templates_.begin() + selected);
    templateBox_->removeItem(selected);
    // After the last item is deleted, nothing stays selected. With three templates, deleting index
    // 2 leaves a count of 2, so the index becomes -1 and ShowSelected shows a default record.
    templateBox_->setCurrentIndex(selected < templateBox_->count() ? selected : -1);
    modified_ = true;
    SaveTemplates();
    ShowSelected();
    EnableEditing();
    PostPageChanged();
}

bool CFilterTemplatePage::LoadTemplates()
{
    return ::LoadTemplates(store_, templates_);
}

bool CFilterTemplatePage::SaveTemplates()
{
    return ::SaveTemplates(store_, templates_);
}

void CFilterTemplatePage::UpdateEffect()
{
    // Pending list changes are saved on the host's OK. The effect then needs valid controls and a
    // working template that has an effect.
    if (modified_) {
        SaveTemplates();
        modified_ = false;
    }
    hasEffect = ReadControls() && Values().HasEffect();
}

bool CFilterTemplatePage::Process(RasterImage* source, RasterImage* target, const RasterRect* rect,
                                  ProgressSink* progress)
{
    // A hosted run reads and checks the controls first, so an empty name or an outside centre
    // stops both preview and whole runs.
    if (!source || (IsHosted() && !ReadControls()))
        return false;
    return CCommonRasterPage::Process(source, target, rect, progress);
}
