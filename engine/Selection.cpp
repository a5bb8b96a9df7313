/*
 * Implements object selection for commands: an interactive prompt loop that builds a selection
 * step by step, explicit selection by mode and points, single-entity picking, and the filtering by
 * a caller's SelectionFilter chain and the locked-layer rule. InteractiveSelection holds one
 * prompt loop. Each answer goes to a handler that fills step_, filters it, and merges it into or
 * subtracts it from the caller's array; the loop then sets the next prompt, cursor and rubber
 * band. The last step's shape is kept in the input request for CmdGetSelectionPolygon. Grips held
 * on the UI thread are taken as a preselection before any prompt.
 */
#include "engine/Selection.h"

#include "display/DisplayDevice.h"
#include "display/EntityDisplayRecord.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/Geometry.h"
#include "drawing/LanguageTable.h"
#include "drawing/PointArray.h"
#include "drawing/Preference.h"
#include "drawing/SortedHandleMatch.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/CommandInput.h"
#include "engine/SelectionFilter.h"
#include "engine/SessionContext.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Interactive selection modes.
enum SelectMode : int32_t {
    kPickMode = 0,
    kBoxMode = 1,
    kWindowMode = 2,
    kCrossingMode = 3,
    kWindowPolygonMode = 4,
    kCrossingPolygonMode = 5,
    kWindowCircleMode = 6,
    kCrossingCircleMode = 7,
    kFenceMode = 8,
    // The three same-property modes must stay consecutive and in this order. OnKeyword indexes
    // kSuffixes by the offset from kSameLayerMode, and OnClick passes that offset to
    // SelectSimilar.
    kSameLayerMode = 9,
    kSameColorMode = 10,
    kSameLinetypeMode = 11,
};

constexpr const char* kAddKeywords =
    "全部,ALL 窗围,W 窗交,C 框,B 栏选,F 圈围,WP 圈交,CP 圆围,WC 圆交,CC 同层选择,TC 同色选择,TS 同线型选择,TX "
    "删除,R 前一选择,P 提示,?";
// This list differs from the add list only in offering 添加 in place of 删除, so the offered keyword
// switches between the two modes.
constexpr const char* kRemoveKeywords =
    "全部,ALL 窗围,W 窗交,C 框,B 栏选,F 圈围,WP 圈交,CP 圆围,WC 圆交,CC 同层选择,TC 同色选择,TS 同线型选择,TX "
    "添加,A 前一选择,P 提示,?";
// This list is offered once a polygon or fence has a vertex; of its keywords, OnPolygonKeyword
// acts only on 放弃.
constexpr const char* kVertexKeywords = "放弃,U 提示,?";
constexpr const char* kModeHelp = "ALL/Window/CWindow/Crossing/Box/Fence/WPolygon/CPolygon/WCircle/CCircle/Previous/Remove/Undo";
constexpr const char* kImpliedWindowPrompt = "Specify opposite corner";

// A click with this bit set in keyFlags subtracts its step even in add mode.
constexpr int32_t kShiftKey = 4;

// The language text with each "%d" replaced by the next number; other '%' signs are kept as text,
// so a language package can never make the formatting read arguments that are not there.
std::string FormatCounts(const std::string& format, std::initializer_list<int32_t> numbers)
{
    std::string out;
    auto next = numbers.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // Example: "%d of %d %%" with {3} gives "3 of %d %%". The second "%d" stays as text
        // because no number is left, and "%%" is copied unchanged.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && next != numbers.end()) {
            out += std::to_string(*next++);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

void PrintCountLine(CommandEngine& engine, const char* defaultText, int32_t count)
{
    engine.PrintMessage(FormatCounts(GetLangString("Select_Count1", defaultText, true), {count}));
}

bool IsPolygonMode(int32_t mode)
{
    // The fence counts as a polygon mode because it also collects vertices on the rubber band and
    // ends on Enter.
    return mode == kWindowPolygonMode || mode == kCrossingPolygonMode || mode == kFenceMode;
}

// Reads the gripped entities and removes every grip (on the UI thread, which owns the grips).
intptr_t TakeGripsOnUi(uintptr_t argument)
{
    // The argument carries the address of CmdSelectObjects' preselection array. With no engine the
    // array is left untouched and 0 is returned.
    auto* out = reinterpret_cast<HandleArray*>(argument);
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return 0;
    ViewContext& view = engine->Database().View();
    view.GetGripHandles(*out);
    view.ClearGrips();
    return 1;
}

// An AreaFilter for the locked-layer rule and the work area, appended to the caller's chain for one
// call; the destructor unlinks and deletes it.
class ScopedAreaFilter {
public:
    ScopedAreaFilter(DrawingDatabase& database, SelectionFilter*& chain, bool workAreaOnly, bool allowLocked)
        : chain_(chain)
    {
        // With no area limit and locked layers allowed there is nothing to add; filter_ stays null
        // and the destructor does nothing.
        if (!workAreaOnly && allowLocked)
            return;
        filter_ = std::make_unique<AreaFilter>();
        if (workAreaOnly) {
            Point2d minimum, maximum;
            database.GetExtents(minimum, maximum);
            filter_->SetRect(minimum.x, minimum.y, maximum.x, maximum.y);
        }
        filter_->skipLocked = !allowLocked;
        // The filter is appended after the caller's filters. When the caller has none, it becomes
        // the whole chain.
        if (SelectionFilter* last = LastFilter(chain))
            last->next = filter_.get();
        else
            chain = filter_.get();
    }
    ~ScopedAreaFilter()
    {
        if (!filter_)
            return;
        // The filter is unlinked before the unique_ptr deletes it, so no dangling link stays in
        // the caller's chain. When it was the whole chain, the caller's pointer goes back to null.
        if (chain_ == filter_.get()) {
            chain_ = nullptr;
            return;
        }
        for (SelectionFilter* f = chain_; f; f = f->next) {
            if (f->next == filter_.get()) {
                f->next = nullptr;
                break;
            }
        }
    }
    ScopedAreaFilter(const ScopedAreaFilter&) = delete;
    ScopedAreaFilter& operator=(const ScopedAreaFilter&) = delete;

private:
    // This is a reference to the caller's pointer variable, so the object must not outlive that
    // variable.
    SelectionFilter*& chain_;
    std::unique_ptr<AreaFilter> filter_;
};

void KeepInsideWorkArea(DrawingDatabase& database, HandleArray& handles)
{
    Point2d minimum, maximum;
    database.GetExtents(minimum, maximum);
    // Without a device the handles are not narrowed.
    if (DisplayDevice* device = database.View().Device())
        device->KeepInsideBox(minimum, maximum, handles);
}

// One interactive selection: its state and the step handlers.
class InteractiveSelection {
public:
    InteractiveSelection(CommandEngine& engine, const char* prompt, SelectionFilter* chain, HandleArray& out)
        : engine_(engine), view_(engine.Database().View()), request_(engine.Input().Request()), chain_(chain),
          out_(out)
    {
        // A prompt of two bytes or fewer is ignored, and the default select/remove prompts are
        // used.
        if (prompt && std::strlen(prompt) > 2)
            customPrompt_ = prompt;
    }

    CommandResult Run();

private:
    std::string SelectPrompt() const;
    void PrepareRequest();
    void OnClick(const Point2d& point, int32_t keyFlags);
    void OnEnterInPolygon();
    void OnKeyword(const std::string& keyword);
    void OnPolygonKeyword(const std::string& keyword);
    void ApplyStep(bool shift, int32_t shape, const Point2d* points, int32_t count);
    void ApplyUnfiltered(bool shift);
    void FinishStep();
    void StartCorners(int32_t mode, int32_t band, const char* key, const char* defaultText);
    void NextPromptAndKeywords();

    CommandEngine& engine_;
    ViewContext& view_;
    InputRequest& request_;
    SelectionFilter* chain_;
    HandleArray& out_;
    std::string customPrompt_;

    int32_t mode_ = kPickMode;
    bool addMode_ = true;
    // The number of points given so far in the current multi-point mode.
    int32_t pointsGiven_ = 0;
    // The first corner of a box or window, or the centre of a circle.
    Point2d first_;
    HandleArray step_;
    // What the next request shows.
    std::string prompt_;
    int32_t cursorStyle_ = kCursorPickBox;
    int32_t bandMode_ = RubberBandJig::kNone;
    std::string keywords_;
};

std::string InteractiveSelection::SelectPrompt() const
{
    if (!customPrompt_.empty()) {
        if (addMode_)
            return customPrompt_;
        return customPrompt_ + "(" + GetLangString("RemoveObject", "删除对象", false) + ")";
    }
    return addMode_ ? GetLangString("SelectObject", "选择对象", true) : GetLangString("RemoveObject", "删除对象", true);
}

void InteractiveSelection::PrepareRequest()
{
    request_.prompt = prompt_;
    request_.cursorStyle = cursorStyle_;
    request_.rubberBand.mode = bandMode_;
    if (bandMode_ != RubberBandJig::kNone && !IsPolygonMode(mode_))
        request_.SetBase(first_);
    // An empty keyword list is passed as null.
    CmdSetInputOptions(0, keywords_.empty() ? nullptr : keywords_.c_str());
    // The chain is set as the pick filter on every round, before each request.
    engine_.Input().SetPickFilter(chain_);
}

CommandResult InteractiveSelection::Run()
{
    prompt_ = SelectPrompt();
    keywords_ = kAddKeywords;
    request_.rubberBand.ClearPoints();
    CommandResult result = CMD_NONE;
    for (;;) {
        PrepareRequest();
        int32_t keyFlags = 0;
        Point2d point;
        std::string text;
        result = CmdGetSelectionPoint(keyFlags, point, text);
        if (result != CMD_OK && result != CMD_KEYWORD && result != CMD_NONE)
            break;
        // Enter ends the selection, except in the polygon modes, where it closes the polygon
        // instead.
        if (result == CMD_NONE && !IsPolygonMode(mode_)) {
            result = CMD_OK;
            break;
        }
        // The shape is reset on each step; ApplyStep sets it again only for a non-empty step.
        request_.selectionShape = kShapeNone;
        request_.shapeIsCurrent = true;
        step_.SetSize(0);
        if (result == CMD_OK)
            OnClick(point, keyFlags);
        else if (result == CMD_NONE)
            OnEnterInPolygon();
        else if (IsPolygonMode(mode_))
            OnPolygonKeyword(text);
        else if (mode_ == kPickMode)
            OnKeyword(text);
        // The highlight is set on every round, but the view is refreshed only when this step found
        // something.
        view_.SetSelection(out_, true);
        if (!step_.IsEmpty())
            engine_.RefreshView(false);  // the view redraws the places whose highlight changed
        NextPromptAndKeywords();
    }
    // Cancel undoes the whole selection, including earlier steps. Other failures leave out_ as
    // built.
    if (result == CMD_CANCEL) {
        view_.SetSelection(out_, false);
        out_.SetSize(0);
        engine_.RefreshView(false);
    }
    request_.rubberBand.ClearPoints();
    return result;
}

void InteractiveSelection::NextPromptAndKeywords()
{
    keywords_.clear();
    if (mode_ == kPickMode) {
        keywords_ = addMode_ ? kAddKeywords : kRemoveKeywords;
        return;
    }
    // Box, window and circle modes keep the prompt their handler set.
    if (!IsPolygonMode(mode_))
        return;
    const bool fence = mode_ == kFenceMode;
    if (pointsGiven_ > 0) {
        prompt_ = (fence ? GetLangString("DRAG_FENCE", "下一栏选点或", true)
                         : GetLangString("DRAG_LINE", "指定直线的端点或", true)) +
                  " " + GetLangString("ASK_UNDO", "[放弃(U)]", false);
        keywords_ = kVertexKeywords;
    } else {
        prompt_ = fence ? GetLangString("DRAG_FENCE", "第一栏选点", true)
                        : GetLangString("FIRST_POLY_POINT", "第一圈围点", true);
    }
}

void InteractiveSelection::ApplyStep(bool shift, int32_t shape, const Point2d* points, int32_t count)
{
    if (step_.IsEmpty())
        return;
    // Both remove mode and Shift subtract the step.
    if (!addMode_ || shift)
        out_.Subtract(step_);
    else
        out_.Merge(step_);
    // The shape and its points are recorded only for a step that selected something.
    request_.selectionShape = shape;
    request_.selectionPoints.RemoveAll();
    for (int32_t i = 0; i < count; ++i)
        request_.selectionPoints.Add(points[i]);
}

// Used for steps that skip the chain filters (same-property and previous selection); these record
// no shape.
void InteractiveSelection::ApplyUnfiltered(bool shift)
{
    if (step_.IsEmpty())
        return;
    if (!addMode_ || shift)
        out_.Subtract(step_);
    else
        out_.Merge(step_);
}

void InteractiveSelection::FinishStep()
{
    pointsGiven_ = 0;
    // Only the polygon modes keep their vertices on the rubber band; the other modes hold their
    // point in first_.
    if (IsPolygonMode(mode_))
        request_.rubberBand.ClearPoints();
    cursorStyle_ = kCursorPickBox;
    bandMode_ = RubberBandJig::kNone;
    mode_ = kPickMode;
    prompt_ = SelectPrompt();
}

void InteractiveSelection::OnClick(const Point2d& point, int32_t keyFlags)
{
    const bool shift = (keyFlags & kShiftKey) != 0;
    switch (mode_) {
    case kPickMode:
        // A click that hits nothing becomes the first corner of an implied box selection, whose
        // second click then completes it.
        view_.PickEntity(point, step_);
        ApplySelectionFilters(step_, chain_, engine_);
        if (!step_.IsEmpty()) {
            ApplyStep(shift, kShapePick, &point, 1);
            prompt_ = SelectPrompt();
            cursorStyle_ = kCursorPickBox;
        } else {
            mode_ = kBoxMode;
            pointsGiven_ = 1;
            first_ = point;
            cursorStyle_ = kCursorNone;
            bandMode_ = 5;
            prompt_ = kImpliedWindowPrompt;
        }
        return;
    case kBoxMode:
    case kWindowMode:
    case kCrossingMode: {
        if (pointsGiven_ == 0) {
            first_ = point;
            cursorStyle_ = kCursorNone;
            bandMode_ = mode_ == kBoxMode ? 5 : (mode_ == kWindowMode ? 7 : 6);
            prompt_ = GetLangString("OPPOSITE_CORNER", "对角点", true);
            pointsGiven_ = 1;
            return;
        }
        // In box mode the direction decides. Example: first corner (10,0) and second (4,5) lie
        // right to left, so the step is a crossing; left to right it is a window.
        const bool crossing = mode_ == kCrossingMode || (mode_ == kBoxMode && point.x < first_.x);
        if (crossing)
            view_.GetCrossingHandles(first_, point, step_);
        else
            view_.SelectInsideBox(first_, point, step_);
        ApplySelectionFilters(step_, chain_, engine_);
        const Point2d corners[2] = {first_, point};
        ApplyStep(shift, crossing ? kShapeCrossing : kShapeWindow, corners, 2);
        FinishStep();
        return;
    }
    case kWindowPolygonMode:
    case kCrossingPolygonMode:
    case kFenceMode:
        // Each click only adds a vertex; the selection runs on Enter in OnEnterInPolygon.
        request_.rubberBand.AddPoint(point.x, point.y);
        ++pointsGiven_;
        cursorStyle_ = kCursorSnapAperture;
        bandMode_ = mode_ == kWindowPolygonMode ? 9 : (mode_ == kCrossingPolygonMode ? 8 : 12);
        return;
    case kWindowCircleMode:
    case kCrossingCircleMode: {
        if (pointsGiven_ == 0) {
            first_ = point;
            cursorStyle_ = kCursorSnapAperture;
            bandMode_ = mode_ == kWindowCircleMode ? 11 : 10;
            prompt_ = GetLangString("POINT_ON_CIRCLE", "请输入圆周上任意一点", true);
            pointsGiven_ = 1;
            return;
        }
        // The radius is the distance from the centre to the second click: centre (0,0) and click
        // (3,4) give 5.
        const double radius = PointDistance(first_, point);
        if (mode_ == kWindowCircleMode)
            view_.SelectInsideCircle(first_, radius, step_);
        else
            view_.SelectCrossingCircle(first_, radius, step_);
        ApplySelectionFilters(step_, chain_, engine_);
        const Point2d points[2] = {first_, point};
        ApplyStep(shift, mode_ == kWindowCircleMode ? kShapeWindowCircle : kShapeCrossingCircle, points, 2);
        FinishStep();
        return;
    }
    // The first picked entity is the sample, and every entity sharing its property replaces step_.
    // The chain filters are not applied, and the mode returns to picking even on a miss.
    default: {  // same layer, colour or linetype
        view_.PickEntity(point, step_);
        if (!step_.IsEmpty()) {
            const ObjectHandle picked = step_[0];
            view_.SelectSimilar(picked, mode_ - kSameLayerMode, step_);
            ApplyUnfiltered(shift);
        }
        FinishStep();
        return;
    }
    }
}

void InteractiveSelection::OnEnterInPolygon()
{
    const PointArray& vertices = request_.rubberBand.vertices;
    const int32_t count = vertices.Count();
    // With no vertices step_ stays empty, so ApplyStep does nothing, but the count line is still
    // printed and the mode returns to picking. Shift is not applied here.
    if (count > 0) {
        if (mode_ == kWindowPolygonMode)
            view_.SelectInsidePolygon(count, vertices.Data(), step_);
        else if (mode_ == kCrossingPolygonMode)
            view_.SelectCrossingPolygon(count, vertices.Data(), step_);
        else
            view_.SelectFence(count, vertices.Data(), step_);
    }
    ApplySelectionFilters(step_, chain_, engine_);
    const int32_t shape = mode_ == kWindowPolygonMode ? kShapeWindowPolygon
                          : mode_ == kCrossingPolygonMode ? kShapeCrossingPolygon
                                                            : kShapeFence;
    ApplyStep(false, shape, vertices.Data(), count);
    FinishStep();
}

void InteractiveSelection::OnPolygonKeyword(const std::string& keyword)
{
    // Any other keyword leaves the polygon as it is.
    if (keyword != "放弃")
        return;
    // Removes the last vertex; pointsGiven_ never goes below 0.
    request_.rubberBand.RemoveLastPoint();
    if (pointsGiven_ > 0)
        --pointsGiven_;
    cursorStyle_ = kCursorSnapAperture;
    bandMode_ = mode_ == kWindowPolygonMode ? 9 : (mode_ == kCrossingPolygonMode ? 8 : 12);
}

void InteractiveSelection::StartCorners(int32_t mode, int32_t band, const char* key, const char* defaultText)
{
    mode_ = mode;
    pointsGiven_ = 0;
    cursorStyle_ = kCursorSnapAperture;
    bandMode_ = band;
    // The polygon modes pass no key, so their prompt comes from NextPromptAndKeywords.
    if (key)
        prompt_ = GetLangString(key, defaultText, true);
}

void InteractiveSelection::OnKeyword(const std::string& keyword)
{
    const auto is = [&keyword](const char* name) { return EqualsIgnoringAsciiCase(keyword, name); };
    const auto backToPick = [this] {
        prompt_ = SelectPrompt();
        cursorStyle_ = kCursorPickBox;
        bandMode_ = RubberBandJig::kNone;
        mode_ = kPickMode;
    };
    if (is("窗围")) {
        StartCorners(kWindowMode, 0, "SP_FIRST_CORNER", "第一对角点");
    } else if (is("框")) {
        StartCorners(kBoxMode, 0, "SP_FIRST_CORNER", "第一对角点");
    } else if (is("窗交")) {
        StartCorners(kCrossingMode, 0, "SP_FIRST_CORNER", "第一对角点");
    } else if (is("圆围")) {
        StartCorners(kWindowCircleMode, 0, "CENTER", "圆心");
    } else if (is("圆交")) {
        StartCorners(kCrossingCircleMode, 0, "CENTER", "圆心");
    } else if (is("圈围") || is("圈交") || is("栏选")) {
        StartCorners(is("圈围") ? kWindowPolygonMode : is("圈交") ? kCrossingPolygonMode : kFenceMode, 0, nullptr,
                     nullptr);
        request_.rubberBand.ClearPoints();
    } else if (is("全部")) {
        // In remove mode, All empties the whole selection.
        if (addMode_) {
            view_.GetAllHandles(false, out_);
            ApplySelectionFilters(out_, chain_, engine_);
            if (!out_.IsEmpty())
                step_.Add(out_[0]);  // so that the view is refreshed
        } else {
            out_.SetSize(0);
        }
        backToPick();
    } else if (is("删除") || is("添加")) {
        // 添加 sets add mode and 删除 sets remove mode.
        addMode_ = is("添加");
        backToPick();
    } else if (is("同层选择") || is("同色选择") || is("同线型选择")) {
        const int32_t mode = is("同层选择") ? kSameLayerMode : is("同色选择") ? kSameColorMode : kSameLinetypeMode;
        struct Suffix {
            const char* key;
            const char* defaultText;
        };
        static const Suffix kSuffixes[] = {{"SelSameLayer", "(同时选择相同图层的所有实体)"},
                                                {"SelSameColor", "(同时选择相同颜色的所有实体)"},
                                                {"SelSameLinetype", "(同时选择相同线型的所有实体)"}};
        backToPick();
        // kSuffixes is indexed by the same offset from kSameLayerMode.
        const Suffix& suffix = kSuffixes[mode - kSameLayerMode];
        prompt_ = SelectPrompt() + GetLangString(suffix.key, suffix.defaultText, false);
        mode_ = mode;
    } else if (is("前一选择")) {
        // The previous selection becomes this step and is merged or subtracted without the chain
        // filters.
        step_ = view_.GetPreviousSelection();
        ApplyUnfiltered(false);
        backToPick();
    } else {
        // Any other keyword prints the list of modes and returns to picking.
        CmdPrintf("%s", kModeHelp);
        mode_ = kPickMode;
    }
}

}  // namespace

namespace {

// Takes out of `handles` every handle whose display record `drops(record, times)` refuses (`times`:
// how often `handles` holds it); handles without a record stay. The records are met in one walk and
// the handles closed up in one pass, so that filtering a selection of the whole drawing stays linear.
template <class Drops>
void DropByRecord(ViewContext& view, HandleArray& handles, Drops drops)
{
    std::vector<ObjectHandle> dropped;
    ForEachSortedMatch(
        view.RecordCount(), [&view](int32_t i) { return view.RecordAt(i)->handle; }, SortedHandles(handles),
        [&](int32_t i, int32_t times) {
            // times weights each drop by how often the handle occurs. Example: handles {7,3,7,9}
            // with record 7 refused gives times 2 and leaves {3,9}.
            if (drops(*view.RecordAt(i), times))
                dropped.push_back(view.RecordAt(i)->handle);
        });
    if (dropped.empty())
        return;
    int32_t kept = 0;
    // The kept handles are closed up in place in their original order.
    for (const ObjectHandle handle : handles) {
        if (!std::binary_search(dropped.begin(), dropped.end(), handle))
            handles[kept++] = handle;
    }
    handles.SetSize(kept);
}

}  // namespace

void ApplySelectionFilters(HandleArray& step, SelectionFilter* chain, CommandEngine& engine)
{
    ViewContext& view = engine.Database().View();
    int32_t removed = 0;
    int32_t locked = 0;
    // Without a chain, nothing is dropped, not even on locked layers; only the count is printed.
    if (chain && !step.IsEmpty()) {
        DropByRecord(view, step, [&](const EntityDisplayRecord& record, int32_t times) {
            // The locked layer is tested first, so a locked entity that the chain also refuses is
            // counted only as locked.
            if (view.IsOnLockedLayer(record)) {
                locked += times;
                return true;
            }
            if (!ChainAccepts(chain, view, record)) {
                removed += times;
                return true;
            }
            return false;
        });
    }
    // The counts are taken after dropping. Example: 5 kept and 2 refused print the second text
    // with 5 and 2, and 1 locked adds the third text with 1.
    std::string line = removed == 0
                           ? FormatCounts(GetLangString("Select_Count1", "选取了 %d 个对象", true), {step.Count()})
                           : FormatCounts(GetLangString("Select_Count2", "选取了 %d 个对象, 被选取条件剔除掉 %d 个对象",
                                                        true),
                                          {step.Count(), removed});
    if (locked > 0)
        line += FormatCounts(GetLangString("Select_Count3", ",有 %d 个对象在锁定层上", false), {locked});
    engine.PrintMessage(line);
}

CommandResult InteractiveSelect(const char* prompt, SelectionFilter* chain, HandleArray& out)
{
    CommandEngine* engine = GetCommandEngine();
    // Without an engine nothing is asked and out is left as it was.
    if (!engine)
        return CMD_CANCEL;
    InteractiveSelection selection(*engine, prompt, chain, out);
    return selection.Run();
}

namespace {

void SelectExplicit(ViewContext& view, const std::string& mode, const Point2d* points, int32_t count,
                    HandleArray& out)
{
    const auto is = [&mode](const char* name) { return EqualsIgnoringAsciiCase(mode, name); };
    // Modes are told apart by their first letter, but the two-letter modes WP, CP, WC and CC are
    // tested first, so they do not fall to window or crossing. The circle and two-point modes need
    // points to be non-null and read two of them.
    const char letter = FoldAsciiCase(mode.empty() ? '\0' : mode[0]);
    // X selects everything and uses no points.
    if (letter == 'x') {
        view.GetAllHandles(false, out);
    } else if (is("WP")) {
        view.SelectInsidePolygon(count, points, out);
    } else if (is("CP")) {
        view.SelectCrossingPolygon(count, points, out);
    } else if ((is("WC") || is("CC")) && points) {
        const double radius = PointDistance(points[0], points[1]);
        if (is("WC"))
            view.SelectInsideCircle(points[0], radius, out);
        else
            view.SelectCrossingCircle(points[0], radius, out);
    } else if (letter == 'w' && points) {
        view.SelectInsideBox(points[0], points[1], out);
    } else if (letter == 'c' && points) {
        view.GetCrossingHandles(points[0], points[1], out);
    } else if (letter == 'p' && points) {
        view.PickEntity(points[0], out);
    } else if (is("F")) {
        view.SelectFence(count, points, out);
    }
}

}  // namespace

CommandResult CmdSelectObjects(const char* mode, const Point2d* points, int32_t count, SelectionFilter* chain,
                               bool workAreaOnly, bool allowLocked, HandleArray& out)
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return CMD_CANCEL;
    DrawingDatabase& database = engine->Database();
    ViewContext& view = database.View();
    InputRequest& request = engine->Input().Request();
    // The shape is marked stale until an interactive step records a new one, so
    // CmdGetSelectionPolygon never reports a shape from an earlier call.
    request.shapeIsCurrent = false;

    HandleArray preselection;
    // The grips are taken and cleared in every call, even when an explicit mode does not use them.
    CmdCallOnUIThread(&TakeGripsOnUi, reinterpret_cast<uintptr_t>(&preselection));

    const std::string modeText = mode ? mode : "";
    CommandResult result = CMD_OK;
    // The interactive path runs only with no points, a count of 0 and a mode other than X.
    if (!points && count == 0 && !EqualsIgnoringAsciiCase(modeText, "X")) {
        // J returns the gripped entities unfiltered and does not store them as the previous
        // selection.
        if (EqualsIgnoringAsciiCase(modeText, "J")) {
            out = preselection;
            return out.IsEmpty() ? CMD_NONE : CMD_OK;
        }
        {
            // The scope unlinks the area filter before the count line is printed.
            ScopedAreaFilter area(database, chain, workAreaOnly, allowLocked);
            // A preselection is used as it is, sorted, without asking and without the chain or
            // area filter.
            if (!preselection.IsEmpty()) {
                out = preselection;
                out.Sort();
            } else {
                result = InteractiveSelect(mode, chain, out);
            }
        }
        if (result == CMD_OK)
            PrintCountLine(*engine, "共选取了 %d 个图形对象", out.Count());
    } else {
        SelectExplicit(view, modeText, points, count, out);
        // The explicit path applies the locked-layer rule and the chain per record without
        // printing counts; handles without a display record stay.
        DropByRecord(view, out, [&](const EntityDisplayRecord& record, int32_t) {
            return (!allowLocked && view.IsOnLockedLayer(record)) || (chain && !ChainAccepts(chain, view, record));
        });
        if (workAreaOnly && !out.IsEmpty())
            KeepInsideWorkArea(database, out);
    }

    if (result != CMD_OK)
        return result;
    // Only a non-empty successful selection is stored as the previous selection.
    if (out.IsEmpty())
        return CMD_NONE;
    view.SetPreviousSelection(out);
    return CMD_OK;
}

int32_t CmdGetSelectionPolygon(PointArray& points)
{
    points.RemoveAll();
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return kShapeNone;
    const InputRequest& request = engine->Input().Request();
    // Returns no shape unless the last interactive step recorded one and no later CmdSelectObjects
    // call has marked it stale.
    if (!request.shapeIsCurrent)
        return kShapeNone;
    points.Copy(request.selectionPoints);
    return request.selectionShape;
}

namespace {

// Asks for the pick point with the chain as the hover filter.
CommandResult AskPickPoint(CommandEngine& engine, const char* prompt, SelectionFilter* chain, Point2d& point,
                           std::string& text)
{
    InputRequest& request = engine.Input().Request();
    request.prompt = prompt ? prompt : "";
    request.cursorStyle = kCursorPickBox;
    engine.Input().SetPickFilter(chain);
    int32_t keyFlags = 0;
    return CmdGetSelectionPoint(keyFlags, point, text);
}

}  // namespace

CommandResult CmdPickEntity(const char* prompt, Point2d& point, bool workAreaOnly, bool allowLocked,
                            ObjectHandle& handle, std::string& text)
{
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return CMD_CANCEL;
    DrawingDatabase& database = engine->Database();
    CommandResult result;
    {
        // The chain starts empty, so the hover filter is only the area filter, if there is one.
        SelectionFilter* chain = nullptr;
        ScopedAreaFilter area(database, chain, workAreaOnly, allowLocked);
        result = AskPickPoint(*engine, prompt, chain, point, text);
    }
    if (result != CMD_OK)
        return result;
    ViewContext& view = database.View();
    HandleArray found;
    view.PickEntity(point, found);
    if (workAreaOnly && !found.IsEmpty())
        KeepInsideWorkArea(database, found);
    // Only the first entity found is tested, and a locked one makes the result empty.
    if (!found.IsEmpty() && !allowLocked && view.IsOnLockedLayer(found[0]))
        found.SetSize(0);
    if (found.IsEmpty())
        return CMD_NONE;
    handle = found[0];
    return CMD_OK;
}

CommandResult CmdPickFilteredEntity(const char* prompt, Point2d& point, SelectionFilter* chain, bool workAreaOnly,
                                    bool allowLocked, ObjectHandle& handle, std::string& text)
{
    if (!chain)
        return CmdPickEntity(prompt, point, workAreaOnly, allowLocked, handle, text);
    CommandEngine* engine = GetCommandEngine();
    if (!engine)
        return CMD_CANCEL;
    DrawingDatabase& database = engine->Database();
    CommandResult result;
    {
        ScopedAreaFilter area(database, chain, workAreaOnly, allowLocked);
        result = AskPickPoint(*engine, prompt, chain, point, text);
    }
    if (result != CMD_OK)
        return result;
    ViewContext& view = database.View();
    double half = 0.0;
    // Half the pick box width is converted from pixels to world units. Example: half 0.5 at
    // (10,10) searches the square from (9.5,9.5) to (10.5,10.5).
    view.Transform().PixelsToWorld(GetPreference().HalfSelBoxWidth, half);
    HandleArray candidates;
    view.GetCrossingHandles(Point2d(point.x - half, point.y - half), Point2d(point.x + half, point.y + half),
                            candidates);
    if (workAreaOnly && !candidates.IsEmpty())
        KeepInsideWorkArea(database, candidates);
    // The first candidate, in the order the crossing search returns them, that has a record,
    // passes the locked rule and is accepted by the chain wins.
    for (const ObjectHandle candidate : candidates) {
        const EntityDisplayRecord* record = view.FindDisplayRecord(candidate);
        if (!record || (!allowLocked && view.IsOnLockedLayer(*record)))
            continue;
        if (ChainAccepts(chain, view, *record)) {
            handle = candidate;
            return CMD_OK;
        }
    }
    return CMD_NONE;
}
