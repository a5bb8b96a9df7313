/*
 * Lets the user pick a stored width series and shows the widths and unit of the chosen one; the
 * choice is left in the public name. DoModal first runs Initialise once, which fills the combo
 * with its signals blocked, takes the first series and shows its values. After that, each combo
 * change goes through OnSeriesChosen, which loads the named series again in ShowValues.
 */
#include "traceui/CSelectLayerBasisDlg.h"

#include "trace/TraceText.h"
#include "trace/WidthSeries.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

namespace {

// Looks up the text for the key through TraceText, falling back to the English text.
QString Text(const char* key, const char* fallback)
{
    return QString::fromStdString(TraceText(key, fallback));
}

} // namespace

CSelectLayerBasisDlg::CSelectLayerBasisDlg(QWidget* parent)
    : QDialog(parent),
      seriesLabel_(new QLabel(this)),
      series_(new QComboBox(this)),
      valuesLabel_(new QLabel(this)),
      unitsLabel_(new QLabel(this)),
      unit_(new QLabel(QStringLiteral("UnitVal"), this)),
      values_(new QListWidget(this)),
      ok_(new QPushButton(this)),
      cancel_(new QPushButton(this))
{
    seriesLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unitsLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The widths are only shown; no item can be selected.
    values_->setSelectionMode(QAbstractItemView::NoSelection);
    ok_->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(seriesLabel_, 0, 0);
    grid->addWidget(series_, 0, 1);
    grid->addWidget(valuesLabel_, 1, 0, 1, 2);
    grid->addWidget(values_, 2, 0, 1, 2);
    grid->addWidget(unitsLabel_, 3, 0);
    grid->addWidget(unit_, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(360, 320);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(series_, &QComboBox::currentIndexChanged, this, &CSelectLayerBasisDlg::OnSeriesChosen);
}

CSelectLayerBasisDlg::~CSelectLayerBasisDlg() = default;

void CSelectLayerBasisDlg::Initialise()
{
    if (initialised_)
        return;
    initialised_ = true;
    std::vector<std::string> names;
    WidthSeries::GetNames(names);
    {
        // Blocked so that adding the items and setting the index do not call OnSeriesChosen; name
        // is set directly below instead.
        const QSignalBlocker block(series_);
        for (const std::string& entry : names)
            series_->addItem(QString::fromStdString(entry));
        // With no stored series there is no current item, and name keeps whatever the caller put
        // in it.
        series_->setCurrentIndex(names.empty() ? -1 : 0);
    }
    if (!names.empty())
        name = names.front();
    // ShowValues loads whatever name holds, which is the caller's value or empty when the list is
    // empty.
    ShowValues();
    setWindowTitle(Text("SelLayersDlgCap", "Select basis for separating layers"));
    unitsLabel_->setText(Text("PreferDlgUnitCap", "Units") + ":");
    valuesLabel_->setText(Text("SelLayersDlgWidthValues", "Values"));
    seriesLabel_->setText(Text("SelLayersDlgWidthSeries", "Width series"));
    ok_->setText(Text("ButtonOK", "O&K"));
    cancel_->setText(Text("ButtonCancel", "&Cancel"));
}

int CSelectLayerBasisDlg::DoModal()
{
    Initialise();
    // Initialise runs at most once, so a second DoModal keeps the list and the last choice.
    // Returns 1 on OK and 2 otherwise.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CSelectLayerBasisDlg::OnSeriesChosen(int index)
{
    const QString text = index >= 0 ? series_->itemText(index) : QString();
    // A cleared combo (index -1) or an empty item is ignored, and name stays as it was.
    if (text.isEmpty())
        return;
    name = text.toStdString();
    ShowValues();
}

void CSelectLayerBasisDlg::ShowValues()
{
    WidthSeries series;
    // The result of Load is not checked; the list shows whatever Widths() holds afterwards.
    series.Load(name);
    values_->clear();
    for (double width : series.Widths()) {
        char text[64];
        // Four decimals, left-aligned. For example, 0.35 is shown as "0.3500".
        std::snprintf(text, sizeof(text), "%-.4f", width);
        values_->addItem(QString::fromLatin1(text));
    }
    switch (series.Unit) {
    case WidthSeries::kInch: unit_->setText(Text("UnitNameInch", "Inch")); break;
    case WidthSeries::kCentimetre: unit_->setText(Text("UnitNamecm", "cm")); break;
    case WidthSeries::kMillimetre: unit_->setText(Text("UnitNamemm", "mm")); break;
    case WidthSeries::kPixel: unit_->setText(Text("UnitNamePixel", "Pixel")); break;
    // An unknown unit leaves the unit label's earlier text in place.
    default: break;
    }
}
