/*
 * Builds the options dialog and writes the pointer, aperture, marker and command-box settings back
 * to the preferences only when OK is pressed. The constructor lays out one row per entry of
 * tracks_ and copies the current preference values into member copies. OnInitDialog then moves
 * those copies into the controls, and it runs once, whether DoModal or the first show triggers it.
 * accept reads the controls back and writes every field at once, so Cancel leaves the preferences
 * as they were.
 */
#include "shell/COptionDlg.h"

#include "controls/CPreviewCtrl.h"
#include "controls/DialogControls.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int kHatchHorizontal = 0;
constexpr int kCrosshairTick = 10;

// Looks the key up in the language table with an empty default, so a missing key gives an empty
// caption.
QString Text(const char* key) { return QString::fromStdString(GetLangString(key, "", false)); }

}  // namespace

COptionDlg::COptionDlg(QWidget* parent)
    : QDialog(parent),
      tracks_{{{kCrosshairId, 2081, 2023, 5, 100, "OPDLG_CROSSHAIRSIZE"},
               {kPickBoxId, 2082, 2024, 1, 15, "OPDLG_PICKBOXSIZE"},
               {kApertureId, 2083, 2026, 1, 15, "OPDLG_APERTURESIZE"},
               {kMarkerSizeId, 2084, 2027, 1, 9, "OPDLG_SNAPMARKSIZE"},
               {kRowsId, 2085, 2028, 1, 9, "OPDLG_LINSCMD"}}},
      swatch_(new CPreviewCtrl(this)),
      colorButton_(new QPushButton(this)),
      rightMenu_(new QCheckBox(this)),
      ok_(new QPushButton(this)),
      cancel_(new QPushButton(this))
{
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    auto* grid = new QGridLayout;
    int row = 0;
    for (Track& track : tracks_) {
        track.caption = new QLabel(this);
        track.value = new QLabel(this);
        track.value->setMinimumWidth(28);
        track.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        track.slider = new QSlider(Qt::Horizontal, this);
        track.slider->setMinimumWidth(180);
        SetDlgCtrlID(track.caption, track.captionId);
        SetDlgCtrlID(track.value, track.valueId);
        SetDlgCtrlID(track.slider, track.sliderId);
        grid->addWidget(track.caption, row, 0);
        grid->addWidget(track.value, row, 1);
        grid->addWidget(track.slider, row, 2);
        ++row;
        // Moving a slider shows its position in its own value label at once.
        QLabel* label = track.value;
        // The label pointer is captured by value, so each connection updates only the label in its
        // own row.
        connect(track.slider, &QSlider::valueChanged, label, [label](int position) { label->setText(QString::number(position)); });
    }
    swatch_->setFixedSize(40, 22);
    SetDlgCtrlID(swatch_, kSwatchId);
    SetDlgCtrlID(colorButton_, kColorButtonId);
    SetDlgCtrlID(rightMenu_, kRightMenuId);
    SetDlgCtrlID(ok_, 1);
    SetDlgCtrlID(cancel_, 2);
    auto* color = new QHBoxLayout;
    color->addWidget(colorButton_);
    color->addWidget(swatch_);
    color->addStretch();
    grid->addLayout(color, row++, 0, 1, 3);
    grid->addWidget(rightMenu_, row++, 0, 1, 3);
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(line);
    layout->addLayout(buttons);
    connect(colorButton_, &QPushButton::clicked, this, &COptionDlg::OnMarkerColor);
    connect(ok_, &QPushButton::clicked, this, &COptionDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    const Preference& preference = GetPreference();
    // These texts reach the value labels in OnInitDialog, not here.
    TrackOf(kRowsId)->text = QString::number(preference.CmdLineNumber);
    TrackOf(kCrosshairId)->text = QString::number(preference.CursorSize);
    TrackOf(kMarkerSizeId)->text = QString::number(preference.OSnapMarkerSize);
    TrackOf(kApertureId)->text = QString::number(preference.HalfOSnapBoxWidth);
    TrackOf(kPickBoxId)->text = QString::number(preference.HalfSelBoxWidth);
    rightButtonMenu_ = preference.RBtnMenu ? 1 : 0;
    markerColor_ = preference.OSnapMarkerColor;
}

COptionDlg::~COptionDlg() = default;

// Linear search over the five rows that returns nullptr for any other id. The callers in this file
// dereference the result without checking, so they must pass one of the five slider ids.
COptionDlg::Track* COptionDlg::TrackOf(int sliderId)
{
    for (Track& track : tracks_) {
        if (track.sliderId == sliderId)
            return &track;
    }
    return nullptr;
}

// Resolves the id through the dialog's control-id registry, and the cast yields nullptr if that
// control is not a slider.
QSlider* COptionDlg::Slider(int id) const { return qobject_cast<QSlider*>(GetDlgItem(this, id)); }

QLabel* COptionDlg::ValueLabel(int sliderId) const
{
    for (const Track& track : tracks_) {
        if (track.sliderId == sliderId)
            return track.value;
    }
    return nullptr;
}

int COptionDlg::DoModal()
{
    // Initialising before exec means the controls are filled before the dialog shows. Any result
    // other than Accepted, such as closing the window, counts as Cancel and returns 2.
    OnInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void COptionDlg::showEvent(QShowEvent* event)
{
    // Covers a plain show or exec that does not go through DoModal. The guard in OnInitDialog
    // keeps a second call from refilling the controls.
    OnInitDialog();
    QDialog::showEvent(event);
}

void COptionDlg::OnInitDialog()
{
    if (initialised_)
        return;
    initialised_ = true;
    for (Track& track : tracks_)
        track.value->setText(track.text);
    rightMenu_->setChecked(rightButtonMenu_ == 1);
    FillSwatch();
    // Ranges and positions come silently: a stored value beyond the range keeps its label until moved.
    const Preference& preference = GetPreference();
    const int positions[] = {preference.CursorSize, preference.HalfSelBoxWidth, preference.HalfOSnapBoxWidth,
                             preference.OSnapMarkerSize, preference.CmdLineNumber};
    for (size_t i = 0; i < tracks_.size(); ++i) {
        // Without the blocker, setValue would fire valueChanged and overwrite the preference text
        // in the value label. The range is set first so the position is clamped against the
        // track's limits rather than the slider's default range.
        const QSignalBlocker silent(tracks_[i].slider);
        tracks_[i].slider->setRange(tracks_[i].minimum, tracks_[i].maximum);
        tracks_[i].slider->setValue(positions[i]);
    }
    QSlider* crosshair = TrackOf(kCrosshairId)->slider;
    // Tick marks every 10 positions across the crosshair's 5 to 100 range.
    crosshair->setTickInterval(kCrosshairTick);
    crosshair->setTickPosition(QSlider::TicksBelow);
    SetCaptions();
}

void COptionDlg::SetCaptions()
{
    setWindowTitle(Text("OPDLG_CAPTION"));
    for (Track& track : tracks_)
        track.caption->setText(Text(track.captionKey));
    colorButton_->setText(Text("OPDLG_SNAPMARKCOLOR"));
    rightMenu_->setText(Text("OPDLG_RIGHTMENU"));
    ok_->setText(Text("Ok"));
    cancel_->setText(Text("Cancel"));
}

void COptionDlg::FillSwatch()
{
    // The hatch is drawn only if the preview buffer could be created. Otherwise the swatch keeps
    // its previous content.
    if (swatch_->CreateBufferForWindow(24))
        swatch_->FillBufferHatched(kHatchHorizontal, markerColor_);
}

bool COptionDlg::ChooseColor(COLORREF& color)
{
    // The COLORREF is split into red, green and blue to seed the chooser. A cancelled chooser
    // returns an invalid QColor, and in that case color is not touched.
    const QColor chosen = QColorDialog::getColor(QColor(RedOf(color), GreenOf(color), BlueOf(color)), this);
    if (!chosen.isValid())
        return false;
    color = MakeColorRef(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()));
    return true;
}

void COptionDlg::OnMarkerColor()
{
    // Works on a copy so that a cancelled chooser leaves markerColor_ and the swatch unchanged.
    COLORREF color = markerColor_;
    if (!ChooseColor(color))
        return;
    markerColor_ = color;
    FillSwatch();
}

void COptionDlg::accept()
{
    for (Track& track : tracks_)
        track.text = track.value->text();
    rightButtonMenu_ = rightMenu_->isChecked() ? 1 : 0;
    Preference& preference = GetPreference();
    // The preferences take the slider positions, not the label texts, so a stored value outside a
    // track's range is written back as its clamped position. Every range fits in the narrowing
    // casts, for example 100 into int16_t.
    preference.CmdLineNumber = int16_t(TrackOf(kRowsId)->slider->value());
    preference.HalfOSnapBoxWidth = uint8_t(TrackOf(kApertureId)->slider->value());
    preference.HalfSelBoxWidth = uint8_t(TrackOf(kPickBoxId)->slider->value());
    preference.OSnapMarkerSize = uint8_t(TrackOf(kMarkerSizeId)->slider->value());
    preference.CursorSize = int16_t(TrackOf(kCrosshairId)->slider->value());
    preference.OSnapMarkerColor = markerColor_;
    preference.RBtnMenu = rightButtonMenu_ == 1;
    // Closes the dialog with Accepted, which makes DoModal return 1.
    QDialog::accept();
}
