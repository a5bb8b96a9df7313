// The dynamic input: a small edit box next to the cursor that shows the value the cursor position
// would give (distance and angle from the base point, x and y offsets, or absolute coordinates) and
// takes typed values instead of the command line. Committed values constrain the cursor and Enter
// builds the answer point from them.
//
// Callers, all on the GUI thread: the view context embeds it, calls Update on every cursor move and
// Draw on every paint; CommandInput::BeginInput resets it, shows it and gives it the request's base
// point and mode; the message filter runs the field commands (comma, "<", Tab, Ctrl+Tab, Esc, F4) and
// asks for the answers. The box itself is a widget of the drawing view, reached through
// DynamicInputBox; without a box (headless tests) nothing is typed and every answer comes from the
// command line.
#pragma once

#include "drawing/Point2d.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <string>

class DisplayDevice;
class DynamicInputBox;
class SnapOverlay;
class ViewTransform;

class DynamicInput {
public:
    // How the box takes input (see SetMode).
    enum Mode : int8_t {
        kPolar = 0,          // length, then angle, from the base point
        kOffsets = 1,        // dx, then dy
        kPolarOrigin = 2,    // length, then angle, from the origin
        kAbsolute = 3,       // x, then y
        kValue = 4,          // one distance or angle
        kNumber = 5,         // a number; a blank is typed literally
        kText = 6,
        kKeyword = 7,
    };
    static constexpr int32_t kValueDistance = 1;
    static constexpr int32_t kValueAngle = 2;
    // The box while it is reset: 70 x 16 pixels.
    static constexpr int32_t kResetWidth = 70;
    static constexpr int32_t kResetHeight = 16;

    explicit DynamicInput(SnapOverlay* overlay);
    DynamicInput(const DynamicInput&) = delete;
    DynamicInput& operator=(const DynamicInput&) = delete;

    // The edit window (not owned); null detaches it.
    void AttachEdit(DynamicInputBox* box) { box_ = box; }
    DynamicInputBox* Box() const { return box_; }
    SnapOverlay* Overlay() const { return overlay_; }

    // ---- The input request's side ----
    // No base point, mode 3, nothing committed, the box emptied, reset in size and hidden.
    void Reset();
    // The box is in use for the pending request: shown, with the focus.
    void Show();
    bool IsShown() const { return shown_; }
    void SetRequestBase(const Point2d& base);
    // A point taken with Ctrl and a click; it takes precedence over the request base.
    void SetReferencePoint(const Point2d& point);
    // Mode 0 or 1 without a base point becomes 3, mode 5 with a request base becomes 0.
    void SetMode(int32_t mode);
    // In mode 4: 1 distance, 2 angle.
    void SetValueKind(int32_t kind) { valueKind_ = kind; }
    int32_t Mode() const { return mode_; }
    int32_t ValueKind() const { return valueKind_; }
    // The reference point, else the request base, else the origin; false when there is neither.
    bool GetBasePoint(Point2d& base) const;

    // ---- The view's side ----
    void Update(int32_t pixelX, int32_t pixelY, const Point2d& cursor);
    void Draw(ViewTransform& transform, DisplayDevice& device);

    // ---- The message filter's side ----
    // True while the user has typed into the box since the last commit, cancel or reset.
    bool HasTypedText() const;
    // The box text while text is typed, else empty.
    std::string GetTypedText() const;
    void CommitFirstField();     // comma
    void CommitLength();         // "<"
    void NextField();            // Tab
    void ToggleCoordinateMode(); // Ctrl+Tab
    void CancelTyping();         // Esc while typing
    void ClearValues();          // F4
    // Enter in a point request: commits the typed text and builds the point; false when the text does
    // not parse or nothing is committed.
    bool GetPointAnswer(Point2d& point);
    // Enter in a distance or angle request: as GetPointAnswer, but only with both values of the pair.
    bool GetValueAnswer(Point2d& point);
    // Constrains a cursor or click point by the committed values; false and unchanged without any.
    bool ApplyToCursor(Point2d& point) const;
    // The box text without the first degree sign, read as a real number with nothing after it.
    bool ParseValue(double& value) const;

    // State, for the drawing and the tests.
    bool SecondFieldActive() const { return secondActive_; }
    bool IsLengthCommitted() const { return lengthCommitted_; }
    bool IsAngleCommitted() const { return angleCommitted_; }
    bool IsFirstCommitted() const { return firstCommitted_; }
    bool IsSecondCommitted() const { return secondCommitted_; }
    double CommittedLength() const { return lengthValue_; }
    double CommittedAngle() const { return angleValue_; }
    double CommittedFirst() const { return firstValue_; }
    double CommittedSecond() const { return secondValue_; }
    bool HasReferencePoint() const { return hasReferencePoint_; }
    // The text the box shows for the cursor in the active field (Update's text).
    std::string CursorValueText() const;

private:
    bool IsPolarMode() const { return mode_ == kPolar || mode_ == kPolarOrigin; }
    bool HasBasePoint() const { return hasRequestBase_ || hasReferencePoint_; }
    void ClearCommitted();
    // Parses the box text into the active field; false (and a message when `report`) when it does not parse.
    bool CommitTypedIntoActiveField(bool clearOther, bool report);
    // ParseValue, with the message box and the focus kept in the box when the text does not parse.
    bool ParseOrReport(double& value);
    double ReduceTypedAngle(double degrees) const;
    void AfterFieldCommand();
    void FocusBox();
    bool BuildPoint(bool needBoth, Point2d& point) const;
    std::string AngleText(bool folded) const;
    // The rectangle of the prompt hint next to the cursor, where boxes of modes 2 to 7 are placed.
    void PromptHint(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    // A world point in the view's pixels, rows counted down from the top as the cursor's are.
    static QPoint ViewPixel(const ViewTransform& transform, const Point2d& point);
    void PlaceValueBox(const ViewTransform& transform);
    void PlaceLabelRow(DisplayDevice& device, const ViewTransform& transform);
    void CentreEditAt(const ViewTransform& transform, int32_t x, int32_t y);
    void MoveBoxIfChanged(int32_t left, int32_t top);
    void DrawValueLabel(DisplayDevice& device, const ViewTransform& transform, int32_t x, int32_t y,
                        const std::string& text, bool committed);
    void DrawPolar(DisplayDevice& device, const ViewTransform& transform, int32_t baseX, int32_t baseY);
    void DrawOffsets(DisplayDevice& device, const ViewTransform& transform, int32_t baseX, int32_t baseY);

    Point2d requestBase_;
    bool hasRequestBase_ = false;
    Point2d referencePoint_;
    bool hasReferencePoint_ = false;
    int32_t cursorPixelX_ = 0;
    int32_t cursorPixelY_ = 0;
    Point2d cursorPoint_;
    DynamicInputBox* box_ = nullptr;
    int32_t mode_ = kAbsolute;
    int32_t valueKind_ = 0;
    bool secondActive_ = false;
    double dx_ = 0.0;
    double dy_ = 0.0;
    double length_ = 0.0;
    double angle_ = 0.0;
    bool firstCommitted_ = false;
    double firstValue_ = 0.0;
    bool secondCommitted_ = false;
    double secondValue_ = 0.0;
    bool lengthCommitted_ = false;
    double lengthValue_ = 0.0;
    bool angleCommitted_ = false;
    double angleValue_ = 0.0;
    QImage padlock_;
    SnapOverlay* overlay_;
    bool shown_ = false;
};
