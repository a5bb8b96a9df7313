/*
 * Edits the global TraceSettings options of three trace methods (centre line, outline, fill
 * pattern) next to a preview, a threshold row and a histogram of the source raster. Every control
 * is registered under a numeric id through Add and found again with Item, cast back to the type it
 * was built as. Initialise, on the first show, loads the settings, fills the lists and sets up the
 * raster parts. ExchangeData(false) fills the controls from TraceSettings, and ExchangeData(true)
 * checks them and writes back only the chosen method's section. The exchanging_ flag marks edits
 * made by code.
 */
#include "traceui/CSetParameterDlg.h"

#include "controls/CColorEdit.h"
#include "controls/CFlatButton.h"
#include "controls/CHistogramCtrl.h"
#include "display/DisplayDevice.h"
#include "drawing/GxImage.h"
#include "raster/RasterImage.h"
#include "trace/AngleSeries.h"
#include "trace/TraceOptions.h"
#include "trace/TraceText.h"
#include "trace/WidthSeries.h"
#include "traceui/CInputNameDlg.h"
#include "traceui/CParameterDlg.h"
#include "traceui/TraceMessageBox.h"
#include "traceui/TraceRasterChoices.h"
#include "traceui/TraceUiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// The pictures live in this library's resources, which a static library must register itself.
static bool InitTraceUiResources()
{
    // The ":/traceui/" pictures load only after this registration. SetPicture calls it once
    // through a function-local static.
    Q_INIT_RESOURCE(traceui);
    return true;
}

namespace {

// These are the values given to done(), so exec() and DoModal return them. 1 also equals what
// CParameterDlg::DoModal returns on OK.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Reset works only on these names and Delete never on them (UpdateControls). FillLists always adds
// them, so they are listed even if never stored.
const char* const kBuiltInChartTypes[] = {"pre_Engineering", "pre_Topography", "pre_Default"};

// Controls of each method; the straighten tolerance and "Recognize Circle" are shared by the centre
// line and the outline.
const std::initializer_list<int> kCentreLineControls = {1029, 1012, 1013, 1014, 1015, 1038, 1024, 1039, 1025,
                                                        1026, 1034, 1020, 1035, 1021, 1056, 1036, 1022, 1037,
                                                        1023, 1032, 1018, 1033, 1019};
// Each list is made visible only while its own method is chosen (SelectMethod). The shared list
// shows for either centre line or outline.
const std::initializer_list<int> kOutlineControls = {1042, 1043, 1044, 1045, 1046, 1047, 1048};
const std::initializer_list<int> kSharedControls = {1030, 1031, 1016, 1017};
const std::initializer_list<int> kFillPatternControls = {1049, 1050, 1051, 1052, 1053};
// The controls whose tooltips clear the tips box.
const int kTipControls[] = {1003, 1004, 1027, 1016, 1021, 1023, 1019, 1013, 1015, 1014,
                            1017, 1024, 1020, 1022, 1018, 1046, 1044, 1051, 1025, 1026};

// The comparison ignores letter case, so "PRE_DEFAULT" counts as built-in.
bool IsBuiltInChartType(const QString& name)
{
    for (const char* builtIn : kBuiltInChartTypes)
        if (name.compare(QLatin1String(builtIn), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Unnamed()
{
    return UiText("ChartTypeNunamed", "Unnamed");
}

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

// Inserts the name in sorted place (letter case ignored) unless the combo holds it; its index.
int AddSortedUnique(QComboBox* combo, const QString& name)
{
    // MatchFixedString matches the whole text without regard to case, so "Pre_default" finds
    // "pre_Default" and nothing is added.
    const int found = combo->findText(name, Qt::MatchFixedString);
    if (found >= 0)
        return found;
    int at = 0;
    // Walks to the first item that sorts after the name. For example, inserting "B" into "a", "c"
    // gives index 1. This keeps the order only if the combo is already sorted.
    while (at < combo->count() && combo->itemText(at).compare(name, Qt::CaseInsensitive) < 0)
        ++at;
    combo->insertItem(at, name);
    return at;
}

// Gives the button its picture (and the greyed one) from the dialog's resources; without the picture
// the button shows its text instead.
void SetPicture(CFlatButton* button, const char* picture, const char* disabled, COLORREF transparent)
{
    // The static is initialised once, on the first call, so the resources are registered only
    // once.
    static const bool resources = InitTraceUiResources();
    (void)resources;
    const QString folder = QStringLiteral(":/traceui/");
    const bool loaded = button->LoadBitmap(folder + QLatin1String(picture));
    if (disabled)
        button->LoadDisabledBitmap(folder + QLatin1String(disabled));
    button->SetTransparent(1);
    button->SetTransparentColor(transparent);
    // The text shows only when the picture failed to load. Callers that call SetShowText(1)
    // afterwards show it anyway.
    button->SetShowText(loaded ? 0 : 1);
}

QValidator* DigitsValidator(QObject* parent)
{
    // Accepts digits only, including an empty text; signs and decimal points cannot be typed.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

COLORREF ToColorRef(const QColor& colour)
{
    // Packs red into bits 0-7, green into bits 8-15 and blue into bits 16-23.
    return static_cast<COLORREF>(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

} // namespace

// The preview area: paints through the dialog and reports the mouse in client pixels.
class CSetParameterDlg::PreviewArea : public QFrame {
public:
    // Fixed at 360 × 270. Initialise scales this size by zoom_ to get the source region shown.
    explicit PreviewArea(CSetParameterDlg* dialog) : QFrame(dialog), dialog_(dialog)
    {
        setFrameStyle(QFrame::NoFrame);
        setFixedSize(360, 270);
        // Qt does not clear the area before painting, so PaintPreview must cover every pixel of
        // it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // With tracking on, moves with no button pressed also reach PreviewMouseMove.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        dialog_->PaintPreview(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        dialog_->PreviewButtonDown(ButtonIndex(event->button()), event->position().toPoint().x(),
                                   event->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        dialog_->PreviewButtonUp(ButtonIndex(event->button()), event->position().toPoint().x(),
                                 event->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        dialog_->PreviewMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
    }

private:
    static int ButtonIndex(Qt::MouseButton button)
    {
        // Left maps to 0 and middle to 1; right and any other button map to 2.
        return button == Qt::LeftButton ? 0 : button == Qt::MiddleButton ? 1 : 2;
    }

    CSetParameterDlg* dialog_;
};

// Controls are built first, because SetUpControls and SetTexts find them by id.
CSetParameterDlg::CSetParameterDlg(QWidget* parent) : QDialog(parent), previewEntities_(16)
{
    previewImage_ = std::make_unique<GxImage>();
    setWindowTitle(UiText("SetDlgCaption", "Set parameter"));
    BuildControls();
    SetUpControls();
    SetTexts();
}

CSetParameterDlg::~CSetParameterDlg()
{
    // The preview entities are cleared first; then the preview view's device, if any, gets a null
    // window DC.
    ClearPreview();
    if (DisplayDevice* device = previewDoc_.View().Device())
        device->SetWindowDC(nullptr);
}

template <class Widget>
Widget* CSetParameterDlg::Add(int id, Widget* widget)
{
    // A repeated id replaces the earlier entry in items_. The id is also set as the object name,
    // as text.
    items_[id] = widget;
    widget->setObjectName(QString::number(id));
    return widget;
}

QWidget* CSetParameterDlg::Item(int id) const
{
    const auto found = items_.find(id);
    // Returns null for an id that was never added; callers that use the result directly rely on
    // the id having been added.
    return found == items_.end() ? nullptr : found->second;
}

// ---- Building ----

void CSetParameterDlg::BuildControls()
{
    auto* panels = new QHBoxLayout;
    panels->addWidget(BuildPreviewPanel());
    panels->addWidget(BuildOptionsPanel(), 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* run = Add(1001, new QPushButton(this));
    // OK and Cancel get ids 1 and 2, matching kIdOk and kIdCancel.
    okButton_ = Add(kIdOk, new QPushButton(this));
    auto* cancel = Add(kIdCancel, new QPushButton(this));
    okButton_->setDefault(true);
    buttons->addWidget(run);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancel);
    connect(run, &QPushButton::clicked, this, &CSetParameterDlg::OnRun);
    // OK and Cancel go to the overrides of accept and reject below, not to QDialog's.
    connect(okButton_, &QPushButton::clicked, this, &CSetParameterDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSetParameterDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panels);
    layout->addLayout(buttons);
}

QWidget* CSetParameterDlg::BuildPreviewPanel()
{
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    auto* tools = new QHBoxLayout;
    auto* zoom1 = Add(1003, new CFlatButton(panel));
    auto* zoom2 = Add(1004, new CFlatButton(panel));
    auto* pick = Add(1040, new CFlatButton(panel));
    auto* pre = Add(1041, new CFlatButton(panel));
    auto* preview = Add(1002, new QPushButton(panel));
    for (CFlatButton* button : {zoom1, zoom2, pick, pre}) {
        button->setFixedSize(40, 26);
        button->SetShowText(1);
        tools->addWidget(button);
    }
    // Only the two zoom buttons toggle; UpdateControls sets their check from zoom_.
    zoom1->SetToggleMode(1);
    zoom2->SetToggleMode(1);
    zoom1->setText(QStringLiteral("1:1"));
    zoom2->setText(QStringLiteral("1:2"));
    pick->setText(UiText("SetDlgPickCap", "Pick"));
    pre->setText(UiText("SetDlgPreCap", "Pre"));
    // Pick and Pre get a picture and a greyed picture. When the picture loads, their text is
    // hidden again.
    SetPicture(pick, "SetDlgPick180.bmp", "SetDlgPick184.bmp", 0xFF0000);
    SetPicture(pre, "SetDlgPre179.bmp", "SetDlgPre185.bmp", 0xFF0000);
    tools->addStretch();
    tools->addWidget(preview);
    column->addLayout(tools);

    previewArea_ = Add(1027, new PreviewArea(this));
    column->addWidget(previewArea_);

    auto* thresholdRow = new QHBoxLayout;
    auto* thresholdButton = Add(1006, new CFlatButton(panel));
    thresholdButton->SetShowText(1);
    thresholdButton->SetFlat(0);
    thresholdButton->setMinimumHeight(26);
    threshold_ = Add(1007, new QLineEdit(panel));
    threshold_->setFixedWidth(48);
    autoThreshold_ = Add(1008, new QCheckBox(panel));
    thresholdRow->addWidget(thresholdButton, 1);
    thresholdRow->addWidget(threshold_);
    thresholdRow->addWidget(autoThreshold_);
    column->addLayout(thresholdRow);

    histogram_ = Add(1028, new CHistogramCtrl(panel));
    histogram_->setMinimumSize(274, 108);
    column->addWidget(histogram_);

    auto* tipsRow = new QHBoxLayout;
    auto* icon = Add(1055, new QLabel(panel));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    tipsRow->addWidget(icon);
    tipsRow->addWidget(Add(1054, new QLabel(panel)), 1);
    column->addLayout(tipsRow);
    tips_ = Add(1005, new CColorEdit(panel));
    tips_->SetMultiLine(true);
    tips_->setReadOnly(true);
    tips_->setFixedHeight(48);
    column->addWidget(tips_);
    column->addStretch();

    connect(zoom1, &QPushButton::clicked, this, [this] { SetZoom(1); });
    connect(zoom2, &QPushButton::clicked, this, [this] { SetZoom(2); });
    connect(pick, &QPushButton::clicked, this, &CSetParameterDlg::OnPickArea);
    // Pre and Preview both run TracePreview.
    connect(pre, &QPushButton::clicked, this, &CSetParameterDlg::TracePreview);
    connect(preview, &QPushButton::clicked, this, &CSetParameterDlg::TracePreview);
    connect(thresholdButton, &QPushButton::clicked, this, &CSetParameterDlg::OnThresholdDialog);
    // clicked fires only on user clicks, so setChecked from code never reaches OnAutoThreshold.
    connect(autoThreshold_, &QCheckBox::clicked, this, &CSetParameterDlg::OnAutoThreshold);
    return panel;
}

QWidget* CSetParameterDlg::BuildOptionsPanel()
{
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    auto* methods = new QHBoxLayout;
    const std::pair<int, int16_t> methodButtons[] = {
        {1009, TraceOptions::kOutline}, {1010, TraceOptions::kCenterLine}, {1011, TraceOptions::kFillPattern}};
    for (const auto& [id, method] : methodButtons) {
        auto* button = Add(id, new CFlatButton(panel));
        button->SetToggleMode(1);
        button->SetShowText(1);
        button->SetImagePosition(3);
        button->SetSpacing(8);
        button->setMinimumSize(96, 56);
        methods->addWidget(button);
        // Indexed by the method value, which must lie between 0 and 3. Index 0 has no picture.
        const char* const pictures[] = {"", "SetDlgCenterLine176.bmp", "SetDlgOutline178.bmp", "SetDlgFillPattern177.bmp"};
        SetPicture(button, pictures[method], nullptr, 0xFFFFFF);
        // Text is switched back on after SetPicture, so the method buttons show their caption even
        // when the picture loaded.
        button->SetShowText(1);
        const int16_t chosen = method;
        // Each button's lambda keeps its own copy of the method.
        connect(button, &QPushButton::clicked, this, [this, chosen] { SwitchMethod(chosen); });
    }
    column->addLayout(methods);

    auto* heading = Add(1042, new QLabel(panel));
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(Add(1029, new QLabel(panel)));
    chartType_ = Add(1012, new QComboBox(panel));
    // Editable only so setEditText can show names such as "Unnamed". The line edit is made
    // read-only in SetUpControls, and NoInsert keeps Enter from adding items.
    chartType_->setEditable(true);
    chartType_->setInsertPolicy(QComboBox::NoInsert);
    chartRow->addWidget(chartType_, 1);
    const std::pair<int, const char*> chartButtons[] = {{1013, "SetDlgSaveCap"}, {1014, "SetDlgDeleteCap"},
                                                        {1015, "SetDlgResetCap"}};
    const char* const chartButtonTexts[] = {"Save", "Del", "Reset"};
    const char* const chartPictures[][2] = {{"SetDlgSave182.bmp", nullptr},
                                            {"SetDlgDelete181.bmp", "SetDlgDelete186.bmp"},
                                            {"SetDlgReset183.bmp", "SetDlgReset187.bmp"}};
    for (int i = 0; i < 3; ++i) {
        auto* button = Add(chartButtons[i].first, new CFlatButton(panel));
        button->SetShowText(1);
        button->setText(UiText(chartButtons[i].second, chartButtonTexts[i]));
        // The save picture uses a different transparent colour than delete and reset.
        SetPicture(button, chartPictures[i][0], chartPictures[i][1], i == 0 ? 0xFFFFFF : 0xFF0000);
        button->setFixedSize(28, 24);
        chartRow->addWidget(button);
    }
    column->addLayout(chartRow);

    auto* vector = Add(1030, new QGroupBox(panel));
    auto* vectorRow = new QHBoxLayout(vector);
    vectorRow->addWidget(Add(1031, new QLabel(vector)));
    straighten_ = Add(1016, new QComboBox(vector));
    straighten_->setEditable(true);
    straighten_->setInsertPolicy(QComboBox::NoInsert);
    vectorRow->addWidget(straighten_, 1);
    recogniseCircle_ = Add(1017, new QCheckBox(vector));
    vectorRow->addWidget(recogniseCircle_);
    column->addWidget(vector);

    column->addWidget(BuildCentreLineGroups());
    column->addWidget(BuildOutlineGroups());
    column->addWidget(BuildFillPatternGroup());
    column->addStretch();

    // activated and textEdited fire only for user actions, not for setCurrentIndex or setEditText
    // from code.
    connect(chartType_, &QComboBox::activated, this, &CSetParameterDlg::OnChartTypeChanged);
    connect(chartType_->lineEdit(), &QLineEdit::textEdited, this, &CSetParameterDlg::OnChartTypeChanged);
    // Ids 1013 to 1015 were built as CFlatButton just above and connected through
    // QPushButton::clicked.
    connect(static_cast<QPushButton*>(Item(1013)), &QPushButton::clicked, this, &CSetParameterDlg::OnSaveChartType);
    connect(static_cast<QPushButton*>(Item(1014)), &QPushButton::clicked, this,
            &CSetParameterDlg::OnDeleteChartType);
    connect(static_cast<QPushButton*>(Item(1015)), &QPushButton::clicked, this, &CSetParameterDlg::OnResetChartType);
    connect(straighten_, &QComboBox::activated, this, &CSetParameterDlg::OnOptionChanged);
    connect(straighten_->lineEdit(), &QLineEdit::textEdited, this, &CSetParameterDlg::OnOptionChanged);
    return panel;
}

QWidget* CSetParameterDlg::BuildCentreLineGroups()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // A group of one check box, a label and a combo; `button` adds a "Set..." button.
    const auto group = [&](int groupId, int checkId, int labelId, int comboId, int buttonId, bool editable) {
        auto* frame = Add(groupId, new QGroupBox(box));
        auto* row = new QHBoxLayout(frame);
        auto* check = Add(checkId, new QCheckBox(frame));
        row->addWidget(check);
        row->addWidget(Add(labelId, new QLabel(frame)));
        auto* combo = Add(comboId, new QComboBox(frame));
        combo->setEditable(editable);
        combo->setInsertPolicy(QComboBox::NoInsert);
        row->addWidget(combo, 1);
        if (buttonId) {
            auto* button = Add(buttonId, new QPushButton(frame));
            row->addWidget(button);
        }
        column->addWidget(frame);
        connect(check, &QCheckBox::clicked, this, &CSetParameterDlg::OnOptionChanged);
        connect(combo, &QComboBox::activated, this, &CSetParameterDlg::OnOptionChanged);
        // The width series combo (1025) is left out, so typing in it does not mark the chart type
        // "Unnamed"; only picking from its list does.
        if (editable && comboId != 1025)
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, &CSetParameterDlg::OnOptionChanged);
        return combo;
    };
    // Connect distance and mixed-up length are editable and accept digits only. The angle series
    // combo is not editable.
    QComboBox* connectDistance = group(1032, 1018, 1033, 1019, 0, true);
    group(1034, 1020, 1035, 1021, 1056, false);
    QComboBox* length = group(1036, 1022, 1037, 1023, 0, true);
    group(1038, 1024, 1039, 1025, 1026, true);
    connectDistance->setValidator(DigitsValidator(connectDistance));
    length->setValidator(DigitsValidator(length));
    connect(static_cast<QPushButton*>(Item(1026)), &QPushButton::clicked, this, &CSetParameterDlg::OnWidthSeriesSheet);
    connect(static_cast<QPushButton*>(Item(1056)), &QPushButton::clicked, this, &CSetParameterDlg::OnAngleSeriesSheet);
    return box;
}

QWidget* CSetParameterDlg::BuildOutlineGroups()
{
    auto* frame = Add(1043, new QGroupBox(this));
    auto* row = new QHBoxLayout(frame);
    auto* on = Add(1044, new QCheckBox(frame));
    row->addWidget(on);
    row->addWidget(Add(1045, new QLabel(frame)));
    auto* type = Add(1046, new QComboBox(frame));
    row->addWidget(type, 1);
    row->addWidget(Add(1047, new QLabel(frame)));
    auto* space = Add(1048, new QComboBox(frame));
    space->setEditable(true);
    space->setInsertPolicy(QComboBox::NoInsert);
    row->addWidget(space);
    // The outline fill controls only refresh the enabling; they never touch the chart type.
    connect(on, &QCheckBox::clicked, this, &CSetParameterDlg::UpdateControls);
    connect(type, &QComboBox::activated, this, &CSetParameterDlg::UpdateControls);
    return frame;
}

QWidget* CSetParameterDlg::BuildFillPatternGroup()
{
    auto* frame = Add(1049, new QGroupBox(this));
    auto* row = new QHBoxLayout(frame);
    row->addWidget(Add(1050, new QLabel(frame)));
    row->addWidget(Add(1051, new QComboBox(frame)), 1);
    row->addWidget(Add(1052, new QLabel(frame)));
    auto* space = Add(1053, new QComboBox(frame));
    space->setEditable(true);
    space->setInsertPolicy(QComboBox::NoInsert);
    row->addWidget(space);
    return frame;
}

// The fixed lists, the character filters and the looks of the buttons.
void CSetParameterDlg::SetUpControls()
{
    // 0.0 to 3.0 in steps of 0.1, then 3.5 and 4.0: 33 entries in all.
    for (int i = 0; i <= 30; ++i)
        straighten_->addItem(FormatUiReal(i / 10.0, 1));
    straighten_->addItem(FormatUiReal(3.5, 1));
    straighten_->addItem(FormatUiReal(4.0, 1));
    const double spaces[] = {0.2, 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The outline space (1048) and the fill pattern space (1053) get the same twelve values and
    // the same number filter.
    for (int id : {1048, 1053}) {
        auto* combo = static_cast<QComboBox*>(Item(id));
        combo->setMinimumWidth(90);
        for (double space : spaces)
            combo->addItem(FormatUiReal(space, 1));
        combo->setValidator(MakeUnsignedRealValidator(combo));
    }
    straighten_->setValidator(MakeUnsignedRealValidator(straighten_));
    auto* connectDistance = static_cast<QComboBox*>(Item(1019));
    for (int i = 1; i <= 15; ++i)
        connectDistance->addItem(QString::number(i));
    auto* length = static_cast<QComboBox*>(Item(1023));
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 20})
        length->addItem(QString::number(i));
    chartType_->lineEdit()->setReadOnly(true);

    const std::pair<const char*, const char*> fillTypes[] = {
        {"FillXStr", "Horizontal line"}, {"FillYStr", "Vertical line"}, {"FillXYStr", "Cross line"},
        {"FillSolidStr", "Solid"}};
    auto* outlineFill = static_cast<QComboBox*>(Item(1046));
    auto* patternFill = static_cast<QComboBox*>(Item(1051));
    // Outline gets all four fill types and fill pattern only the first three, without Solid. The
    // exchange code clamps the index to these ranges.
    for (int i = 0; i < 4; ++i) {
        outlineFill->addItem(UiText(fillTypes[i].first, fillTypes[i].second));
        if (i < 3)
            patternFill->addItem(UiText(fillTypes[i].first, fillTypes[i].second));
    }

    // The tips box takes the system tooltip colours.
    const QPalette tips = QToolTip::palette();
    tips_->SetBackColor(ToColorRef(tips.color(QPalette::ToolTipBase)));
    tips_->SetTextColor(ToColorRef(tips.color(QPalette::ToolTipText)));
}

void CSetParameterDlg::SetTexts()
{
    // OK's text is missing here because Initialise sets it from runMode.
    const std::pair<int, std::pair<const char*, const char*>> texts[] = {
        {1002, {"SetDlgPreviewCap", "Preview"}},
        {1006, {"SetDlgThresholdCap", "Thresholding..."}},
        {1008, {"SetDlgThresholdAutoCap", "Auto"}},
        {1054, {"SetDlgTips", "Tips"}},
        {1029, {"SetDlgChartTypeLabel", "&Type"}},
        {1030, {"SetDlgVectorGroup", "Vector"}},
        {1031, {"SetDlgStraightenLabel", "&Straighten"}},
        {1017, {"SetDlgRecCircleCap", "&Recognize Circle"}},
        {1032, {"SetDlgAdjLineGroup", "Adjacent line"}},
        {1018, {"SetDlgConnectLineCap", "&Connect"}},
        {1033, {"SetDlgConnectDistanceLabel", "&Distance"}},
        {1034, {"SetDlgAngleAdjustGroup", "Angle Adjust"}},
        {1020, {"SetDlgAngleAdjustCap", "&Adjust"}},
        {1035, {"SetDlgAngleAdjustLabel", "Ser&ies"}},
        {1056, {"SetDlgAngleAdjustBtn", "Set..."}},
        {1036, {"SetDlgMixupLineGroup", "Mixed-up line"}},
        {1022, {"SetDlgDelMixupLineCap", "D&elete"}},
        {1037, {"SetDlgMixupLengthLabel", "&Length"}},
        {1038, {"SetDlgWidthGroup", "Width"}},
        {1024, {"SetDlgWidthCap", "C&alculate"}},
        {1039, {"SetDlgWidthSeriesLabel", "Ser&ies"}},
        {1026, {"SetDlgWidthSeriesSet", "Set..."}},
        {1042, {"SetDlgOutlineParameter", "Outline parameter"}},
        {1043, {"SetDlgFillPatternGroup", "Fill pattern"}},
        {1044, {"SetDlgFillPatternOnCap", "&On"}},
        {1045, {"SetDlgFillTypeLabel", "&Fill type"}},
        {1047, {"SetDlgFillSpaceLabel", "S&pace"}},
        {1049, {"SetDlgFillPatternGroup", "Fill pattern"}},
        {1050, {"SetDlgFillTypeLabel", "&Fill type"}},
        {1052, {"SetDlgFillSpaceLabel", "S&pace"}},
        {1009, {"SetDlgOutlineCap", "Outline"}},
        {1010, {"SetDlgCenterLineCap", "Center Line"}},
        {1011, {"SetDlgFillPatternCap", "Fill Pattern"}},
        {1001, {"SetDlgRunBtnCap", "&Run"}},
        {kIdCancel, {"ButtonCancel", "&Cancel"}},
    };
    for (const auto& [id, text] : texts) {
        QWidget* item = Item(id);
        const QString value = UiText(text.first, text.second);
        // The setter is chosen by the control's kind; ids of any other kind are skipped.
        if (auto* button = qobject_cast<QAbstractButton*>(item))
            button->setText(value);
        else if (auto* label = qobject_cast<QLabel*>(item))
            label->setText(value);
        else if (auto* group = qobject_cast<QGroupBox*>(item))
            group->setTitle(value);
    }
    // Each label's mnemonic moves to its box.
    const std::pair<int, int> buddies[] = {{1029, 1012}, {1031, 1016}, {1033, 1019}, {1035, 1021}, {1037, 1023},
                                           {1039, 1025}, {1045, 1046}, {1047, 1048}, {1050, 1051}, {1052, 1053}};
    for (const auto& [label, box] : buddies)
        static_cast<QLabel*>(Item(label))->setBuddy(Item(box));
}

// ---- Initialisation and the option exchange ----

bool CSetParameterDlg::HasRaster() const
{
    return sourceImage && sourceImage->HasRaster();
}

bool CSetParameterDlg::HasGreyRaster() const
{
    // More than 1 bit per pixel counts as grey. Only such rasters allow the auto check box and a
    // manual threshold.
    return HasRaster() && sourceImage->Raster().BitsPerPixel() > 1;
}

void CSetParameterDlg::FillLists()
{
    auto* widthSeries = static_cast<QComboBox*>(Item(1025));
    std::vector<std::string> names;
    // Width series keep their stored order. Chart types are sorted and free of duplicates, and the
    // built-ins are added after the stored names.
    WidthSeries::GetNames(names);
    for (const std::string& name : names)
        widthSeries->addItem(ToQt(name));

    names.clear();
    TraceOptions::GetChartTypeNames(names);
    for (const std::string& name : names)
        AddSortedUnique(chartType_, ToQt(name));
    for (const char* builtIn : kBuiltInChartTypes)
        AddSortedUnique(chartType_, QLatin1String(builtIn));

    auto* angleSeries = static_cast<QComboBox*>(Item(1021));
    names.clear();
    AngleSeries::GetNames(names);
    for (const std::string& name : names)
        angleSeries->addItem(ToQt(name));
    // MatchStartsWith ignores case and takes the first item that begins with the stored name. For
    // example, "Std" would choose "Standard" if that came first.
    const int current = angleSeries->findText(ToQt(TraceSettings.s_AngleSeries.GetName()), Qt::MatchStartsWith);
    if (current >= 0)
        angleSeries->setCurrentIndex(current);
}

void CSetParameterDlg::Initialise()
{
    if (initialised_)
        return;
    initialised_ = true;
    // This first load runs before the lists are filled; showEvent loads again after Initialise
    // returns.
    ExchangeData(false);

    setCursor(Qt::ArrowCursor);
    origin_ = QPoint(0, 0);
    // For example, with zoom_ 2 the region is 720 × 540 source pixels.
    region_ = previewArea_->size() * zoom_;
    FillLists();

    if (HasRaster()) {
        RasterImage& raster = sourceImage->Raster();
        // With auto grey on, the threshold comes from the raster; otherwise from the stored
        // i_Gray.
        previewThreshold_ = TraceSettings.b_AutoGray ? raster.GetAutoThreshold() : TraceSettings.i_Gray;
        sourceSize_ = QSize(raster.Width(), raster.Height());
        BuildPreviewImage(0, 0, region_.width(), region_.height());
        // The histogram calls back through a plain function pointer, with this dialog as context
        // (see OnHistogramChanged).
        histogram_->changeContext = this;
        histogram_->changeCallback = &CSetParameterDlg::OnHistogramChanged;
        // One bin for each of the 256 grey levels.
        uint8_t heights[256] = {};
        raster.GetHistogram(heights, nullptr);
        histogram_->SetHistogram(heights);
        histogram_->threshold = previewThreshold_;
        histogram_->Attach(&raster);
        histogram_->Redraw();
        PreparePreviewView();
    } else {
        previewThreshold_ = 0;
        histogram_->setEnabled(false);
        histogram_->Attach(nullptr);
        histogram_->Redraw();
    }

    // Run is shown only in batch mode with a raster. In normal mode the OK button itself reads
    // "Run".
    Item(1001)->setVisible(runMode == kRunBatch && HasRaster());
    okButton_->setText(runMode == kRunNormal ? UiText("SetDlgRunBtnCap", "&Run") : UiText("ButtonOK", "O&K"));

    // A stored method outside kCenterLine to kFillPattern is replaced with centre line in
    // TraceSettings itself.
    if (TraceSettings.i_AutoTraceWhat < TraceOptions::kCenterLine
        || TraceSettings.i_AutoTraceWhat > TraceOptions::kFillPattern)
        TraceSettings.i_AutoTraceWhat = TraceOptions::kCenterLine;
    SelectMethod(static_cast<int16_t>(TraceSettings.i_AutoTraceWhat));
    UpdateControls();

    // Only the controls in kTipControls pass their events through eventFilter.
    for (int id : kTipControls)
        Item(id)->installEventFilter(this);
}

int CSetParameterDlg::DoModal()
{
    return exec();
}

void CSetParameterDlg::showEvent(QShowEvent* event)
{
    Initialise();
    QDialog::showEvent(event);
    // A non-spontaneous show (from exec) reloads the settings after SelectMethod has set method_
    // and the lists are filled. This puts the shared straighten and circle values and the series
    // combos right. Spontaneous shows, such as a restore, keep the user's edits.
    if (!event->spontaneous()) {
        ExchangeData(false);
        UpdateControls();
    }
}

bool CSetParameterDlg::eventFilter(QObject* watched, QEvent* event)
{
    // No control of this dialog has a tip: resting on one clears the tips box.
    if (event->type() == QEvent::ToolTip) {
        tips_->clear();
        // Returning true swallows the tooltip event, so no tip appears.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool CSetParameterDlg::Refuse(int id)
{
    // Moves the focus to the bad control. It always returns false, so the check code can end with
    // return Refuse(id).
    if (QWidget* item = Item(id))
        item->setFocus();
    return false;
}

bool CSetParameterDlg::ExchangeData(bool save)
{
    exchanging_ = 1;
    const bool done = ExchangeOptions(save);
    exchanging_ = 0;
    // Loading always succeeds. The message is shown only when saving failed, after Refuse has
    // moved the focus.
    if (!done && save)
        TraceMessageBox(this, TraceText("InvalidDataMsg", "Invalid data !"), false);
    return done;
}

bool CSetParameterDlg::ExchangeOptions(bool save)
{
    if (!save) {
        threshold_->setText(QString::number(TraceSettings.i_Gray));
        autoThreshold_->setChecked(TraceSettings.b_AutoGray);
        ExchangeOutline(false);
        ExchangeFillPattern(false);
        ExchangeCentreLine(false);
        return true;
    }
    // Fields are written as they pass the checks, so a refused save still leaves the earlier ones
    // changed in TraceSettings.
    TraceSettings.i_AutoTraceWhat = method_;
    TraceSettings.b_AutoGray = autoThreshold_->isChecked();
    if (!TraceSettings.b_AutoGray) {
        const std::optional<int> grey = ParseUiInt(threshold_->text());
        // With manual grey, a threshold outside 0 to 255 or non-numeric text is refused. With
        // auto, the typed threshold is not read.
        if (!grey || *grey < 0 || *grey > 255)
            return Refuse(1007);
        TraceSettings.i_Gray = static_cast<uint8_t>(*grey);
    }
    // Each section writes and checks only when its method is chosen, so in effect only the chosen
    // method's fields are checked.
    return ExchangeOutline(true) && ExchangeFillPattern(true) && ExchangeCentreLine(true);
}

namespace {

QCheckBox* Check(QWidget* item)
{
    return static_cast<QCheckBox*>(item);
}

QComboBox* Combo(QWidget* item)
{
    return static_cast<QComboBox*>(item);
}

} // namespace

bool CSetParameterDlg::ExchangeCentreLine(bool save)
{
    TraceOptions& o = TraceSettings;
    if (!save) {
        // The copies keep the centre line's straighten and circle values for SwitchMethod. The
        // shared controls are set only when centre line is the shown method.
        savedCentreChart_ = ToQt(o.ModalName);
        savedCentreStraighten_ = FormatUiReal(o.d_MaxDis, 4);
        savedCentreCircle_ = o.b_RecogniseCirArc;
        if (method_ == TraceOptions::kCenterLine) {
            recogniseCircle_->setChecked(savedCentreCircle_);
            straighten_->setEditText(savedCentreStraighten_);
        }
        Check(Item(1024))->setChecked(o.b_CalcWidth);
        Combo(Item(1025))->setEditText(ToQt(o.s_WidthSeries.GetName()));
        Check(Item(1022))->setChecked(o.b_DelLine);
        Combo(Item(1023))->setEditText(QString::number(o.i_DelLine_Length));
        Check(Item(1020))->setChecked(o.b_ForceOrtho);
        // The same starts-with matching as FillLists. No match keeps the current item.
        const int angle = Combo(Item(1021))->findText(ToQt(o.s_AngleSeries.GetName()), Qt::MatchStartsWith);
        if (angle >= 0)
            Combo(Item(1021))->setCurrentIndex(angle);
        Check(Item(1018))->setChecked(o.b_Connect);
        Combo(Item(1019))->setEditText(QString::number(o.i_ConDis));
        chartType_->setEditText(ToQt(o.ModalName));
        return true;
    }
    // Under another method the stored centre-line values stay untouched.
    if (method_ != TraceOptions::kCenterLine)
        return true;
    // The chart type name and the width series are written before any check; the result of Load is
    // not checked.
    o.ModalName = chartType_->currentText().toStdString();
    o.b_CalcWidth = Check(Item(1024))->isChecked();
    o.s_WidthSeries.Load(Combo(Item(1025))->currentText().toStdString());
    o.b_DelLine = Check(Item(1022))->isChecked();
    const std::optional<int> length = ParseUiInt(Combo(Item(1023))->currentText());
    // The mixed-up length must be a whole number of at least 1. For example, "0" is refused and
    // focus goes to the length combo.
    if (!length || *length < 1)
        return Refuse(1023);
    o.i_DelLine_Length = static_cast<uint32_t>(*length);
    o.b_RecogniseCirArc = recogniseCircle_->isChecked();
    const std::optional<double> tolerance = ParseUiReal(straighten_->currentText());
    if (!tolerance || *tolerance < 0)
        return Refuse(1016);
    o.d_MaxDis = *tolerance;
    o.b_ForceOrtho = Check(Item(1020))->isChecked();
    // An angle series that does not load falls back to the default series instead of being
    // refused.
    if (!o.s_AngleSeries.Load(Combo(Item(1021))->currentText().toStdString()))
        o.s_AngleSeries.SetDefault();
    o.b_Connect = Check(Item(1018))->isChecked();
    const std::optional<int> distance = ParseUiInt(Combo(Item(1019))->currentText());
    // The connect distance must be a whole number of at least 1.
    if (!distance || *distance < 1)
        return Refuse(1019);
    o.i_ConDis = *distance;
    return true;
}

bool CSetParameterDlg::ExchangeOutline(bool save)
{
    OutlineOptions& o = TraceSettings.outline;
    auto* fillType = Combo(Item(1046));
    auto* fillSpace = Combo(Item(1048));
    if (!save) {
        savedOutlineStraighten_ = FormatUiReal(o.d_MaxDis, 4);
        savedOutlineCircle_ = o.b_RecogniseCirArc;
        if (method_ == TraceOptions::kOutline) {
            recogniseCircle_->setChecked(savedOutlineCircle_);
            straighten_->setEditText(savedOutlineStraighten_);
        }
        Check(Item(1044))->setChecked(o.b_Fill);
        fillType->setCurrentIndex(o.i_FillType);
        fillSpace->setEditText(FormatUiReal(o.d_FillSpace, 4));
        return true;
    }
    if (method_ != TraceOptions::kOutline)
        return true;
    const std::optional<double> tolerance = ParseUiReal(straighten_->currentText());
    if (!tolerance || *tolerance < 0)
        return Refuse(1016);
    o.d_MaxDis = *tolerance;
    o.b_RecogniseCirArc = recogniseCircle_->isChecked();
    o.b_Fill = Check(Item(1044))->isChecked();
    const int type = fillType->currentIndex();
    // -1 becomes 0, 0 to 2 are kept, and anything above becomes 3, the last of the four outline
    // types.
    o.i_FillType = type < 0 ? 0 : type > 2 ? 3 : type;
    const std::optional<double> space = ParseUiReal(fillSpace->currentText());
    // The fill space must be above zero, while the straighten tolerance may be zero.
    if (!space || *space <= 0)
        return Refuse(1048);
    o.d_FillSpace = *space;
    return true;
}

bool CSetParameterDlg::ExchangeFillPattern(bool save)
{
    FillPatternOptions& o = TraceSettings.fillPattern;
    auto* fillType = Combo(Item(1051));
    auto* fillSpace = Combo(Item(1053));
    if (!save) {
        fillType->setCurrentIndex(o.i_FillType);
        fillSpace->setEditText(FormatUiReal(o.d_FillSpace, 4));
        return true;
    }
    if (method_ != TraceOptions::kFillPattern)
        return true;
    const int type = fillType->currentIndex();
    // -1 becomes 0, and anything above 1 becomes 2: the pattern list has three types.
    o.i_FillType = type < 0 ? 0 : type > 1 ? 2 : type;
    const std::optional<double> space = ParseUiReal(fillSpace->currentText());
    if (!space || *space <= 0)
        return Refuse(1053);
    o.d_FillSpace = *space;
    return true;
}

// ---- Methods and enabling ----

void CSetParameterDlg::SelectMethod(int16_t method)
{
    // method_ is set before the lists are shown, so later exchanges and handlers see the new
    // method. Exactly one of the three method buttons ends up checked.
    method_ = method;
    const auto show = [this](std::initializer_list<int> ids, bool shown) {
        for (int id : ids)
            Item(id)->setVisible(shown);
    };
    show(kCentreLineControls, method == TraceOptions::kCenterLine);
    show(kOutlineControls, method == TraceOptions::kOutline);
    show(kSharedControls, method == TraceOptions::kCenterLine || method == TraceOptions::kOutline);
    show(kFillPatternControls, method == TraceOptions::kFillPattern);
    static_cast<CFlatButton*>(Item(1010))->SetCheck(method == TraceOptions::kCenterLine);
    static_cast<CFlatButton*>(Item(1009))->SetCheck(method == TraceOptions::kOutline);
    static_cast<CFlatButton*>(Item(1011))->SetCheck(method == TraceOptions::kFillPattern);
}

void CSetParameterDlg::SwitchMethod(int16_t method)
{
    // Set so the restored values count as edits by code.
    exchanging_ = 1;
    // Leaving centre line parks its chart name, straighten text and circle check; leaving outline
    // parks its two shared values. Fill pattern shares none.
    if (method_ == TraceOptions::kCenterLine) {
        savedCentreChart_ = chartType_->currentText();
        savedCentreStraighten_ = straighten_->currentText();
        savedCentreCircle_ = recogniseCircle_->isChecked();
    } else if (method_ == TraceOptions::kOutline) {
        savedOutlineStraighten_ = straighten_->currentText();
        savedOutlineCircle_ = recogniseCircle_->isChecked();
    }
    SelectMethod(method);
    if (method == TraceOptions::kCenterLine) {
        chartType_->setEditText(savedCentreChart_);
        straighten_->setEditText(savedCentreStraighten_);
        recogniseCircle_->setChecked(savedCentreCircle_);
    } else if (method == TraceOptions::kOutline) {
        straighten_->setEditText(savedOutlineStraighten_);
        recogniseCircle_->setChecked(savedOutlineCircle_);
    }
    exchanging_ = 0;
}

void CSetParameterDlg::UpdateControls()
{
    const bool raster = HasRaster();
    // The preview tools need a raster.
    for (int id : {1003, 1004, 1041, 1040, 1002})
        Item(id)->setEnabled(raster);
    if (raster) {
        static_cast<CFlatButton*>(Item(1003))->SetCheck(zoom_ == 1);
        static_cast<CFlatButton*>(Item(1004))->SetCheck(zoom_ == 2);
        previewArea_->setCursor(Qt::OpenHandCursor);
    }
    // Auto is enabled with no source image at all or with a grey raster; it is disabled for a
    // 1-bit raster. The threshold box is editable only while auto is enabled and unchecked.
    autoThreshold_->setEnabled(!sourceImage || HasGreyRaster());
    threshold_->setEnabled(autoThreshold_->isEnabled() && !autoThreshold_->isChecked());
    const bool manual = HasGreyRaster() && !autoThreshold_->isChecked();
    Item(1006)->setEnabled(manual);
    // Redraws only when the enabled state actually changes.
    if (histogram_->isEnabled() != manual) {
        histogram_->setEnabled(manual);
        histogram_->Redraw();
    }

    const bool fill = Check(Item(1044))->isChecked();
    Item(1045)->setEnabled(fill);
    Item(1046)->setEnabled(fill);
    // Solid (index 3) has no spacing, so its space controls are disabled.
    const bool spaced = fill && Combo(Item(1046))->currentIndex() != 3;
    Item(1047)->setEnabled(spaced);
    Item(1048)->setEnabled(spaced);

    // Each check box and the controls that follow it (0 ends a row).
    const int followers[][4] = {{1018, 1019, 1033, 0}, {1020, 1021, 1035, 1056}, {1022, 1023, 1037, 0},
                                {1024, 1025, 1039, 1026}};
    // For example, the row {1018, 1019, 1033, 0} enables the distance combo and its label from the
    // Connect check; the 0 ends that row.
    for (const auto& row : followers)
        for (int i = 1; i < 4 && row[i]; ++i)
            Item(row[i])->setEnabled(Check(Item(row[0]))->isChecked());

    // Built-in names can be reset but not deleted. Any other name, "Unnamed" included, can be
    // deleted but not reset.
    const bool builtIn = IsBuiltInChartType(chartType_->currentText());
    Item(1015)->setEnabled(builtIn);
    Item(1014)->setEnabled(!builtIn);
}

void CSetParameterDlg::OnOptionChanged()
{
    // Only centre-line options belong to a chart type; edits made by code are skipped.
    if (method_ != TraceOptions::kCenterLine || exchanging_)
        return;
    // After a user change, the shown values no longer match any stored chart type.
    chartType_->setEditText(Unnamed());
    UpdateControls();
}

// ---- Chart types ----

void CSetParameterDlg::OnChartTypeChanged()
{
    // The combo's new text is in place only after the notification: load the chart type afterwards.
    QMetaObject::invokeMethod(this, &CSetParameterDlg::LoadChartType, Qt::QueuedConnection);
}

void CSetParameterDlg::LoadChartType()
{
    // A name that loads replaces the centre-line settings and refreshes their controls. A failed
    // load shows "Unnamed" and leaves the controls as they were.
    if (TraceSettings.LoadChartType(chartType_->currentText().toStdString())) {
        exchanging_ = 1;
        ExchangeCentreLine(false);
        exchanging_ = 0;
    } else {
        chartType_->setEditText(Unnamed());
    }
    UpdateControls();
}

void CSetParameterDlg::OnSaveChartType()
{
    CInputNameDlg dialog(this);
    dialog.prompt = TraceText("SetDlgNewChartType", "New chart type");
    dialog.overwriteQuestion = TraceText("SetDlgNewChartTypeError", "The chart type already exist.\nOverwrite it?");
    for (int i = 0; i < chartType_->count(); ++i)
        dialog.names.push_back(chartType_->itemText(i).toStdString());
    if (RunNameDialog(dialog) != kIdOk)
        return;
    const QString name = ToQt(dialog.name);
    // The name is added in sorted place unless it is already there, ignoring case, and then
    // selected. setEditText then shows it exactly as typed.
    chartType_->setCurrentIndex(AddSortedUnique(chartType_, name));
    chartType_->setEditText(name);
    // Every section is checked and written to TraceSettings before the chart type is saved. A
    // refusal stops the save, with the focus on the bad control.
    if (!ExchangeOptions(true)) {
        TraceMessageBox(this, TraceText("InvalidDataMsg", "Invalid data !"), false);
        return;
    }
    // The result of SaveChartType is not checked here, unlike in OnResetChartType.
    TraceSettings.SaveChartType(dialog.name);
    UpdateControls();
}

void CSetParameterDlg::OnDeleteChartType()
{
    const QString name = chartType_->currentText();
    if (name.isEmpty())
        return;
    if (TraceMessageBox(this, TraceText("SetDlgDelChartType", "OK to delete the chart type and lose these values?"),
                        true)
        != kTraceBoxYes)
        return;
    TraceOptions::DeleteChartType(name.toStdString());
    // A built-in name stays in the list, as FillLists always adds it.
    if (!IsBuiltInChartType(name)) {
        const int index = chartType_->findText(name, Qt::MatchFixedString);
        if (index >= 0)
            chartType_->removeItem(index);
    }
    // With no current item and the text "Unnamed", TraceSettings keep the values they had.
    chartType_->setCurrentIndex(-1);
    chartType_->setEditText(Unnamed());
    UpdateControls();
}

void CSetParameterDlg::OnResetChartType()
{
    const QString name = chartType_->currentText();
    // Each built-in name resets TraceSettings to its preset. Any other name returns with nothing
    // changed.
    if (name.compare(QLatin1String("pre_Engineering"), Qt::CaseInsensitive) == 0)
        TraceSettings.SetEngineeringChartType();
    else if (name.compare(QLatin1String("pre_Topography"), Qt::CaseInsensitive) == 0)
        TraceSettings.SetTopographyChartType();
    else if (name.compare(QLatin1String("pre_Default"), Qt::CaseInsensitive) == 0)
        TraceSettings.SetDefaults();
    else
        return;
    exchanging_ = 1;
    // All sections are reloaded, so the threshold, outline and fill controls also show the preset.
    // The preset is then saved under the same name.
    ExchangeOptions(false);
    exchanging_ = 0;
    if (!TraceSettings.SaveChartType(name.toStdString()))
        TraceMessageBox(this, TraceText("SetDlgSaveParamError", "Save error!\nPlease save again!"), false);
    UpdateControls();
}

// ---- Series sheets ----

void CSetParameterDlg::OnWidthSeriesSheet()
{
    // The sheet holds the width series page alone (type 1). The list is rebuilt only when the
    // sheet closes with OK.
    CParameterDlg sheet(TraceText("PreferDlgCap", "Preferences"), this, 0, 1);
    if (sheet.DoModal() != kIdOk)
        return;
    auto* combo = Combo(Item(1025));
    const QString remembered = combo->currentText();
    combo->clear();
    std::vector<std::string> names;
    WidthSeries::GetNames(names);
    for (const std::string& name : names)
        combo->addItem(ToQt(name));
    // The earlier choice is found by starts-with, ignoring case. Without a match nothing is
    // selected and the text is cleared.
    const int found = remembered.isEmpty() ? -1 : combo->findText(remembered, Qt::MatchStartsWith);
    combo->setCurrentIndex(found);
    if (found < 0)
        combo->setEditText(QString());
}

void CSetParameterDlg::OnAngleSeriesSheet()
{
    CParameterDlg sheet(TraceText("PreferDlgCap", "Preferences"), this, 0, 2);
    if (sheet.DoModal() != kIdOk)
        return;
    auto* combo = Combo(Item(1021));
    // The earlier name counts only if an item was selected. It must then match exactly, ignoring
    // case; otherwise the first series is chosen, or none when the list is empty.
    const QString remembered = combo->currentIndex() >= 0 ? combo->currentText() : QString();
    combo->clear();
    std::vector<std::string> names;
    AngleSeries::GetNames(names);
    int chosen = names.empty() ? -1 : 0;
    for (const std::string& name : names) {
        combo->addItem(ToQt(name));
        if (ToQt(name).compare(remembered, Qt::CaseInsensitive) == 0)
            chosen = combo->count() - 1;
    }
    combo->setCurrentIndex(chosen);
}

// ---- Threshold ----

void CSetParameterDlg::SetPreviewThreshold(uint8_t threshold)
{
    previewThreshold_ = threshold;
    threshold_->setText(QString::number(threshold));
    // Repaints at once instead of waiting for the event loop, so the number shows while the
    // preview is rebuilt.
    threshold_->repaint();
}

void CSetParameterDlg::OnAutoThreshold()
{
    // Only checking auto on a grey raster recomputes the threshold. Unchecking only refreshes the
    // enabling through UpdateControls.
    if (autoThreshold_->isChecked() && HasGreyRaster()) {
        SetPreviewThreshold(sourceImage->Raster().GetAutoThreshold());
        histogram_->threshold = previewThreshold_;
        histogram_->setEnabled(false);
        histogram_->Redraw();
        histogram_->repaint();
        RebuildPreview();
    }
    UpdateControls();
}

void CSetParameterDlg::OnThresholdDialog()
{
    if (!HasRaster())
        return;
    int32_t threshold = previewThreshold_;
    bool automatic = autoThreshold_->isChecked();
    // Returns early when the threshold dialog is cancelled. The result is clamped before use; for
    // example, 300 becomes 255.
    if (!ChooseThreshold(this, sourceImage->Raster(), threshold, automatic))
        return;
    SetPreviewThreshold(static_cast<uint8_t>(std::clamp(threshold, 0, 255)));
    histogram_->threshold = previewThreshold_;
    histogram_->setEnabled(false);
    histogram_->Redraw();
    histogram_->repaint();
    autoThreshold_->setChecked(automatic);
    RebuildPreview();
}

void CSetParameterDlg::ApplyTypedThreshold()
{
    const std::optional<int> value = ParseUiInt(threshold_->text());
    // The same 0 to 255 rule as ExchangeOptions. It changes only the preview and histogram;
    // TraceSettings are written on OK.
    if (!value || *value < 0 || *value > 255) {
        threshold_->setFocus();
        TraceMessageBox(this, TraceText("InvalidDataMsg", "Invalid data !"), false);
        return;
    }
    previewThreshold_ = static_cast<uint8_t>(*value);
    histogram_->threshold = previewThreshold_;
    histogram_->Redraw();
    histogram_->repaint();
    RebuildPreview();
}

void CSetParameterDlg::OnHistogramChanged(void* context, CHistogramCtrl* control)
{
    // The context is the dialog registered in Initialise.
    auto* dialog = static_cast<CSetParameterDlg*>(context);
    dialog->SetPreviewThreshold(control->threshold);
    dialog->RebuildPreview();
}

// ---- Ending ----

void CSetParameterDlg::accept()
{
    // Enter in the threshold box applies the threshold instead of closing.
    if (focusWidget() == threshold_) {
        // Enter presses the default OK button. With the focus in the threshold box, it applies the
        // typed value to the preview instead of closing.
        ApplyTypedThreshold();
        return;
    }
    // Invalid data keeps the dialog open; ExchangeData has already shown the message.
    if (ExchangeData(true))
        done(kIdOk);
}

void CSetParameterDlg::reject()
{
    // Cancel and Escape both end with kIdCancel, not QDialog::Rejected.
    done(kIdCancel);
}

void CSetParameterDlg::OnRun()
{
    // Run checks and writes the same options as OK, but ends with kRunResult.
    if (ExchangeData(true))
        done(kRunResult);
}
