/*
 * A modal dialog that picks a palette colour index from nine standard cells, six grey cells and
 * two 24-column grids, and shows the choice as a name in a read-only edit beside a swatch. Each
 * Cell frame asks the dialog to paint it and passes left clicks to OnCellClicked, which turns the
 * cell id or click point into an index for SelectIndex. SelectIndex is the one place that updates
 * index_, the name text and the swatch. OnInitDialog runs once, from DoModal or the first show,
 * and replaces the dialog-unit sizes with fixed pixel sizes. PickColorIndex wraps the whole
 * exchange.
 */
#include "controls/CSelectColorDlg.h"

#include "controls/CDynDialogItem.h"
#include "controls/DialogControls.h"
#include "drawing/IndexColorTable.h"
#include "drawing/LanguageTable.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// The by-layer index lies past the 1..255 palette range, so IndexColor gives it the grey by-layer
// swatch and name.
constexpr int16_t kByLayer = 256;
constexpr int16_t kWhiteIndex = 7;
constexpr COLORREF kByLayerGrey = 0xDEDEDE;
constexpr int kGridWidth = 450;
constexpr int kGridHeight = 95;
constexpr int kGridGap = 2;
constexpr int kCellSide = 20;  // standard and grey cells, in pixels
constexpr int kColumns = 24;
// The colour levels (index % 10) of each grid's five rows, top to bottom: even levels in the upper
// grid, odd levels in the lower one.
constexpr int kUpperLevels[5] = {8, 6, 4, 2, 0};
constexpr int kLowerLevels[5] = {1, 3, 5, 7, 9};
// Left edges (dialog units) of the standard and the grey cells.
constexpr int kStandardLefts[9] = {8, 23, 39, 55, 71, 87, 103, 119, 135};
constexpr int kGreyLefts[6] = {165, 180, 195, 210, 226, 242};

QString Text(const char* key, const char* fallback)
{
    return QString::fromStdString(GetLangString(key, fallback, false));
}

QColor ToColor(COLORREF color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

// The colour and the name of an index as the dialog shows it: index 7 white, by layer light grey.
COLORREF IndexColor(int index, std::string* name)
{
    // Index 0, 256 (by layer) and any other value outside 1..255 all show as light grey with the
    // by-layer name.
    if (index < 1 || index > 255) {
        if (name)
            *name = GetLangString("clByLayer", "Bylayer", false);
        return kByLayerGrey;
    }
    return PaletteColorToRgb(index, name);
}

// In the upper grid level 8 sits at y 4 and each lower even level is one pitch further down; in
// the lower grid level 1 sits at y 2, level 3 one pitch below it, and so on.
int GridTop(bool upper, int level)
{
    return upper ? (8 - level) * CSelectColorDlg::kCellPitch / 2 + 4
                 : (level - 1) * CSelectColorDlg::kCellPitch / 2 + 2;
}

int GridLeft(int column) { return (column - 1) * CSelectColorDlg::kCellPitch + 3; }

QRect DialogUnits(int left, int top, int width, int height, DialogBaseUnits units)
{
    return MapDialogRect(DialogRect{left, top, left + width, top + height}, units);
}

}  // namespace

// A cell, a swatch or a grid: the dialog paints it, and a left click reports the position.
class CSelectColorDlg::Cell : public QFrame {
public:
    Cell(CSelectColorDlg* dialog, int id, bool clickable) : QFrame(dialog), dialog_(dialog), id_(id), clickable_(clickable)
    {
        // Registers the id so that Control(id) can find this cell again through GetDlgItem.
        SetDlgCtrlID(this, id);
    }
    int Id() const { return id_; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The frame is drawn first, and the swatch then fills only contentsRect, so a sunken
        // border stays visible around the colour.
        QFrame::paintEvent(event);
        QPainter dc(this);
        if (id_ == kUpperGridId || id_ == kLowerGridId)
            dialog_->PaintGrid(dc, *this, id_ == kUpperGridId);
        else if (id_ == kSwatchId)
            dialog_->PaintSwatch(dc, *this, IndexColor(dialog_->index_, nullptr));
        else
            dialog_->PaintSwatch(dc, *this, IndexColor(id_ <= 2050 ? id_ - 2041 : id_ - 1801, nullptr));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Cells created as not clickable (the swatch) pass every press on to QFrame.
        if (clickable_ && event->button() == Qt::LeftButton)
            dialog_->OnCellClicked(id_, event->position().toPoint());
        else
            QFrame::mousePressEvent(event);
    }

private:
    CSelectColorDlg* dialog_;
    int id_;
    bool clickable_;
};

int GetColorBrightness(COLORREF color)
{
    // Weighted luma from 0 to 255; the weights add up to 1, so white gives 255 and black gives 0,
    // truncated toward zero.
    return int(0.299 * RedOf(color) + 0.587 * GreenOf(color) + 0.114 * BlueOf(color));
}

int16_t PickColorIndex(int16_t index, bool byLayerAllowed, QWidget* parent)
{
    // When by layer is not allowed, a starting index of 256 opens the dialog on white (7) instead.
    CSelectColorDlg dialog(!byLayerAllowed && index == kByLayer ? kWhiteIndex : index, byLayerAllowed, parent);
    // On Cancel the caller's own index comes back, even when the dialog opened on 7 in its place.
    return dialog.DoModal() == 1 ? dialog.CurrentIndex() : index;
}

CSelectColorDlg::CSelectColorDlg(int16_t index, bool byLayerAllowed, QWidget* parent)
    : QDialog(parent), index_(index), byLayerAllowed_(byLayerAllowed)
{
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    // All geometry below is in dialog units scaled by this font's base units.
    const DialogBaseUnits units = DialogBaseUnitsOf(font());
    setFixedSize(DialogUnits(0, 0, 262, 212, units).size());

    standardBox_ = new QGroupBox(this);
    standardBox_->setGeometry(DialogUnits(3, 3, 150, 27, units));
    greyBox_ = new QGroupBox(this);
    greyBox_->setGeometry(DialogUnits(161, 3, 97, 27, units));
    fullBox_ = new QGroupBox(this);
    fullBox_->setGeometry(DialogUnits(3, 39, 256, 132, units));
    SetDlgCtrlID(standardBox_, 2037);
    SetDlgCtrlID(greyBox_, 2036);
    SetDlgCtrlID(fullBox_, 2057);

    selectLabel_ = new QLabel(this);
    selectLabel_->setGeometry(DialogUnits(49, 177, 56, 10, units));
    SetDlgCtrlID(selectLabel_, 2038);
    edit_ = new QLineEdit(this);
    edit_->setReadOnly(true);
    edit_->setGeometry(DialogUnits(109, 175, 49, 12, units));
    SetDlgCtrlID(edit_, 2039);

    Cell* swatch = AddCell(kSwatchId, DialogUnits(159, 175, 14, 14, units), false);
    swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    for (int i = 0; i < 9; ++i)
        AddCell(kFirstStandardId + i, DialogUnits(kStandardLefts[i], 14, 14, 14, units), true)
            ->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    for (int i = 0; i < 6; ++i)
        AddCell(kFirstGreyId + i, DialogUnits(kGreyLefts[i], 14, 14, 14, units), true)
            ->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    AddCell(kUpperGridId, DialogUnits(6, 50, 13, 13, units), true);
    AddCell(kLowerGridId, DialogUnits(9, 87, 13, 13, units), true);

    ok_ = new QPushButton(this);
    ok_->setGeometry(DialogUnits(160, 194, 40, 15, units));
    ok_->setDefault(true);
    SetDlgCtrlID(ok_, 1);
    cancel_ = new QPushButton(this);
    cancel_->setGeometry(DialogUnits(217, 194, 42, 15, units));
    SetDlgCtrlID(cancel_, 2);
    byLayer_ = new QPushButton(this);
    byLayer_->setGeometry(DialogUnits(42, 195, 62, 14, units));
    SetDlgCtrlID(byLayer_, kByLayerId);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // By layer takes the same path as a cell click, so the name and the swatch update along with
    // index_.
    connect(byLayer_, &QPushButton::clicked, this, [this] { SelectIndex(kByLayer); });
}

CSelectColorDlg::~CSelectColorDlg() = default;

CSelectColorDlg::Cell* CSelectColorDlg::AddCell(int id, const QRect& geometry, bool clickable)
{
    auto* cell = new Cell(this, id, clickable);
    cell->setGeometry(geometry);
    cells_.push_back(cell);
    return cell;
}

QWidget* CSelectColorDlg::Control(int id) const { return GetDlgItem(this, id); }

int CSelectColorDlg::DoModal()
{
    OnInitDialog();
    // Returns 1 for OK and 2 for Cancel or close; PickColorIndex treats only 1 as a confirmed
    // choice.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CSelectColorDlg::showEvent(QShowEvent* event)
{
    // DoModal already ran OnInitDialog before exec, and the initialised_ guard turns this second
    // call into a no-op.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CSelectColorDlg::OnInitDialog()
{
    if (initialised_)
        return;
    initialised_ = true;
    SelectIndex(index_);
    byLayer_->setVisible(byLayerAllowed_);
    // The standard and grey cells are 20 x 20 pixels, the grids 450 x 95, the lower one under the upper.
    for (Cell* cell : cells_) {
        // Only the nine standard and six grey cells are affected here; the swatch keeps its
        // dialog-unit size, and the grids are sized just below.
        if (cell->Id() != kSwatchId && cell->Id() != kUpperGridId && cell->Id() != kLowerGridId)
            cell->resize(kCellSide, kCellSide);
    }
    QWidget* upper = Control(kUpperGridId);
    QWidget* lower = Control(kLowerGridId);
    upper->resize(kGridWidth, kGridHeight);
    // The dialog-unit position of the lower grid is replaced, so it always sits 2 pixels below the
    // upper grid, whatever the font.
    lower->setGeometry(upper->x(), upper->y() + kGridHeight + kGridGap, kGridWidth, kGridHeight);
    LoadTexts();
}

void CSelectColorDlg::LoadTexts()
{
    setWindowTitle(Text("SelColDlgCap", "Select Color"));
    standardBox_->setTitle(Text("SelColDlgStandardCol", "Standard Colors"));
    fullBox_->setTitle(Text("SelColDlgFullCol", "Full Color Pallete"));
    greyBox_->setTitle(Text("SelColDlgGrayShades", "Gray Shades"));
    selectLabel_->setText(Text("SelColDlgSelColor", "Selected Color"));
    byLayer_->setText(Text("SelColDlgByLayer", "&By layer"));
    ok_->setText(Text("ButtonOK", "O&K"));
    cancel_->setText(Text("ButtonCancel", "&Cancel"));
}

void CSelectColorDlg::SelectIndex(int16_t index)
{
    index_ = index;
    std::string name;
    IndexColor(index, &name);
    edit_->setText(QString::fromStdString(name));
    if (QWidget* swatch = Control(kSwatchId))
        swatch->update();
}

void CSelectColorDlg::PaintSwatch(QPainter& dc, Cell& cell, COLORREF color)
{
    dc.fillRect(cell.contentsRect(), ToColor(color));
}

void CSelectColorDlg::PaintGrid(QPainter& dc, Cell& grid, bool upper)
{
    // The cells are drawn over a button-coloured background; the black fill followed by the fill
    // inset by 1 pixel leaves a 1-pixel black border around each colour.
    dc.fillRect(grid.rect(), grid.palette().button());
    const int* levels = upper ? kUpperLevels : kLowerLevels;
    for (int row = 0; row < 5; ++row) {
        const int level = levels[row];
        const int top = GridTop(upper, level);
        for (int column = 1; column <= kColumns; ++column) {
            const QRect cell(GridLeft(column), top, kCellSize, kCellSize);
            dc.fillRect(cell, Qt::black);
            dc.fillRect(cell.adjusted(1, 1, -1, -1), ToColor(IndexColor(column * 10 + level, nullptr)));
        }
    }
}

int CSelectColorDlg::GridIndexAt(bool upperGrid, QPoint point)
{
    const int* levels = upperGrid ? kUpperLevels : kLowerLevels;
    for (int row = 0; row < 5; ++row) {
        const int top = GridTop(upperGrid, levels[row]);
        // Both bounds are inclusive, so a point on a cell's edge hits that cell. Worked example:
        // level 6 in the upper grid gives top = pitch + 4, so a point at that y falls in row 2.
        if (point.y() < top || point.y() > top + kCellSize)
            continue;
        for (int column = 1; column <= kColumns; ++column) {
            const int left = GridLeft(column);
            if (point.x() >= left && point.x() <= left + kCellSize)
                return column * 10 + levels[row];
        }
    }
    // -1 means the click landed in a gap or on the margin; OnCellClicked ignores it.
    return -1;
}

QRect CSelectColorDlg::GridCellRect(int index, bool* upperGrid)
{
    // Only indices 10..249 lie on a grid (columns 1..24 times 10, plus levels 0..9); anything else
    // gives an empty rect.
    if (index < 10 || index > 249)
        return {};
    const int level = index % 10;
    // Even levels belong to the upper grid. Worked example: 135 gives column 13 and level 5, which
    // is odd, so the cell lies in the lower grid.
    const bool upper = level % 2 == 0;
    if (upperGrid)
        *upperGrid = upper;
    return QRect(GridLeft(index / 10), GridTop(upper, level), kCellSize, kCellSize);
}

void CSelectColorDlg::OnCellClicked(int id, QPoint at)
{
    if (id >= kFirstStandardId && id <= 2056) {
        // Ids up to 2050 map to id - 2041 (2045 gives 4); higher ids up to 2056 map to id - 1801
        // (2051 gives 250, 2056 gives 255).
        SelectIndex(int16_t(id <= 2050 ? id - 2041 : id - 1801));
    } else if (id == kUpperGridId || id == kLowerGridId) {
        const int index = GridIndexAt(id == kUpperGridId, at);
        if (index > 0)
            SelectIndex(int16_t(index));
    }
}
