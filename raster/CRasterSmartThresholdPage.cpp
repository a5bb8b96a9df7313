/*
 * Edits the box size and contrast ratio of a DynamicThresholdProcess with two sliders, each with a
 * text label beside it. OnInitDialog sets the captions by object name, the slider ranges and the
 * starting values, and only then connects the sliders, so setting the starting values posts no
 * change. After that, each slider move updates the process values and labels and posts one page
 * change.
 */
#include "raster/CRasterSmartThresholdPage.h"

#include "drawing/LanguageTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

} // namespace

// The base gets a fresh DynamicThresholdProcess only when none is passed in. The object names are
// what OnInitDialog uses to find the group and labels.
CRasterSmartThresholdPage::CRasterSmartThresholdPage(DynamicThresholdProcess* process, QWidget* parent)
    : CCommonRasterPage(process, process ? nullptr : std::make_unique<DynamicThresholdProcess>())
{
    setParent(parent);
    auto* group = new QGroupBox(this);
    group->setObjectName("1344");
    auto* grid = new QGridLayout(group);
    auto* boxLabel = new QLabel(group);
    boxLabel->setObjectName("1345");
    auto* ratioLabel = new QLabel(group);
    ratioLabel->setObjectName("1346");
    boxSlider_ = new QSlider(Qt::Horizontal, group);
    ratioSlider_ = new QSlider(Qt::Horizontal, group);
    boxText_ = new QLabel(group);
    ratioText_ = new QLabel(group);
    boxSlider_->setMinimumWidth(260);
    grid->addWidget(boxLabel, 0, 0);
    grid->addWidget(boxSlider_, 0, 1);
    grid->addWidget(boxText_, 0, 2);
    grid->addWidget(ratioLabel, 1, 0);
    grid->addWidget(ratioSlider_, 1, 1);
    grid->addWidget(ratioText_, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
}

void CRasterSmartThresholdPage::OnInitDialog()
{
    CCommonRasterPage::OnInitDialog();
    findChild<QGroupBox*>("1344")->setTitle(Text("RasterSmartThreshold", "Dynamic Threshold"));
    findChild<QLabel*>("1345")->setText(Text("DynThresholdBoxSize", "Box Size:"));
    findChild<QLabel*>("1346")->setText(Text("DynThresholdRatio", "Contrast ratio:"));
    // The ratio slider counts hundredths: 50 to 200 mean 0.50 to 2.00, and 65 means 0.65.
    ratioSlider_->setRange(50, 200);
    boxSlider_->setRange(20, 800);
    ratioSlider_->setValue(65);
    boxSlider_->setValue(200);
    Values().boxSize = 200;
    Values().contrastRatio = 0.65f;
    appliedRatio_ = 65;
    boxText_->setText(QStringLiteral("200"));
    ratioText_->setText(QStringLiteral("0.65"));
    connect(boxSlider_, &QSlider::valueChanged, this, &CRasterSmartThresholdPage::OnSliderMoved);
    connect(ratioSlider_, &QSlider::valueChanged, this, &CRasterSmartThresholdPage::OnSliderMoved);
}

// Each slider is compared with the last applied value, so only a real change rewrites the value
// and its label. Because appliedRatio_ is an integer, no float-to-int comparison is needed.
void CRasterSmartThresholdPage::OnSliderMoved()
{
    bool changed = false;
    if (boxSlider_->value() != Values().boxSize) {
        Values().boxSize = boxSlider_->value();
        boxText_->setText(QString::number(Values().boxSize));
        changed = true;
    }
    if (ratioSlider_->value() != appliedRatio_) {
        appliedRatio_ = ratioSlider_->value();
        Values().contrastRatio = static_cast<float>(appliedRatio_ * 0.01f);
        ratioText_->setText(QString::number(Values().contrastRatio, 'f', 2));
        changed = true;
    }
    // One notice is posted even when both sliders changed.
    if (changed)
        PostPageChanged();
}

QString CRasterSmartThresholdPage::BoxText() const
{
    return boxText_->text();
}

QString CRasterSmartThresholdPage::RatioText() const
{
    return ratioText_->text();
}
