/*
 * Builds the median filter page: a group box holding a label and a combo box that picks a 3 x 3 or
 * 5 x 5 window for the page's MedianFilterProcess. The constructor only lays the widgets out.
 * OnInitDialog fills the texts and items and connects the box, so it must run before the page is
 * used. Process wraps the base processing in a wait cursor.
 */
#include "raster/CMedianFilterPage.h"

#include "drawing/LanguageTable.h"
#include "raster/RasterImage.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

} // namespace

// When no process is given, the base receives a new MedianFilterProcess of its own to hold the
// parameters.
CMedianFilterPage::CMedianFilterPage(MedianFilterProcess* process, QWidget* parent)
    : CCommonRasterPage(process, process ? nullptr : std::make_unique<MedianFilterProcess>())
{
    setParent(parent);
    auto* group = new QGroupBox(this);
    group->setObjectName("1318");
    auto* row = new QHBoxLayout(group);
    auto* label = new QLabel(group);
    label->setObjectName("1319");
    box_ = new QComboBox(group);
    row->addWidget(label);
    row->addWidget(box_);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
}

void CMedianFilterPage::OnInitDialog()
{
    CCommonRasterPage::OnInitDialog();
    findChild<QGroupBox*>("1318")->setTitle(Text("MFilterMsg", "Median Filter"));
    findChild<QLabel*>("1319")->setText(Text("SelectMFilterTmp", "Median filter template:"));
    box_->addItem(Text("MFilterName33", "Median filter 3X3"));
    box_->addItem(Text("MFilterName55", "Median filter 5X5"));
    box_->setCurrentIndex(0);
    Values().filterSize = 3;
    connect(box_, &QComboBox::activated, this, &CMedianFilterPage::OnTemplateChosen);
}

void CMedianFilterPage::OnTemplateChosen()
{
    // Item 1 means a 5 x 5 window; any other index, including -1 with nothing selected, falls back
    // to 3.
    Values().filterSize = box_->currentIndex() == 1 ? 5 : 3;
    PostPageChanged();
}

bool CMedianFilterPage::Process(RasterImage* source, RasterImage* target, const RasterRect* rect,
                                ProgressSink* progress)
{
    // The wait cursor is set only for a source that is not 1-bit, and only on the GUI thread of a
    // running application, where override cursors may be changed.
    const bool wait = source && source->BitsPerPixel() != 1 && QApplication::instance()
                      && QThread::currentThread() == QApplication::instance()->thread();
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool result = CCommonRasterPage::Process(source, target, rect, progress);
    if (wait)
        QApplication::restoreOverrideCursor();
    return result;
}
