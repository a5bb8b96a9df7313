/*
 * Shows a raster's pixel size and colour depth and lets the user edit its print width, height and
 * resolution, in pixels per inch or per centimetre. resolution_ always holds pixels per inch, or
 * -1 when it is unknown or invalid. Each edit handler copies the edit texts into the string
 * members with ReadTexts and derives resolution_ from the edited field. UpdateFields then
 * recomputes the other fields, and WriteTexts pushes every string back. OK stores the resolution
 * in the raster as pixels per metre; a null raster_ shows zeros and stores nothing.
 */
#include "raster/CRasterInfoDlg.h"

#include "drawing/LanguageTable.h"
#include "raster/RasterImage.h"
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

constexpr double kCentimetresPerInch = 2.54;

QString Lang(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

// The whole text as a real number (C locale, white space around allowed); 0 when it is none, which
// every caller treats as "no resolution".
double ReadReal(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return 0.0;
    double value = 0.0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Trailing characters such as "12abc", and infinities, give 0 rather than a partial value.
    return error == std::errc() && stop == end && std::isfinite(value) ? value : 0.0;
}

std::string Fixed2(double value)
{
    char buffer[64];
    // Fixed notation with two decimals, so 3.14159 becomes "3.14".
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

std::string Rounded(double value)
{
    // Rounds half up before cutting off the fraction: 299.5 gives "300" and -0.5 gives "0".
    return std::to_string(static_cast<long long>(std::floor(value + 0.5)));
}

} // namespace

CRasterInfoDlg::CRasterInfoDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Raster infomation");
    BuildControls();
    // The default shows a warning box; accept reports its refusal through this.
    showMessage = [this](const std::string& text) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(text), QMessageBox::Ok);
    };
}

void CRasterInfoDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    // The labels are created first and placed below: 0 and 1 in the pixel grid, 2 to 4 in the
    // print grid.
    for (QLabel*& label : labels_)
        label = new QLabel(this);

    pixelGroup_ = new QGroupBox(this);
    auto* pixelGrid = new QGridLayout(pixelGroup_);
    pixelWidthEdit_ = new QLineEdit(pixelGroup_);
    pixelHeightEdit_ = new QLineEdit(pixelGroup_);
    pixelWidthEdit_->setReadOnly(true);
    pixelHeightEdit_->setReadOnly(true);
    pixelGrid->addWidget(labels_[0], 0, 0, Qt::AlignRight);
    pixelGrid->addWidget(pixelWidthEdit_, 0, 1);
    pixelGrid->addWidget(labels_[1], 1, 0, Qt::AlignRight);
    pixelGrid->addWidget(pixelHeightEdit_, 1, 1);
    colorDepthLabel_ = new QLabel(pixelGroup_);
    pixelGrid->addWidget(colorDepthLabel_, 2, 0, 1, 2);
    layout->addWidget(pixelGroup_);

    printGroup_ = new QGroupBox(this);
    auto* printGrid = new QGridLayout(printGroup_);
    printWidthEdit_ = new CFocusEdit(printGroup_);
    printHeightEdit_ = new CFocusEdit(printGroup_);
    resolutionEdit_ = new CFocusEdit(printGroup_);
    unitBox_ = new QComboBox(printGroup_);
    printGrid->addWidget(labels_[2], 0, 0, Qt::AlignRight);
    printGrid->addWidget(printWidthEdit_, 0, 1);
    printGrid->addWidget(labels_[3], 1, 0, Qt::AlignRight);
    printGrid->addWidget(printHeightEdit_, 1, 1);
    printGrid->addWidget(CreateResampleLinkLabel(printGroup_), 0, 2, 2, 1);
    printGrid->addWidget(labels_[4], 2, 0, Qt::AlignRight);
    printGrid->addWidget(resolutionEdit_, 2, 1);
    printGrid->addWidget(unitBox_, 2, 2);
    layout->addWidget(printGroup_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    ok->setObjectName("okButton");
    cancel->setObjectName("cancelButton");
    ok->setText(Lang("OK", "确定"));
    cancel->setText(Lang("Cancel", "取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRasterInfoDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRasterInfoDlg::reject);

    // textEdited fires only for user edits, so the setText calls in WriteTexts do not loop back
    // into these handlers.
    connect(printWidthEdit_, &QLineEdit::textEdited, this, &CRasterInfoDlg::OnPrintWidthChanged);
    connect(printHeightEdit_, &QLineEdit::textEdited, this, &CRasterInfoDlg::OnPrintHeightChanged);
    connect(resolutionEdit_, &QLineEdit::textEdited, this, &CRasterInfoDlg::OnResolutionChanged);
    connect(unitBox_, &QComboBox::activated, this, &CRasterInfoDlg::OnUnitSelected);
}

int CRasterInfoDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CRasterInfoDlg::OnInitDialog()
{
    setWindowTitle(Lang("RasInfoCap", "光栅属性"));
    pixelGroup_->setTitle(Lang("RasInfoGb1", "像素值"));
    labels_[0]->setText(Lang("RasInfoWidth", "宽度"));
    labels_[1]->setText(Lang("RasInfoHeight", "高度"));
    labels_[2]->setText(Lang("RasInfoWidth", "宽度"));
    labels_[3]->setText(Lang("RasInfoHeight", "高度"));
    labels_[4]->setText(Lang("RasInfoRes", "分辨率"));

    const int32_t width = raster_ ? raster_->Width() : 0;
    const int32_t height = raster_ ? raster_->Height() : 0;
    colorDepthText_ = GetLangString("ColorBits", "颜色位数", false) + " : " +
                      std::to_string(raster_ ? raster_->BitsPerPixel() : 0);
    pixelWidthText_ = std::to_string(width);
    pixelHeightText_ = std::to_string(height);
    int32_t pixelsPerMetre = 0;
    // The stored resolution is pixels per metre; dividing by 100 and multiplying by 2.54 gives
    // pixels per inch, so 11811 becomes 299.9994. Without a raster or a resolution the value is
    // -1, and the print fields stay empty.
    resolution_ = raster_ && raster_->GetResolution(pixelsPerMetre) ? pixelsPerMetre / 100.0 * kCentimetresPerInch : -1.0;

    unitBox_->clear();
    unitBox_->addItem(Lang("RasInfoUnitInch", "像素/英寸"));
    unitBox_->addItem(Lang("RasInfoUnitcm", "像素/厘米"));
    // PixelsPerInch is used as an item index here, so its value has to match the order in which
    // the items were added.
    unitBox_->setCurrentIndex(PixelsPerInch);
    WriteTexts();
    UpdateFields(kNone);
    printWidthEdit_->setFocus();  // the pixel size is only shown
}

CRasterInfoDlg::Unit CRasterInfoDlg::CurrentUnit() const
{
    // Any index other than the centimetre one, including -1 for an empty box, counts as inches.
    return unitBox_->currentIndex() == PixelsPerCentimetre ? PixelsPerCentimetre : PixelsPerInch;
}

QString CRasterInfoDlg::PrintGroupCaption() const
{
    return printGroup_->title();
}

void CRasterInfoDlg::UpdateFields(int edited)
{
    const bool perInch = CurrentUnit() == PixelsPerInch;
    printGroup_->setTitle(Lang("RasInfoPrintSize", "打印尺寸") + " < " +
                          (perInch ? Lang("UnitNameInch", "英寸") : Lang("UnitNamecm", "厘米")) + " >");
    const double width = ReadReal(pixelWidthText_);
    const double height = ReadReal(pixelHeightText_);
    const double perUnit = perInch ? 1.0 : kCentimetresPerInch;
    const bool known = resolution_ > 0.0;
    // The field being edited keeps the user's text so typing is not overwritten; the others are
    // recomputed. Example: 600 pixels at 300 ppi in centimetres gives a width of 600 * 2.54 / 300
    // = "5.08" and a resolution of round(300 / 2.54) = "118".
    if (edited != kPrintWidth)
        printWidthText_ = known ? Fixed2(width * perUnit / resolution_) : std::string();
    if (edited != kPrintHeight)
        printHeightText_ = known ? Fixed2(height * perUnit / resolution_) : std::string();
    if (edited != kResolution)
        resolutionText_ = known ? Rounded(resolution_ / perUnit) : std::string();
    WriteTexts();
}

double CRasterInfoDlg::ResolutionFromPrintSize(const std::string& text, int32_t pixels) const
{
    const double x = ReadReal(text);
    if (x <= 0.0)
        return -1.0;
    // Returns pixels per inch whatever the unit. 600 pixels over 2 inches gives 300, and over 5.08
    // cm gives 600 * 2.54 / 5.08 = 300. A zero, negative or unreadable size gives -1.
    return CurrentUnit() == PixelsPerInch ? pixels / x : pixels * kCentimetresPerInch / x;
}

void CRasterInfoDlg::OnPrintWidthChanged()
{
    ReadTexts();
    // The pixel width is read back from its text, which OnInitDialog filled from the raster.
    resolution_ = ResolutionFromPrintSize(printWidthText_, static_cast<int32_t>(ReadReal(pixelWidthText_)));
    UpdateFields(kPrintWidth);
}

void CRasterInfoDlg::OnPrintHeightChanged()
{
    ReadTexts();
    resolution_ = ResolutionFromPrintSize(printHeightText_, static_cast<int32_t>(ReadReal(pixelHeightText_)));
    UpdateFields(kPrintHeight);
}

void CRasterInfoDlg::OnResolutionChanged()
{
    ReadTexts();
    const double x = ReadReal(resolutionText_);
    if (x <= 0.0)
        resolution_ = -1.0;
    else
        resolution_ = CurrentUnit() == PixelsPerInch ? x : x * kCentimetresPerInch;
    UpdateFields(kResolution);
}

void CRasterInfoDlg::OnUnitSelected()
{
    // Only the unit changed, so resolution_ stays and all three fields are redisplayed in the new
    // unit.
    UpdateFields(kNone);
}

void CRasterInfoDlg::accept()
{
    // ReadTexts only refreshes the strings. resolution_ already follows the last edit and stays -1
    // after an invalid one, which blocks OK.
    ReadTexts();
    if (resolution_ <= 0.0) {
        showMessage(GetLangString("RasInfoRes", "分辨率", false) + " > 1");
        resolutionEdit_->setFocus();
        resolutionEdit_->selectAll();
        return;
    }
    if (raster_)
        raster_->SetResolution(static_cast<int32_t>(std::trunc(resolution_ * 100.0 / kCentimetresPerInch)));
    QDialog::accept();
}

void CRasterInfoDlg::ReadTexts()
{
    printWidthText_ = printWidthEdit_->text().toStdString();
    printHeightText_ = printHeightEdit_->text().toStdString();
    resolutionText_ = resolutionEdit_->text().toStdString();
}

// Writes all six strings, including the read-only pixel fields, so every update is shown through
// here.
void CRasterInfoDlg::WriteTexts()
{
    pixelWidthEdit_->setText(QString::fromStdString(pixelWidthText_));
    pixelHeightEdit_->setText(QString::fromStdString(pixelHeightText_));
    colorDepthLabel_->setText(QString::fromStdString(colorDepthText_));
    printWidthEdit_->setText(QString::fromStdString(printWidthText_));
    printHeightEdit_->setText(QString::fromStdString(printHeightText_));
    resolutionEdit_->setText(QString::fromStdString(resolutionText_));
}
