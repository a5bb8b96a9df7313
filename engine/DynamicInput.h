// The dynamic-input fields next to the cursor, embedded in the view context and given its snap
// overlay. The view context updates it after every cursor move and lets it draw when it is shown; the
// input requests reset it, show it and give it the request's base point and mode; the message filter
// asks it for what the user typed into its fields.
//
// This is what the view context, the input requests and the message filter need of it. Its fields,
// values and leader lines join it with the dynamic-input box itself: until then it holds no typed
// text, so every answer comes from the command line.
#pragma once

#include "drawing/Point2d.h"

#include <cstdint>
#include <string>

class DisplayDevice;
class SnapOverlay;
class ViewTransform;

class DynamicInput {
public:
    explicit DynamicInput(SnapOverlay* overlay) : overlay_(overlay) {}
    DynamicInput(const DynamicInput&) = delete;
    DynamicInput& operator=(const DynamicInput&) = delete;

    void Update(int32_t, int32_t, const Point2d&) {}
    void Draw(ViewTransform&, DisplayDevice&) {}
    SnapOverlay* Overlay() const { return overlay_; }

    // ---- The input request's side ----
    // Forgets the request's base point, the mode and whatever was typed; hides the fields.
    void Reset()
    {
        hasRequestBase_ = false;
        hasReference_ = false;
        mode_ = 0;
        shown_ = false;
    }
    void Show() { shown_ = true; }
    bool IsShown() const { return shown_; }
    void SetRequestBase(const Point2d& base)
    {
        requestBase_ = base;
        hasRequestBase_ = true;
    }
    // 0 point, 1 corner, 4 distance or angle, 5 number, 6 text, 7 keyword.
    void SetMode(int32_t mode) { mode_ = mode; }
    int32_t Mode() const { return mode_; }
    // The point that a relative typed point is added to: the reference point when one was taken,
    // otherwise the request's base; false when there is neither.
    bool GetBasePoint(Point2d& base) const
    {
        if (hasReference_) {
            base = reference_;
            return true;
        }
        if (!hasRequestBase_)
            return false;
        base = requestBase_;
        return true;
    }

    // ---- The message filter's side ----
    // A Ctrl-click: relative input counts from this point until the request ends.
    void SetReferencePoint(const Point2d& point)
    {
        reference_ = point;
        hasReference_ = true;
    }
    // Constrains the cursor point by the values committed in the fields; false when none are.
    bool ApplyToCursor(Point2d&) const { return false; }
    // True while the user has typed into the fields.
    bool HasTypedText() const { return false; }
    std::string GetTypedText() const { return {}; }
    void CancelTyping() {}
    // The point the typed fields give (point and corner requests); false when they give none.
    bool GetPointAnswer(Point2d&) const { return false; }
    // The point the typed length and angle give (distance and angle requests).
    bool GetValueAnswer(Point2d&) const { return false; }
    void ClearValues() {}
    void ToggleCoordinateMode() {}
    void NextField() {}
    void CommitFirstField() {}
    void CommitLength() {}

private:
    SnapOverlay* overlay_;
    Point2d requestBase_;
    bool hasRequestBase_ = false;
    Point2d reference_;
    bool hasReference_ = false;
    int32_t mode_ = 0;
    bool shown_ = false;
};
