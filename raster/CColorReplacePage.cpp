/*
 * Builds the colour replace page: two swatches, each with an eyedropper and a chooser button, an
 * arrow between them, and a slider for the colour bound. All of them write into the
 * ColorReplaceProcess. Choosing a colour stores it, marks it chosen and paints its swatch. Through
 * the eyedropper a preview is requested only once both colours are chosen, while the chooser
 * requests one at once. SetSource gives the eyedropper its raster and clears both choices. The two
 * colour questions are replaceable function members, so the dialogs behind them can be swapped.
 */
#include "raster/CColorReplacePage.h"

#include "controls/CPreviewCtrl.h"
#include "drawing/LanguageTable.h"
#include "raster/CPaletteColorDlg.h"
#include "raster/CPickColorDlg.h"
#include "raster/RasterImage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr COLORREF kHatch = 0xC0C0C0;

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

void SwatchClicked(void* context, CPreviewCtrl* control, int button, int, int)
{
    auto* page = static_cast<CColorReplacePage*>(context);
    // Only left clicks count, and a swatch click opens the chooser for its colour, not the
    // eyedropper.
    if (button != PreviewButton::kLeft)
        return;
    if (control == page->SourceSwatch())
        page->OnChooseSource();
    else
        page->OnChooseNew();
}

} // namespace

CColorReplacePage::CColorReplacePage(ColorReplaceProcess* process, QWidget* parent)
    : CCommonRasterPage(process, process ? nullptr : std::make_unique<ColorReplaceProcess>())
{
    setParent(parent);
    auto* group = new QGroupBox(this);
    group->setObjectName("1301");
    auto* grid = new QGridLayout(group);
    sourceSwatch_ = new CPreviewCtrl(group);
    newSwatch_ = new CPreviewCtrl(group);
    for (CPreviewCtrl* swatch : {sourceSwatch_, newSwatch_}) {
        swatch->setFixedSize(64, 40);
        // The swatches call back through a plain pointer, so the page is the context that
        // SwatchClicked casts back.
        swatch->buttonDownContext = this;
        swatch->buttonDownCallback = &SwatchClicked;
    }
    auto* pickSource = new QPushButton(QStringLiteral("✎"), group);
    auto* pickNew = new QPushButton(QStringLiteral("✎"), group);
    pickSource->setObjectName("2186");
    pickNew->setObjectName("2190");
    auto* chooseSource = new QPushButton(group);
    chooseSource->setObjectName("2187");
    auto* chooseNew = new QPushButton(group);
    chooseNew->setObjectName("2192");
    auto* arrow = new QLabel(QStringLiteral("→"), group);
    arrow->setAlignment(Qt::AlignCenter);
    slider_ = new QSlider(Qt::Horizontal, group);
    auto* boundLabel = new QLabel(group);
    boundLabel->setObjectName("1302");
    grid->addWidget(sourceSwatch_, 0, 0);
    grid->addWidget(pickSource, 0, 1);
    grid->addWidget(chooseSource, 1, 0, 1, 2);
    grid->addWidget(arrow, 0, 2, 2, 1);
    grid->addWidget(newSwatch_, 0, 3);
    grid->addWidget(pickNew, 0, 4);
    grid->addWidget(chooseNew, 1, 3, 1, 2);
    grid->addWidget(slider_, 2, 0, 1, 5);
    grid->addWidget(boundLabel, 3, 0, 1, 5);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    connect(pickSource, &QPushButton::clicked, this, &CColorReplacePage::OnPickSource);
    connect(pickNew, &QPushButton::clicked, this, &CColorReplacePage::OnPickNew);
    connect(chooseSource, &QPushButton::clicked, this, &CColorReplacePage::OnChooseSource);
    connect(chooseNew, &QPushButton::clicked, this, &CColorReplacePage::OnChooseNew);
    // Without a raster the eyedropper answers no and shows nothing.
    pickFromImage = [this](const RasterImage* raster, COLORREF& color) {
        return raster && PickColorFromImage(*raster, color, this);
    };
    chooseColor = [this](const RasterImage* raster, COLORREF& color) {
        return PickPaletteColor(color, color, false, raster, this);
    };
}

void CColorReplacePage::OnInitDialog()
{
    CCommonRasterPage::OnInitDialog();
    findChild<QGroupBox*>("1301")->setTitle(Text("ColorRep", "Color replace"));
    findChild<QPushButton*>("2187")->setText(Text("SelectSoruce", "Select source..."));
    findChild<QPushButton*>("2192")->setText(Text("SelectReplace", "Select new..."));
    findChild<QLabel*>("1302")->setText(Text("ColorBound", "Color bound"));
    // The bound, range and position are set before valueChanged is connected, so setting 2000 here
    // posts no page change.
    Values().colorBound = 2000;
    slider_->setRange(0, 30000);
    slider_->setValue(2000);
    slider_->setTickInterval(500);
    slider_->setTickPosition(QSlider::TicksBelow);
    connect(slider_, &QSlider::valueChanged, this, &CColorReplacePage::OnBoundMoved);
}

void CColorReplacePage::SetSource(RasterImage* source)
{
    for (CPreviewCtrl* swatch : {sourceSwatch_, newSwatch_}) {
        // Each buffer is 4 pixels smaller each way than its swatch, 60 by 36 for a 64 by 40
        // swatch, and stays hatched until a colour is chosen.
        swatch->CreateBuffer(swatch->width() - 4, swatch->height() - 4, 16);
        swatch->FillBufferHatched(5, kHatch);
    }
    image_ = source;
    // A new source clears both choices, so no eyedropper pick posts a preview until both colours
    // are chosen again.
    Values().sourceChosen = Values().newChosen = false;
}

void CColorReplacePage::Chosen(bool source, COLORREF color, bool postAlways)
{
    ColorReplaceProcess& values = Values();
    (source ? values.sourceColor : values.newColor) = color;
    (source ? values.sourceChosen : values.newChosen) = true;
    (source ? sourceSwatch_ : newSwatch_)->FillBuffer(color);
    // For example, picking only the source with the eyedropper posts nothing. Picking the new
    // colour afterwards then posts, and so does choosing the source alone through the chooser.
    if (postAlways || (source ? values.newChosen : values.sourceChosen))
        PostPageChanged();
}

void CColorReplacePage::OnPickSource()
{
    // The current colour is the question's starting value, and a cancelled question leaves the
    // parameters as they were.
    COLORREF color = Values().sourceColor;
    if (pickFromImage(image_, color))
        Chosen(true, color, false);
}

void CColorReplacePage::OnPickNew()
{
    COLORREF color = Values().newColor;
    if (pickFromImage(image_, color))
        Chosen(false, color, false);
}

void CColorReplacePage::OnChooseSource()
{
    COLORREF color = Values().sourceColor;
    if (chooseColor(image_, color))
        Chosen(true, color, true);
}

void CColorReplacePage::OnChooseNew()
{
    COLORREF color = Values().newColor;
    if (chooseColor(image_, color))
        Chosen(false, color, true);
}

void CColorReplacePage::OnBoundMoved(int position)
{
    // The bound is always stored, but only a pair of chosen colours makes the change worth a
    // preview.
    Values().colorBound = position;
    if (Values().sourceChosen && Values().newChosen)
        PostPageChanged();
}
