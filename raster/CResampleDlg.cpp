/*
 * Builds and runs the resample dialog, which keeps the new pixel size, the print size and the
 * resolution of the image in step. Each edit handler first copies all five edit texts into the
 * text members (ReadEdits), parses them with locale-independent number reading, recomputes the
 * dependent texts while keeping the image's width-to-height ratio, and writes all five back
 * (WriteEdits). A pixel-size change ends in UpdatePrintSize(false), which derives a new
 * resolution. A print-size or resolution change ends in UpdatePixelSize(false), which derives new
 * pixel sizes. SetImage must come before DoModal, because with no image ImageWidth is 0 and most
 * handlers return early.
 */
#include "raster/CResampleDlg.h"

#include "raster/RasterImage.h"
#include "drawing/LanguageTable.h"
#include "raster/ResampleLinkLabel.h"
#include "controls/CLabel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

// Only spaces and tabs are stripped, so "  12.5\t" gives "12.5". A text of nothing but blanks
// gives the empty string.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Numbers in the edits are written and read with "." whatever the user's locale.
std::optional<double> ReadReal(const std::string& text)
{
    // from_chars accepts no leading blanks, so trimming first is needed.
    const std::string trimmed = Trimmed(text);
    double value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
    // Rejects empty text, trailing characters such as "12px", and infinities or NaN. Any of these
    // makes the caller ignore the edit.
    if (trimmed.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The integer part of the number in the text.
std::optional<int64_t> ReadInteger(const std::string& text)
{
    const std::optional<double> value = ReadReal(text);
    // The 2e9 bound keeps every accepted value within int32_t, so the later narrowing casts of
    // pixel sizes cannot overflow.
    if (!value || std::fabs(*value) > 2e9)
        return std::nullopt;
    // Truncates toward zero: "12.9" gives 12 and "-3.7" gives -3.
    return static_cast<int64_t>(*value);
}

std::string Fixed(double value, int decimals)
{
    char buffer[64];
    // Fixed(1.23456, 3) gives "1.235". Fixed(299.99, 0) gives "300".
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string Whole(int64_t value)
{
    return std::to_string(value);
}

} // namespace

CResampleDlg::CResampleDlg(QWidget* parent) : QDialog(parent)
{
    BuildControls();
}

CResampleDlg::~CResampleDlg() = default;

void CResampleDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    pixelGroup_ = new QGroupBox(this);
    auto* pixelGrid = new QGridLayout(pixelGroup_);
    pixelWidthEdit_ = new CFocusEdit(pixelGroup_);
    pixelHeightEdit_ = new CFocusEdit(pixelGroup_);
    auto* pixelWidthLabel = new QLabel(pixelGroup_);
    auto* pixelHeightLabel = new QLabel(pixelGroup_);
    // OnInitDialog finds the labels by these object names to give them their language texts.
    pixelWidthLabel->setObjectName("pixelWidthLabel");
    pixelHeightLabel->setObjectName("pixelHeightLabel");
    pixelGrid->addWidget(pixelWidthLabel, 0, 0, Qt::AlignRight);
    pixelGrid->addWidget(pixelWidthEdit_, 0, 1);
    pixelGrid->addWidget(pixelHeightLabel, 1, 0, Qt::AlignRight);
    pixelGrid->addWidget(pixelHeightEdit_, 1, 1);
    // A single link label spans both rows beside the width and height edits.
    pixelGrid->addWidget(CreateResampleLinkLabel(pixelGroup_), 0, 2, 2, 1);
    layout->addWidget(pixelGroup_);

    printGroup_ = new QGroupBox(this);
    auto* printGrid = new QGridLayout(printGroup_);
    printWidthEdit_ = new CFocusEdit(printGroup_);
    printHeightEdit_ = new CFocusEdit(printGroup_);
    resolutionEdit_ = new CFocusEdit(printGroup_);
    unitList_ = new QComboBox(printGroup_);
    auto* printWidthLabel = new QLabel(printGroup_);
    auto* printHeightLabel = new QLabel(printGroup_);
    auto* resolutionLabel = new QLabel(printGroup_);
    printWidthLabel->setObjectName("printWidthLabel");
    printHeightLabel->setObjectName("printHeightLabel");
    resolutionLabel->setObjectName("resolutionLabel");
    printGrid->addWidget(printWidthLabel, 0, 0, Qt::AlignRight);
    printGrid->addWidget(printWidthEdit_, 0, 1);
    printGrid->addWidget(printHeightLabel, 1, 0, Qt::AlignRight);
    printGrid->addWidget(printHeightEdit_, 1, 1);
    printGrid->addWidget(CreateResampleLinkLabel(printGroup_), 0, 2, 2, 1);
    printGrid->addWidget(resolutionLabel, 2, 0, Qt::AlignRight);
    printGrid->addWidget(resolutionEdit_, 2, 1);
    printGrid->addWidget(unitList_, 2, 2);
    layout->addWidget(printGroup_);

    auto* modeRow = new QHBoxLayout;
    auto* modeLabel = new QLabel("Resample mode:", this);
    filterList_ = new QComboBox(this);
    modeRow->addWidget(modeLabel, 0, Qt::AlignRight);
    modeRow->addWidget(filterList_, 1);
    layout->addLayout(modeRow);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* reset = buttons->addButton("Reset", QDialogButtonBox::ResetRole);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    ok->setObjectName("okButton");
    cancel->setObjectName("cancelButton");
    layout->addWidget(buttons);

    // textEdited fires only for typing by the user, so the programmatic writes in WriteEdits do
    // not start these handlers again.
    connect(pixelWidthEdit_, &QLineEdit::textEdited, this, [this] { OnPixelWidthChanged(); });
    connect(pixelHeightEdit_, &QLineEdit::textEdited, this, [this] { OnPixelHeightChanged(); });
    connect(printWidthEdit_, &QLineEdit::textEdited, this, [this] { OnPrintWidthChanged(); });
    connect(printHeightEdit_, &QLineEdit::textEdited, this, [this] { OnPrintHeightChanged(); });
    connect(resolutionEdit_, &QLineEdit::textEdited, this, [this] { OnResolutionChanged(); });
    connect(unitList_, &QComboBox::activated, this, [this](int index) { OnUnitSelected(index); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    // The connection goes to the overridden accept, so OK closes the dialog only after Validate
    // passes.
    connect(ok, &QPushButton::clicked, this, &CResampleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CResampleDlg::reject);
}

int CResampleDlg::DoModal()
{
    OnInitDialog();
    // Any result other than Accepted, including closing the window, maps to 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CResampleDlg::OnInitDialog()
{
    setWindowTitle(Text("RasResample", "Resample"));
    pixelGroup_->setTitle(Text("RasInfoGb1", "Pixel Dimensions"));
    for (const char* name : {"pixelWidthLabel", "printWidthLabel"})
        findChild<QLabel*>(name)->setText(Text("RasInfoWidth", "Width"));
    for (const char* name : {"pixelHeightLabel", "printHeightLabel"})
        findChild<QLabel*>(name)->setText(Text("RasInfoHeight", "Height"));
    findChild<QLabel*>("resolutionLabel")->setText(Text("RasInfoRes", "Resolution"));
    findChild<QPushButton*>("okButton")->setText(Text("ButtonOK", "OK"));
    findChild<QPushButton*>("cancelButton")->setText(Text("ButtonCancel", "&Cancel"));

    unitList_->clear();
    unitList_->addItem(Text("RasInfoUnitInch", "pixels/inch"));
    unitList_->addItem(Text("RasInfoUnitcm", "pixels/cm"));
    // The unit goes back to pixels/inch each time the dialog opens. The item order must match the
    // Unit values, because indices and units are compared directly.
    unitList_->setCurrentIndex(PixelsPerInch);
    unit_ = PixelsPerInch;

    // The position of each name in this list is the index later passed to MakeResampleFilter
    // through filterIndex_.
    static const char* const filterNames[kResampleFilterCount][2] = {
        {"RasResampleTriangle", "Triangle filter"}, {"RasResampleBox", "Box filter"},
        {"RasResampleHermite", "Hermite filter"},   {"RasResampleBell", "Bell filter"},
        {"RasResampleB-Spline", "B-Spline filter"}, {"RasResampleLanczos3", "Lanczos3 filter"},
        {"RasResampleMitchell", "Mitchell filter"}};
    filterList_->clear();
    for (const auto& name : filterNames)
        filterList_->addItem(Text(name[0], name[1]));
    filterList_->setCurrentIndex(0);
    filterIndex_ = 0;

    // Pixel sizes come from the image first. The print size and resolution then come from the
    // image's stored resolution.
    UpdatePixelSize(true);
    UpdatePrintSize(true);
}

CFocusEdit* CResampleDlg::Edit(Field field) const
{
    switch (field) {
    case PixelWidth: return pixelWidthEdit_;
    case PixelHeight: return pixelHeightEdit_;
    case PrintWidth: return printWidthEdit_;
    case PrintHeight: return printHeightEdit_;
    // Every field other than the four sizes, which is Resolution, maps to the resolution edit.
    default: return resolutionEdit_;
    }
}

void CResampleDlg::ReadEdits()
{
    // Handlers copy all five texts at once, so any text member set before this call and not yet
    // written back is lost.
    printHeightText_ = printHeightEdit_->text().toStdString();
    resolutionText_ = resolutionEdit_->text().toStdString();
    printWidthText_ = printWidthEdit_->text().toStdString();
    pixelHeightText_ = pixelHeightEdit_->text().toStdString();
    pixelWidthText_ = pixelWidthEdit_->text().toStdString();
}

void CResampleDlg::WriteEdits()
{
    // setText does not count as the user's edit, so writing back starts no handler.
    printHeightEdit_->setText(QString::fromStdString(printHeightText_));
    resolutionEdit_->setText(QString::fromStdString(resolutionText_));
    printWidthEdit_->setText(QString::fromStdString(printWidthText_));
    pixelHeightEdit_->setText(QString::fromStdString(pixelHeightText_));
    pixelWidthEdit_->setText(QString::fromStdString(pixelWidthText_));
}

int32_t CResampleDlg::ImageWidth() const
{
    return image_ ? image_->Width() : 0;
}

int32_t CResampleDlg::ImageHeight() const
{
    return image_ ? image_->Height() : 0;
}

QString CResampleDlg::PrintGroupCaption() const
{
    // Gives, for example, "Print Size < Inch >" with the default texts.
    const QString unitName = unit_ == PixelsPerCentimetre ? Text("UnitNamecm", "cm") : Text("UnitNameInch", "Inch");
    return Text("RasInfoPrintSize", "Print Size") + " < " + unitName + " >";
}

void CResampleDlg::SetPrintGroupCaption()
{
    printGroup_->setTitle(PrintGroupCaption());
}

void CResampleDlg::UpdatePixelSize(bool fromImage)
{
    if (fromImage) {
        newPixelWidth_ = ImageWidth();
        newPixelHeight_ = ImageHeight();
        pixelWidthText_ = Whole(newPixelWidth_);
        pixelHeightText_ = Whole(newPixelHeight_);
        WriteEdits();
        return;
    }
    ReadEdits();
    const std::optional<double> printWidth = ReadReal(printWidthText_);
    const std::optional<int64_t> resolution = ReadInteger(resolutionText_);
    // Reads the resolution from its text, not from resolution_, and truncates it: "72.9" gives 72.
    if (!printWidth || !resolution || ImageWidth() <= 0)
        return;
    // Example: an image of 1000 x 500, a print width of 2.5 and a resolution of 300 give 750
    // pixels. The height is then 500 * 750 / 1000 = 375.
    const double pixels = *printWidth * static_cast<double>(*resolution);
    // Written as a negated comparison so that NaN is rejected as well.
    if (!(std::fabs(pixels) < 2e9))
        return;
    const int64_t width = static_cast<int64_t>(pixels);
    // A derived width or height of 1 or less leaves the pixel texts as they were. The texts are
    // still written back.
    if (width > 1) {
        const int64_t height = int64_t(ImageHeight()) * width / ImageWidth();
        if (height > 1 && height < 2e9) {
            newPixelWidth_ = static_cast<int32_t>(width);
            newPixelHeight_ = static_cast<int32_t>(height);
            pixelWidthText_ = Whole(width);
            pixelHeightText_ = Whole(height);
        }
    }
    WriteEdits();
}

void CResampleDlg::UpdatePrintSize(bool fromImage)
{
    if (fromImage) {
        int32_t pixelsPerMetre = 0;
        // An image with no stored resolution leaves resolution_, the caption and the print texts
        // unchanged.
        if (!image_ || !image_->GetResolution(pixelsPerMetre))
            return;
        // The image resolution is per metre. For example, 11811 per metre is 118.11 per cm, or
        // about 299.99 per inch, shown as "300".
        resolution_ = unit_ == PixelsPerCentimetre ? pixelsPerMetre / 100.0 : pixelsPerMetre / 100.0 * 2.54;
        SetPrintGroupCaption();
        resolutionText_ = Fixed(resolution_, 0);
        // Example: 3000 pixels at 299.99 per inch give "10.000".
        printWidthText_ = Fixed(ImageWidth() / resolution_, 3);
        printHeightText_ = Fixed(ImageHeight() / resolution_, 3);
        WriteEdits();
        return;
    }
    ReadEdits();
    const std::optional<int64_t> pixelWidth = ReadInteger(pixelWidthText_);
    const std::optional<double> printWidth = ReadReal(printWidthText_);
    // A print width of 0 would give an endless resolution.
    if (!pixelWidth || !printWidth || *printWidth <= 0)
        return;
    // The print width is kept and the resolution follows. For example, 750 pixels over 2.5 give
    // 300.
    resolution_ = static_cast<double>(*pixelWidth) / *printWidth;
    resolutionText_ = Fixed(resolution_, 0);
    WriteEdits();
}

void CResampleDlg::OnPixelWidthChanged()
{
    ReadEdits();
    const std::optional<int64_t> width = ReadInteger(pixelWidthText_);
    if (!width || *width <= 0 || ImageWidth() <= 0)
        return;
    newPixelWidth_ = static_cast<int32_t>(*width);
    // The height follows the image ratio with integer division. For an image of 1000 x 500 and a
    // width of 333, the height is 500 * 333 / 1000 = 166. The int64_t product avoids overflow.
    newPixelHeight_ = static_cast<int32_t>(int64_t(ImageHeight()) * *width / ImageWidth());
    pixelHeightText_ = Whole(newPixelHeight_);
    // The derived height must reach the edit before UpdatePrintSize, because that call runs
    // ReadEdits again and would otherwise restore the old text.
    WriteEdits();
    UpdatePrintSize(false);
}

void CResampleDlg::OnPixelHeightChanged()
{
    ReadEdits();
    const std::optional<int64_t> height = ReadInteger(pixelHeightText_);
    if (!height || *height <= 0 || ImageHeight() <= 0)
        return;
    newPixelHeight_ = static_cast<int32_t>(*height);
    // Mirrors the width handler: the width follows the height at the image's ratio, truncated.
    newPixelWidth_ = static_cast<int32_t>(int64_t(ImageWidth()) * *height / ImageHeight());
    pixelWidthText_ = Whole(newPixelWidth_);
    WriteEdits();
    UpdatePrintSize(false);
}

void CResampleDlg::OnPrintWidthChanged()
{
    ReadEdits();
    const std::optional<double> width = ReadReal(printWidthText_);
    if (!width || *width <= 0 || ImageWidth() <= 0)
        return;
    // Example: a print width of 4.0 on an image of 1000 x 500 gives a print height of "2.000".
    printHeightText_ = Fixed(*width * ImageHeight() / ImageWidth(), 3);
    WriteEdits();
    // UpdatePixelSize reads the print width and resolution back from the edits, so the write must
    // come first.
    UpdatePixelSize(false);
}

void CResampleDlg::OnPrintHeightChanged()
{
    ReadEdits();
    const std::optional<double> height = ReadReal(printHeightText_);
    if (!height || *height <= 0 || ImageHeight() <= 0)
        return;
    // The derived width is written before UpdatePixelSize because pixel sizes are always derived
    // from the print width, never from the height.
    printWidthText_ = Fixed(*height * ImageWidth() / ImageHeight(), 3);
    WriteEdits();
    UpdatePixelSize(false);
}

void CResampleDlg::OnResolutionChanged()
{
    ReadEdits();
    const std::optional<double> resolution = ReadReal(resolutionText_);
    // Values of 1 or less are ignored, which matches the limit in the OK check. The print size is
    // kept and the pixel size follows.
    if (!resolution || *resolution <= 1)
        return;
    resolution_ = *resolution;
    UpdatePixelSize(false);
}

void CResampleDlg::OnUnitSelected(int unit)
{
    // The index is compared with the Unit values, so the combo's item order must follow the enum.
    if (unit == unit_ || (unit != PixelsPerInch && unit != PixelsPerCentimetre))
        return;
    ReadEdits();
    const std::optional<int64_t> pixelWidth = ReadInteger(pixelWidthText_);
    const std::optional<int64_t> pixelHeight = ReadInteger(pixelHeightText_);
    if (!pixelWidth || !pixelHeight) {
        // Puts the combo back to the old unit so that it agrees with unit_ when the pixel texts
        // cannot be read.
        unitList_->setCurrentIndex(unit_);
        return;
    }
    unit_ = static_cast<Unit>(unit);
    // Example: 300 per inch becomes 118.11 per cm. Rounded half up, it shows as "118".
    resolution_ = unit_ == PixelsPerCentimetre ? resolution_ / 2.54 : resolution_ * 2.54;
    resolutionText_ = Whole(static_cast<int64_t>(std::floor(resolution_ + 0.5)));
    SetPrintGroupCaption();
    if (resolution_ > 0) {
        // Uses the unrounded resolution_. For example, 3000 pixels over 118.11 give "25.400".
        printWidthText_ = Fixed(static_cast<double>(*pixelWidth) / resolution_, 3);
        printHeightText_ = Fixed(static_cast<double>(*pixelHeight) / resolution_, 3);
    }
    WriteEdits();
}

void CResampleDlg::OnReset()
{
    // Unlike OnInitDialog, this keeps the chosen unit and filter. The image resolution is
    // converted to the current unit.
    UpdatePixelSize(true);
    UpdatePrintSize(true);
}

std::optional<CResampleDlg::Refusal> CResampleDlg::CheckTexts()
{
    ReadEdits();
    // Fields are checked in the order resolution, pixel width, pixel height, and only the first
    // failure is reported. Pixel sizes are read as reals, so "1.5" passes.
    const std::optional<double> resolution = ReadReal(resolutionText_);
    if (!resolution || *resolution <= 1)
        return Refusal{GetLangString("RasInfoRes", "Resolution", false) + " > 1", Resolution};
    const std::optional<double> width = ReadReal(pixelWidthText_);
    if (!width || *width <= 1)
        return Refusal{"Pixel Width > 1", PixelWidth};
    const std::optional<double> height = ReadReal(pixelHeightText_);
    if (!height || *height <= 1)
        return Refusal{"Pixel Height > 1", PixelHeight};
    // The filter choice is taken only when every check passes. Until then filterIndex_ keeps its
    // last value.
    filterIndex_ = filterList_->currentIndex();
    return std::nullopt;
}

bool CResampleDlg::Validate()
{
    const std::optional<Refusal> refusal = CheckTexts();
    if (!refusal)
        return true;
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(refusal->message));
    QLineEdit* edit = Edit(refusal->field);
    // Focusing and selecting the refused field lets the user retype it at once.
    edit->setFocus();
    edit->selectAll();
    return false;
}

void CResampleDlg::accept()
{
    if (Validate())
        QDialog::accept();
}

bool CResampleDlg::IsChanged() const
{
    // Only the pixel size counts: a new resolution or filter with the same pixel size reports no
    // change.
    return newPixelWidth_ != ImageWidth() || newPixelHeight_ != ImageHeight();
}

ResampleFilter* CResampleDlg::CreateFilter()
{
    // Assigning replaces and destroys the previous filter. The returned pointer stays valid until
    // the next CreateFilter, DeleteFilter or the dialog's destruction.
    filter_ = MakeResampleFilter(filterIndex_);
    return filter_.get();
}

void CResampleDlg::DeleteFilter()
{
    filter_.reset();
}

double CResampleDlg::ResolutionPixelsPerInch() const
{
    // Example: 118.11 per cm gives about 299.99 per inch.
    return unit_ == PixelsPerCentimetre ? resolution_ * 2.54 : resolution_;
}
