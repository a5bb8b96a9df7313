/*
 * Runs the print configuration window, which lets the user choose the print area, colours, copies,
 * paper unit, rotation, offset and scale for a CPrintConfigDlg and writes the results into that
 * owner. Choices persist under kSettingsKey in a settings store, which is injected through
 * owner.store or is the user store. Printer geometry comes from an injected metrics callback or
 * from the shell printer. Paper size is kept in the chosen unit, the scale in printer pixels per
 * drawing unit and the offsets in printer pixels. Refit must run before Recentre, because centring
 * uses the scale that fitting writes into the scale edits. Print, Cancel, Window Pick and Preview
 * are the ways out of the window.
 */
#include "shell/CPrintConfigDlg.h"

#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"
#include "drawing/RegistryHelpers.h"
#include "drawing/StringHelpers.h"
#include "platform/SettingsStore.h"
#include "shell/CPrintPreviewDlg.h"
#include "shell/ShellFileServices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

// Converts inches to millimetres for paper sizes and offsets, and millimetres back to inches for
// scales.
constexpr double kMmPerInch = 25.4;
// The exec result that tells the caller the user asked to pick a window rather than print or
// cancel.
constexpr int32_t kWindowPick = kPrintWindowPickResult;

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

// Formats a value with 6 digits through FormatReal.
QString Real6(double value)
{
    return QString::fromStdString(FormatReal(value, 6));
}

// The raw in-memory bytes of the double, in host byte order, which is the form RegQueryDouble
// reads back in LoadSettings.
std::vector<uint8_t> DoubleBytes(double value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Only the first 127 characters are parsed. Empty text fails, and so does text the validators
// allow but no number matches, such as "-" or "." on its own. Infinite or NaN results fail as
// well.
bool ParseEdit(const QLineEdit& edit, double& value)
{
    const std::string text = edit.text().left(127).toStdString();
    return !text.empty() && ParseLocaleDouble(text, value) && std::isfinite(value);
}

// Adds 0.5 and truncates toward zero: 12.5 gives 13, 12.4 gives 12.
int32_t Rounded(double value)
{
    return static_cast<int32_t>(value + 0.5);
}

// A label whose mnemonic moves the focus to the control.
QLabel* Buddy(const QString& text, QWidget* control)
{
    auto* label = new QLabel(text);
    label->setBuddy(control);
    return label;
}

}  // namespace

// ---- The dialog object of the print command ----

int32_t CPrintConfigDlg::DoModal()
{
    // The window lives only for this call. The result is the exec code: 1 for Print, 0 for Cancel,
    // or kPrintWindowPickResult.
    CPrintConfigWindow window(*this, QApplication::activeWindow());
    return window.exec();
}

// ---- The window ----

CPrintConfigWindow::CPrintConfigWindow(CPrintConfigDlg& owner, QWidget* parent) : QDialog(parent), owner_(owner)
{
    // The copy count comes from the shell printer only when neither a store nor metrics has been
    // injected into the owner.
    if (owner_.store == nullptr && !owner_.metrics)
        owner_.copies = ShellPrinter().copyCount();
    // Settings must be loaded before the unit label and paper size are set, because both read the
    // unit radio buttons. The paper size must be computed before Refit, which divides by it.
    BuildControls();
    LoadSettings();
    unitLabel_->setText(InMillimetres() ? Text("PrintUnitmm", "Print mm") : Text("PrintUnitInch", "Print Inches"));
    UpdatePaperSize();
    Refit();
    Recentre();
}

void CPrintConfigWindow::BuildControls()
{
    setWindowTitle(Text("PrintDlgCaption", "Print Configuration Dialog"));
    auto* device = new QPushButton(Text("PrintDevice", "&Device Set ..."));
    connect(device, &QPushButton::clicked, this, &CPrintConfigWindow::OnDeviceSetup);

    auto* area = new QGroupBox(Text("PrintGroupArea", "Print Area"));
    display_ = new QRadioButton(Text("PrintDisplay", "Dis&play"));
    window_ = new QRadioButton(Text("PrintWindow", "&Window"));
    auto* pick = new QPushButton(Text("PrintWinPick", "Wi&ndow Pick<"));
    connect(display_, &QRadioButton::clicked, this, &CPrintConfigWindow::OnAreaChanged);
    connect(window_, &QRadioButton::clicked, this, &CPrintConfigWindow::OnAreaChanged);
    connect(pick, &QPushButton::clicked, this, &CPrintConfigWindow::OnWindowPick);
    auto* areaLayout = new QHBoxLayout(area);
    areaLayout->addWidget(display_);
    areaLayout->addWidget(window_);
    areaLayout->addWidget(pick);

    colors_ = new QComboBox;
    colors_->addItems({Text("PrintTrueColors", "True Colors"), Text("PrintGrayColor", "Gray Color"),
                       Text("PrintBlackColor", "All are Black Color")});
    copies_ = new QSpinBox;
    // The spin box allows 0, but ExchangeCopies rejects 0 when printing or previewing.
    copies_->setRange(0, 9999);
    copies_->setValue(owner_.copies);

    auto* left = new QGridLayout;
    left->addWidget(device, 0, 0, 1, 2);
    left->addWidget(area, 1, 0, 1, 2);
    left->addWidget(Buddy(Text("PrintColor", "Print C&olors"), colors_), 2, 0);
    left->addWidget(colors_, 2, 1);
    left->addWidget(Buddy(Text("PrintCopies", "Print &Copies"), copies_), 3, 0);
    left->addWidget(copies_, 3, 1);
    left->setRowStretch(4, 1);

    auto* paper = new QGroupBox(Text("PrintGroupPapaSize", "Paper Size"));
    inch_ = new QRadioButton(Text("PrintInch", "&Inch"));
    mm_ = new QRadioButton(Text("Printmm", "&mm"));
    paperSize_ = new QLabel;
    connect(inch_, &QRadioButton::clicked, this, &CPrintConfigWindow::OnUnitChanged);
    connect(mm_, &QRadioButton::clicked, this, &CPrintConfigWindow::OnUnitChanged);
    auto* paperLayout = new QGridLayout(paper);
    paperLayout->addWidget(inch_, 0, 0);
    paperLayout->addWidget(mm_, 0, 1);
    paperLayout->addWidget(paperSize_, 1, 0, 1, 2);

    auto* placing = new QGroupBox(Text("PrintGroupScale", "Scale, Rotation and Origin"));
    rotation_ = new QComboBox;
    // Indices 0 to 3 stand for 0, 90, 180 and 270 degrees. Every odd index swaps the region's
    // sides against the paper.
    rotation_->addItems({"0", "90", "180", "270"});
    connect(rotation_, &QComboBox::activated, this, &CPrintConfigWindow::OnRotationChanged);
    offsetX_ = new QLineEdit;
    offsetY_ = new QLineEdit;
    paperUnits_ = new QLineEdit;
    drawingUnits_ = new QLineEdit;
    // Offsets may carry a sign, while scale edits are unsigned. Either '.' or ',' is accepted as
    // the decimal mark, and parsing is left to ParseLocaleDouble.
    offsetX_->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9]*[.,]?[0-9]*"), this));
    offsetY_->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9]*[.,]?[0-9]*"), this));
    paperUnits_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*[.,]?[0-9]*"), this));
    drawingUnits_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*[.,]?[0-9]*"), this));
    // Finishing a scale edit only re-centres. It does not refit, so typed scale values remain
    // unless Scaled to Fit is checked.
    connect(paperUnits_, &QLineEdit::editingFinished, this, &CPrintConfigWindow::Recentre);
    connect(drawingUnits_, &QLineEdit::editingFinished, this, &CPrintConfigWindow::Recentre);
    center_ = new QCheckBox(Text("PrintCenter", "C&enter print"));
    fit_ = new QCheckBox(Text("PrintScaleFit", "Scaled &to Fit"));
    connect(center_, &QCheckBox::clicked, this, &CPrintConfigWindow::OnCenterClicked);
    connect(fit_, &QCheckBox::clicked, this, &CPrintConfigWindow::OnFitClicked);
    unitLabel_ = new QLabel;
    auto* placingLayout = new QGridLayout(placing);
    placingLayout->addWidget(Buddy(Text("PrintRotate", "&Rotation degree"), rotation_), 0, 0);
    placingLayout->addWidget(rotation_, 0, 1, 1, 3);
    placingLayout->addWidget(Buddy(Text("PrintOffsetX", "Offset &X"), offsetX_), 1, 0);
    placingLayout->addWidget(offsetX_, 1, 1);
    placingLayout->addWidget(Buddy(Text("PrintOffsetY", "&Y"), offsetY_), 1, 2);
    placingLayout->addWidget(offsetY_, 1, 3);
    placingLayout->addWidget(center_, 2, 0, 1, 4);
    placingLayout->addWidget(unitLabel_, 3, 0, 1, 2);
    placingLayout->addWidget(new QLabel("="), 3, 2);
    placingLayout->addWidget(new QLabel(Text("PrintDrawingUnit", "Drawing Units")), 3, 3);
    placingLayout->addWidget(paperUnits_, 4, 0, 1, 2);
    placingLayout->addWidget(new QLabel("="), 4, 2);
    placingLayout->addWidget(drawingUnits_, 4, 3);
    placingLayout->addWidget(fit_, 5, 0, 1, 4);

    auto* right = new QVBoxLayout;
    right->addWidget(paper);
    right->addWidget(placing);

    auto* preview = new QPushButton(Text("PrintPreview", "Pre&view ..."));
    auto* print = new QPushButton(Text("PrintPrint", "Print"));
    auto* cancel = new QPushButton(Text("CancelCaption", "Cancel"));
    print->setDefault(true);
    print->setAutoDefault(true);
    preview->setAutoDefault(false);
    connect(preview, &QPushButton::clicked, this, &CPrintConfigWindow::OnPreview);
    connect(print, &QPushButton::clicked, this, &CPrintConfigWindow::accept);
    connect(cancel, &QPushButton::clicked, this, &CPrintConfigWindow::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview);
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(cancel);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

SettingsStore& CPrintConfigWindow::Store() const
{
    // Injected store if the owner has one, otherwise the user settings store.
    return owner_.store ? *owner_.store : SettingsStore::User();
}

std::optional<PrinterMetrics> CPrintConfigWindow::Metrics() const
{
    // An empty result means there is no printer geometry. Every calculation below then returns
    // early or fails.
    return owner_.metrics ? owner_.metrics() : ShellPrinterMetrics();
}

bool CPrintConfigWindow::InMillimetres() const
{
    return mm_->isChecked();
}

const PrintRegion* CPrintConfigWindow::Active() const
{
    return active_;
}

void CPrintConfigWindow::LoadSettings()
{
    const SettingsStore& store = Store();
    const std::string key = CPrintConfigDlg::kSettingsKey;
    // A value missing from the store yields the fallback.
    const auto word = [&](const char* name, uint32_t fallback) { return store.GetDword(key, name).value_or(fallback); };
    const auto real = [&](const char* name, double fallback) {
        double value = fallback;
        return RegQueryDouble(store, key, name, value) ? value : fallback;
    };
    // With no saved key, the dialog starts on the display area, centred and fitted. That is why
    // all four offset and scale edits start disabled.
    if (!store.KeyExists(key)) {
        display_->setChecked(true);
        active_ = &owner_.displayRegion;
        owner_.windowRegion = owner_.displayRegion;
        colors_->setCurrentIndex(0);
        inch_->setChecked(true);
        rotation_->setCurrentIndex(0);
        center_->setChecked(true);
        fit_->setChecked(true);
        for (QLineEdit* edit : {offsetX_, offsetY_, paperUnits_, drawingUnits_})
            edit->setEnabled(false);
        return;
    }
    // Area 2 means the window region, and any other stored value means the display.
    const bool windowArea = word("Area", 1) == 2;
    (windowArea ? window_ : display_)->setChecked(true);
    active_ = windowArea ? &owner_.windowRegion : &owner_.displayRegion;
    // When no window has been picked, the window region is reset to the display region. Otherwise
    // a picked window overrides the stored Area and forces the Window choice.
    if (owner_.noWindowPicked) {
        owner_.windowRegion = owner_.displayRegion;
    } else {
        window_->setChecked(true);
        active_ = &owner_.windowRegion;
    }
    // Stored indices are clamped to the last entry of each combo box, so 7 selects the
    // black-colour entry, and the Rotate clamp below selects 270.
    colors_->setCurrentIndex(std::min<uint32_t>(word("Colors", 0), 2));
    (word("Unit", 1) == 1 ? inch_ : mm_)->setChecked(true);
    rotation_->setCurrentIndex(std::min<uint32_t>(word("Rotate", 0), 3));
    offsetX_->setText(Real6(real("OffsetX", 0.0)));
    offsetY_->setText(Real6(real("OffsetY", 0.0)));
    center_->setChecked(word("Center", 1) != 0);
    // The offsets can be edited only while centring is off, and the scale edits only while fitting
    // is off.
    offsetX_->setEnabled(!center_->isChecked());
    offsetY_->setEnabled(!center_->isChecked());
    paperUnits_->setText(Real6(real("ScalePaperUnit", 1.0)));
    drawingUnits_->setText(QString::fromStdString(FormatRealTrimmed(real("ScaleDrawingUnit", 1.0), 6)));
    fit_->setChecked(word("ScaleFit", 1) != 0);
    paperUnits_->setEnabled(!fit_->isChecked());
    drawingUnits_->setEnabled(!fit_->isChecked());
}

void CPrintConfigWindow::UpdatePaperSize()
{
    // Without metrics, or with a non-positive resolution, the previous paper size and label stay
    // as they were. Example: 4800 printable pixels at 600 pixels per inch is 8.00 in, or 203.20
    // mm.
    const std::optional<PrinterMetrics> metrics = Metrics();
    if (!metrics || metrics->pixelsPerInch <= 0)
        return;
    const double unit = InMillimetres() ? kMmPerInch : 1.0;
    paperWidth_ = double(metrics->printableWidth) / metrics->pixelsPerInch * unit;
    paperHeight_ = double(metrics->printableHeight) / metrics->pixelsPerInch * unit;
    paperSize_->setText(Text("PrintPaperSize", "Paper Size") + " " + QString::number(paperWidth_, 'f', 2) + " " +
                        Text("PrintPaperSizeBy", "by") + " " + QString::number(paperHeight_, 'f', 2));
}

void CPrintConfigWindow::Refit()
{
    if (fit_->isChecked())
        FitScaleToPaper();
}

void CPrintConfigWindow::Recentre()
{
    if (center_->isChecked())
        CenterOnPaper();
}

void CPrintConfigWindow::FitScaleToPaper()
{
    // A region without area cannot be fitted (the tests divide by its sides).
    if (!active_ || !HasPrintArea(*active_) || paperWidth_ <= 0.0 || paperHeight_ <= 0.0)
        return;
    // Picks the paper side that limits the scale. Example, not turned: a region of 200 by 100 on 8
    // by 10 in paper gives ph/h = 0.1 and pw/w = 0.04, so the width governs and the edits read 8
    // paper units = 200 drawing units. When turned, the region's width lies along the paper's
    // height.
    const double w = active_->width, h = active_->height, pw = paperWidth_, ph = paperHeight_;
    const bool turned = rotation_->currentIndex() % 2 == 1;
    double paper = 0.0, drawing = 0.0;
    if (turned) {
        const bool byHeight = ph / w < pw / h;
        paper = byHeight ? ph : pw;
        drawing = byHeight ? w : h;
    } else {
        const bool byHeight = ph / h < pw / w;
        paper = byHeight ? ph : pw;
        drawing = byHeight ? h : w;
    }
    paperUnits_->setText(Real6(paper));
    drawingUnits_->setText(Real6(drawing));
}

// Sets scale_ in printer pixels per drawing unit. The fit branch makes the same side choice as
// FitScaleToPaper but uses printable pixel counts, so 4800 px over a width of 200 gives 24. The
// typed branch fails on a missing or non-positive value and moves the focus to the offending edit.
bool CPrintConfigWindow::ComputeScale()
{
    const std::optional<PrinterMetrics> metrics = Metrics();
    if (!metrics || metrics->pixelsPerInch <= 0)
        return false;
    if (fit_->isChecked()) {
        if (!active_ || !HasPrintArea(*active_))
            return false;
        const double w = active_->width, h = active_->height;
        const double horz = metrics->printableWidth, vert = metrics->printableHeight;
        const double pw = paperWidth_, ph = paperHeight_;
        if (rotation_->currentIndex() % 2 == 1)
            scale_ = ph / w < pw / h ? vert / w : horz / h;
        else
            scale_ = ph / h < pw / w ? vert / h : horz / w;
        return scale_ > 0.0 && std::isfinite(scale_);
    }
    double paper = 0.0, drawing = 0.0;
    if (!ParseEdit(*paperUnits_, paper) || paper <= 0.0) {
        paperUnits_->setFocus();
        return false;
    }
    // The paper units are converted to inches so that pixelsPerInch applies. For example, 25.4 mm
    // over 10 drawing units at 600 pixels per inch gives 60.
    if (InMillimetres())
        paper /= kMmPerInch;
    if (!ParseEdit(*drawingUnits_, drawing) || drawing <= 0.0) {
        drawingUnits_->setFocus();
        return false;
    }
    scale_ = paper * metrics->pixelsPerInch / drawing;
    return true;
}

void CPrintConfigWindow::CenterOnPaper()
{
    const std::optional<PrinterMetrics> metrics = Metrics();
    if (!active_ || !metrics || metrics->pixelsPerInch <= 0)
        return;
    ComputeScale();
    // Centres the scaled region by splitting the leftover printable pixels in half with integer
    // division. Example: printable 4800 by 6000 and a 200 by 100 region at scale 24 give 4800 by
    // 2400 pixels, so dx = 0 and dy = 1800, which is 3 in at 600 pixels per inch. The Y offset is
    // written as -3.
    const double w = active_->width, h = active_->height;
    const bool turned = rotation_->currentIndex() % 2 == 1;
    const int32_t wpx = Rounded((turned ? h : w) * scale_);
    const int32_t hpx = Rounded((turned ? w : h) * scale_);
    const int32_t dx = (metrics->printableWidth - wpx) / 2;
    const int32_t dy = (metrics->printableHeight - hpx) / 2;
    const double unit = InMillimetres() ? kMmPerInch : 1.0;
    offsetX_->setText(Real6(double(dx) / metrics->pixelsPerInch * unit));
    offsetY_->setText(Real6(-(double(dy) / metrics->pixelsPerInch) * unit));
}

bool CPrintConfigWindow::ComputeOffsets()
{
    const std::optional<PrinterMetrics> metrics = Metrics();
    if (!metrics)
        return false;
    const double unit = InMillimetres() ? kMmPerInch : 1.0;
    double x = 0.0, y = 0.0;
    if (!ParseEdit(*offsetX_, x)) {
        offsetX_->setFocus();
        return false;
    }
    if (!ParseEdit(*offsetY_, y)) {
        offsetY_->setFocus();
        return false;
    }
    // The edits are read in the current unit, converted to inches and then to printer pixels. For
    // example, 1.5 in at 600 pixels per inch gives 900.
    offsetXPixels_ = static_cast<int32_t>(metrics->pixelsPerInch * (x / unit) + 0.5);
    offsetYPixels_ = static_cast<int32_t>(metrics->pixelsPerInch * (y / unit) + 0.5);
    return true;
}

bool CPrintConfigWindow::SaveSettings()
{
    // The owner's area, colour mode and rotation are updated before the store is touched, so they
    // hold even if the key cannot be created.
    const bool windowArea = window_->isChecked();
    active_ = windowArea ? &owner_.windowRegion : &owner_.displayRegion;
    owner_.windowActive = windowArea;
    owner_.placement.colorMode = colors_->currentIndex();
    owner_.placement.rotation = rotation_->currentIndex();
    SettingsStore& store = Store();
    const std::string key = CPrintConfigDlg::kSettingsKey;
    if (!store.CreateKey(key))
        return false;
    // An unparsable edit is stored as its fallback: 0 for the offsets and 1 for the scale units.
    const auto real = [](const QLineEdit& edit, double fallback) {
        double value = 0.0;
        return ParseEdit(edit, value) ? value : fallback;
    };
    store.SetDword(key, "Area", windowArea ? 2 : 1);
    store.SetDword(key, "Colors", static_cast<uint32_t>(colors_->currentIndex()));
    store.SetDword(key, "Unit", inch_->isChecked() ? 1 : 2);
    store.SetDword(key, "Rotate", static_cast<uint32_t>(rotation_->currentIndex()));
    store.SetBinary(key, "OffsetX", DoubleBytes(real(*offsetX_, 0.0)));
    store.SetBinary(key, "OffsetY", DoubleBytes(real(*offsetY_, 0.0)));
    store.SetDword(key, "Center", center_->isChecked() ? 1 : 0);
    store.SetBinary(key, "ScalePaperUnit", DoubleBytes(real(*paperUnits_, 1.0)));
    store.SetBinary(key, "ScaleDrawingUnit", DoubleBytes(real(*drawingUnits_, 1.0)));
    // The returned status is that of this last write only.
    return store.SetDword(key, "ScaleFit", fit_->isChecked() ? 1 : 0);
}

void CPrintConfigWindow::ShowParamError()
{
    QMessageBox::warning(this, windowTitle(), Text("ParamError", "Parameter error!"));
}

bool CPrintConfigWindow::ExchangeCopies()
{
    // Zero copies keeps the window open, with the focus on the count and a warning shown.
    if (copies_->value() == 0) {
        copies_->setFocus();
        ShowParamError();
        return false;
    }
    owner_.copies = copies_->value();
    return true;
}

void CPrintConfigWindow::OnAreaChanged()
{
    // The region follows the area radio buttons, and fit and centre are recomputed for its size.
    active_ = window_->isChecked() ? &owner_.windowRegion : &owner_.displayRegion;
    Refit();
    Recentre();
}

void CPrintConfigWindow::OnUnitChanged()
{
    // With no printer geometry nothing changes, not even the unit label. The values already in the
    // edits are never converted, only recomputed when fit or centre is on.
    if (!Metrics())
        return;
    UpdatePaperSize();
    unitLabel_->setText(InMillimetres() ? Text("PrintUnitmm", "Print mm") : Text("PrintUnitInch", "Print Inches"));
    Refit();
    Recentre();
}

void CPrintConfigWindow::OnCenterClicked()
{
    Recentre();
    offsetX_->setEnabled(!center_->isChecked());
    offsetY_->setEnabled(!center_->isChecked());
}

void CPrintConfigWindow::OnFitClicked()
{
    Refit();
    Recentre();
    paperUnits_->setEnabled(!fit_->isChecked());
    drawingUnits_->setEnabled(!fit_->isChecked());
}

void CPrintConfigWindow::OnRotationChanged()
{
    Refit();
    Recentre();
}

void CPrintConfigWindow::OnWindowPick()
{
    // Saving first lets the next opening restore these choices. done() then ends exec with the
    // pick code.
    SaveSettings();
    done(kWindowPick);
}

void CPrintConfigWindow::OnDeviceSetup()
{
    QPrinter& printer = ShellPrinter();
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintSetupRecord& setup = GetPreference().PrintSetup;
    // A printer name is recorded only for native output, so printing to a file stores an empty
    // name.
    setup.printerName = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName().toStdString() : "";
    setup.pageLayout = printer.pageLayout();
    owner_.copies = printer.copyCount();
    copies_->setValue(owner_.copies);
    // The page layout may have changed, so the paper size, fit and centre are recomputed.
    UpdatePaperSize();
    Refit();
    Recentre();
}

void CPrintConfigWindow::OnPreview()
{
    ExchangeCopies();
    if (!ComputeScale() || !ComputeOffsets()) {
        ShowParamError();
        return;
    }
    const std::optional<PrinterMetrics> metrics = Metrics();
    if (!metrics || !active_)
        return;
    // The preview receives copies of the active region and the computed placement together with
    // the printer's physical page geometry. An injected previewRunner replaces the modal run.
    CPrintPreviewDlg preview(this);
    preview.database = owner_.database;
    preview.region = *active_;
    preview.placement.scale = scale_;
    preview.placement.colorMode = colors_->currentIndex();
    preview.placement.rotation = rotation_->currentIndex();
    preview.placement.offsetX = offsetXPixels_;
    preview.placement.offsetY = offsetYPixels_;
    preview.physicalWidth = metrics->physicalWidth;
    preview.physicalHeight = metrics->physicalHeight;
    preview.physicalOffsetX = metrics->physicalOffsetX;
    preview.physicalOffsetY = metrics->physicalOffsetY;
    if (owner_.previewRunner)
        owner_.previewRunner(preview);
    else
        preview.exec();
}

void CPrintConfigWindow::accept()
{
    // Enter in an offset or scale edit re-applies fit and centre instead of printing.
    QWidget* focus = focusWidget();
    for (QLineEdit* edit : {offsetX_, offsetY_, paperUnits_, drawingUnits_}) {
        if (focus == edit) {
            edit->selectAll();
            Refit();
            Recentre();
            return;
        }
    }
    // Scale and offsets are checked before the copy count, and nothing is saved or written into
    // the owner until all three pass.
    if (!ComputeScale() || !ComputeOffsets()) {
        ShowParamError();
        return;
    }
    if (!ExchangeCopies())
        return;
    SaveSettings();
    owner_.placement.scale = scale_;
    owner_.placement.offsetX = offsetXPixels_;
    owner_.placement.offsetY = offsetYPixels_;
    // The printable size is copied only when metrics are available, so otherwise the owner keeps
    // its previous values.
    if (const std::optional<PrinterMetrics> metrics = Metrics()) {
        owner_.printableWidth = metrics->printableWidth;
        owner_.printableHeight = metrics->printableHeight;
    }
    // The copy count is pushed to the shell printer only when no metrics callback has been
    // injected.
    if (!owner_.metrics)
        ShellPrinter().setCopyCount(owner_.copies);
    QDialog::accept();
}
