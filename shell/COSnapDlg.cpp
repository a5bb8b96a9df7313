/*
 * Edits the object-snap mode word of the preferences with one switch and nine mode check boxes.
 * The constructor builds the boxes from kBoxes and reads the word into the int members.
 * OnInitDialog, run once from DoModal or the first show, copies those members into the boxes and
 * sets the language captions. On OK, accept reads the boxes back and ModeWord packs the members
 * into the word stored in the preferences; Cancel leaves the preferences unchanged.
 */
#include "shell/COSnapDlg.h"

#include "controls/DialogControls.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

enum class Marker { End, Mid, Center, Quadrant, Intersection, Insertion, Perpendicular, Tangent, Nearest };

// Ties each check box's control id to its bit in the mode word, its caption key and its marker
// picture.
struct SnapBox {
    int id;
    uint32_t bit;
    const char* key;
    Marker marker;
};

// In the two columns of the dialog, top to bottom.
constexpr std::array<SnapBox, 9> kBoxes = {{
    {2010, 1, "EndPoint", Marker::End},
    {2014, 2, "MidPoint", Marker::Mid},
    {2017, 4, "Center", Marker::Center},
    {2018, 16, "Quadrant", Marker::Quadrant},
    {2016, 32, "Intersection", Marker::Intersection},
    {2011, 64, "Insertion", Marker::Insertion},
    {2015, 128, "Perpendicular", Marker::Perpendicular},
    {2019, 256, "Tangent", Marker::Tangent},
    {2020, 512, "Nearest", Marker::Nearest},
}};

QString Text(const char* key) { return QString::fromStdString(GetLangString(key, "", false)); }

// The small picture of a snap marker beside its box, as the view draws the marker.
QPixmap MarkerPicture(Marker marker)
{
    QPixmap picture(15, 15);
    picture.fill(Qt::transparent);
    QPainter dc(&picture);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(QPen(QColor(0, 128, 0), 2));
    const QRectF box(2, 2, 11, 11);
    switch (marker) {
    case Marker::End: dc.drawRect(box); break;
    case Marker::Mid: dc.drawPolygon(QPolygonF({QPointF(7.5, 2), QPointF(13, 13), QPointF(2, 13)})); break;
    case Marker::Center: dc.drawEllipse(box); break;
    case Marker::Quadrant:
        dc.drawPolygon(QPolygonF({QPointF(7.5, 1.5), QPointF(13.5, 7.5), QPointF(7.5, 13.5), QPointF(1.5, 7.5)}));
        break;
    case Marker::Intersection:
        dc.drawLine(box.topLeft(), box.bottomRight());
        dc.drawLine(box.topRight(), box.bottomLeft());
        break;
    case Marker::Insertion:
        dc.drawRect(box);
        dc.drawRect(QRectF(5, 5, 5, 5));
        break;
    case Marker::Perpendicular:
        dc.drawPolyline(QPolygonF({QPointF(2, 2), QPointF(2, 13), QPointF(13, 13)}));
        dc.drawPolyline(QPolygonF({QPointF(2, 7.5), QPointF(7.5, 7.5), QPointF(7.5, 13)}));
        break;
    case Marker::Tangent:
        dc.drawEllipse(QRectF(3, 4, 9, 9));
        dc.drawLine(QPointF(1, 3), QPointF(14, 3));
        break;
    case Marker::Nearest:
        dc.drawPolygon(QPolygonF({QPointF(2, 2), QPointF(13, 2), QPointF(2, 13), QPointF(13, 13)}));
        break;
    }
    return picture;
}

}  // namespace

COSnapDlg::COSnapDlg(QWidget* parent)
    : QDialog(parent),
      switch_(new QCheckBox(this)),
      modes_(new QGroupBox(this)),
      ok_(new QPushButton(this)),
      cancel_(new QPushButton(this))
{
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    SetDlgCtrlID(switch_, kSwitchId);
    SetDlgCtrlID(modes_, 2080);
    SetDlgCtrlID(ok_, 1);
    SetDlgCtrlID(cancel_, 2);
    auto* grid = new QGridLayout(modes_);
    for (size_t i = 0; i < kBoxes.size(); ++i) {
        auto* picture = new QLabel(modes_);
        picture->setPixmap(MarkerPicture(kBoxes[i].marker));
        auto* box = new QCheckBox(modes_);
        SetDlgCtrlID(box, kBoxes[i].id);
        // The first five entries fill rows 0 to 4 of columns 0 and 1, and the last four go to
        // columns 2 and 3. Example: entry 6, Perpendicular, lands in row 1 with its picture in
        // column 2.
        const int row = int(i % 5);
        const int column = int(i / 5) * 2;
        grid->addWidget(picture, row, column);
        grid->addWidget(box, row, column + 1);
    }
    // Only the check-box columns stretch, so the pictures keep their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(switch_);
    layout->addWidget(modes_);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &COSnapDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    const uint32_t word = GetPreference().OSnapMode;
    // Snap reads as on only when the word is non-zero and its off bit is clear. Each mode box
    // reads its own bit whatever the switch says.
    snapOn = word != 0 && !(word & kSnapOffBit) ? 1 : 0;
    for (const SnapBox& box : kBoxes)
        *ValueOf(box.id) = (word & box.bit) ? 1 : 0;
}

COSnapDlg::~COSnapDlg() = default;

QCheckBox* COSnapDlg::Check(int id) const { return qobject_cast<QCheckBox*>(GetDlgItem(this, id)); }

int* COSnapDlg::ValueOf(int id)
{
    switch (id) {
    case kSwitchId: return &snapOn;
    case 2017: return &center;
    case 2010: return &endPoint;
    case 2011: return &insertion;
    case 2016: return &intersection;
    case 2014: return &midPoint;
    case 2020: return &nearest;
    case 2015: return &perpendicular;
    case 2018: return &quadrant;
    case 2019: return &tangent;
    default: return nullptr;
    }
}

void COSnapDlg::DoDataExchange(bool save)
{
    // Each of these ten ids has a member in ValueOf. Loading checks a box only for a value of 1;
    // saving stores 1 or 0.
    for (int id : {kSwitchId, 2017, 2010, 2011, 2016, 2014, 2020, 2015, 2018, 2019}) {
        int* value = ValueOf(id);
        if (save)
            *value = Check(id)->isChecked() ? 1 : 0;
        else
            Check(id)->setChecked(*value == 1);
    }
}

uint32_t COSnapDlg::ModeWord() const
{
    // Example: the switch on with End and Center checked gives 1 | 4 = 5. The same boxes with the
    // switch off give kSnapOffBit | 5, so the chosen modes are kept while snap is off.
    uint32_t word = snapOn ? 0 : kSnapOffBit;
    // ValueOf is non-const but only returns pointers here; nothing is written through them.
    auto* self = const_cast<COSnapDlg*>(this);
    for (const SnapBox& box : kBoxes) {
        if (*self->ValueOf(box.id))
            word |= box.bit;
    }
    return word;
}

int COSnapDlg::DoModal()
{
    OnInitDialog();
    // Returns 1 for OK and 2 for anything else, the same numbers as the OK and Cancel control ids.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void COSnapDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void COSnapDlg::OnInitDialog()
{
    // DoModal and showEvent both call this; the flag lets only the first call load the boxes, so
    // later shows keep the boxes as they are.
    if (initialised_)
        return;
    initialised_ = true;
    DoDataExchange(false);
    SetCaptions();
}

void COSnapDlg::SetCaptions()
{
    setWindowTitle(Text("DLGSNAP_CAPTION"));
    switch_->setText(Text("DLGSNAP_ON"));
    modes_->setTitle(Text("DLGSNAP_MODE"));
    for (const SnapBox& box : kBoxes)
        Check(box.id)->setText(Text(box.key));
    ok_->setText(Text("Ok"));
    cancel_->setText(Text("Cancel"));
}

void COSnapDlg::accept()
{
    // The boxes are read into the members first, because ModeWord works from the members.
    DoDataExchange(true);
    GetPreference().OSnapMode = ModeWord();
    QDialog::accept();
}
