// Input requests: beginning and ending them, the typed-input parsers of each kind, and clicks.
#include "engine/CommandInput.h"

#include "display/DisplayDevice.h"
#include "display/ViewContext.h"
#include "drawing/Angle.h"
#include "drawing/CoordinateInput.h"
#include "drawing/Geometry.h"
#include "drawing/LanguageTable.h"
#include "drawing/ProjectArchive.h"
#include "drawing/StringHelpers.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"

namespace {

// The dynamic input's mode for a request.
int32_t DynamicInputMode(const InputRequest& request)
{
    // Point-like requests get mode 1 only when their rubber band's mode lies in 3 through 7, else
    // 0; for example, a point request with band mode 5 gives 1, and one with band mode 8 gives 0.
    // Kinds not listed here, strings among them, get 6.
    switch (request.kind) {
    case kInputPoint:
    case kInputPick:
    case kInputWindow:
    case kInputGripStretch:
        return request.rubberBand.mode >= 3 && request.rubberBand.mode <= 7 ? 1 : 0;
    case kInputDistance:
    case kInputAngle:
        return 4;
    case kInputReal:
    case kInputInteger:
        return 5;
    case kInputKeyword:
        return 7;
    default:
        return 6;
    }
}

// Walks the view's jig list by pointer identity. This lets PrepareViewForRequest add the request's
// band only once, even when RenewWithBase begins the same request a second time.
bool IsJigLinked(const ViewContext& view, const Jig* jig)
{
    for (const Jig* linked = view.FirstJig(); linked; linked = linked->next) {
        if (linked == jig)
            return true;
    }
    return false;
}

// Angles of requests lie in [0, 2 pi); within 1e-7 of either end they are 0.
double NormalizedAngle(double angle)
{
    NormalizeAngle(angle);
    return angle;
}

std::string Lang(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, true);
}

}  // namespace

// ---- Begin and end ----

intptr_t CommandInput::OnInputRequest(uintptr_t wParam)
{
    // 1 begins the request and returns BeginInput's result, and 0 ends it. Any other value does
    // nothing and returns 0.
    if (wParam == 1)
        return BeginInput();
    if (wParam == 0)
        EndInput();
    return 0;
}

// Returns 1 when a queued token answered or cancelled the request at once; the view is then never
// prepared for it. Otherwise it returns 0, and the view has been set up (here or by a nested
// renewal) to wait for the user.
int32_t CommandInput::BeginInput(bool redrawAll)
{
    // Both flags are set before the queue is read, so the parsers, Accept and Resume see an open,
    // unanswered request.
    requestActive_ = true;
    answered_ = false;
    engine_->SetPrompt(request_.prompt);
    if (!tokens_.empty()) {
        bool done = false;
        const int32_t result = AnswerFromQueue(done);
        if (done)
            return result;
    }
    PrepareViewForRequest(redrawAll);
    return 0;
}

// Pops exactly one token. `done` reports whether that token settled the request (answered,
// cancelled or renewed with a base). The return value is 1 only when request_ now holds an answer
// or a cancel.
int32_t CommandInput::AnswerFromQueue(bool& done)
{
    done = false;
    CommandToken token = std::move(tokens_.front());
    tokens_.pop_front();
    // The wait mark leaves `done` false, so BeginInput goes on to prepare the view.
    if (!token.literal && token.text == "\\")
        return 0;  // the macro asks the user for this value
    if (IsCancelToken(token)) {
        // A queued cancel ends the request as Esc would: it is never taken for typed text.
        engine_->FlushCommandLine();
        request_.status = kInputCancelled;
        answered_ = true;
        done = true;
        return 1;
    }
    std::string line = token.text;
    engine_->SubmitText(line);
    // The parsers read `line` as it stands after SubmitText; only a literal token is reset to its
    // own text.
    if (token.literal) {
        line = token.text;  // exactly the argument, whatever was typed before it
    } else if (!line.empty() && line.front() == '_') {
        line.erase(0, 1);
    }
    switch (ParseTypedInput(line)) {
    case Parsed::Accepted:
    case Parsed::RenewedAnswered:
        done = true;
        return 1;
    // The nested BeginInput has already prepared the view for the second point, so `done` keeps
    // the outer call from doing it again.
    case Parsed::RenewedWaiting:
        done = true;
        return 0;
    // Refuse has already printed why. `done` stays false, so the request stays open for the user.
    case Parsed::Refused:
        break;
    }
    return 0;
}

// Sets the cursor, dynamic input, rubber band, hover state, grips, tooltip and keyword menu for
// the current request, then redraws. The tooltip is cleared first and then set to the prompt.
void CommandInput::PrepareViewForRequest(bool redrawAll)
{
    ViewContext& view = engine_->Database().View();
    view.Snap().cursorMode = request_.cursorStyle;
    DynamicInput& dynamic = view.Dynamic();
    dynamic.Reset();
    dynamic.Show();
    if (request_.HasBase())
        dynamic.SetRequestBase(request_.base);
    dynamic.SetMode(DynamicInputMode(request_));
    if (request_.kind == kInputDistance)
        dynamic.SetValueKind(DynamicInput::kValueDistance);
    else if (request_.kind == kInputAngle)
        dynamic.SetValueKind(DynamicInput::kValueAngle);

    RubberBandJig& band = request_.rubberBand;
    if (band.mode != RubberBandJig::kNone) {
        // Polygon, polyline and fence bands carry their own points.
        if (band.mode != 8 && band.mode != 9 && band.mode != 12) {
            band.base = request_.base;
            band.hidden = true;
        }
        if (!IsJigLinked(view, &band))
            view.AddJig(&band);
    }

    DisplayDevice* device = view.Device();
    if (view.IsDragging() && device)
        device->ApplyToMarked(3, nullptr);
    // A pick request shown with the pick-box cursor keeps its hot item; every other request clears
    // it.
    if (!(request_.kind == kInputPick && request_.cursorStyle == kCursorPickBox)) {
        if (device)
            device->SetHotItem(ObjectHandle());
        view.Snap().SetTooltipText("");
    }
    if (engine_->IsCommandRunning())
        DropGrips(false);
    view.Snap().SetTooltipText(request_.prompt.c_str());

    keywordMenu_.Clear();
    // The prompt bitmap is shown only when BuildKeywordMenu reports a menu for this request.
    keywordMenuPresent_ = BuildKeywordMenu(request_, keywordMenu_);
    view.Snap().showPromptBitmap = keywordMenuPresent_;
    engine_->RefreshView(redrawAll);
    lastSearchMs_ = 100;
}

// Undoes what PrepareViewForRequest set. The flags are cleared, so typed text, clicks and cancels
// are ignored until the next BeginInput. It stops the three hover and snap timers, restores the
// crosshair cursor, and drops the band, every jig, the drag and the previews. Grip previews and
// temporary drawing are kept while a command still runs.
void CommandInput::EndInput()
{
    requestActive_ = false;
    answered_ = false;
    ViewContext& view = engine_->Database().View();
    view.Dynamic().Reset();
    engine_->KillFrameTimer(CommandEngine::kHoverInfoTimer);
    engine_->KillFrameTimer(CommandEngine::kHoverHighlightTimer);
    engine_->KillFrameTimer(CommandEngine::kSnapSearchTimer);
    view.Snap().cursorMode = kCursorCrosshairPickBox;
    request_.rubberBand.mode = RubberBandJig::kNone;
    view.ClearJigs();
    view.SetDragging(false);
    view.SetDragPreview(nullptr);
    view.SetDimensionPreview(nullptr);
    DisplayDevice* device = view.Device();
    if (device) {
        device->DiscardTemp();
        device->SetHotItem(ObjectHandle());
    }
    SnapOverlay& snap = view.Snap();
    snap.SetTooltipText("");
    snap.snapMode = 0;
    snap.referencePoint = false;
    snap.showPromptBitmap = false;
    if (CommandFrame* frame = engine_->Frame())
        frame->ShowCommandCaret(true);
    keywordMenuPresent_ = false;
    keywordMenu_.Clear();
    if (!engine_->IsCommandRunning()) {
        view.GripPreview().Clear();
        if (device)
            device->DiscardTemp();
    }
    engine_->RefreshView(false);
    pickFilter_ = nullptr;
}

// ---- Answers ----

void CommandInput::Resume()
{
    // Wakes the command thread waiting for an answer. Every caller here has first stored an answer
    // or the cancel status in request_.
    engine_->GetCommandThread().SignalAnswer();
}

// Returns true only when the text answered the request. A refusal returns false and leaves the
// request open, and so does a renewal still waiting for a second point. With `resume` false,
// waking the command thread is left to the caller.
bool CommandInput::DispatchTypedInput(const std::string& text, bool resume)
{
    // The request takes one answer; text typed after it (or with no request) is not taken.
    if (!requestActive_ || answered_)
        return false;
    switch (ParseTypedInput(text)) {
    case Parsed::Accepted:
    case Parsed::RenewedAnswered:
        if (resume)
            Resume();
        return true;
    default:
        return false;
    }
}

void CommandInput::CancelRequest()
{
    // Ignored once the request is answered, so a late cancel cannot overwrite an answer already
    // handed over.
    if (!requestActive_ || answered_)
        return;
    request_.status = kInputCancelled;
    answered_ = true;
    Resume();
}

// Always returns true, even when the click is ignored: no open request, already answered, or a
// kind that takes no point, such as keywords, strings or numbers.
bool CommandInput::AnswerPoint(int32_t keyFlags, const Point2d& point)
{
    if (!requestActive_ || answered_)
        return true;
    // A point typed into the dynamic input, or picked in a view zoomed out that far, is refused as a
    // point typed on the command line is.
    if (!IsKeptNumber(point.x) || !IsKeptNumber(point.y)) {
        RefuseBeyondBound();
        return true;
    }
    switch (request_.kind) {
    case kInputPoint:
    case kInputPick:
        engine_->FlushCommandLine();
        request_.point = point;
        request_.keyFlags = keyFlags;
        request_.text.clear();
        // A pick request is answered with the point status too.
        Accept(kInputPoint);
        Resume();
        break;
    case kInputDistance:
        engine_->FlushCommandLine();
        PickDistance(point);
        break;
    case kInputAngle:
        engine_->FlushCommandLine();
        PickAngle(point);
        break;
    default:
        break;
    }
    return true;
}

// A first click without a base renews the request with that click as its base and a line band. The
// distance from base to click is delivered only on the next point.
void CommandInput::PickDistance(const Point2d& point)
{
    if (!request_.HasBase()) {
        // Resume is called only when the renewed request was answered at once from the queue;
        // otherwise the request waits for the second point.
        if (RenewWithBase(point, GetLangString("SP_SECOND_POINT", "请输入第二点", false)) == Parsed::RenewedAnswered)
            Resume();
        return;
    }
    const double distance = PointDistance(request_.base, point);
    if (distance == 0.0 && (request_.flags & kInputRefuseZero)) {
        Refuse(Lang("CANNT_0", "不能输入0距离"));
        return;
    }
    request_.number = distance;
    Accept(kInputDistance);
    Resume();
}

// Works as PickDistance does, but the base-to-click angle is normalized before the zero test.
void CommandInput::PickAngle(const Point2d& point)
{
    if (!request_.HasBase()) {
        if (RenewWithBase(point, GetLangString("SP_SECOND_POINT", "请输入第二点", false)) == Parsed::RenewedAnswered)
            Resume();
        return;
    }
    const double angle = NormalizedAngle(VectorAngle(request_.base, point));
    if (angle == 0.0 && (request_.flags & kInputRefuseZero)) {
        Refuse(Lang("CANNT_0", "不能输入 0 度"));
        return;
    }
    request_.angle = angle;
    // Clears any text left from an earlier parse, so it is not delivered with a picked angle.
    request_.text.clear();
    Accept(kInputAngle);
    Resume();
}

// ---- Parsers ----

CommandInput::Parsed CommandInput::Accept(InputKind status)
{
    // Every accepted answer passes through here. answered_ then blocks further typed input, clicks
    // and cancels until the next BeginInput.
    request_.status = status;
    answered_ = true;
    return Parsed::Accepted;
}

// Prints the message and shows the prompt again. The request and answered_ are left untouched, so
// the user can answer again.
CommandInput::Parsed CommandInput::Refuse(const std::string& message)
{
    engine_->PrintMessage(message);
    engine_->ShowPrompt(request_.prompt);
    return Parsed::Refused;
}

bool CommandInput::IsKeptNumber(double value)
{
    return ProjectArchive::IsStorableNumber(value);
}

CommandInput::Parsed CommandInput::RefuseBeyondBound()
{
    return Refuse(Lang("NumberBeyondBound", "图形不能保存超过 1e15 的数值。"));
}

// Turns a first point into the base of the same request: it sets a hidden line band from that
// point and a new prompt, then calls BeginInput again, which may answer at once from the next
// queued token. The request's kind is unchanged, so the second point goes through the same parser
// and now finds a base.
CommandInput::Parsed CommandInput::RenewWithBase(const Point2d& base, const std::string& prompt)
{
    request_.SetBase(base);
    request_.rubberBand.mode = RubberBandJig::kLine;
    request_.rubberBand.base = base;
    request_.rubberBand.hidden = true;
    request_.prompt = prompt;
    return BeginInput() == 1 ? Parsed::RenewedAnswered : Parsed::RenewedWaiting;
}

bool CommandInput::RelativeBase(Point2d& base) const
{
    // The dynamic input's reference point, else the request's own base. The request's base is read
    // directly, so a queued token (answered before the dynamic input learns the base) counts from it too.
    if (engine_->Database().View().Dynamic().GetBasePoint(base))
        return true;
    if (request_.HasBase()) {
        base = request_.base;
        return true;
    }
    return false;
}

// A relative offset is added to a base: with dynamicBase true, RelativeBase's choice; otherwise
// only the request's base. With no base the offset stays as it is. For example, offset (2,3) with
// no base gives (2,3), and with base (10,5) it gives (12,8).
bool CommandInput::ReadPoint(const std::string& text, Point2d& point, bool dynamicBase) const
{
    double x = 0.0;
    double y = 0.0;
    const int32_t form = ::ParsePoint(text, x, y);
    if (form == kNotAPoint)
        return false;
    point = Point2d(x, y);
    if (form == kRelativeOffset) {
        // Seeded with the request's base so the non-dynamic path can use it directly.
        Point2d base = request_.base;
        const bool hasBase = dynamicBase ? RelativeBase(base) : request_.HasBase();
        if (hasBase)
            point = Point2d(base.x + x, base.y + y);
    }
    return true;
}

// Each parser returns Accepted or Refused. Only the distance and angle parsers may also renew the
// request with a base.
CommandInput::Parsed CommandInput::ParseTypedInput(const std::string& text)
{
    switch (request_.kind) {
    case kInputPoint:
    case kInputPick:
        return ParsePoint(text);
    case kInputString:
        return ParseString(text);
    case kInputDistance:
        return ParseDistance(text);
    case kInputKeyword:
        return ParseKeyword(text);
    case kInputAngle:
        return ParseAngle(text);
    case kInputReal:
        return ParseReal(text);
    case kInputInteger:
        return ParseInteger(text);
    default:
        // Implied windows and grip stretches take no typed text here.
        return Parsed::Refused;
    }
}

// Fallback for text that is not a value of the request's kind. A keyword of the request wins, then
// free text if the request accepts text, else the kind's refusal. A matched keyword is delivered
// as MatchKeyword leaves it, not as typed.
CommandInput::Parsed CommandInput::ParseNonValue(const std::string& text, const char* refusal)
{
    std::string keyword = text;
    if (MatchKeyword(request_, keyword)) {
        request_.text = keyword;
        return Accept(kInputKeyword);
    }
    if (request_.flags & kInputAcceptText) {
        request_.text = text;
        return Accept(kInputString);
    }
    return Refuse(refusal);
}

// Tries a point first, then empty input, then keywords and text. A keyword that also reads as a
// point is therefore taken as the point.
CommandInput::Parsed CommandInput::ParsePoint(const std::string& text)
{
    Point2d point;
    if (ReadPoint(text, point, true)) {
        // Checked after any base is added, so an offset from a far base is refused too.
        if (!IsKeptNumber(point.x) || !IsKeptNumber(point.y))
            return RefuseBeyondBound();
        request_.point = point;
        request_.text = text;
        return Accept(kInputPoint);
    }
    const std::string refusal = Lang("NEED_POINT", "需要一个点");
    // For empty input, delivering text wins over kInputRefuseEmpty when both flags are set. With
    // neither flag, the answer is "nothing".
    if (text.empty()) {
        if (request_.flags & kInputAcceptText) {
            request_.text.clear();
            return Accept(kInputString);
        }
        if (request_.flags & kInputRefuseEmpty)
            return Refuse(refusal);
        return Accept(kInputNothing);
    }
    return ParseNonValue(text, refusal.c_str());
}

// A typed number is the distance. Otherwise a point is measured from the request's base; a first
// point without a base renews the request for a second one. Empty text and keywords are then
// handled as in ParsePoint.
CommandInput::Parsed CommandInput::ParseDistance(const std::string& text)
{
    double value = 0.0;
    const std::string refusal = Lang("NEED_DIST_2POINTS", "需要一个距离或两个点") + "!";
    if (text.empty() || !ParseDouble(text, value)) {
        Point2d point;
        // Relative points here count only from the request's base, never from the dynamic input's
        // reference point.
        if (ReadPoint(text, point, false)) {
            if (!request_.HasBase())
                return RenewWithBase(point, Lang("SP_SECOND_POINT", "请输入距离的第二点"));
            value = PointDistance(request_.base, point);
        } else if (text.empty()) {
            if (request_.flags & kInputAcceptText) {
                request_.text.clear();
                return Accept(kInputString);
            }
            if (request_.flags & kInputRefuseEmpty)
                return Refuse(refusal);
            return Accept(kInputNothing);
        } else {
            return ParseNonValue(text, refusal.c_str());
        }
    }
    // The range, sign and zero checks apply both to typed numbers and to measured distances.
    if (!IsKeptNumber(value))
        return RefuseBeyondBound();
    if (value < 0.0 && (request_.flags & kInputRefuseNegative))
        return Refuse(Lang("CANNT_NEG", "不能输入负值"));
    if (value == 0.0 && (request_.flags & kInputRefuseZero))
        return Refuse(Lang("CANNT_0", "不能输入 0 距离"));
    request_.number = value;
    return Accept(kInputDistance);
}

// A typed number is taken as degrees and converted to radians; a point gives the angle from the
// base to it. The zero test runs before normalizing, so a typed 360 passes it.
CommandInput::Parsed CommandInput::ParseAngle(const std::string& text)
{
    // The typed text travels with an angle answer. The branches that deliver text or keywords
    // overwrite it.
    request_.text = text;
    double angle = 0.0;
    if (!text.empty() && ParseDouble(text, angle)) {
        angle *= kDegreesToRadians;
    } else {
        Point2d point;
        if (ReadPoint(text, point, false)) {
            if (!request_.HasBase())
                return RenewWithBase(point, GetLangString("SP_SECOND_POINT", "请输入第二点", false));
            angle = VectorAngle(request_.base, point);
        } else if (text.empty()) {
            if (request_.flags & kInputAcceptText) {
                request_.text.clear();
                return Accept(kInputString);
            }
            if (request_.flags & kInputRefuseEmpty)
                return Refuse(Lang("NEED_ANGLE", "需要一个角度!"));
            return Accept(kInputNothing);
        } else {
            return ParseNonValue(text, Lang("NEED_ANGLE", "需要一个角度。").c_str());
        }
    }
    if (angle == 0.0 && !text.empty() && (request_.flags & kInputRefuseZero))
        return Refuse(Lang("CANNT_0", "不能输入 0 度"));
    request_.angle = NormalizedAngle(angle);
    return Accept(kInputAngle);
}

// Any non-empty text, including one of blanks only, is delivered unchanged; only empty text can be
// refused.
CommandInput::Parsed CommandInput::ParseString(const std::string& text)
{
    if (text.empty() && (request_.flags & kInputRefuseEmpty))
        return Refuse(Lang("NEED_STR", "不能输入一个空字符串!"));
    request_.text = text;
    return Accept(kInputString);
}

// An empty line is delivered as the real 0. The empty and zero flags are not consulted for it,
// since the zero test needs typed text.
CommandInput::Parsed CommandInput::ParseReal(const std::string& text)
{
    double value = 0.0;
    if (!text.empty() && !ParseDouble(text, value))
        return ParseNonValue(text, Lang("NEED_REAL", "需要一个实数!").c_str());
    if (!IsKeptNumber(value))
        return RefuseBeyondBound();
    if (value < 0.0 && (request_.flags & kInputRefuseNegative))
        return Refuse(Lang("NEED_POSI_REAL", "必须输入一个正实数!"));
    if (value == 0.0 && !text.empty() && (request_.flags & kInputRefuseZero))
        return Refuse(Lang("CANNT_0", "不能输入 0 !"));
    request_.number = value;
    return Accept(kInputReal);
}

// As in ParseReal, an empty line is delivered as the integer 0 without consulting the empty or
// zero flags.
CommandInput::Parsed CommandInput::ParseInteger(const std::string& text)
{
    int32_t value = 0;
    if (!text.empty() && !ParseInt(text, value))
        return ParseNonValue(text, Lang("NEED_INT", "需要一个整数!").c_str());
    if (text.empty())
        value = 0;
    if (value < 0 && (request_.flags & kInputRefuseNegative))
        return Refuse(Lang("NEED_POSI_INT", "必须输入一个正整数!"));
    if (value == 0 && !text.empty() && (request_.flags & kInputRefuseZero))
        return Refuse(Lang("CANNT_0", "不能输入 0 !"));
    request_.number = value;
    return Accept(kInputInteger);
}

// MatchKeyword is asked even for empty text; the empty-input rules apply only when it fails.
CommandInput::Parsed CommandInput::ParseKeyword(const std::string& text)
{
    std::string keyword = text;
    if (MatchKeyword(request_, keyword)) {
        request_.text = keyword;
        return Accept(kInputKeyword);
    }
    const std::string refusal = Lang("NEED_KEYWORD", "需要一个关键字!");
    if (!text.empty())
        return ParseNonValue(text, refusal.c_str());  // not a keyword: typed text or refused
    if (request_.flags & kInputAcceptText) {
        request_.text.clear();
        return Accept(kInputString);
    }
    if (request_.flags & kInputRefuseEmpty)
        return Refuse(refusal);
    return Accept(kInputNothing);
}
