/*
 * A list widget of name and value rows. Each QListWidget row is an empty placeholder whose data
 * lives in records_ at the same index, and PropertyRowDelegate paints every row through DrawRow;
 * AppendRow adds both at once, which keeps the indices in step. A release on a row makes it
 * current, and OpenEditor lays one shared editor over its value cell: a sorted combo, a line edit
 * with spin arrows for integers, or a browse button that opens a colour, file or font dialog.
 * CommitEdit, OnComboChanged, SpinStep and ClickBrowse write the results back to the record.
 * Dragging by the split moves the divider between the name and value columns.
 */
#include "controls/CPropertyListBox.h"

#include "controls/ControlPainting.h"
#include "controls/DialogControls.h"
#include "platform/NumberText.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

namespace {

// Group headers are filled light grey, and the browse button is 20 pixels wide.
const QColor kHeaderFill(230, 230, 230);
constexpr int kBrowseWidth = 20;

// Paints every row through the list box, at the fixed row height.
class PropertyRowDelegate : public QStyledItemDelegate {
public:
    explicit PropertyRowDelegate(CPropertyListBox* box) : QStyledItemDelegate(box), box_(box) {}
    void paint(QPainter* dc, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        box_->DrawRow(*dc, option.rect, index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // A fixed height with width 0 lets the view set the width.
        return QSize(0, CPropertyListBox::kRowHeight);
    }

private:
    CPropertyListBox* box_;
};

// The spin arrows of an integer row, side by side; they never take the focus from the edit.
QWidget* MakeSpinArrows(QWidget* parent, CPropertyListBox* box)
{
    auto* spin = new QWidget(parent);
    auto* layout = new QHBoxLayout(spin);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The left arrow steps -1 and the right +1. Auto-repeat keeps stepping while a button is held,
    // and having no focus keeps the edit focused, so its FocusOut commit doesn't fire.
    for (const auto& arrowStep : {std::pair{Qt::LeftArrow, -1}, std::pair{Qt::RightArrow, 1}}) {
        const int delta = arrowStep.second;  // a plain variable: clang before 16 captures no structured binding
        auto* button = new QToolButton(spin);
        button->setArrowType(arrowStep.first);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QObject::connect(button, &QToolButton::clicked, box, [box, delta] { box->SpinStep(delta); });
        layout->addWidget(button);
    }
    SetDlgCtrlID(spin, CPropertyListBox::kSpinId);
    return spin;
}

}  // namespace

// The 8-point editor font is used for the list too. Mouse tracking lets the cursor change over the
// split while no button is held.
CPropertyListBox::CPropertyListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new PropertyRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    editorFont_ = font();
    editorFont_.setPointSizeF(8.0);
    setFont(editorFont_);
}

CPropertyListBox::~CPropertyListBox() = default;

// ---- Rows ----

int CPropertyListBox::AppendRow(std::unique_ptr<PropertyListItem> item)
{
    records_.push_back(std::move(item));
    addItem(QString());
    // The new row's index is the last one.
    return count() - 1;
}

int CPropertyListBox::AddProperty(const QString& name, const QString& value, int32_t kind, const QString& options)
{
    auto item = std::make_unique<PropertyListItem>();
    item->name = name;
    item->value = value;
    item->kind = kind;
    item->options = options;
    return AppendRow(std::move(item));
}

int CPropertyListBox::AddGroup(const QString& name)
{
    return AddProperty(name, QString(), PropertyKind::kGroup, QString());
}

// The number and its text are set together, as SpinStep and CommitEdit keep them. min and max
// bound the spin and the typed text.
int CPropertyListBox::AddSpinProperty(const QString& name, int32_t value, int32_t min, int32_t max)
{
    auto item = std::make_unique<PropertyListItem>();
    item->name = name;
    item->kind = PropertyKind::kInteger;
    item->number = value;
    item->value = QString::number(value);
    item->min = min;
    item->max = max;
    return AppendRow(std::move(item));
}

int CPropertyListBox::AddMarkedProperty(const QString& name, int16_t number, const QString& value)
{
    auto item = std::make_unique<PropertyListItem>();
    item->name = name;
    item->value = value;
    item->kind = PropertyKind::kMarked;
    item->number = number;
    return AppendRow(std::move(item));
}

PropertyListItem* CPropertyListBox::Record(int row) const
{
    // Any index outside records_, including the -1 that indexAt gives for empty space, yields
    // null; every accessor goes through here.
    return row >= 0 && row < int(records_.size()) ? records_[size_t(row)].get() : nullptr;
}

const PropertyListItem* CPropertyListBox::Item(int row) const
{
    return Record(row);
}

bool CPropertyListBox::GetPropertyValue(int row, QString& value) const
{
    const PropertyListItem* item = Record(row);
    if (!item)
        return false;
    value = item->value;
    return true;
}

bool CPropertyListBox::GetCurrentProperty(int& row, QString& name, QString& value, int32_t& kind,
                                          QString& options) const
{
    // row is filled even when the call fails.
    row = currentRow_;
    const PropertyListItem* item = Record(row);
    if (!item)
        return false;
    name = item->name;
    value = item->value;
    kind = item->kind;
    options = item->options;
    return true;
}

bool CPropertyListBox::SetProperty(int row, const QString* name, const QString* value, int32_t kind,
                                   const QString* options)
{
    // Every row that GetPropertyValue reads, row 0 included, can be set.
    PropertyListItem* item = Record(row);
    if (!item)
        return false;
    // A null pointer, or kUnchanged for kind, leaves that field as it is; only the changed row is
    // repainted.
    if (name)
        item->name = *name;
    if (value)
        item->value = *value;
    if (kind != PropertyKind::kUnchanged)
        item->kind = kind;
    if (options)
        item->options = *options;
    viewport()->update(RowRect(row));
    return true;
}

void CPropertyListBox::SelectNextRow()
{
    // On the last row nothing moves and no editor opens.
    if (currentRow_ < count() - 1) {
        ++currentRow_;
        OpenEditor();
    }
}

QRect CPropertyListBox::RowRect(int row) const
{
    QListWidgetItem* entry = item(row);
    // A missing row gives a null rectangle, which OpenEditor checks for.
    return entry ? visualItemRect(entry) : QRect();
}

void CPropertyListBox::StoreValue(PropertyListItem& item, const QString& text)
{
    // The value is assigned only when it differs.
    if (item.value != text)
        item.value = text;
}

// ---- Painting ----

void CPropertyListBox::EnsureSplit(int rowWidth)
{
    // 0 means the split is not set yet: the first row painted or edited puts it at half the row
    // width. A drag later sets it to at least 10.
    if (split_ == 0)
        split_ = rowWidth / 2;
}

void CPropertyListBox::DrawRow(QPainter& dc, const QRect& rect, int row)
{
    const PropertyListItem* item = Record(row);
    if (!item)
        return;
    const QPalette& colours = palette();
    dc.save();
    // A push-button row is one styled button across the row, sunken only while it is pressed as
    // the current row.
    if (item->kind == PropertyKind::kPushButton) {
        QRect r = rect.adjusted(1, 1, -1, -1);
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = r;
        option.text = item->name;
        option.state |= QStyle::State_Raised;
        if (buttonPressed_ && row == currentRow_) {
            option.state |= QStyle::State_Sunken;
            option.state &= ~QStyle::State_Raised;
        }
        style()->drawControl(QStyle::CE_PushButton, &option, &dc, this);
        dc.restore();
        return;
    }
    // A group header spans the whole row, with a grey fill and a centred name, and has no value.
    const bool header = item->kind == PropertyKind::kGroup;
    if (!header)
        EnsureSplit(rect.width());
    // The name cell ends 2 pixels before the split, and the value cell starts on it.
    const QRect nameCell = header ? rect : QRect(QPoint(rect.left(), rect.top()), QPoint(rect.left() + split_ - 2, rect.bottom()));
    QRect valueCell(QPoint(rect.left() + split_, rect.top()), rect.bottomRight());
    dc.fillRect(nameCell, header ? kHeaderFill : colours.color(QPalette::Button));
    Draw3dRect(dc, nameCell, colours.color(QPalette::Light), colours.color(QPalette::Dark));
    const QRect sunken = header ? rect : valueCell;
    dc.setPen(colours.color(QPalette::Dark));
    // A dark line and then a light line along the bottom give the sunken edge.
    dc.drawLine(sunken.left(), sunken.bottom() - 1, sunken.right(), sunken.bottom() - 1);
    dc.setPen(colours.color(QPalette::Light));
    dc.drawLine(sunken.left(), sunken.bottom(), sunken.right(), sunken.bottom());

    dc.setPen(header ? QColor(Qt::black) : colours.color(QPalette::Text));
    const QRect nameText = nameCell.adjusted(3, 3, -3, 3);
    dc.drawText(nameText, (header ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine, item->name);
    if (header) {
        dc.restore();
        return;
    }
    switch (item->kind) {
    case PropertyKind::kMarked: {
        // A filled square in the text colour, inset 2 pixels, takes the start of the value cell,
        // and the value text follows it.
        const int side = kRowHeight - 4;
        const QRect square(rect.left() + split_ + 1, rect.top() + 2, side, side);
        dc.setPen(Qt::black);
        dc.setBrush(colours.color(QPalette::Text));
        dc.drawRect(square.adjusted(0, 0, -1, -1));
        valueCell.setLeft(square.right() + 1);
        dc.setPen(colours.color(QPalette::Text));
        dc.drawText(valueCell.adjusted(3, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item->value);
        break;
    }
    case PropertyKind::kRaised:
        dc.fillRect(valueCell, colours.color(QPalette::Button));
        // Two nested 3D frames make the cell look raised.
        Draw3dRect(dc, valueCell, colours.color(QPalette::Light), colours.color(QPalette::Dark));
        Draw3dRect(dc, valueCell.adjusted(1, 1, -1, -1), colours.color(QPalette::Light), colours.color(QPalette::Mid));
        dc.setPen(colours.color(QPalette::Text));
        dc.drawText(valueCell.adjusted(3, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item->value);
        break;
    default:
        dc.setPen(item->kind == PropertyKind::kReadOnly ? colours.color(QPalette::Disabled, QPalette::Text)
                                                        : colours.color(QPalette::Text));
        dc.drawText(valueCell.adjusted(3, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item->value);
        break;
    }
    dc.restore();
}

void CPropertyListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (!dragging_)
        return;
    // The drag line inverts what is under it.
    QPainter line(viewport());
    // Inverting the pixels keeps the line visible on any background. It shows the drag while
    // split_ changes only on release.
    line.setCompositionMode(QPainter::RasterOp_NotDestination);
    line.drawLine(dragX_, 0, dragX_, viewport()->height());
}

// ---- Editors ----

void CPropertyListBox::OpenEditor()
{
    QRect cell = RowRect(currentRow_);
    if (cell.isNull())
        return;
    EnsureSplit(cell.width());
    // The editor goes over the value column only.
    cell.setLeft(cell.left() + split_);
    // The browse button is hidden first, since each kind shows its own editor.
    if (browse_)
        browse_->hide();
    PropertyListItem* item = Record(currentRow_);
    if (!item)
        return;
    switch (item->kind) {
    case PropertyKind::kDropDown: {
        if (!combo_) {
            combo_ = new QComboBox(viewport());
            SetDlgCtrlID(combo_, kComboId);
            combo_->setFont(editorFont_);
            combo_->setMaxVisibleItems(12);
            combo_->installEventFilter(this);
            // activated fires only on a user's choice, so the preselection below stores nothing.
            connect(combo_, qOverload<int>(&QComboBox::activated), this, [this] { OnComboChanged(); });
        }
        combo_->setGeometry(cell);
        combo_->clear();
        // Options end each entry with '|', so "a|b|c|" gives a, b and c.
        QStringList entries = item->options.split(QLatin1Char('|'));
        entries.removeLast();  // the piece after the last bar is no entry
        entries.sort(Qt::CaseInsensitive);
        combo_->addItems(entries);
        combo_->show();
        combo_->setFocus();
        // The stored value is preselected when an entry matches it exactly, otherwise the first
        // entry.
        combo_->setCurrentIndex(std::max(0, combo_->findText(item->value, Qt::MatchExactly)));
        return;
    }
    case PropertyKind::kText:
    case PropertyKind::kInteger: {
        cell.setBottom(cell.bottom() - 3);
        if (!edit_) {
            edit_ = new QLineEdit(viewport());
            SetDlgCtrlID(edit_, kEditId);
            edit_->setFont(editorFont_);
            edit_->installEventFilter(this);
        }
        QRect editRect = cell;
        if (item->kind == PropertyKind::kInteger) {
            const int h = cell.height();
            // The spin arrows take the right end, 2h-3 pixels wide for an edit height h (25 for h
            // of 14), and the edit stops 2 pixels before them.
            const QRect spinRect(QPoint(cell.right() - 2 * h + 4, cell.top()), cell.bottomRight());
            editRect.setRight(spinRect.left() - 2);
            if (!spin_)
                spin_ = MakeSpinArrows(viewport(), this);
            spin_->setGeometry(spinRect);
            spin_->show();
        }
        edit_->setGeometry(editRect);
        edit_->show();
        edit_->setFocus();
        edit_->setText(item->kind == PropertyKind::kInteger ? QString::number(item->number) : item->value);
        return;
    }
    // These kinds get no editor.
    case PropertyKind::kGroup:
    case PropertyKind::kReadOnly:
    case PropertyKind::kPushButton:
    case PropertyKind::kRaised:
        return;
    default:
        // Every other kind gets the browse button, 20 pixels wide at the right unless the cell is
        // narrower.
        if (!browse_) {
            browse_ = new QPushButton(QStringLiteral("..."), viewport());
            SetDlgCtrlID(browse_, kBrowseId);
            browse_->setFont(editorFont_);
            connect(browse_, &QPushButton::clicked, this, [this] { ClickBrowse(); });
        }
        QRect button = cell;
        if (button.width() > kBrowseWidth)
            button.setLeft(button.right() + 1 - kBrowseWidth);
        button.setBottom(button.bottom() - 3);
        browse_->setGeometry(button);
        browse_->show();
        browse_->setFocus();
        return;
    }
}

void CPropertyListBox::OnComboChanged()
{
    PropertyListItem* item = Record(currentRow_);
    // An index of -1 means nothing is chosen.
    if (item && combo_->currentIndex() >= 0)
        StoreValue(*item, combo_->currentText());
}

void CPropertyListBox::SpinStep(int delta)
{
    PropertyListItem* item = Record(currentRow_);
    if (!item || item->kind != PropertyKind::kInteger)
        return;
    // Stepping wraps: with min 0 and max 5, 5+1 gives 0 and 0-1 gives 5. The step works on the
    // stored number, so the edit's text is overwritten.
    int n = item->number + delta;
    if (n > item->max)
        n = item->min;
    else if (n < item->min)
        n = item->max;
    item->number = n;
    item->value = QString::number(n);
    if (edit_)
        edit_->setText(item->value);
    viewport()->update();
}

void CPropertyListBox::CommitEdit()
{
    // The flag stops a nested commit while hiding takes the edit's focus. A hidden edit has
    // nothing to commit.
    if (committing_ || !edit_ || !edit_->isVisible())
        return;
    committing_ = true;
    if (PropertyListItem* item = Record(currentRow_)) {
        const QString text = edit_->text();
        if (item->kind == PropertyKind::kInteger) {
            const std::optional<int32_t> n = NumberText::ParseInt32(text.toStdString());
            // Text is taken only if it parses and lies in range: with min 0 and max 10, "12"
            // leaves the number as it was.
            if (n && *n >= item->min && *n <= item->max) {
                item->number = *n;
                item->value = QString::number(*n);
            }
            edit_->setText(QString::number(item->number));  // invalid text: the spin's position again
        } else {
            StoreValue(*item, text);
        }
    }
    viewport()->update();
    HideEditors();
    committing_ = false;
}

bool CPropertyListBox::EditorShown() const
{
    // The combo is not counted here; it hides itself on losing focus.
    return (edit_ && edit_->isVisible()) || (browse_ && browse_->isVisible()) || (spin_ && spin_->isVisible());
}

void CPropertyListBox::HideEditors()
{
    const bool wasCommitting = committing_;
    committing_ = true;  // hiding the edit takes its focus: that is no commit
    if (edit_)
        edit_->hide();
    if (browse_)
        browse_->hide();
    if (spin_)
        spin_->hide();
    // Putting back the earlier flag keeps it set through the rest of a CommitEdit that called
    // this.
    committing_ = wasCommitting;
}

bool CPropertyListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusOut) {
            CommitEdit();  // a dialog's OK takes the focus away: the typed text is kept
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter commits, hands the focus back to the list, and is consumed.
                CommitEdit();
                setFocus();
                return true;
            }
        }
    } else if (watched == combo_ && event->type() == QEvent::FocusOut && !combo_->view()->isVisible()) {
        combo_->hide();
        viewport()->update();
    }
    return QListWidget::eventFilter(watched, event);
}

COLORREF CPropertyListBox::ParseRgbValue(const QString& value)
{
    const std::string text = value.toStdString();
    // Text without "RGB" gives black.
    if (text.find("RGB") == std::string::npos)
        return 0;
    // Red from just behind "RGB(" up to the first comma after index 3, green up to the next comma,
    // blue up to the next ")"; each as atoi reads it, kept to its low 8 bits.
    const size_t firstComma = text.find(',', 3);
    const size_t secondComma = firstComma == std::string::npos ? std::string::npos : text.find(',', firstComma + 1);
    const size_t close = secondComma == std::string::npos ? std::string::npos : text.find(')', secondComma + 1);
    auto part = [&](size_t from, size_t to) {
        if (from >= text.size())
            return 0;
        return NumberText::Atoi(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
    };
    // "RGB(10,20,30)" finds commas at 6 and 9 and ')' at 12, reading "10", "20" and "30". A part
    // of 300 keeps its low bits and becomes 44.
    const int red = part(4, firstComma);
    const int green = firstComma == std::string::npos ? 0 : part(firstComma + 1, secondComma);
    const int blue = secondComma == std::string::npos ? 0 : part(secondComma + 1, close);
    return MakeColorRef(uint8_t(red & 0xFF), uint8_t(green & 0xFF), uint8_t(blue & 0xFF));
}

bool CPropertyListBox::ChooseColor(COLORREF& colour)
{
    const QColor chosen = QColorDialog::getColor(QColorOf(colour));
    // A cancelled dialog returns an invalid colour, and the colour is left unchanged.
    if (!chosen.isValid())
        return false;
    colour = MakeColorRef(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()));
    return true;
}

bool CPropertyListBox::ChooseFile(const QString& folder, QString& path)
{
    const QString chosen =
        QFileDialog::getOpenFileName(nullptr, QStringLiteral("Select file"), folder, QStringLiteral("Gif Files (*.gif)"));
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

bool CPropertyListBox::ChooseFont(QString& face)
{
    bool ok = false;
    // face changes only when the dialog is confirmed.
    const QFont chosen = QFontDialog::getFont(&ok, QFont(face), this);
    if (ok)
        face = chosen.family();
    return ok;
}

void CPropertyListBox::ClickBrowse()
{
    PropertyListItem* item = Record(currentRow_);
    if (!item)
        return;
    QString chosen;
    bool confirmed = false;
    switch (item->kind) {
    case PropertyKind::kColor: {
        COLORREF colour = ParseRgbValue(item->value);
        confirmed = ChooseColor(colour);
        // The text is built even when the dialog is cancelled, but it is used only when confirmed.
        chosen = QStringLiteral("RGB(%1,%2,%3)").arg(RedOf(colour)).arg(GreenOf(colour)).arg(BlueOf(colour));
        break;
    }
    case PropertyKind::kFile: {
        // The folder of the current path: the text before its last separator.
        const int separator = int(std::max(item->value.lastIndexOf(QLatin1Char('\\')), item->value.lastIndexOf(QLatin1Char('/'))));
        confirmed = ChooseFile(separator >= 0 ? item->value.left(separator) : QString(), chosen);
        break;
    }
    case PropertyKind::kFont:
        chosen = item->value;
        confirmed = ChooseFont(chosen);
        break;
    case PropertyKind::kButtonOnly:
    // These kinds only repaint.
    case PropertyKind::kMarked:
        viewport()->update();
        return;
    default:
        return;
    }
    if (!confirmed)
        return;
    // A confirmed choice hides the button and stores the new value.
    browse_->hide();
    StoreValue(*item, chosen);
    viewport()->update();
}

// ---- Keys and mouse ----

void CPropertyListBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter commits the edit and then hides every editor.
        CommitEdit();
        HideEditors();
        return;
    case Qt::Key_Escape:
        if (!EditorShown()) {
            event->ignore();  // nothing to cancel here: the dialog's Cancel
            return;
        }
        // Escape hides the editors without committing; HideEditors keeps the loss of focus from
        // committing, so typed text is dropped.
        HideEditors();
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

void CPropertyListBox::mousePressEvent(QMouseEvent* event)
{
    CommitEdit();  // a click elsewhere ends the edit of the current row first
    const QPoint at = event->position().toPoint();
    const int row = indexAt(at).row();
    const PropertyListItem* item = Record(row);
    // A left press on a row that is not a push button, where NearSplit accepts the x, starts a
    // divider drag: the editors are hidden and the inverted line is drawn at the press.
    if (event->button() == Qt::LeftButton && NearSplit(at.x()) && item && item->kind != PropertyKind::kPushButton) {
        if (combo_)
            combo_->hide();
        if (edit_)
            HideEditors();
        dragging_ = 1;
        dragX_ = at.x();
        viewport()->setCursor(Qt::SizeHorCursor);
        viewport()->update();
        return;
    }
    dragging_ = 0;
    // A push-button row becomes current and shows pressed until release.
    if (event->button() == Qt::LeftButton && item && item->kind == PropertyKind::kPushButton) {
        buttonPressed_ = true;
        currentRow_ = row;
    }
    QListWidget::mousePressEvent(event);
    viewport()->update();
}

void CPropertyListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragging_) {
        // The line stays 10 pixels inside each edge. The max keeps the bounds in order when the
        // viewport is under 20 pixels wide.
        dragX_ = std::clamp(at.x(), 10, std::max(10, viewport()->width() - 10));
        viewport()->update();
        return;
    }
    if (NearSplit(at.x()))
        viewport()->setCursor(Qt::SizeHorCursor);
    else
        viewport()->unsetCursor();
    QListWidget::mouseMoveEvent(event);
}

void CPropertyListBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragging_) {
        dragging_ = 0;
        viewport()->unsetCursor();
        // The release sets the split with the same bounds as the drag line.
        split_ = std::clamp(at.x(), 10, std::max(10, viewport()->width() - 10));
        viewport()->update();
        return;
    }
    const int row = indexAt(at).row();
    // The release clears the pressed look of a current push-button row.
    if (const PropertyListItem* current = Record(currentRow_); current && current->kind == PropertyKind::kPushButton) {
        buttonPressed_ = false;
        viewport()->update();
    }
    QListWidget::mouseReleaseEvent(event);
    // The row under the release becomes current and its editor opens. A release outside every row
    // keeps the current row.
    if (row >= 0) {
        currentRow_ = row;
        OpenEditor();
    }
}

void CPropertyListBox::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    // Disabling the list hides every editor, the combo included.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        HideEditors();
        if (combo_)
            combo_->hide();
    }
}
