// The property grid's model: sections, items, values, reference copies and the owner's notification.
#include "controls/CPropertyGrid.h"

#include "controls/ControlPainting.h"
#include "controls/GridCustomItem.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>

// Compares the live value with the reference copy taken at insert or by AcceptChanges, looking
// only at the field that the item's type uses, so other fields may differ without effect. A
// difference in the undefined flag counts first: a setter that clears the flag marks the row as
// modified even when the stored value equals the old one.
bool GridItem::IsModified() const
{
    if (value.undefined != reference.undefined)
        return true;
    switch (type) {
    case IT_INT:
    case IT_COMBO:
        // Combo items keep their chosen index in intValue, so a combo counts as modified when the
        // index changes, not when its option texts change.
        return value.intValue != reference.intValue;
    case IT_REAL:
        return value.realValue != reference.realValue;
    case IT_STRING:
    case IT_TEXT:
    case IT_FILE:
    case IT_FOLDER:
        return value.textValue != reference.textValue;
    case IT_BOOL:
        return value.boolValue != reference.boolValue;
    case IT_DATE:
    case IT_DATETIME:
        // Two dates differ at once when only one of them is valid, or only one is null; for
        // example, a null reference against a set date counts as modified without comparing times.
        if (value.dateValue.isValid() != reference.dateValue.isValid()
            || value.dateValue.isNull() != reference.dateValue.isNull())
            return true;
        // Only when both dates are valid are the instants compared; two invalid dates with the
        // same null state count as equal.
        return value.dateValue.isValid() && value.dateValue != reference.dateValue;
    case IT_COLOR:
        return value.color != reference.color;
    case IT_FONT:
        return value.font != reference.font;
    default:
        return false;  // custom items are never drawn as modified
    }
}

CPropertyGrid::CPropertyGrid(QWidget* parent) : QWidget(parent)
{
    // Every colour starts from the application palette's current colours; titles and editable
    // values begin as the text colour, which SetTextColor checks when deciding whether to carry
    // the editable colour along.
    const QPalette palette = QApplication::palette();
    textColor_ = ColorRefOf(palette.color(QPalette::WindowText));
    titleColor_ = textColor_;
    backColor_ = ColorRefOf(palette.color(QPalette::Base));
    shadeColor_ = ColorRefOf(palette.color(QPalette::Button));
    focusColor_ = ColorRefOf(palette.color(QPalette::Highlight));
    focusTextColor_ = ColorRefOf(palette.color(QPalette::HighlightedText));
    editableColor_ = textColor_;
    disabledColor_ = ColorRefOf(palette.color(QPalette::Disabled, QPalette::Text));
    // StrongFocus lets both Tab and clicks give the grid the focus; mouse tracking delivers moves
    // with no button held.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The opaque-paint attribute tells Qt the paint handler covers every pixel, so no background
    // is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InitControl();
}

CPropertyGrid::~CPropertyGrid()
{
    // Closes any popup editor while the sections and items still exist; the members are destroyed
    // only after this body returns.
    CloseEditor();
}

// ---- Finding ----

GridItem* CPropertyGrid::Item(int id) const
{
    // A linear search through every section in order. Item ids come from one grid-wide counter, so
    // at most one item matches.
    for (const auto& section : sections_) {
        for (const auto& item : section->items) {
            if (item->id == id)
                return item.get();
        }
    }
    return nullptr;
}

GridSection* CPropertyGrid::Section(int id) const
{
    for (const auto& section : sections_) {
        if (section->id == id)
            return section.get();
    }
    return nullptr;
}

// The const lookups hand out read-only pointers to the editors and input code; the private Item
// and Section return mutable ones.
const GridItem* CPropertyGrid::FindItem(int id) const
{
    return Item(id);
}

const GridSection* CPropertyGrid::FindSection(int id) const
{
    return Section(id);
}

// Returns the item only when its type is in the list; for example, TypedItem(id, {IT_INT,
// IT_COMBO}) on a bool item gives null, so the getter or setter fails just as for a missing id.
GridItem* CPropertyGrid::TypedItem(int id, std::initializer_list<int32_t> types) const
{
    GridItem* item = Item(id);
    if (!item)
        return nullptr;
    for (const int32_t type : types) {
        if (item->type == type)
            return item;
    }
    return nullptr;
}

// ---- Building ----

int CPropertyGrid::InsertSection(const QString& title, bool collapsed, int beforeId)
{
    // The id is the next counter value whatever place the section takes. With sections 0 and 1,
    // InsertSection("x", false, 1) creates section 2 in front of section 1; a beforeId that no
    // section has (-1, say) leaves `at` at the end and appends.
    auto section = std::make_unique<GridSection>();
    section->id = nextSectionId_++;
    section->title = title;
    section->collapsed = collapsed;
    const int id = section->id;
    auto at = sections_.end();
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        if ((*it)->id == beforeId) {
            at = it;
            break;
        }
    }
    sections_.insert(at, std::move(section));
    RecalcLayout();
    return id;
}

// Rejects an unknown section, or a name already in that section (exact, case-sensitive QString
// comparison), before numbering the item. A failed insert uses up no id.
int CPropertyGrid::InsertItem(int sectionId, std::unique_ptr<GridItem> item, const QStringList& options)
{
    GridSection* section = Section(sectionId);
    if (!section)
        return -1;
    // item->name is read here first, so the item must not be null; every public insert passes one
    // built by NewItem.
    for (const auto& other : section->items) {
        if (other->name == item->name)
            return -1;
    }
    item->id = nextItemId_++;
    // Copying the value into the reference is what makes a new row unmodified; InsertIntItem with
    // 5 stores 5 in both. A custom item saves its own reference alongside.
    item->reference = item->value;
    if (item->custom)
        item->custom->OnSaveReference();
    const int id = item->id;
    GridItem* stored = item.get();
    section->items.push_back(std::move(item));
    RecalcLayout();
    // options holds a combo's entries or, for other types, a one-entry list with the format,
    // filter or title. The custom, string, text, bool, colour and font inserts pass an empty list.
    stored->options = options;
    return id;
}

namespace {

// Fills the fields every insert shares; the type's value field is set by the caller, and the id
// and reference by InsertItem.
std::unique_ptr<GridItem> NewItem(int32_t type, const QString& name, bool editable, bool undefined)
{
    auto item = std::make_unique<GridItem>();
    item->type = type;
    item->name = name;
    item->editable = editable;
    item->value.undefined = undefined;
    return item;
}

}  // namespace

// Only a null custom object is rejected here. The owner pointer is set before InsertItem runs, so
// it stays set even when the insert then fails for a missing section or a duplicate name.
int CPropertyGrid::InsertCustomItem(int section, const QString& name, GridCustomItem* custom, bool editable, int)
{
    if (!custom)
        return -1;
    auto item = NewItem(IT_CUSTOM, name, editable, false);
    custom->owner = this;
    item->custom = custom;
    return InsertItem(section, std::move(item), {});
}

int CPropertyGrid::InsertStringItem(int section, const QString& name, const QString& value, bool editable, int)
{
    auto item = NewItem(IT_STRING, name, editable, false);
    item->value.textValue = value;
    return InsertItem(section, std::move(item), {});
}

int CPropertyGrid::InsertTextItem(int section, const QString& name, const QString& value, bool editable, int)
{
    auto item = NewItem(IT_TEXT, name, editable, false);
    item->value.textValue = value;
    return InsertItem(section, std::move(item), {});
}

int CPropertyGrid::InsertIntItem(int section, const QString& name, int32_t value, const QString& format,
                                 bool editable, bool undefined, int)
{
    auto item = NewItem(IT_INT, name, editable, undefined);
    item->value.intValue = value;
    // The display format travels as options[0], as do the file filter, the folder title and the
    // date formats below.
    return InsertItem(section, std::move(item), {format});
}

int CPropertyGrid::InsertRealItem(int section, const QString& name, double value, const QString& format,
                                  bool editable, bool undefined, int)
{
    auto item = NewItem(IT_REAL, name, editable, undefined);
    item->value.realValue = value;
    return InsertItem(section, std::move(item), {format});
}

int CPropertyGrid::InsertComboItem(int section, const QString& name, const QStringList& options, int32_t index,
                                   bool editable, bool undefined, int)
{
    auto item = NewItem(IT_COMBO, name, editable, undefined);
    // The index is stored as given: -1 means none, and an index outside the options is kept, so
    // GetStringValue then fails for it.
    item->value.intValue = index;
    return InsertItem(section, std::move(item), options);
}

int CPropertyGrid::InsertBoolItem(int section, const QString& name, bool value, bool editable, bool undefined, int)
{
    auto item = NewItem(IT_BOOL, name, editable, undefined);
    item->value.boolValue = value;
    return InsertItem(section, std::move(item), {});
}

int CPropertyGrid::InsertDateItem(int section, const QString& name, const QDateTime& value, const QString& format,
                                  bool editable, bool undefined, int)
{
    auto item = NewItem(IT_DATE, name, editable, undefined);
    item->value.dateValue = value;
    return InsertItem(section, std::move(item), {format});
}

int CPropertyGrid::InsertDateTimeItem(int section, const QString& name, const QDateTime& value,
                                      const QString& format, bool editable, bool undefined, int)
{
    auto item = NewItem(IT_DATETIME, name, editable, undefined);
    item->value.dateValue = value;
    return InsertItem(section, std::move(item), {format});
}

int CPropertyGrid::InsertFileItem(int section, const QString& name, const QString& path, const QString& filter,
                                  bool editable, int)
{
    auto item = NewItem(IT_FILE, name, editable, false);
    item->value.textValue = path;
    return InsertItem(section, std::move(item), {filter});
}

int CPropertyGrid::InsertFolderItem(int section, const QString& name, const QString& path, const QString& title,
                                    bool editable, int)
{
    auto item = NewItem(IT_FOLDER, name, editable, false);
    item->value.textValue = path;
    return InsertItem(section, std::move(item), {title});
}

int CPropertyGrid::InsertColorItem(int section, const QString& name, COLORREF color, bool editable, bool undefined,
                                   int)
{
    auto item = NewItem(IT_COLOR, name, editable, undefined);
    item->value.color = color;
    return InsertItem(section, std::move(item), {});
}

int CPropertyGrid::InsertFontItem(int section, const QString& name, const QFont& font, bool editable,
                                  bool undefined, int)
{
    auto item = NewItem(IT_FONT, name, editable, undefined);
    item->value.font = font;
    return InsertItem(section, std::move(item), {});
}

void CPropertyGrid::RemoveAll()
{
    // Resetting both counters lets later inserts reuse ids handed out before, so the owner must
    // drop any ids it kept.
    sections_.clear();
    nextSectionId_ = 0;
    nextItemId_ = 0;
    RecalcLayout();
}

bool CPropertyGrid::RemoveSection(int id)
{
    // Erasing the section destroys its items with it; focusedSection_ and selectedItem_ are left
    // unchanged.
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        if ((*it)->id == id) {
            sections_.erase(it);
            return true;
        }
    }
    return false;
}

bool CPropertyGrid::RemoveItem(int id)
{
    // Searches every section and stops at the first match.
    for (const auto& section : sections_) {
        auto& items = section->items;
        for (auto it = items.begin(); it != items.end(); ++it) {
            if ((*it)->id == id) {
                items.erase(it);
                return true;
            }
        }
    }
    return false;
}

// ---- Values ----

bool CPropertyGrid::GetStringValue(int id, QString& value) const
{
    // Also accepts a combo and returns its chosen entry's text: with options {"A", "B"}, index 1
    // gives "B", while -1 or 2 fails.
    const GridItem* item = TypedItem(id, {IT_STRING, IT_TEXT, IT_FILE, IT_FOLDER, IT_COMBO});
    if (!item || item->value.undefined)
        return false;
    if (item->type == IT_COMBO) {
        const int index = item->value.intValue;
        if (index < 0 || index >= item->options.size())
            return false;
        value = item->options[index];
        return true;
    }
    value = item->value.textValue;
    return true;
}

bool CPropertyGrid::GetIntValue(int id, int32_t& value) const
{
    // For a combo this gives the index, not the text.
    const GridItem* item = TypedItem(id, {IT_INT, IT_COMBO});
    if (!item || item->value.undefined)
        return false;
    value = item->value.intValue;
    return true;
}

bool CPropertyGrid::GetRealValue(int id, double& value) const
{
    const GridItem* item = TypedItem(id, {IT_REAL});
    if (!item || item->value.undefined)
        return false;
    value = item->value.realValue;
    return true;
}

bool CPropertyGrid::GetBoolValue(int id, bool& value) const
{
    const GridItem* item = TypedItem(id, {IT_BOOL});
    if (!item || item->value.undefined)
        return false;
    value = item->value.boolValue;
    return true;
}

bool CPropertyGrid::GetDateTimeValue(int id, QDateTime& value) const
{
    const GridItem* item = TypedItem(id, {IT_DATE, IT_DATETIME});
    if (!item || item->value.undefined)
        return false;
    value = item->value.dateValue;
    return true;
}

bool CPropertyGrid::GetColorValue(int id, COLORREF& value) const
{
    const GridItem* item = TypedItem(id, {IT_COLOR});
    if (!item || item->value.undefined)
        return false;
    value = item->value.color;
    return true;
}

bool CPropertyGrid::GetFontValue(int id, QFont& value) const
{
    const GridItem* item = TypedItem(id, {IT_FONT});
    if (!item || item->value.undefined)
        return false;
    value = item->value.font;
    return true;
}

GridCustomItem* CPropertyGrid::GetCustomItem(int id) const
{
    const GridItem* item = TypedItem(id, {IT_CUSTOM});
    return item ? item->custom : nullptr;
}

namespace {

// The part every setter shares. A null item (missing or of another type) fails before anything
// changes; otherwise the undefined flag is cleared even when the stored value is unchanged, and
// update() only schedules a repaint.
template <class Store>
bool SetTyped(GridItem* item, QWidget* grid, Store store)
{
    if (!item)
        return false;
    store(*item);
    item->value.undefined = false;
    grid->update();
    return true;
}

}  // namespace

// Unlike GetStringValue this rejects combos; a combo's choice is changed by index through
// SetIntValue.
bool CPropertyGrid::SetStringValue(int id, const QString& value)
{
    return SetTyped(TypedItem(id, {IT_STRING, IT_TEXT, IT_FILE, IT_FOLDER}), this,
                    [&](GridItem& item) { item.value.textValue = value; });
}

// Each call replaces hasRange, minimum and maximum, so a call with the defaults drops a range set
// earlier; this also applies to a combo's index.
bool CPropertyGrid::SetIntValue(int id, int32_t value, bool hasRange, double minimum, double maximum)
{
    return SetTyped(TypedItem(id, {IT_INT, IT_COMBO}), this, [&](GridItem& item) {
        item.value.intValue = value;
        item.hasRange = hasRange;
        item.minimum = minimum;
        item.maximum = maximum;
    });
}

bool CPropertyGrid::SetRealValue(int id, double value, bool hasRange, double minimum, double maximum)
{
    return SetTyped(TypedItem(id, {IT_REAL}), this, [&](GridItem& item) {
        item.value.realValue = value;
        item.hasRange = hasRange;
        item.minimum = minimum;
        item.maximum = maximum;
    });
}

bool CPropertyGrid::SetBoolValue(int id, bool value)
{
    return SetTyped(TypedItem(id, {IT_BOOL}), this, [&](GridItem& item) { item.value.boolValue = value; });
}

bool CPropertyGrid::SetDateTimeValue(int id, const QDateTime& value)
{
    return SetTyped(TypedItem(id, {IT_DATE, IT_DATETIME}), this,
                    [&](GridItem& item) { item.value.dateValue = value; });
}

bool CPropertyGrid::SetColorValue(int id, COLORREF value)
{
    return SetTyped(TypedItem(id, {IT_COLOR}), this, [&](GridItem& item) { item.value.color = value; });
}

bool CPropertyGrid::SetFontValue(int id, const QFont& value)
{
    return SetTyped(TypedItem(id, {IT_FONT}), this, [&](GridItem& item) { item.value.font = value; });
}

void CPropertyGrid::AcceptChanges()
{
    // Neither repaints nor notifies the owner.
    for (const auto& section : sections_) {
        for (const auto& item : section->items) {
            item->reference = item->value;
            if (item->custom)
                item->custom->OnSaveReference();
        }
    }
}

// ---- Sections and display ----

void CPropertyGrid::OpenAllSections(bool open)
{
    // Sets every flag even in display modes where ShowsItems ignores it, and lays out once after
    // the loop.
    for (const auto& section : sections_)
        section->collapsed = !open;
    RecalcLayout();
}

void CPropertyGrid::OpenSection(int id, bool open)
{
    // An unknown id changes nothing and skips the layout.
    if (GridSection* section = Section(id)) {
        section->collapsed = !open;
        RecalcLayout();
    }
}

bool CPropertyGrid::IsSectionCollapsed(int id) const
{
    const GridSection* section = Section(id);
    // An unknown section reports not collapsed.
    return section && section->collapsed;
}

int CPropertyGrid::GetNumItems(int sectionId) const
{
    const GridSection* section = Section(sectionId);
    // An unknown section reports 0 items, the same as an empty one.
    return section ? int(section->items.size()) : 0;
}

void CPropertyGrid::SetDisplayMode(int mode)
{
    // The display mode changes which rows are shown, so it goes through RecalcLayout; the setters
    // below only call update().
    displayMode_ = mode;
    RecalcLayout();
}

void CPropertyGrid::SetNameWidth(int width)
{
    nameWidth_ = width;
    update();
}

void CPropertyGrid::SetShadeTitles(bool on)
{
    shadeTitles_ = on;
    update();
}

void CPropertyGrid::SetDrawLines(bool on)
{
    drawLines_ = on;
    update();
}

void CPropertyGrid::SetDrawDivider(bool on)
{
    drawDivider_ = on;
    update();
}

void CPropertyGrid::SetFocusDisabled(bool on)
{
    focusDisabled_ = on;
    update();
}

void CPropertyGrid::SetTextColor(COLORREF color)
{
    // The editable colour follows the text colour only while the two are equal: with both black,
    // SetTextColor(red) makes both red; after SetEditableColor(blue), later text colours leave
    // blue in place.
    if (editableColor_ == textColor_)
        editableColor_ = color;
    textColor_ = color;
    update();
}

// Generates the plain colour setters: store the colour, then repaint.
#define KESP_GRID_COLOR_SETTER(Name, member) \
    void CPropertyGrid::Name(COLORREF color) \
    {                                        \
        member = color;                      \
        update();                            \
    }
KESP_GRID_COLOR_SETTER(SetTitleColor, titleColor_)
KESP_GRID_COLOR_SETTER(SetBackColor, backColor_)
KESP_GRID_COLOR_SETTER(SetShadeColor, shadeColor_)
KESP_GRID_COLOR_SETTER(SetFocusColor, focusColor_)
KESP_GRID_COLOR_SETTER(SetFocusTextColor, focusTextColor_)
KESP_GRID_COLOR_SETTER(SetEditableColor, editableColor_)
KESP_GRID_COLOR_SETTER(SetDisabledColor, disabledColor_)
#undef KESP_GRID_COLOR_SETTER

void CPropertyGrid::SetTrueFalseStrings(const QString& trueText, const QString& falseText)
{
    // These label setters do not repaint; the new texts show at the next repaint.
    trueText_ = trueText;
    falseText_ = falseText;
}

void CPropertyGrid::SetOkCancelStrings(const QString& ok, const QString& cancel)
{
    okText_ = ok;
    cancelText_ = cancel;
}

void CPropertyGrid::SetDateTimeStrings(const QString& date, const QString& time)
{
    dateText_ = date;
    timeText_ = time;
}

void CPropertyGrid::SetNumberSeparators(char decimal, char list)
{
    // Repaints because shown numbers use these characters.
    decimal_ = decimal;
    list_ = list;
    update();
}

// ---- The owner ----

void CPropertyGrid::NotifyOwner(int itemId)
{
    // owner_ is a QPointer, so it becomes null once the owner is deleted and the parent is used
    // instead; a window that is not a MessageTarget receives nothing.
    QWidget* window = owner_ ? owner_.data() : parentWidget();
    if (auto* target = dynamic_cast<MessageTarget*>(window))
        target->Send(WM_CAD_PROPGRID_CHANGED, static_cast<uintptr_t>(itemId), 0);
}

// Routes the editors' hand-over messages to their handlers; any other message is ignored, and the
// result is always 0. The text pointers in lParam are read only during the call.
intptr_t CPropertyGrid::DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case WM_CAD_PROPGRID_LISTPICK:
        OnListPick(static_cast<int>(wParam));
        break;
    case WM_CAD_PROPGRID_EDITDONE:
        // EDITDONE and EDITAPPLY share OnEditDone and differ only in keepOpen: false when the edit
        // gave up the focus, true after Enter.
        OnEditDone(reinterpret_cast<const QString*>(lParam), false);
        break;
    case WM_CAD_PROPGRID_EDITAPPLY:
        OnEditDone(reinterpret_cast<const QString*>(lParam), true);
        break;
    case WM_CAD_PROPGRID_DATEPICK:
        OnDatePick();
        break;
    default:
        break;
    }
    return 0;
}

// Refuses every posted message, so the grid's messages take effect only through Send.
bool CPropertyGrid::DoPost(uint32_t, uintptr_t, intptr_t)
{
    return false;
}
