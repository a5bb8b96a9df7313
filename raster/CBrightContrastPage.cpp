#include "raster/CBrightContrastPage.h"

#include "drawing/LanguageTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

} // namespace

CBrightContrastPage::CBrightContrastPage(BrightContrastProcess* process, QWidget* parent)
    : CCommonRasterPage(process, process ? nullptr : std::make_unique<BrightContrastProcess>())
{
    setParent(parent);
    auto* group = new QGroupBox(this);
    group->setObjectName("1303");
    auto* grid = new QGridLayout(group);
    const char* names[2] = {"1304", "1305"};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(group);
        label->setObjectName(names[i]);
        sliders_[i] = new QSlider(Qt::Horizontal, group);
        sliders_[i]->setRange(-100, 100);
        sliders_[i]->setMinimumWidth(260);
        edits_[i] = new QLineEdit(QStringLiteral("0"), group);
        edits_[i]->setMaximumWidth(50);
        grid->addWidget(label, i, 0);
        grid->addWidget(sliders_[i], i, 1);
        grid->addWidget(edits_[i], i, 2);
        QLineEdit* edit = edits_[i];
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { OnEditChanged(edit); });
        connect(sliders_[i], &QSlider::valueChanged, this, [this, i](int value) {
            edits_[i]->setText(QString::number(value));
            TakeValues();
            PostPageChanged();
        });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
}

void CBrightContrastPage::OnInitDialog()
{
    CCommonRasterPage::OnInitDialog();
    findChild<QGroupBox*>("1303")->setTitle(Text("AdjustBrightnessContrast", "Adjust brightness and contrast"));
    findChild<QLabel*>("1304")->setText(Text("Brightness", "Brightness"));
    findChild<QLabel*>("1305")->setText(Text("Contrast", "Contrast"));
}

void CBrightContrastPage::OnEditChanged(QLineEdit* edit)
{
    const int i = edit == edits_[0] ? 0 : 1;
    // Non-numeric text counts as 0.
    sliders_[i]->setValue(LeadingInteger(edit->text().toStdString()));
    edits_[i]->setText(QString::number(sliders_[i]->value()));
}

void CBrightContrastPage::TakeValues()
{
    Values().brightness = sliders_[0]->value();
    Values().contrast = sliders_[1]->value();
}
