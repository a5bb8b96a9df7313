/*
 * Builds the property panel from the view's current grips. RebuildFromSelection groups the gripped
 * entities by type into propertyList_, refills the type combo and calls RebuildGrid. RebuildGrid
 * asks the list to Fill the items of the chosen combo entry and turns each item into a grid row.
 * Each inserted row's grid id is stored on its item. When the grid reports an edit through DoSend,
 * ApplyEdit finds the item, ReadChangedValue copies the new value into it, and the list applies
 * it. listening_ is false for the length of an edit, so selection notices that arrive meanwhile
 * are ignored.
 */
#include "shell/CPropertyView.h"

#include "controls/DialogControls.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxImage.h"
#include "drawing/LanguageTable.h"
#include "drawing/PointArray.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "platform/NumberText.h"
#include "shell/AppLocale.h"
#include "shell/MainFrameHooks.h"

#include <QPainter>

#include <cmath>

namespace {

// Two values differ for the panel when they are more than this apart.
constexpr double kSameValue = 0.00001;

// Formats an entry as the type name, three spaces and the count in brackets; a name Line with 3
// members gives "Line   (3)".
QString ComboEntry(const std::string& name, int32_t count)
{
    return QString::fromStdString(NumberText::Printf("%s   (%d)", name.c_str(), count));
}

// The combo's texts in order, compared before and after a refill to tell whether the selection's
// make-up changed.
QStringList ComboEntries(const QComboBox& combo)
{
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries.append(combo.itemText(i));
    return entries;
}

}  // namespace

CPropertyView::CPropertyView(QWidget* parent) : QWidget(parent), grid_(this), typeCombo_(this)
{
    SetDlgCtrlID(&typeCombo_, kTypeComboId);
    typeCombo_.setGeometry(QRect(QPoint(10, 10), QPoint(199, 99)));
    SetDlgCtrlID(&grid_, kGridId);
    grid_.setObjectName(QStringLiteral("WinPropertyCtrl_1"));
    grid_.setGeometry(rect());
    grid_.SetNameWidth(100);
    const AppLocale& locale = GetAppLocale();
    // Numbers in the grid use the user's locale separators for decimals and lists.
    grid_.SetNumberSeparators(locale.DecimalSeparator(), locale.ListSeparator());
    QFont comboFont(QStringLiteral("Tahoma"));
    comboFont.setPointSize(9);
    comboFont.setWeight(QFont::Normal);
    typeCombo_.setFont(comboFont);
    // Starts with the same entry an empty selection shows.
    typeCombo_.addItem(QStringLiteral("No Selection"));
    typeCombo_.setCurrentIndex(0);
    // Only the user's choice rebuilds the grid; filling the combo does not.
    connect(&typeCombo_, &QComboBox::activated, this, [this] {
        grid_.RemoveAll();
        pointItems_.RemoveAll();
        RebuildGrid();
    });
}

CPropertyView::~CPropertyView()
{
    // Empties the grid in the body, while the point items that InsertRow handed to it still exist;
    // members are destroyed only after this.
    grid_.RemoveAll();
}

void CPropertyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The combo spans the top strip and the grid fills the rest below y = 32, replacing the
    // geometry set in the constructor.
    typeCombo_.setGeometry(12, 4, width() - 12, 20);
    grid_.setGeometry(0, 32, width(), height() - 32);
}

void CPropertyView::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    // Fills the background in the button colour around the combo and the grid.
    dc.fillRect(rect(), palette().color(QPalette::Button));
}

bool CPropertyView::OnEngineEvent(uintptr_t event, intptr_t data)
{
    switch (event) {
    case kEngineCommandStarted:
        grid_.setEnabled(false);
        return true;
    case kEngineCommandEnded:
        grid_.setEnabled(true);
        return true;
    case kEngineSelectionChanged:
        if (listening_)
            RebuildFromSelection(reinterpret_cast<const void*>(data));
        return false;
    default:
        return false;
    }
}

void CPropertyView::RebuildFromSelection(const void* selection)
{
    // Every rebuild starts from an empty grid, point item list and group list.
    grid_.RemoveAll();
    pointItems_.RemoveAll();
    propertyList_.Clear();
    DrawingDatabase* database = GetCurrentDatabase();
    if (selection && database) {
        // The selection is the view's grip sets, in the order the entities were selected.
        HandleArray gripped;
        database->View().GetGripHandles(gripped);
        GxBlock* block = database->CurrentBlock();
        for (const ObjectHandle handle : gripped) {
            // A handle that is not in the current block, or a missing current block, adds a null
            // grip set and leaves AddToGroups to deal with it.
            GxEntity* entity = block ? block->FindEntity(handle) : nullptr;
            propertyList_.AddToGroups(entity ? database->View().FindGripSet(entity) : nullptr);
        }
    }
    // A refresh of the same selection (a late notice, an edit's redraw) keeps the type the user chose.
    const QStringList previousEntries = ComboEntries(typeCombo_);
    const int previousChoice = typeCombo_.currentIndex();
    typeCombo_.clear();
    EntityGroupList& groups = propertyList_.groups;
    if (groups.IsEmpty()) {
        typeCombo_.addItem(QStringLiteral("No Selection"));
        typeCombo_.setCurrentIndex(0);
        if (database) {
            // The image is read while the redraw thread may paint it.
            GxImage* image = database->BeginModify();
            // With nothing selected, the image is wrapped in the panel's own grip set with an
            // empty point list and added as the only group.
            noSelectionGrips_.Set(image, PointArray());
            propertyList_.AddToGroups(&noSelectionGrips_);
            database->EndModify(false);
        }
    } else {
        // An All entry heads the combo only when there are two or more types, so with a single
        // type the first entry is that type.
        if (groups.Count() > 1)
            typeCombo_.addItem(QString::fromStdString(NumberText::Printf("All   (%d)", groups.TotalCount())));
        for (const EntityTypeGroup& group : groups)
            typeCombo_.addItem(ComboEntry(group.typeName, group.members.Count()));
        // For example, the entries "All   (5)", "Line   (3)", "Circle   (2)" with choice 2 keep
        // choice 2 when rebuilt unchanged. If one line is deleted, "All   (4)" differs and the
        // choice resets to 0.
        typeCombo_.setCurrentIndex(ComboEntries(typeCombo_) == previousEntries ? previousChoice : 0);
    }
    RebuildGrid();
}

void CPropertyView::RebuildGrid()
{
    // Fill takes the combo index as the entry whose items are listed.
    propertyList_.Fill(typeCombo_.currentIndex());
    int section = -1;
    for (PropertyItem& item : propertyList_.items) {
        // A Common section is made only if a row comes before any group header. A header sets
        // section through InsertRow's reference, so the rows after it go under that header.
        if (section == -1 && item.kind != PropertyKind::kGroupHeader)
            section = grid_.InsertSection(QStringLiteral("Common"), false, -1);
        InsertRow(item, section);
    }
    grid_.OpenAllSections(true);
}

void CPropertyView::InsertRow(PropertyItem& item, int& section)
{
    const QString name = QString::fromStdString(item.name);
    const bool editable = item.editable != 0;
    const PropertyValue& value = item.value;
    int id = PropertyItem::kNoGridItem;
    switch (item.kind) {
    case PropertyKind::kGroupHeader:
        section = grid_.InsertSection(name, false, -1);
        return;
    case PropertyKind::kText:
    case PropertyKind::kLayer:
    case PropertyKind::kPlainText:
        id = grid_.InsertStringItem(section, name, QString::fromStdString(value.Text()), editable, -1);
        break;
    case PropertyKind::kColor:
        // The colour the entity is drawn in: by layer and own colours show as they appear.
        id = grid_.InsertColorItem(section, name, value.DrawnColor(), editable, false, -1);
        break;
    case PropertyKind::kPoint: {
        // Point rows are custom items owned by pointItems_; if allocation fails, the item gets no
        // grid row.
        PointGridItem* point = pointItems_.AddNew();
        if (!point)
            return;
        // The grid item keeps the value's group code and its own copy of x and y, which the grid
        // edits and ReadChangedValue reads back.
        point->tag = value.GroupCode();
        point->x = value.PointValue().x;
        point->y = value.PointValue().y;
        id = grid_.InsertCustomItem(section, name, point, editable, -1);
        break;
    }
    case PropertyKind::kInt16:
    case PropertyKind::kInt32: {
        // Both integer widths share the int row; a 16-bit value is widened for display.
        const int32_t number = item.kind == PropertyKind::kInt16 ? value.Int16() : value.Int32();
        id = grid_.InsertIntItem(section, name, number, QString(), editable, false, -1);
        if (item.hasRange)
            grid_.SetIntValue(id, number, true, item.minimum, item.maximum);
        break;
    }
    case PropertyKind::kRealG:
    case PropertyKind::kReal2: {
        // %g shows the shortest form, while %.2f always shows two decimals.
        const QString format = item.kind == PropertyKind::kRealG ? QStringLiteral("%g") : QStringLiteral("%.2f");
        id = grid_.InsertRealItem(section, name, value.Real(), format, editable, false, -1);
        if (item.hasRange)
            grid_.SetRealValue(id, value.Real(), true, item.minimum, item.maximum);
        break;
    }
    default:
        return;  // kinds the panel does not show
    }
    // Only inserted rows get an id; headers and kinds the panel does not show return before this.
    item.gridItemId = id;
}

intptr_t CPropertyView::DoSend(uint32_t msg, uintptr_t wParam, intptr_t)
{
    // The grid passes the changed row's id in wParam; every message returns 0.
    if (msg == WM_CAD_PROPGRID_CHANGED)
        ApplyEdit(static_cast<int>(wParam));
    return 0;
}

bool CPropertyView::DoPost(uint32_t, uintptr_t, intptr_t)
{
    // Posted messages are refused.
    return false;
}

void CPropertyView::ApplyEdit(int gridItemId)
{
    PropertyItem* item = propertyList_.FindItemByGridId(gridItemId);
    // Cleared before the apply and set again after it, whether or not anything changed.
    listening_ = false;
    if (item && item->editable && ReadChangedValue(*item, gridItemId)) {
        // Apply gets the current combo index, the same one Fill used to build these rows.
        propertyList_.Apply(typeCombo_.currentIndex(), item);
        CommandEngine* engine = GetCommandEngine();
        // A non-empty refusal means the change was not stored; the localised notice and the reason
        // go to the command line.
        if (!propertyList_.refusal.empty() && engine)
            engine->PrintMessage(GetLangString("UnstorableChange", "图形无法保存该结果，没有改变任何对象。", false) + " "
                                 + propertyList_.refusal);
    }
    listening_ = true;
}

bool CPropertyView::ReadChangedValue(PropertyItem& item, int gridItemId)
{
    PropertyValue& value = item.value;
    const int16_t code = value.GroupCode();
    switch (item.kind) {
    case PropertyKind::kPoint: {
        const auto* point = dynamic_cast<const PointGridItem*>(grid_.GetCustomItem(gridItemId));
        if (!point)
            return false;
        const Point2d old = value.PointValue();
        // When both coordinates are within 0.00001 the point counts as unchanged; for example,
        // 1.000004 against 1.0 applies no edit.
        if (std::fabs(point->x - old.x) <= kSameValue && std::fabs(point->y - old.y) <= kSameValue)
            return false;
        value.SetPoint(code, Point2d(point->x, point->y));
        return true;
    }
    case PropertyKind::kInt16: {
        int32_t number = 0;
        if (!grid_.GetIntValue(gridItemId, number) || number == value.Int16())
            return false;
        // The grid's value is narrowed to 16 bits by a cast.
        value.SetInt16(code, static_cast<int16_t>(number));
        return true;
    }
    case PropertyKind::kInt32: {
        int32_t number = 0;
        if (!grid_.GetIntValue(gridItemId, number) || number == value.Int32())
            return false;
        value.SetInt32(code, number);
        return true;
    }
    case PropertyKind::kRealG:
    case PropertyKind::kReal2: {
        double number = 0.0;
        if (!grid_.GetRealValue(gridItemId, number) || std::fabs(number - value.Real()) <= kSameValue)
            return false;
        value.SetReal(code, number);
        return true;
    }
    default:
        // Text, layer, colour and the other kinds are not read back here, so ApplyEdit applies
        // nothing for them.
        return false;
    }
}

void InstallPropertyViewHook()
{
    // Each call of the hook makes a new view with no parent.
    GetMainFrameHooks().createPropertyView = [](CMainFrm&) -> QWidget* { return new CPropertyView; };
}
