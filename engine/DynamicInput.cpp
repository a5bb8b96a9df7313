/*
 * Keeps the state behind the edit box that follows the cursor. Update measures the cursor against
 * the base point (the reference point, else the request base, else the origin) and stores dx, dy,
 * length and angle. It refreshes the box text unless the user has typed. The field commands parse
 * typed text into committed first/second or length/angle values, and BuildPoint and ApplyToCursor
 * combine those values with the cursor's own to make answers and constrained points. Draw runs on
 * each paint: it draws the leader lines, draws a label for the field not being edited and moves
 * the box next to the active one. Most commands end by calling Update again with the last cursor,
 * so the box reflects the new mode and commits at once.
 */
#include "engine/DynamicInput.h"

#include "display/DisplayDevice.h"
#include "display/SnapOverlay.h"
#include "display/ViewTransform.h"
#include "drawing/Angle.h"
#include "drawing/LanguageTable.h"
#include "drawing/Preference.h"
#include "drawing/StringHelpers.h"
#include "engine/DynamicInputBox.h"
#include "platform/NumberText.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Radians. Used when comparing an angle with 0, pi and 2 pi, so a direction that lies on an axis
// up to rounding is not folded or mirrored.
constexpr double kAngleTolerance = 1e-7;
constexpr COLORREF kLeaderColour = MakeColorRef(250, 250, 20);
constexpr COLORREF kLabelBrush = MakeColorRef(205, 205, 165);
constexpr COLORREF kLabelText = MakeColorRef(225, 225, 225);
constexpr COLORREF kMagenta = MakeColorRef(255, 0, 255);
constexpr uint8_t kDottedPen = 1;
constexpr int32_t kDimensionOffset = 40;   // pixels from the rubber band to the dimension line
// Pixels. Being 5 longer than kDimensionOffset, the extension lines reach just past the dimension
// line.
constexpr int32_t kExtensionLength = 45;

// Three decimals, left-justified; for example 2.5 gives "2.500" and -0.1234 gives "-0.123".
std::string Fixed3(double value)
{
    return NumberText::Printf("%-.3f", value);
}

// The padlock of a committed value: 13 x 15 pixels on magenta, which is left out when drawn.
QImage MakePadlock()
{
    QImage image(13, 15, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter dc(&image);
    dc.setPen(QColor(64, 64, 64));
    dc.drawArc(QRect(3, 1, 6, 8), 0, 180 * 16);
    dc.drawLine(3, 5, 3, 6);
    dc.drawLine(9, 5, 9, 6);
    // The outline rectangle is one pixel smaller than the fill because the pen draws on its right
    // and bottom edges too, so both cover x 1..11 and y 6..13.
    dc.fillRect(QRect(1, 6, 11, 8), QColor(200, 160, 40));
    dc.setPen(QColor(90, 60, 0));
    dc.drawRect(QRect(1, 6, 10, 7));
    dc.drawLine(6, 9, 6, 11);
    return image;
}

}  // namespace

// The padlock is built once per instance. The overlay may be null; PromptHint checks it.
DynamicInput::DynamicInput(SnapOverlay* overlay) : padlock_(MakePadlock()), overlay_(overlay) {}

// ---- The input request's side ----

void DynamicInput::Reset()
{
    hasRequestBase_ = false;
    hasReferencePoint_ = false;
    mode_ = kAbsolute;
    valueKind_ = 0;
    secondActive_ = false;
    ClearCommitted();
    shown_ = false;
    // The state above is reset even without a box; only the box's own settings need one.
    if (!box_)
        return;
    box_->FocusView();
    box_->SetTypedText(false);
    box_->SetNumeric(true);
    box_->SetBlankLiteral(false);
    box_->SetTextAndFit(std::string());
    box_->RestoreLook();
    // The explicit size comes after fitting the empty text, so the box always ends up at 70 x 16.
    box_->SetSize(kResetWidth, kResetHeight);
    box_->SetVisible(false);
}

void DynamicInput::Show()
{
    shown_ = true;
    if (box_) {
        box_->SetVisible(true);
        box_->Focus();
    }
}

void DynamicInput::SetRequestBase(const Point2d& base)
{
    requestBase_ = base;
    hasRequestBase_ = true;
    // Committed values were relative to the old base, so they are dropped. Update then recomputes
    // the cursor values against the new base at once.
    mode_ = kPolar;
    FocusBox();
    ClearCommitted();
    Update(cursorPixelX_, cursorPixelY_, cursorPoint_);
}

void DynamicInput::SetReferencePoint(const Point2d& point)
{
    referencePoint_ = point;
    hasReferencePoint_ = true;
    mode_ = kPolar;
    FocusBox();
    ClearCommitted();
    Update(cursorPixelX_, cursorPixelY_, cursorPoint_);
}

void DynamicInput::SetMode(int32_t mode)
{
    mode_ = mode;
    // For example, SetMode(kOffsets) with no request base and no reference point gives kAbsolute,
    // because offsets need a base.
    if ((mode_ == kPolar || mode_ == kOffsets) && !HasBasePoint())
        mode_ = kAbsolute;
    if (mode_ == kNumber && hasRequestBase_)
        mode_ = kPolar;
    if (!box_)
        return;
    // Modes from kNumber upward take free text: the box is emptied and numeric entry is switched
    // off, and blanks are typed literally only in kNumber. Below kNumber, numeric entry is
    // switched on and the text is kept.
    if (mode_ >= kNumber) {
        box_->SetTextAndFit(std::string());
        box_->SetNumeric(false);
        box_->SetBlankLiteral(mode_ == kNumber);
    } else {
        box_->SetNumeric(true);
    }
}

bool DynamicInput::GetBasePoint(Point2d& base) const
{
    if (hasReferencePoint_)
        base = referencePoint_;
    else if (hasRequestBase_)
        base = requestBase_;
    else
        base = Point2d(0.0, 0.0);
    // Returns whether either base exists, even though base is always written; the origin is used
    // as a fallback.
    return HasBasePoint();
}

// ---- Values ----

void DynamicInput::Update(int32_t pixelX, int32_t pixelY, const Point2d& cursor)
{
    cursorPixelX_ = pixelX;
    cursorPixelY_ = pixelY;
    cursorPoint_ = cursor;
    Point2d base;
    GetBasePoint(base);
    dx_ = cursor.x - base.x;
    dy_ = cursor.y - base.y;
    length_ = std::hypot(dx_, dy_);
    // atan2 gives values in (-pi, pi]; negatives are moved up, so angle_ stays in [0, 2 pi). For
    // example, dx 0 and dy -1 gives -pi/2, which is stored as 3 pi/2.
    angle_ = std::atan2(dy_, dx_);
    if (angle_ < 0.0)
        angle_ += kTwoPi;
    // In the value, number, text and keyword modes the cursor does not drive the box text. The
    // exception is kValue with a base point and a value kind set, where the cursor distance or
    // angle is shown.
    if (mode_ >= kValue && !(mode_ == kValue && HasBasePoint() && valueKind_ != 0))
        return;
    // What the user types is not overwritten by the cursor.
    if (!box_ || box_->TypedText())
        return;
    box_->SetTextAndFit(CursorValueText());
    // With all the text selected, the user's first keystroke replaces the cursor value.
    box_->SelectAllText();
}

std::string DynamicInput::AngleText(bool folded) const
{
    double angle = angle_;
    // Folding shows an angle past pi as its mirror, so 270 degrees is shown as 90.
    if (folded && angle > kPi + kAngleTolerance)
        angle = kTwoPi - angle;
    return Fixed3(angle * kRadiansToDegrees) + GetPreference().DegreeSign;
}

std::string DynamicInput::CursorValueText() const
{
    // A value kind of 0 or 1 shows the length; only kValueAngle shows the angle.
    if (mode_ == kValue)
        return valueKind_ == kValueAngle ? AngleText(false) : Fixed3(length_);
    if (IsPolarMode())
        return secondActive_ ? AngleText(mode_ == kPolar) : Fixed3(length_);
    if (mode_ == kOffsets || mode_ == kAbsolute)
        return Fixed3(secondActive_ ? dy_ : dx_);
    return std::string();
}

bool DynamicInput::ParseValue(double& value) const
{
    if (!box_)
        return false;
    std::string text = box_->Text();
    const std::string& degree = GetPreference().DegreeSign;
    // Only the first degree sign is removed. An empty sign is skipped because find would match it
    // at position 0.
    if (!degree.empty()) {
        const size_t at = text.find(degree);
        if (at != std::string::npos)
            text.erase(at, degree.size());
    }
    return ParseDouble(std::string_view(text), value);
}

double DynamicInput::ReduceTypedAngle(double degrees) const
{
    double a = degrees * kDegreesToRadians;
    // Steps of pi bring a typed angle into [0, pi]: 200 degrees becomes 20, and -30 becomes 150.
    while (a > kPi + kAngleTolerance)
        a -= kPi;
    while (a < -kAngleTolerance)
        a += kPi;
    // The cursor below the base point mirrors the angle to its side.
    if (angle_ > kPi + kAngleTolerance)
        a = kTwoPi - a;
    return a;
}

bool DynamicInput::CommitTypedIntoActiveField(bool clearOther, bool report)
{
    double value = 0.0;
    // With report set, a failed parse shows a message and keeps the focus in the box; without it
    // the failure is silent.
    if (report ? !ParseOrReport(value) : !ParseValue(value))
        return false;
    // Polar modes commit into length/angle, the other modes into first/second. With clearOther the
    // opposite field's commit is dropped, otherwise it is kept.
    if (IsPolarMode()) {
        if (secondActive_) {
            angleCommitted_ = true;
            angleValue_ = ReduceTypedAngle(value);
            lengthCommitted_ = lengthCommitted_ && !clearOther;
        } else {
            lengthCommitted_ = true;
            lengthValue_ = value;
            angleCommitted_ = angleCommitted_ && !clearOther;
        }
    } else if (secondActive_) {
        secondCommitted_ = true;
        secondValue_ = value;
        firstCommitted_ = firstCommitted_ && !clearOther;
    } else {
        firstCommitted_ = true;
        firstValue_ = value;
        secondCommitted_ = secondCommitted_ && !clearOther;
    }
    return true;
}

void DynamicInput::ClearCommitted()
{
    firstCommitted_ = secondCommitted_ = lengthCommitted_ = angleCommitted_ = false;
}

void DynamicInput::FocusBox()
{
    if (box_)
        box_->Focus();
}

void DynamicInput::AfterFieldCommand()
{
    if (box_) {
        // The typed flag is cleared so that Update writes the cursor value for the field that is
        // now active.
        box_->SetTypedText(false);
        box_->SetNumeric(true);
    }
    Update(cursorPixelX_, cursorPixelY_, cursorPoint_);
    FocusBox();
}

// ---- Field commands ----

bool DynamicInput::ParseOrReport(double& value)
{
    if (ParseValue(value))
        return true;
    if (box_)
        box_->ShowError(GetLangString("BadNumberInput", "数值输入错误！请重新输入。", false));
    FocusBox();
    return false;
}

void DynamicInput::CommitFirstField()
{
    double value = 0.0;
    // On a bad number nothing changes and the box keeps the focus with the error shown.
    if (!ParseOrReport(value))
        return;
    firstCommitted_ = true;
    firstValue_ = value;
    secondCommitted_ = false;
    // Comma: the typed x or dx is committed and any second commit is dropped. The second field
    // becomes active, in offsets mode with a base and absolute mode without one.
    mode_ = HasBasePoint() ? kOffsets : kAbsolute;
    secondActive_ = true;
    AfterFieldCommand();
}

void DynamicInput::CommitLength()
{
    double value = 0.0;
    if (!ParseOrReport(value))
        return;
    lengthCommitted_ = true;
    lengthValue_ = value;
    angleCommitted_ = false;
    // "<": as CommitFirstField, but the value is a length. The angle field becomes active,
    // measured from the base point or, without one, from the origin.
    mode_ = HasBasePoint() ? kPolar : kPolarOrigin;
    secondActive_ = true;
    AfterFieldCommand();
}

void DynamicInput::NextField()
{
    if (HasTypedText()) {
        // A typed value is committed and the other field's commit dropped. A parse failure leaves
        // the active field as it was. Without typed text, every commit is dropped before
        // switching.
        if (!CommitTypedIntoActiveField(true, true))
            return;
    } else {
        ClearCommitted();
    }
    secondActive_ = !secondActive_;
    AfterFieldCommand();
}

void DynamicInput::ToggleCoordinateMode()
{
    ClearCommitted();
    // Ctrl+Tab: polar and offsets swap with each other, polar-from-origin becomes absolute, and
    // any other mode (absolute included) becomes polar-from-origin. Every commit is dropped.
    switch (mode_) {
    case kPolar: mode_ = kOffsets; break;
    case kOffsets: mode_ = kPolar; break;
    case kPolarOrigin: mode_ = kAbsolute; break;
    default: mode_ = kPolarOrigin; break;
    }
    Update(cursorPixelX_, cursorPixelY_, cursorPoint_);
    FocusBox();
}

void DynamicInput::CancelTyping()
{
    if (box_) {
        box_->SetTypedText(false);
        box_->SetNumeric(true);
        box_->SelectAllText();
    }
    Update(cursorPixelX_, cursorPixelY_, cursorPoint_);
    FocusBox();
}

void DynamicInput::ClearValues()
{
    ClearCommitted();
    hasReferencePoint_ = false;
    // F4 keeps the request base and its mode. Without a request base, and with the reference point
    // gone, the mode falls back to absolute.
    if (!hasRequestBase_)
        mode_ = kAbsolute;
    Update(cursorPixelX_, cursorPixelY_, cursorPoint_);
    FocusBox();
}

// ---- Answers ----

bool DynamicInput::HasTypedText() const
{
    return box_ && box_->TypedText();
}

std::string DynamicInput::GetTypedText() const
{
    return HasTypedText() ? box_->Text() : std::string();
}

bool DynamicInput::BuildPoint(bool needBoth, Point2d& point) const
{
    Point2d base;
    GetBasePoint(base);
    if (IsPolarMode()) {
        // At least one committed value is needed; the missing one is taken from the cursor. For
        // example, base (1,1) with a committed length of 2 and a cursor angle of 90 degrees gives
        // (1,3).
        if (!lengthCommitted_ && !angleCommitted_)
            return false;
        if (needBoth && !(lengthCommitted_ && angleCommitted_))
            return false;
        const double length = lengthCommitted_ ? lengthValue_ : length_;
        const double angle = angleCommitted_ ? angleValue_ : angle_;
        // A zero length returns the base itself rather than a point computed through cos and sin.
        if (length == 0.0) {
            point = base;
            return true;
        }
        point = Point2d(base.x + length * std::cos(angle), base.y + length * std::sin(angle));
        return true;
    }
    // kValue goes through the cartesian path; the number, text and keyword modes give no point.
    if (mode_ != kOffsets && mode_ != kAbsolute && mode_ != kValue)
        return false;
    if (!firstCommitted_ && !secondCommitted_)
        return false;
    if (needBoth && !(firstCommitted_ && secondCommitted_))
        return false;
    // For example, base (0,0) with first committed as 3 and the cursor's dy of 4 gives (3,4).
    point = Point2d(base.x + (firstCommitted_ ? firstValue_ : dx_), base.y + (secondCommitted_ ? secondValue_ : dy_));
    return true;
}

bool DynamicInput::GetPointAnswer(Point2d& point)
{
    // The box text is parsed whether or not it was typed, because it then holds the cursor value
    // of the active field. Without a box the parse fails and there is no answer.
    if (!CommitTypedIntoActiveField(false, false))
        return false;
    return BuildPoint(false, point);
}

bool DynamicInput::GetValueAnswer(Point2d& point)
{
    if (!CommitTypedIntoActiveField(false, false))
        return false;
    return BuildPoint(true, point);
}

bool DynamicInput::ApplyToCursor(Point2d& point) const
{
    Point2d base;
    GetBasePoint(base);
    if (IsPolarMode()) {
        if (!lengthCommitted_ && !angleCommitted_)
            return false;
        const double px = point.x - base.x;
        const double py = point.y - base.y;
        const double length = lengthCommitted_ ? lengthValue_ : std::hypot(px, py);
        const double angle = angleCommitted_ ? angleValue_ : std::atan2(py, px);
        point = Point2d(base.x + length * std::cos(angle), base.y + length * std::sin(angle));
        return true;
    }
    if (!firstCommitted_ && !secondCommitted_)
        return false;
    // In the cartesian modes a committed first value fixes x and a committed second value fixes y,
    // each relative to the base. The other coordinate stays the click's.
    if (firstCommitted_)
        point.x = base.x + firstValue_;
    if (secondCommitted_)
        point.y = base.y + secondValue_;
    return true;
}

// ---- Drawing ----

void DynamicInput::PromptHint(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
    // The snap overlay's prompt tooltip of this paint (drawn just before the box); without one, a
    // line of text just right of and below the cursor.
    if (overlay_ && overlay_->HasTooltip()) {
        // The hint rectangle is widened by 2 pixels on the left and top around the tooltip.
        left = overlay_->tooltipLeft - 2;
        top = overlay_->tooltipTop - 2;
        right = overlay_->tooltipRight;
        bottom = overlay_->tooltipBottom;
        return;
    }
    const int32_t x = overlay_ ? overlay_->cursorX : cursorPixelX_;
    const int32_t y = overlay_ ? overlay_->cursorY : cursorPixelY_;
    // Fallback rectangle: 60 x 16 pixels, starting 16 pixels right of and below the cursor.
    left = x + 16;
    top = y + 16;
    right = left + 60;
    bottom = top + 16;
}

QPoint DynamicInput::ViewPixel(const ViewTransform& transform, const Point2d& point)
{
    // The transform counts rows up from the bottom; the cursor and the device count them down.
    int32_t x = 0, y = 0;
    transform.WorldToScreen(point.x, point.y, &x, &y);
    // The row is flipped against the viewport's y1, so a point at y1 lands on row 0.
    return QPoint(x, transform.GetViewport().y1 - y);
}

void DynamicInput::MoveBoxIfChanged(int32_t left, int32_t top)
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    box_->GetRect(x, y, w, h);
    // The box is moved only when its position differs from the target.
    if (x != left || y != top)
        box_->MoveTo(left, top);
}

void DynamicInput::PlaceValueBox(const ViewTransform& transform)
{
    int32_t hintLeft = 0, hintTop = 0, hintRight = 0, hintBottom = 0;
    PromptHint(hintLeft, hintTop, hintRight, hintBottom);
    int32_t x = 0, y = 0, w = 0, h = 0;
    box_->GetRect(x, y, w, h);
    const Viewport& view = transform.GetViewport();
    int32_t left = hintLeft;
    int32_t top = hintBottom + 5;
    // The box sits 5 pixels below the hint. If it would overflow the right edge it is aligned to
    // that edge; if it would overflow the bottom it goes 5 pixels above the hint.
    if (left + w > view.Width())
        left = view.Width() - 1 - w;
    if (top + h > view.Height())
        top = hintTop - 5 - h;
    MoveBoxIfChanged(left, top);
}

void DynamicInput::CentreEditAt(const ViewTransform& transform, int32_t x, int32_t y)
{
    int32_t bx = 0, by = 0, w = 0, h = 0;
    box_->GetRect(bx, by, w, h);
    const Viewport& view = transform.GetViewport();
    // The upper bound is kept at 0 or more, because std::clamp needs low <= high even when the box
    // is wider or taller than the view.
    const int32_t left = std::clamp(x - w / 2, 0, std::max(0, view.Width() - w));
    const int32_t top = std::clamp(y - h / 2, 0, std::max(0, view.Height() - h));
    MoveBoxIfChanged(left, top);
}

void DynamicInput::DrawValueLabel(DisplayDevice& device, const ViewTransform& transform, int32_t x, int32_t y,
                                  const std::string& text, bool committed)
{
    int32_t tw = 0, th = 0;
    device.MeasureText(text, 0, tw, th);
    const int32_t lockWidth = committed ? padlock_.width() : 0;
    const int32_t w = tw + 4 + lockWidth;
    const int32_t h = th + 4;
    const Viewport& view = transform.GetViewport();
    // The label is centred on (x, y), then kept inside the view with a 2-pixel margin at the right
    // and bottom and none at the left and top.
    const int32_t left = std::max(0, std::min(x - w / 2, view.Width() - 2 - w));
    const int32_t top = std::max(0, std::min(y - h / 2, view.Height() - 2 - h));
    device.MaskRect(left, top, left + w, top + h, kLabelBrush);
    device.TextColor(kLabelText);
    device.DrawText(text, QRect(left + 2, top + 2, tw, th), 0);
    if (committed)
        device.DrawBitmapTransparent(padlock_, left + w - lockWidth, top + (h - padlock_.height()) / 2, kMagenta);
}

void DynamicInput::PlaceLabelRow(DisplayDevice& device, const ViewTransform& transform)
{
    int32_t hintLeft = 0, hintTop = 0, hintRight = 0, hintBottom = 0;
    PromptHint(hintLeft, hintTop, hintRight, hintBottom);
    // The label shows the field that is not being edited.
    std::string label;
    // Only absolute and polar-from-origin reach here. While y is edited the label reads "x,", and
    // while x is edited it reads ",y". The polar form works the same way with "<".
    if (mode_ == kAbsolute) {
        label = secondActive_ ? Fixed3(firstCommitted_ ? firstValue_ : dx_) + ","
                              : "," + Fixed3(secondCommitted_ ? secondValue_ : dy_);
    } else {
        const double angle = angleCommitted_ ? angleValue_ : angle_;
        label = secondActive_ ? Fixed3(lengthCommitted_ ? lengthValue_ : length_) + "<"
                              : "<" + Fixed3(angle * kRadiansToDegrees) + GetPreference().DegreeSign;
    }
    const bool labelCommitted = mode_ == kAbsolute ? (secondActive_ ? firstCommitted_ : secondCommitted_)
                                                   : (secondActive_ ? lengthCommitted_ : angleCommitted_);
    int32_t tw = 0, th = 0;
    device.MeasureText(label, 0, tw, th);
    const int32_t labelWidth = tw + 4 + (labelCommitted ? padlock_.width() : 0);
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    box_->GetRect(bx, by, bw, bh);
    const int32_t rowWidth = labelWidth + 2 + bw;
    const int32_t rowHeight = std::max(bh, th + 4);
    const Viewport& view = transform.GetViewport();
    int32_t left = hintLeft;
    int32_t top = hintBottom + 5;
    // The row is the label, a 2-pixel gap and the box, placed and kept in view the same way as
    // PlaceValueBox places the box alone.
    if (left + rowWidth > view.Width())
        left = view.Width() - 1 - rowWidth;
    if (top + rowHeight > view.Height())
        top = hintTop - 5 - rowHeight;
    // With the second field active the label comes first and the box follows; otherwise the box is
    // on the left and the label after it.
    const int32_t editLeft = secondActive_ ? left + labelWidth + 2 : left;
    const int32_t labelLeft = secondActive_ ? left : left + bw + 2;
    MoveBoxIfChanged(editLeft, top);
    DrawValueLabel(device, transform, labelLeft + labelWidth / 2, top + (th + 4) / 2, label, labelCommitted);
}

void DynamicInput::DrawPolar(DisplayDevice& device, const ViewTransform& transform, int32_t baseX, int32_t baseY)
{
    const int32_t cx = cursorPixelX_;
    const int32_t cy = cursorPixelY_;
    const double bandX = cx - baseX;
    const double bandY = cy - baseY;
    const double bandPixels = std::hypot(bandX, bandY);
    // The unit normal of the rubber band, on the side away from the base point's vertical position.
    double nx = 0.0, ny = 1.0;
    if (length_ >= 1e-7 && bandPixels > 0.0) {
        // (-y, x) is perpendicular to the band. Below a band of 1e-7 the default (0, 1) points
        // straight down.
        nx = -bandY / bandPixels;
        ny = bandX / bandPixels;
        const bool baseAbove = baseY < cy;
        // The normal is flipped so that it points up when the base is above the cursor and down
        // otherwise.
        if ((baseAbove && ny > 0.0) || (!baseAbove && ny < 0.0)) {
            nx = -nx;
            ny = -ny;
        }
    }
    const int32_t ox = int32_t(std::lround(nx * kDimensionOffset));
    const int32_t oy = int32_t(std::lround(ny * kDimensionOffset));
    const int32_t ex = int32_t(std::lround(nx * kExtensionLength));
    const int32_t ey = int32_t(std::lround(ny * kExtensionLength));
    // The dimension line runs parallel to the band, 40 pixels off it; the extension lines run from
    // both ends along the normal.
    device.Line(baseX + ox, baseY + oy, cx + ox, cy + oy);
    device.Line(baseX, baseY, baseX + ex, baseY + ey);
    device.Line(cx, cy, cx + ex, cy + ey);
    const int32_t radius = int32_t(std::lround(bandPixels));
    // A horizontal line of the band's pixel length runs to the right of the base. The arc from it
    // to the band is skipped when the angle is about 0 or the radius is 0.
    device.Line(baseX, baseY, baseX + radius, baseY);
    const bool horizontalRight = angle_ < kAngleTolerance || angle_ > kTwoPi - kAngleTolerance;
    if (!horizontalRight && radius > 0) {
        // The angle is passed negated because device rows run down; both orders keep the arc
        // between 0 and the band.
        if (angle_ > kPi)
            device.Arc(baseX, baseY, radius, float(-angle_), 0.0f);
        else
            device.Arc(baseX, baseY, radius, 0.0f, float(-angle_));
    }
    const int32_t firstX = (baseX + cx) / 2 + ox;
    const int32_t firstY = (baseY + cy) / 2 + oy;
    // Half the angle, taken on the short side: 300 degrees gives -30 and 80 gives 40. The angle
    // label then sits midway along the arc.
    const double bisector = angle_ > kPi ? -(kTwoPi - angle_) / 2.0 : angle_ / 2.0;
    int32_t secondX = baseX + int32_t(std::lround(bandPixels * std::cos(bisector)));
    int32_t secondY = baseY - int32_t(std::lround(bandPixels * std::sin(bisector)));
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    box_->GetRect(bx, by, bw, bh);
    int32_t sampleWidth = 0, sampleHeight = 0;
    device.MeasureText("Aj0", 0, sampleWidth, sampleHeight);
    const int32_t labelHeight = secondActive_ ? bh : sampleHeight;
    // If the angle label would come within one label height of the cursor's row, it moves above
    // the cursor by that height plus 3 pixels.
    if (std::abs(secondY - cy) < labelHeight) {
        secondX = cx;
        secondY = cy - labelHeight - 3;
    }
    const std::string lengthText = Fixed3(lengthCommitted_ ? lengthValue_ : length_);
    double shownAngle = angleCommitted_ ? angleValue_ : angle_;
    // The shown angle is folded as in AngleText, whether committed or taken from the cursor.
    if (shownAngle > kPi + kAngleTolerance)
        shownAngle = kTwoPi - shownAngle;
    const std::string angleText = Fixed3(shownAngle * kRadiansToDegrees) + GetPreference().DegreeSign;
    // The edit box goes where the active field's value belongs, and a label shows the other field.
    if (secondActive_) {
        CentreEditAt(transform, secondX, secondY);
        DrawValueLabel(device, transform, firstX, firstY, lengthText, lengthCommitted_);
    } else {
        CentreEditAt(transform, firstX, firstY);
        DrawValueLabel(device, transform, secondX, secondY, angleText, angleCommitted_);
    }
}

void DynamicInput::DrawOffsets(DisplayDevice& device, const ViewTransform& transform, int32_t baseX, int32_t baseY)
{
    const int32_t cx = cursorPixelX_;
    const int32_t cy = cursorPixelY_;
    // Two legs run from the base, horizontally to the cursor's x and vertically to its y. A
    // committed opposite value adds the side that closes the rectangle.
    device.Line(cx, baseY, baseX, baseY);
    device.Line(baseX, baseY, baseX, cy);
    if (secondActive_ && firstCommitted_)
        device.Line(cx, baseY, cx, cy);
    if (!secondActive_ && secondCommitted_)
        device.Line(baseX, cy, cx, cy);
    const int32_t firstX = (cx + baseX) / 2, firstY = baseY;
    const int32_t secondX = baseX, secondY = (baseY + cy) / 2;
    if (secondActive_) {
        CentreEditAt(transform, secondX, secondY);
        DrawValueLabel(device, transform, firstX, firstY, Fixed3(firstCommitted_ ? firstValue_ : dx_), firstCommitted_);
    } else {
        CentreEditAt(transform, firstX, firstY);
        DrawValueLabel(device, transform, secondX, secondY, Fixed3(secondCommitted_ ? secondValue_ : dy_),
                       secondCommitted_);
    }
}

void DynamicInput::Draw(ViewTransform& transform, DisplayDevice& device)
{
    if (!shown_ || !box_)
        return;
    // The value, number, text and keyword modes only place the box near the hint; they draw no
    // lines.
    if (mode_ >= kValue) {
        PlaceValueBox(transform);
        return;
    }
    // Leaders are drawn dotted, in the leader colour, with XOR on; RopRestore at the end returns
    // the device's raster mode.
    device.XorOn();
    device.PenStyle(kDottedPen);
    device.PenColor(kLeaderColour);
    // A reference point also gets a line from the cursor to that point.
    if (hasReferencePoint_) {
        const QPoint reference = ViewPixel(transform, referencePoint_);
        device.Line(cursorPixelX_, cursorPixelY_, reference.x(), reference.y());
    }
    Point2d base;
    GetBasePoint(base);
    const QPoint basePixel = ViewPixel(transform, base);
    const int32_t baseX = basePixel.x();
    const int32_t baseY = basePixel.y();
    if (mode_ == kPolar)
        DrawPolar(device, transform, baseX, baseY);
    else if (mode_ == kOffsets)
        DrawOffsets(device, transform, baseX, baseY);
    else
        PlaceLabelRow(device, transform);
    device.RopRestore();
}
