/*
 * Keeps the current drawing colour index, line width and width unit in one function-local static
 * that outlives every page. It edits them through a colour button, a width box and four unit radio
 * buttons. Initialise fills the controls from those values on the first show, and ExchangeData
 * takes the width back. OnOK stores unit and width, hands the colour and the pixel width to the
 * current database's view, and sets the style for new entities. Width conversions read the current
 * database's background image through a guard that begins a modification and ends it when it goes
 * out of scope.
 */
#include "traceui/CPropPage.h"

#include "controls/CFlatButton.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "drawing/NewEntityStyle.h"
#include "trace/IndexColor.h"
#include "trace/TraceText.h"
#include "traceui/TraceMessageBox.h"
#include "traceui/TraceRasterChoices.h"
#include "traceui/TraceUiText.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>

namespace {

struct DrawingProperties {
    // These start values are the ones ResetCurrentValues restores: colour index 256, width 0, unit
    // pixel.
    int32_t color = 256;
    double width = 0.0;
    int32_t unit = CPropPage::kPixel;
};

DrawingProperties& Current()
{
    // A single instance for the whole run, built on the first call; every page reads and writes
    // this same object.
    static DrawingProperties properties;
    return properties;
}

// The brightness of a colour word: 0.299 x bits 16-23 + 0.587 x bits 8-15 + 0.114 x bits 0-7.
uint8_t ColorBrightness(COLORREF colour)
{
    // For example, 0x00FF0000 gives 0.299 × 255 = 76.2, stored as 76. The fraction is dropped by
    // the cast.
    return static_cast<uint8_t>(0.299 * ((colour >> 16) & 0xFF) + 0.587 * ((colour >> 8) & 0xFF)
                                + 0.114 * (colour & 0xFF));
}

// The background image while the drawing's redraw is halted; ended without showing the image.
class BackgroundImage {
public:
    // BeginModify is called only when a current database exists, so image_ is null without one,
    // and also if BeginModify returns null.
    BackgroundImage() : database_(GetCurrentDatabase()), image_(database_ ? database_->BeginModify() : nullptr) {}
    ~BackgroundImage()
    {
        // EndModify pairs with the BeginModify of the constructor and runs whenever a database was
        // found, even if the image is null. Passing false ends it without showing the image.
        if (database_)
            database_->EndModify(false);
    }
    // Copying is deleted because a copy would end the same modification a second time.
    BackgroundImage(const BackgroundImage&) = delete;
    BackgroundImage& operator=(const BackgroundImage&) = delete;

    GxImage* Image() const { return image_; }
    bool HasRaster() const { return image_ && image_->HasRaster(); }

private:
    DrawingDatabase* database_;
    GxImage* image_;
};

} // namespace

CPropPage::CPropPage(QWidget* parent)
    : QWidget(parent),
      colorButton_(new CFlatButton(this)),
      widthEdit_(new QLineEdit(this)),
      unitBox_(new QGroupBox(UiText("PreferDlgUnitCap", "Units"), this)),
      units_(new QButtonGroup(this))
{
    colorButton_->setMinimumSize(140, 26);
    widthEdit_->setValidator(MakeUnsignedRealValidator(widthEdit_));
    auto* unitLayout = new QVBoxLayout(unitBox_);
    const std::pair<const char*, const char*> unitTexts[] = {
        {"UnitNameInch", "Inch"}, {"UnitNamecm", "cm"}, {"UnitNamemm", "mm"}, {"UnitNamePixel", "Pixel"}};
    // Each button's id equals its Unit value (0 inch to 3 pixel). So checkedId and button(unit)
    // work directly in units.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(UiText(unitTexts[i].first, unitTexts[i].second), unitBox_);
        units_->addButton(radio, i);
        unitLayout->addWidget(radio);
    }
    auto* form = new QFormLayout;
    auto* colorLabel = new QLabel(UiText("OptionDlgPropColor", "Current &Color"), this);
    colorLabel->setBuddy(colorButton_);
    auto* widthLabel = new QLabel(UiText("OptionDlgPropWidth", "Current &Width"), this);
    widthLabel->setBuddy(widthEdit_);
    form->addRow(colorLabel, colorButton_);
    form->addRow(widthLabel, widthEdit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(unitBox_);
    layout->addStretch();
    connect(colorButton_, &QPushButton::clicked, this, &CPropPage::OnChooseColor);
}

CPropPage::~CPropPage() = default;

int32_t CPropPage::CurrentColor()
{
    return Current().color;
}

double CPropPage::CurrentWidth()
{
    return Current().width;
}

int32_t CPropPage::CurrentUnit()
{
    return Current().unit;
}

void CPropPage::ResetCurrentValues()
{
    Current() = DrawingProperties();
    NewEntityStyle::SetCurrent(NewEntityStyle());
}

void CPropPage::showEvent(QShowEvent* event)
{
    Initialise();
    QWidget::showEvent(event);
}

void CPropPage::ShowColor(bool whiteFor7)
{
    std::string name;
    const COLORREF colour = GetIndexColor(Current().color, &name, whiteFor7);
    colorButton_->SetBackColor(colour);
    colorButton_->setText(QString::fromStdString(name));
    // Dark colours (brightness up to 128) get white text and lighter ones black. For example,
    // 0x00FF0000 has brightness 76, so its text is white.
    colorButton_->SetTextColor(ColorBrightness(colour) <= 128 ? MakeColorRef(255, 255, 255) : MakeColorRef(0, 0, 0));
}

void CPropPage::Initialise()
{
    // Runs once per page. Later shows keep what the user typed or picked instead of reloading the
    // stored values.
    if (initialised_)
        return;
    initialised_ = true;
    ShowColor(true);
    colorButton_->SetFlat(0);
    colorButton_->SetShowText(1);
    widthEdit_->setText(FormatUiReal(Current().width, 6));
    // The guard is held only for this check and ends the modification when Initialise returns.
    const BackgroundImage background;
    if (background.HasRaster()) {
        // A stored unit outside 0 to 3 matches no button, and no radio button is checked.
        if (QAbstractButton* unit = units_->button(Current().unit))
            unit->setChecked(true);
    } else {
        // Without a raster the unit cannot be chosen and pixel is shown. Current().unit itself is
        // left as it was until OnOK reads the checked button.
        unitBox_->setEnabled(false);
        units_->button(kPixel)->setChecked(true);
    }
}

void CPropPage::OnChooseColor()
{
    // The picker starts from the current index, and its result replaces it at once in the shared
    // values, even if the sheet is later cancelled.
    Current().color = PickTraceColorIndex(this, Current().color, true);
    ShowColor(false);
}

bool CPropPage::ExchangeData()
{
    const std::optional<double> width = ParseUiReal(widthEdit_->text());
    // Text that is empty, unparsable or negative is refused and leaves the stored width unchanged.
    // Zero is accepted.
    if (!width || *width < 0) {
        widthEdit_->setFocus();
        TraceMessageBox(this, TraceText("InvalidDataMsg", "Invalid data !"), false);
        return false;
    }
    Current().width = *width;
    return true;
}

double CPropPage::WidthToPixels(double width, int32_t unit)
{
    const BackgroundImage background;
    int32_t pixelsPerMetre = 0;
    // Without a raster, or when the raster reports no resolution, the width is returned as it
    // came, in any unit.
    if (!background.HasRaster() || !background.Image()->Raster().GetResolution(pixelsPerMetre))
        return width;
    switch (unit) {
    case kPixel: return width;
    // For example, 0.5 cm at 11811 pixels per metre gives 0.5 / 100 × 11811 = 59.055 pixels.
    case kCentimetre: return width / 100.0 * pixelsPerMetre;
    case kMillimetre: return width / 1000.0 * pixelsPerMetre;
    // Inch and any unknown unit use 0.0254 metres per inch. For example, 0.1 inch at 11811 pixels
    // per metre gives 30.0 pixels.
    default: return pixelsPerMetre * 0.0254 * width;
    }
}

double CPropPage::WidthToDrawingUnits(double width, int32_t unit)
{
    const double pixels = WidthToPixels(width, unit);
    // A second guard is opened here after WidthToPixels has already closed its own.
    const BackgroundImage background;
    if (!background.HasRaster() || background.Image()->Raster().Width() <= 0)
        return pixels;
    // Scales pixels by the image's width over the raster's pixel width. For example, 40 pixels on
    // a 2000-pixel raster in an image 100 units wide gives 2 units.
    return pixels * background.Image()->width / background.Image()->Raster().Width();
}

void CPropPage::OnOK()
{
    DrawingDatabase* database = GetCurrentDatabase();
    // Without a current drawing nothing is stored, not even the chosen unit.
    if (!database)
        return;
    // The view draws with colour words: the index is turned into its colour.
    database->View().SetColor(GetIndexColor(Current().color, nullptr, false));
    // The width stays in the unit it was typed in (pixels without a raster); only the view gets pixels.
    const int32_t checked = units_->checkedId();
    // checkedId is -1 when no button is checked; the stored unit is then kept.
    if (checked >= 0)
        Current().unit = checked;
    NewEntityStyle style;
    style.colorIndex = static_cast<int16_t>(Current().color);
    const std::optional<double> width = ParseUiReal(widthEdit_->text());
    // Zero or unparsable text sets the view's width to 0. The style's lineWidth stays as
    // NewEntityStyle constructs it, and Current().width is not updated here.
    if (width && *width > 0) {
        Current().width = *width;
        // The pixel width is truncated to an integer for the view. For example, 59.055 becomes 59.
        database->View().SetLineWidth(static_cast<int32_t>(WidthToPixels(*width, Current().unit)));
        style.lineWidth = WidthToDrawingUnits(*width, Current().unit);
    } else {
        database->View().SetLineWidth(0);
    }
    NewEntityStyle::SetCurrent(style);
}
