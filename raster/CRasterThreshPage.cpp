/*
 * Edits a threshold through an edit limited to 0–255, an Auto box and a histogram with a movable
 * marker, all kept in step through Values(). TakeValues copies the controls into the process and
 * PutValues copies them back. SetSource loads the histogram and then runs ApplyAutomatic; typing,
 * an Auto click or a marker move each posts a page change.
 */
#include "raster/CRasterThreshPage.h"

#include "controls/CFocusEdit.h"
#include "controls/CHistogramCtrl.h"
#include "drawing/LanguageTable.h"
#include "raster/RasterImage.h"

#include <QCheckBox>
#include <algorithm>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

void MarkerMoved(void* context, CHistogramCtrl*)
{
    static_cast<CRasterThreshPage*>(context)->OnMarkerMoved();
}

} // namespace

CRasterThreshPage::CRasterThreshPage(ThresholdProcess* process, QWidget* parent)
    : CCommonRasterPage(process, process ? nullptr : std::make_unique<ThresholdProcess>())
{
    setParent(parent);
    auto* group = new QGroupBox(this);
    group->setObjectName("1297");
    auto* grid = new QGridLayout(group);
    auto* label = new QLabel(group);
    label->setObjectName("1298");
    edit_ = new CFocusEdit(group);
    edit_->setValidator(new QIntValidator(0, 255, edit_));
    edit_->setMaximumWidth(60);
    autoBox_ = new QCheckBox(group);
    histogram_ = new CHistogramCtrl(group);
    histogram_->setFixedSize(274, 108);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit_, 0, 1);
    grid->addWidget(autoBox_, 1, 0, 1, 2);
    grid->addWidget(histogram_, 0, 2, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    // clicked and textEdited fire only on user action, so the setChecked and setText calls in
    // PutValues do not re-enter these handlers.
    connect(autoBox_, &QCheckBox::clicked, this, [this] { ApplyAutomatic(); });
    connect(edit_, &QLineEdit::textEdited, this, [this] { OnThresholdEdited(); });
}

void CRasterThreshPage::OnInitDialog()
{
    CCommonRasterPage::OnInitDialog();
    PutValues();
    findChild<QGroupBox*>("1297")->setTitle(Text("ThresholdPara", "Thresholding parameter"));
    findChild<QLabel*>("1298")->setText(Text("ThresholdDlgCaption", "Thresholding"));
    autoBox_->setText(Text("SetDlgThresholdAutoCap", "Auto"));
    histogram_->Attach(nullptr);
    histogram_->Redraw();
    // The edit stays disabled until ApplyAutomatic, run from SetSource, decides.
    edit_->setEnabled(false);
}

void CRasterThreshPage::TakeValues()
{
    // A refused text keeps the last accepted threshold.
    if (edit_->hasAcceptableInput())
        Values().threshold = edit_->text().toInt();
    Values().automatic = autoBox_->isChecked();
}

void CRasterThreshPage::PutValues()
{
    edit_->setText(QString::number(Values().threshold));
    autoBox_->setChecked(Values().automatic);
}

// The controls are read first so the current settings survive. The histogram comes from the
// raster's cache when valid, else it is computed; a null or empty raster leaves it unset, though
// it is still attached.
void CRasterThreshPage::SetSource(RasterImage* source)
{
    TakeValues();
    raster_ = source;
    histogram_->changeContext = this;
    histogram_->changeCallback = &MarkerMoved;
    if (source && !source->IsEmpty()) {
        uint8_t heights[256] = {};
        if (source->IsHistogramValid())
            std::copy(source->CachedHistogram(), source->CachedHistogram() + 256, heights);
        else
            source->GetHistogram(heights, nullptr);
        histogram_->SetHistogram(heights);
    }
    histogram_->Attach(source);
    ApplyAutomatic();
}

// In Auto mode with a raster, the raster's threshold replaces the typed one and manual controls
// are disabled; OnThresholdEdited then reads back the value just written and posts the change.
// Otherwise editing is enabled and the marker follows the stored value.
void CRasterThreshPage::ApplyAutomatic()
{
    TakeValues();
    if (Values().automatic && raster_) {
        Values().threshold = raster_->GetAutoThreshold();
        histogram_->threshold = static_cast<uint8_t>(Values().threshold);
        PutValues();
        edit_->setEnabled(false);
        histogram_->setEnabled(false);
        OnThresholdEdited();
    } else {
        edit_->setEnabled(true);
        histogram_->threshold = static_cast<uint8_t>(Values().threshold);
        histogram_->setEnabled(true);
    }
    histogram_->Redraw();
}

void CRasterThreshPage::OnThresholdEdited()
{
    TakeValues();
    // The histogram is redrawn only when the marker must move.
    if (histogram_->threshold != Values().threshold) {
        histogram_->threshold = static_cast<uint8_t>(Values().threshold);
        histogram_->Redraw();
    }
    PostPageChanged();
}

// The marker's position becomes the threshold and the edit's text. setText raises no textEdited,
// so this does not loop.
void CRasterThreshPage::OnMarkerMoved()
{
    Values().threshold = histogram_->threshold;
    PutValues();
    PostPageChanged();
}
