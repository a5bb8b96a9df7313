/*
 * Builds the brightness and contrast page: two rows, each with a label, a track bar and a number
 * edit. Their values flow into the BrightContrastProcess, which is either the caller's or the
 * page's own. Moving a track bar calls back into the page, which copies both positions into the
 * parameters and posts a page change. Typing into an edit moves its track bar and rewrites the
 * edit from the clamped position. The labels are found by object name and get their localised text
 * only in OnInitDialog.
 */
#include "raster/CBrightContrastPage.h"

#include "controls/CFocusEdit.h"
#include "controls/CLineTrackBarCtrl.h"
#include "controls/DialogControls.h"
#include "drawing/LanguageTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The controls of the page's template: the edits and the track bars of brightness and contrast.
constexpr int kEditIds[2] = {2106, 2109};
constexpr int kSliderIds[2] = {2107, 2108};
constexpr COLORREF kSliderPen = MakeColorRef(150, 0, 0);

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
        edits_[i] = new CNumberEdit(group);
        edits_[i]->setMaximumWidth(50);
        SetDlgCtrlID(edits_[i], kEditIds[i]);
        sliders_[i] = new CLineTrackBarCtrl(group);
        SetDlgCtrlID(sliders_[i], kSliderIds[i]);
        // The edit beside it is the buddy: it shows the value and takes the focus on a press.
        sliders_[i]->AddSlider(kEditIds[i], kSliderPen, -100, 0, 100, 1, 1, 0);
        // The callback is a plain function pointer, so the page passes itself as the context that
        // OnSliderMoved casts back.
        sliders_[i]->changeContext = this;
        sliders_[i]->changeCallback = &CBrightContrastPage::OnSliderMoved;
        grid->addWidget(label, i, 0);
        grid->addWidget(sliders_[i], i, 1);
        grid->addWidget(edits_[i], i, 2);
        QLineEdit* edit = edits_[i];
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { OnEditChanged(edit); });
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
    // Any edit other than the brightness one counts as the contrast edit.
    const int i = edit == edits_[0] ? 0 : 1;
    // Non-numeric text counts as 0; the track bar clamps the value and writes it back.
    sliders_[i]->SetPos(LeadingInteger(edit->text().toStdString()));
    edits_[i]->setText(QString::number(sliders_[i]->GetPos()));
}

void CBrightContrastPage::OnSliderMoved(void* page, CLineTrackBarCtrl*)
{
    auto* self = static_cast<CBrightContrastPage*>(page);
    self->TakeValues();
    self->PostPageChanged();
}

void CBrightContrastPage::TakeValues()
{
    // Both positions are copied whichever track bar moved, and this runs even while the page is
    // quiet.
    Values().brightness = sliders_[0]->GetPos();
    Values().contrast = sliders_[1]->GetPos();
}
