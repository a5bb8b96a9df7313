/*
 * Implements the angle series page. The constructor builds the widgets, the first show fills the
 * name combo and the list, and every later edit works on the page's own series_. List rows stay
 * index-aligned with series_.Ranges(), and selectedRow_ mirrors the single selected row (-1 for
 * none), so ShowRow, RangeAt, the preview and the buttons all address a range by its row number.
 * Adding, updating or removing a range leaves the combo with no current entry. The preview widget
 * hands its painting and clicks to DrawPreview and PickInPreview.
 */
#include "traceui/CAnglePage.h"

#include "controls/CColorEdit.h"
#include "trace/TraceOptions.h"
#include "trace/TraceText.h"
#include "traceui/CInputNameDlg.h"
#include "traceui/TraceMessageBox.h"
#include "traceui/TraceUiText.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Degrees with 6 decimals and a full stop: 45 degrees is "45.000000".
QString DegreeText(double radians)
{
    char text[64];
    // Radians become degrees before formatting: pi/4 is printed as 45.000000.
    std::snprintf(text, sizeof(text), "%-.6f", radians / kPi * 180.0);
    return QString::fromLatin1(text);
}

// These two names keep the Delete button disabled, matched without letter case, so "default"
// counts too.
bool IsUndeletable(const std::string& name)
{
    const QString text = QString::fromStdString(name);
    return text.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0
           || text.compare(QLatin1String("Ortho series"), Qt::CaseInsensitive) == 0;
}

// Finds the range at a list row by walking the list from its start. It gives nullptr for a row
// below 0 or past the last range, and ShowRow and OnSelectionChanged rely on that.
const AngleRange* RangeAt(const AngleSeries& series, int index)
{
    if (index < 0 || index >= series.Count())
        return nullptr;
    return &*std::next(series.Ranges().begin(), index);
}

// Geometry of the preview: centre x, base line y and radius of the half circle.
struct HalfCircle {
    // For a 240 by 130 client at the origin: cx = (0 + 0 + 240) / 2 = 120, y0 = 130 - 15 = 115 and
    // radius = 240 / 2.2 ≈ 109.1. Drawn with the radius cut to 109, the half circle spans x 11 to
    // 229 and rises to y 6.
    explicit HalfCircle(const QRect& client)
        : cx((client.left() + client.left() + client.width()) / 2),
          y0(client.top() + client.height() - 15),
          radius(client.width() / 2.2)
    {
    }
    int cx;
    int y0;
    double radius;
};

} // namespace

class CAnglePage::PreviewArea : public QFrame {
public:
    explicit PreviewArea(CAnglePage* page) : QFrame(page), page_(page)
    {
        setFrameStyle(QFrame::NoFrame);
        setMinimumSize(240, 130);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        page_->DrawPreview(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Left is 0, middle 1 and any other button 2; PickInPreview acts only on 0.
        const int button = event->button() == Qt::LeftButton ? 0 : event->button() == Qt::MiddleButton ? 1 : 2;
        page_->PickInPreview(button, event->position().toPoint().x(), event->position().toPoint().y());
    }

private:
    CAnglePage* page_;
};

CAnglePage::CAnglePage(QWidget* parent)
    : QWidget(parent),
      combo_(new QComboBox(this)),
      mainEdit_(new CColorEdit(this)),
      maxEdit_(new CColorEdit(this)),
      minEdit_(new CColorEdit(this)),
      preview_(new PreviewArea(this)),
      list_(new QTreeWidget(this)),
      save_(new QPushButton(this)),
      delete_(new QPushButton(this)),
      add_(new QPushButton(this)),
      update_(new QPushButton(this)),
      remove_(new QPushButton(this))
{
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setSectionsClickable(false);
    list_->setColumnCount(3);
    list_->setHeaderLabels({UiText("AngSeriesMainAng", "Main angle"), UiText("AngSeriesMaxAng", "Max angle"),
                            UiText("AngSeriesMinAng", "Min angle")});
    list_->setColumnWidth(0, 115);
    list_->setColumnWidth(1, 110);
    list_->setColumnWidth(2, 110);
    list_->setMinimumWidth(340);

    auto* top = new QHBoxLayout;
    auto* nameLabel = new QLabel(UiText("PreferDlgAngleSeriesName", "&Name"), this);
    nameLabel->setBuddy(combo_);
    top->addWidget(nameLabel);
    top->addWidget(combo_, 1);
    top->addWidget(save_);
    top->addWidget(delete_);
    auto* edits = new QGridLayout;
    const std::pair<const char*, const char*> labels[] = {{"PreferDlgAngleSeriesMainAng", "&Main angle"},
                                                          {"PreferDlgAngleSeriesMaxAng", "Ma&x angle"},
                                                          {"PreferDlgAngleSeriesMinAng", "M&in angle"}};
    CColorEdit* const angleEdits[] = {mainEdit_, maxEdit_, minEdit_};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(UiText(labels[i].first, labels[i].second), this);
        label->setBuddy(angleEdits[i]);
        edits->addWidget(label, i, 0);
        edits->addWidget(angleEdits[i], i, 1);
        // Each angle edit reruns UpdateControls on every change, so Add and Update follow whether
        // all three edits hold text.
        angleEdits[i]->SetCharFilter(nullptr, &FilterUnsignedReal);
        angleEdits[i]->setFixedHeight(angleEdits[i]->fontMetrics().height() + 10);
        connect(angleEdits[i], &QPlainTextEdit::textChanged, this, &CAnglePage::UpdateControls);
    }
    save_->setText(UiText("PreferDlgAngleSeriesSave", "&Save as..."));
    delete_->setText(UiText("PreferDlgAngleSeriesDelete", "&Delete"));
    add_->setText(UiText("PreferDlgAngleSeriesAdd", "&Add"));
    update_->setText(UiText("PreferDlgAngleSeriesUpdate", "&Update"));
    remove_->setText(UiText("PreferDlgAngleSeriesRemove", "&Remove"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(update_);
    buttons->addWidget(remove_);
    auto* right = new QVBoxLayout;
    right->addLayout(edits);
    right->addLayout(buttons);
    right->addWidget(preview_, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);

    // activated fires only when the user picks an entry, so the setCurrentIndex calls elsewhere on
    // the page do not reload the series.
    connect(combo_, &QComboBox::activated, this, &CAnglePage::OnSeriesChosen);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CAnglePage::OnSelectionChanged);
    connect(add_, &QPushButton::clicked, this, &CAnglePage::OnAdd);
    connect(update_, &QPushButton::clicked, this, &CAnglePage::OnUpdate);
    connect(remove_, &QPushButton::clicked, this, &CAnglePage::OnRemove);
    connect(save_, &QPushButton::clicked, this, &CAnglePage::OnSave);
    connect(delete_, &QPushButton::clicked, this, &CAnglePage::OnDelete);
}

CAnglePage::~CAnglePage() = default;

void CAnglePage::showEvent(QShowEvent* event)
{
    // Runs on every show but does its work only once.
    Initialise();
    QWidget::showEvent(event);
}

void CAnglePage::Initialise()
{
    if (initialised_)
        return;
    initialised_ = true;
    std::vector<std::string> names;
    AngleSeries::GetNames(names);
    // Names are sorted without letter case; OnSave inserts new names at the matching position to
    // keep this order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    for (const std::string& name : names)
        combo_->addItem(QString::fromStdString(name));
    // The tracer's current series is preselected, or the first sorted entry when it has no name.
    // findText with MatchFixedString ignores case and gives -1 (no entry shown) for a name that is
    // not listed.
    std::string current = TraceSettings.s_AngleSeries.GetName();
    if (current.empty() && combo_->count() > 0)
        current = combo_->itemText(0).toStdString();
    combo_->setCurrentIndex(combo_->findText(QString::fromStdString(current), Qt::MatchFixedString));
    series_.Load(current);
    FillList();
}

void CAnglePage::ShowRow(int row)
{
    QTreeWidgetItem* item = list_->topLevelItem(row);
    const AngleRange* range = RangeAt(series_, row);
    if (!item || !range)
        return;
    item->setText(0, DegreeText(range->MainAngle));
    item->setText(1, DegreeText(range->MaxAngle));
    item->setText(2, DegreeText(range->MinAngle));
}

void CAnglePage::FillList()
{
    // Blocks itemSelectionChanged while the items are replaced, so OnSelectionChanged does not run
    // on the old rows. selectedRow_ and the edits are reset by hand below.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (int row = 0; row < series_.Count(); ++row) {
        list_->addTopLevelItem(new QTreeWidgetItem(list_));
        ShowRow(row);
    }
    mainEdit_->clear();
    maxEdit_->clear();
    minEdit_->clear();
    selectedRow_ = -1;
    UpdateControls();
}

void CAnglePage::UpdateControls()
{
    // Delete depends on the series' name, not on the combo entry. Update needs a selected row and
    // three filled edits, and Remove needs only the selected row. Each call also repaints the
    // preview.
    delete_->setEnabled(!IsUndeletable(series_.GetName()));
    const bool filled = !mainEdit_->Text().isEmpty() && !maxEdit_->Text().isEmpty() && !minEdit_->Text().isEmpty();
    add_->setEnabled(filled);
    update_->setEnabled(selectedRow_ >= 0 && filled);
    remove_->setEnabled(selectedRow_ >= 0);
    preview_->update();
}

void CAnglePage::OnSeriesChosen(int index)
{
    // If the name fails to load, the built-in default series takes its place, and the combo shows
    // its name when that name is listed.
    if (!series_.Load(combo_->itemText(index).toStdString())) {
        series_.SetDefault();
        combo_->setCurrentIndex(combo_->findText(QString::fromStdString(series_.GetName()), Qt::MatchFixedString));
    }
    FillList();
}

void CAnglePage::OnSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // With single selection this is one item or none, and none clears the edits. The edits are
    // filled from the stored radians, so an untouched range reads back as the same degrees rounded
    // to 6 decimals.
    if (selected.size() == 1) {
        selectedRow_ = list_->indexOfTopLevelItem(selected.front());
        if (const AngleRange* range = RangeAt(series_, selectedRow_)) {
            mainEdit_->SetText(DegreeText(range->MainAngle));
            maxEdit_->SetText(DegreeText(range->MaxAngle));
            minEdit_->SetText(DegreeText(range->MinAngle));
        }
    } else {
        selectedRow_ = -1;
        mainEdit_->clear();
        maxEdit_->clear();
        minEdit_->clear();
    }
    UpdateControls();
}

std::optional<AngleRange> CAnglePage::ReadRange()
{
    // Each failure puts the focus on the edit at fault, shows the message without a question and
    // yields no range.
    const auto refuse = [this](CColorEdit* edit, const char* key, const char* text) -> std::optional<AngleRange> {
        edit->setFocus();
        TraceMessageBox(this, TraceText(key, text), false);
        return std::nullopt;
    };
    const char* const invalid = "Invalid data !";
    // The checks run in a fixed order and only the first failure is reported: parse main, max and
    // min; then main ≤ max and main ≥ min; then 0 to 180 for main, max and min. For main 30, max
    // 200, min 10 the order checks pass, and the max edit fails the 0 to 180 check.
    const std::optional<double> main = ParseUiReal(mainEdit_->Text());
    if (!main)
        return refuse(mainEdit_, "InvalidDataMsg", invalid);
    const std::optional<double> max = ParseUiReal(maxEdit_->Text());
    if (!max)
        return refuse(maxEdit_, "InvalidDataMsg", invalid);
    const std::optional<double> min = ParseUiReal(minEdit_->Text());
    if (!min)
        return refuse(minEdit_, "InvalidDataMsg", invalid);
    if (*main > *max)
        return refuse(maxEdit_, "AngleSeriesMain>Max", "Main angle is greater than MAX angle!");
    if (*main < *min)
        return refuse(minEdit_, "AngleSeriesMain<Min", "Main angle is less than MIN angle!");
    const char* const outside
        = "The angle must be greater than or equal 0 degree and be less than or equal 180 degree!";
    const std::pair<double, CColorEdit*> checks[] = {{*main, mainEdit_}, {*max, maxEdit_}, {*min, minEdit_}};
    for (const auto& [degrees, edit] : checks)
        if (degrees < 0 || degrees > 180)
            return refuse(edit, "AngleSeriesInvalidAngle", outside);
    AngleRange range;
    // Degrees become radians: 90 gives pi/2 ≈ 1.5708.
    range.MainAngle = *main / 180.0 * kPi;
    range.MaxAngle = *max / 180.0 * kPi;
    range.MinAngle = *min / 180.0 * kPi;
    return range;
}

void CAnglePage::OnAdd()
{
    const std::optional<AngleRange> range = ReadRange();
    if (!range)
        return;
    if (!series_.AddRange(*range)) {
        TraceMessageBox(this, TraceText("AngleSeriesAddFail", "Adding a angle item fail!"), false);
        return;
    }
    // After a change no combo entry is current, so the page no longer shows a stored name for the
    // edited series. FillList then rebuilds every row, which clears the selection and the edits.
    combo_->setCurrentIndex(-1);
    FillList();
}

void CAnglePage::OnUpdate()
{
    if (selectedRow_ < 0)
        return;
    const std::optional<AngleRange> range = ReadRange();
    if (!range)
        return;
    // Only the changed row is redrawn, and the selection and edit texts stay, so repeated updates
    // work on the same row.
    if (!series_.SetAt(selectedRow_, *range)) {
        TraceMessageBox(this, TraceText("AngleSeriesUpdateFail", "Updating the angle item failure!"), false);
        return;
    }
    combo_->setCurrentIndex(-1);
    ShowRow(selectedRow_);
    UpdateControls();
}

void CAnglePage::OnRemove()
{
    // Nothing happens without a selected row or when the series refuses the removal.
    if (selectedRow_ < 0 || !series_.RemoveAt(selectedRow_))
        return;
    combo_->setCurrentIndex(-1);
    {
        // Blocking keeps the removal of the selected item from running OnSelectionChanged.
        // selectedRow_ is reset by hand, and the edits keep their text, so Add stays enabled.
        const QSignalBlocker quiet(list_);
        delete list_->takeTopLevelItem(selectedRow_);
    }
    selectedRow_ = -1;
    UpdateControls();
}

void CAnglePage::OnSave()
{
    CInputNameDlg dialog(this);
    dialog.prompt = TraceText("NewAngleSeries", "New Angle Series");
    dialog.overwriteQuestion = TraceText("NewAngleSeriesErrMsg", "The angle series already exist.\nOverwrite it?");
    // The dialog offers every combo name, and reusing one (letter case ignored) asks the overwrite
    // question there.
    for (int i = 0; i < combo_->count(); ++i)
        dialog.names.push_back(combo_->itemText(i).toStdString());
    if (RunNameDialog(dialog) != 1)
        return;
    series_.SetName(dialog.name);
    // If saving fails, the combo is left as it is.
    if (!series_.Save())
        return;
    const QString name = QString::fromStdString(dialog.name);
    // A new name goes before the first entry that sorts after it without letter case: with "Alpha"
    // and "Default" listed, "Beta" lands at index 1. A name already listed, matched without case,
    // is only selected.
    int index = combo_->findText(name, Qt::MatchFixedString);
    if (index < 0) {
        index = 0;
        while (index < combo_->count() && combo_->itemText(index).compare(name, Qt::CaseInsensitive) < 0)
            ++index;
        combo_->insertItem(index, name);
    }
    combo_->setCurrentIndex(index);
    UpdateControls();
}

void CAnglePage::OnDelete()
{
    const int index = combo_->currentIndex();
    // Index -1 means no stored name is shown, as after an edit, so there is nothing to delete.
    if (index < 0)
        return;
    if (TraceMessageBox(this, TraceText("DelAngleSeriesMsg", "OK to delete the angle series and lose these values?"),
                        true)
        != kTraceBoxYes)
        return;
    const std::string name = combo_->itemText(index).toStdString();
    // If the tracer uses this series (exact-case name match), it falls back to the built-in
    // default before the stored copy is removed.
    if (TraceSettings.s_AngleSeries.GetName() == name)
        TraceSettings.s_AngleSeries.SetDefault();
    AngleSeries::Delete(name);
    combo_->removeItem(index);
    // setCurrentIndex does not emit activated, so OnSeriesChosen does not run and the list is just
    // emptied.
    combo_->setCurrentIndex(combo_->count() > 0 ? 0 : -1);
    {
        const QSignalBlocker quiet(list_);
        list_->clear();
    }
    selectedRow_ = -1;
    mainEdit_->clear();
    maxEdit_->clear();
    minEdit_->clear();
    UpdateControls();
}

void CAnglePage::OnOK()
{
    // Unsaved changes on the page do not reach the tracer; only what the store holds under the
    // tracer's series name does.
    TraceSettings.s_AngleSeries.Reload();
}

void CAnglePage::DrawPreview(QPainter& painter)
{
    const QRect client = preview_->rect();
    const HalfCircle circle(client);
    const int right = client.left() + client.width();
    const int bottom = client.top() + client.height();
    const QPalette& colours = preview_->palette();
    painter.fillRect(client, colours.color(QPalette::Base));
    const QColor text = colours.color(QPalette::Text);
    painter.setPen(QPen(text, 1));
    // The base line runs along y0 across the full width, and the vertical axis runs through cx.
    // drawArc takes sixteenths of a degree, so 180 * 16 spans the upper half.
    painter.drawLine(client.left(), circle.y0, right, circle.y0);
    painter.drawLine(circle.cx, bottom, circle.cx, client.top());
    const int r = static_cast<int>(circle.radius);
    painter.drawArc(QRect(circle.cx - r, circle.y0 - r, 2 * r, 2 * r), 0, 180 * 16);

    int row = 0;
    // Each range draws three rays from the centre: main in the text colour, max in red and min in
    // green, dotted for the selected row. Screen y grows downward, so the sine is subtracted: pi/2
    // with radius 109.1 ends 109 pixels straight above the centre.
    for (const AngleRange& range : series_.Ranges()) {
        const Qt::PenStyle style = row == selectedRow_ ? Qt::DotLine : Qt::SolidLine;
        const std::pair<double, QColor> rays[] = {
            {range.MainAngle, text}, {range.MaxAngle, QColor(255, 0, 0)}, {range.MinAngle, QColor(0, 255, 0)}};
        for (const auto& [angle, colour] : rays) {
            painter.setPen(QPen(colour, 1, style));
            painter.drawLine(circle.cx, circle.y0, circle.cx + static_cast<int>(std::cos(angle) * circle.radius),
                             circle.y0 - static_cast<int>(std::sin(angle) * circle.radius));
        }
        ++row;
    }
}

void CAnglePage::PickInPreview(int button, int x, int y)
{
    // Uses the same geometry as DrawPreview, so the click is measured against the half circle as
    // drawn.
    const HalfCircle circle(preview_->rect());
    // Only left clicks on or above the base line count, and for these atan2 gives 0 to pi.
    if (button != 0 || y > circle.y0)
        return;
    // theta is measured like the rays: a click straight above the centre gives pi/2, and one on
    // the base line left of it gives pi.
    const double theta = std::atan2(static_cast<double>(circle.y0 - y), static_cast<double>(x - circle.cx));
    int row = 0;
    // The first range whose min to max span holds theta wins, and a click in no span selects
    // nothing. Selecting the item fires OnSelectionChanged, which fills the edits.
    for (const AngleRange& range : series_.Ranges()) {
        if (range.MinAngle <= theta && theta <= range.MaxAngle) {
            QTreeWidgetItem* item = list_->topLevelItem(row);
            list_->setCurrentItem(item);
            item->setSelected(true);
            list_->scrollToItem(item);
            return;
        }
        ++row;
    }
}
