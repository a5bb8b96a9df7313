// The edit window of the dynamic input as the engine sees it: a small box in the drawing view that
// shows the current value of a field and takes what the user types.
//
// The shell's drawing view owns the widget (CDynamicInputEdit) and hands it to DynamicInput::AttachEdit;
// the engine never includes widget headers, so it reaches the box only through this interface.
// GUI thread only, like the view.
#pragma once

#include <cstdint>
#include <string>

class DynamicInputBox {
public:
    virtual ~DynamicInputBox() = default;

    virtual std::string Text() const = 0;
    // Sets the text and fits the box's width to it (at least 80 and at most 500 pixels, less when the
    // view is narrower); the box keeps its position and height.
    virtual void SetTextAndFit(const std::string& text) = 0;
    // Selects all the text (so that typing replaces it) and scrolls the caret into view.
    virtual void SelectAllText() = 0;

    // The user has typed or deleted since the last commit, cancel or reset.
    virtual bool TypedText() const = 0;
    virtual void SetTypedText(bool typed) = 0;
    // Comma, "<" and Tab are field commands and a blank acts as Enter.
    virtual bool Numeric() const = 0;
    virtual void SetNumeric(bool numeric) = 0;
    // With the numeric flag off: a blank is typed into the box instead of acting as Enter.
    virtual void SetBlankLiteral(bool literal) = 0;

    // White background and the box's own font applied again.
    virtual void RestoreLook() = 0;
    // The box's rectangle in view pixels.
    virtual void GetRect(int32_t& left, int32_t& top, int32_t& width, int32_t& height) const = 0;
    // Resizes without repainting, keeping the position.
    virtual void SetSize(int32_t width, int32_t height) = 0;
    virtual void MoveTo(int32_t left, int32_t top) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void Focus() = 0;
    // Gives the focus to the box's parent, the drawing view.
    virtual void FocusView() = 0;
    // A message box over the view (a value that does not parse).
    virtual void ShowError(const std::string& text) = 0;
};
