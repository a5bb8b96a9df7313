/*
 * Shows a raster's palette as a grid and reports the chosen entry as a colour or an index. The
 * grid calls back through OnGridSelection with the dialog as context, and OnSelectionChanged
 * repaints the swatch and label from the grid's selected index. OnInitDialog must run after
 * construction to hook up that callback and hand the raster to the grid. PickPaletteColor does
 * this and preselects an entry. It uses the system colour dialog instead for rasters without a
 * palette of at most 8 bits.
 */
#include "raster/CPaletteColorDlg.h"

#include "controls/CPaletteGridCtrl.h"
#include "controls/CPreviewCtrl.h"
#include "drawing/LanguageTable.h"
#include "raster/RasterImage.h"

#include <FreeImage.h>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A plain function callback for the grid; the context is the dialog, stored in OnInitDialog.
void OnGridSelection(void* context, CPaletteGridCtrl*)
{
    static_cast<CPaletteColorDlg*>(context)->OnSelectionChanged();
}

} // namespace

CPaletteColorDlg::CPaletteColorDlg(const RasterImage* raster, QWidget* parent) : QDialog(parent), raster_(raster)
{
    auto* layout = new QVBoxLayout(this);
    grid_ = new CPaletteGridCtrl(this);
    grid_->setFixedSize(340, 340);
    layout->addWidget(grid_);
    auto* row = new QHBoxLayout;
    swatch_ = new CPreviewCtrl(this);
    swatch_->setFixedSize(28, 28);
    label_ = new QLabel(this);
    row->addWidget(swatch_);
    row->addWidget(label_, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CPaletteColorDlg::OnInitDialog()
{
    setWindowTitle(QString::fromStdString(GetLangString("SelectColor", "Select color", false)));
    adjustSize();
    swatch_->CreateBufferForWindow(16);
    grid_->selectionContext = this;
    grid_->selectionCallback = &OnGridSelection;
    grid_->SetImage(raster_);
}

int32_t CPaletteColorDlg::SelectedIndex() const
{
    return grid_->selected;
}

void CPaletteColorDlg::Select(int32_t index)
{
    grid_->selected = index;
    grid_->Redraw();
    OnSelectionChanged();
}

COLORREF CPaletteColorDlg::SelectedColor() const
{
    const int32_t index = grid_->selected;
    // The index is checked against the raster's used colours before the palette is read. For
    // example, index 16 with 16 colours used gives 0.
    if (!raster_ || index < 0 || !raster_->Palette() || static_cast<uint32_t>(index) >= raster_->GetColorsUsed())
        return 0;
    const RGBQUAD& entry = raster_->Palette()[index];
    return MakeColorRef(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

QString CPaletteColorDlg::LabelText() const
{
    return label_->text();
}

void CPaletteColorDlg::OnSelectionChanged()
{
    const int32_t index = grid_->selected;
    // A negative index means no selection. The label is cleared, but the swatch keeps its last
    // colour.
    if (index < 0) {
        label_->clear();
        return;
    }
    const COLORREF color = SelectedColor();
    swatch_->FillBuffer(color);
    label_->setText(QStringLiteral("%1 - RGB[ %2 , %3 , %4 ]")
                        .arg(index)
                        .arg(RedOf(color))
                        .arg(GreenOf(color))
                        .arg(BlueOf(color)));
}

bool PickPaletteColor(COLORREF initial, COLORREF& chosen, bool indexMode, const RasterImage* raster, QWidget* parent)
{
    if (raster && !raster->IsEmpty() && raster->BitsPerPixel() <= 8) {
        CPaletteColorDlg dialog(raster, parent);
        dialog.OnInitDialog();
        if (indexMode) {
            // Index mode reads initial as a colour and selects the nearest palette entry, passed
            // in blue, green, red order. On OK, chosen then holds that index, not a colour.
            const uint8_t bgr[3] = {BlueOf(initial), GreenOf(initial), RedOf(initial)};
            dialog.Select(raster->FindNearestPaletteIndex(bgr));
        } else {
            dialog.Select(0);
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = indexMode ? static_cast<COLORREF>(dialog.SelectedIndex()) : dialog.SelectedColor();
        return true;
    }
    // Rasters that are null, empty or above 8 bits per pixel get the system colour dialog, so
    // indexMode has no effect for them.
    const QColor picked = QColorDialog::getColor(QColor(RedOf(initial), GreenOf(initial), BlueOf(initial)), parent);
    if (!picked.isValid())
        return false;
    chosen = MakeColorRef(uint8_t(picked.red()), uint8_t(picked.green()), uint8_t(picked.blue()));
    return true;
}
