/*
 * Edits one width series held in series_, with the combo box naming the stored series it came
 * from. Initialise runs on the first show and loads the tracer's current series, and ShowSeries
 * copies its unit, policy and widths into the widgets. Any edit to the list or the radio buttons
 * clears the combo through MarkChanged, so the page stops naming a stored series. Save reads the
 * widgets back into series_ through CollectSeries and stores it under a name from CInputNameDlg.
 * Delete removes a stored series and clears the tracer's series when the names match.
 */
#include "traceui/CWidthPage.h"

#include "trace/TraceOptions.h"
#include "trace/TraceText.h"
#include "traceui/CInputNameDlg.h"
#include "traceui/TraceMessageBox.h"
#include "traceui/TraceUiText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

namespace {

QString WidthText(double width)
{
    char text[64];
    // Four decimals are always written, so a width of 0.5 is listed as 0.5000.
    std::snprintf(text, sizeof(text), "%-.4f", width);
    return QString::fromLatin1(text);
}

bool IsDefaultName(const QString& name)
{
    // The comparison ignores case, so "default" is also protected from Delete.
    return name.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0;
}

} // namespace

CWidthPage::CWidthPage(QWidget* parent)
    : QWidget(parent),
      combo_(new QComboBox(this)),
      list_(new QListWidget(this)),
      edit_(new QLineEdit(this)),
      addItem_(new QPushButton(this)),
      delItem_(new QPushButton(this)),
      save_(new QPushButton(this)),
      delete_(new QPushButton(this)),
      units_(new QButtonGroup(this)),
      policies_(new QButtonGroup(this))
{
    // QListWidget sorts by item text, so "10.0000" is listed before "2.0000".
    list_->setSortingEnabled(true);
    edit_->setValidator(MakeUnsignedRealValidator(edit_));

    auto* nameLabel = new QLabel(UiText("PreferDlgWidthSeriesName", "Name"), this);
    save_->setText(UiText("PreferDlgWidthSeriesSave", "Save &as..."));
    delete_->setText(UiText("PreferDlgWidthSeriesDel", "D&elete"));
    addItem_->setText(UiText("PreferDlgWidthSeriesAddItem", "&Add item"));
    delItem_->setText(UiText("PreferDlgWidthSeriesDelItem", "&Del item"));

    auto* unitBox = new QGroupBox(UiText("PreferDlgUnitCap", "Units"), this);
    auto* unitLayout = new QVBoxLayout(unitBox);
    const std::pair<const char*, const char*> unitTexts[] = {
        {"UnitNameInch", "Inch"}, {"UnitNamecm", "cm"}, {"UnitNamemm", "mm"}, {"UnitNamePixel", "Pixel"}};
    // Each radio's id is the unit value itself (0 to 3), and ShowSeries and CollectSeries rely on
    // that.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(UiText(unitTexts[i].first, unitTexts[i].second), unitBox);
        units_->addButton(radio, i);
        unitLayout->addWidget(radio);
    }
    auto* policyBox = new QGroupBox(UiText("PreferDlgMoreWidthCap", "More width"), this);
    auto* policyLayout = new QVBoxLayout(policyBox);
    const std::pair<const char*, const char*> policyTexts[] = {{"PreferDlgMoreWidthShrink", "Shrink to maxwidth"},
                                                               {"PreferDlgMoreWidthKeep", "Keep original width"},
                                                               {"PreferDlgMoreWidthEqual", "Equal space"}};
    // The ids 0 to 2 are the MoreWidth values stored in the series.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(UiText(policyTexts[i].first, policyTexts[i].second), policyBox);
        policies_->addButton(radio, i);
        policyLayout->addWidget(radio);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(nameLabel);
    top->addWidget(combo_, 1);
    top->addWidget(save_);
    top->addWidget(delete_);
    auto* itemButtons = new QVBoxLayout;
    itemButtons->addWidget(edit_);
    itemButtons->addWidget(addItem_);
    itemButtons->addWidget(delItem_);
    itemButtons->addWidget(unitBox);
    itemButtons->addWidget(policyBox);
    itemButtons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(itemButtons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);

    // activated fires only on a user's choice, so the setCurrentIndex calls elsewhere never reload
    // the series.
    connect(combo_, &QComboBox::activated, this, &CWidthPage::OnSeriesChosen);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { addItem_->setEnabled(!text.isEmpty()); });
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { delItem_->setEnabled(!list_->selectedItems().isEmpty()); });
    connect(addItem_, &QPushButton::clicked, this, &CWidthPage::OnAddItem);
    connect(delItem_, &QPushButton::clicked, this, &CWidthPage::OnDelItem);
    connect(save_, &QPushButton::clicked, this, &CWidthPage::OnSave);
    connect(delete_, &QPushButton::clicked, this, &CWidthPage::OnDelete);
    // Clicking any radio counts as an edit, even a click on the button that is already checked.
    connect(units_, &QButtonGroup::idClicked, this, [this](int) { MarkChanged(); });
    connect(policies_, &QButtonGroup::idClicked, this, [this](int) { MarkChanged(); });
}

CWidthPage::~CWidthPage() = default;

void CWidthPage::showEvent(QShowEvent* event)
{
    Initialise();
    QWidget::showEvent(event);
}

void CWidthPage::Initialise()
{
    // Later shows return here, so switching tabs keeps the page's unsaved edits.
    if (initialised_)
        return;
    initialised_ = true;
    std::vector<std::string> names;
    WidthSeries::GetNames(names);
    for (const std::string& name : names)
        combo_->addItem(QString::fromStdString(name));
    std::string current = TraceSettings.s_WidthSeries.GetName();
    // When the tracer names no series, the first stored name is used; with no stored names,
    // current stays empty.
    if (current.empty() && !names.empty())
        current = names.front();
    // MatchFixedString ignores case; if the name is not found, the index is -1 and the combo shows
    // nothing while series_ still loads.
    combo_->setCurrentIndex(combo_->findText(QString::fromStdString(current), Qt::MatchFixedString));
    series_.Load(current);
    ShowSeries();
    addItem_->setEnabled(!edit_->text().isEmpty());
    delItem_->setEnabled(!list_->selectedItems().isEmpty());
}

void CWidthPage::ShowSeries()
{
    // If the stored value has no button, button() returns null and the previous check stays.
    if (QAbstractButton* unit = units_->button(series_.Unit))
        unit->setChecked(true);
    if (QAbstractButton* policy = policies_->button(series_.MoreWidth))
        policy->setChecked(true);
    list_->clear();
    for (double width : series_.Widths())
        list_->addItem(WidthText(width));
    delete_->setEnabled(!IsDefaultName(QString::fromStdString(series_.GetName())));
}

void CWidthPage::MarkChanged()
{
    combo_->setCurrentIndex(-1);
    delete_->setEnabled(false);
}

void CWidthPage::OnSeriesChosen(int index)
{
    if (index < 0) {
        delete_->setEnabled(false);
        return;
    }
    series_.Load(combo_->itemText(index).toStdString());
    ShowSeries();
}

void CWidthPage::OnAddItem()
{
    // A rejected entry leaves the list unchanged. An accepted entry is added as typed, not
    // reformatted, and duplicates are not refused.
    if (!ParseUiReal(edit_->text())) {
        edit_->setFocus();
        TraceMessageBox(this, TraceText("InvalidDataMsg", "Invalid data !"), false);
        return;
    }
    list_->addItem(edit_->text());
    MarkChanged();
}

void CWidthPage::OnDelItem()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected item is removed; deleting a QListWidgetItem also takes it out of its
    // list.
    delete selected.front();
    MarkChanged();
}

void CWidthPage::CollectSeries()
{
    // checkedId is -1 when no button is checked, and then the series keeps its old unit and
    // policy.
    series_.Unit = units_->checkedId() >= 0 ? units_->checkedId() : series_.Unit;
    series_.SetMoreWidth(policies_->checkedId() >= 0 ? policies_->checkedId() : series_.MoreWidth);
    // The widths are rebuilt in the list's sorted text order, and any entry that fails ParseUiReal
    // is dropped.
    series_.Clear();
    for (int i = 0; i < list_->count(); ++i) {
        if (const auto width = ParseUiReal(list_->item(i)->text()))
            series_.AddWidth(*width);
    }
}

void CWidthPage::OnSave()
{
    CInputNameDlg dialog(this);
    dialog.prompt = TraceText("PreferDlgNewSeries", "New Width Series");
    dialog.overwriteQuestion = TraceText("PreferDlgNewSeriesErrMsg", "The width series already exist.\nOverwrite it?");
    // The existing names let the name dialog ask the overwrite question.
    for (int i = 0; i < combo_->count(); ++i)
        dialog.names.push_back(combo_->itemText(i).toStdString());
    if (RunNameDialog(dialog) != 1)
        return;
    // The widgets are read only after a name has been accepted, so a cancelled dialog leaves
    // series_ as it was.
    CollectSeries();
    series_.SetName(dialog.name);
    // If saving fails, series_ already carries the new name and contents, but the combo is left
    // unchanged.
    if (!series_.Save())
        return;
    const QString name = QString::fromStdString(dialog.name);
    int index = combo_->findText(name, Qt::MatchFixedString);
    // An overwritten name reuses its combo entry; a new name is appended and selected.
    if (index < 0) {
        combo_->addItem(name);
        index = combo_->count() - 1;
    }
    combo_->setCurrentIndex(index);
    delete_->setEnabled(!IsDefaultName(name));
}

void CWidthPage::OnDelete()
{
    const int index = combo_->currentIndex();
    if (index < 0)
        return;
    // The button stays disabled if the user answers No, although the series remains selected.
    delete_->setEnabled(false);
    if (TraceMessageBox(this, TraceText("PreferDlgDelSeriesMsg", "OK to delete the width series and lose these values?"),
                        true)
        != kTraceBoxYes)
        return;
    const std::string name = combo_->itemText(index).toStdString();
    // The tracer's live series is emptied when it is the one being deleted.
    if (TraceSettings.s_WidthSeries.GetName() == name)
        TraceSettings.s_WidthSeries.Clear();
    WidthSeries::Delete(name);
    combo_->removeItem(index);
    // The page then names and shows no series, but series_ still holds the deleted contents until
    // another series is chosen.
    combo_->setCurrentIndex(-1);
    list_->clear();
    edit_->clear();
}

void CWidthPage::OnOK()
{
    // The reload runs whether or not this page was ever shown, so unsaved edits never reach the
    // tracer.
    TraceSettings.s_WidthSeries.Reload();
}
