// The edit box of the dynamic input: a child of the drawing view that follows the cursor, shows the
// value of the active field and takes typed values (the engine's DynamicInput holds the state).
//
// The view creates it hidden (control id 2002, rectangle 10,10-90,45) when it is created and hands
// it to DynamicInput::AttachEdit whenever it is sized. The keys that are field commands, Enter, Esc,
// the function keys, Tab, Shift and Ctrl go to the view (its MessageTarget) at once, which passes
// them to the message filter. GUI thread only.
#pragma once

#include "controls/CFontEdit.h"
#include "engine/DynamicInputBox.h"

class CDynamicInputEdit : public CFontEdit, public DynamicInputBox {
    Q_OBJECT
public:
    static constexpr int kControlId = 2002;
    static constexpr int kMinWidth = 80;
    static constexpr int kMaxWidth = 500;

    explicit CDynamicInputEdit(QWidget* view = nullptr);

    // The width the box takes for a text: its width in the view's font plus 5, at least 80 pixels
    // (0.8 of the view's width when the view is narrower), at most 500.
    int FittedWidth(const QString& text) const;
    bool BlankLiteral() const { return blankLiteral_; }

    // DynamicInputBox
    std::string Text() const override;
    void SetTextAndFit(const std::string& text) override;
    void SelectAllText() override;
    bool TypedText() const override { return typedText_; }
    void SetTypedText(bool typed) override { typedText_ = typed; }
    bool Numeric() const override { return numeric_; }
    void SetNumeric(bool numeric) override { numeric_ = numeric; }
    void SetBlankLiteral(bool literal) override { blankLiteral_ = literal; }
    void RestoreLook() override;
    void GetRect(int32_t& left, int32_t& top, int32_t& width, int32_t& height) const override;
    void SetSize(int32_t width, int32_t height) override;
    void MoveTo(int32_t left, int32_t top) override;
    void SetVisible(bool visible) override;
    void Focus() override;
    void FocusView() override;
    void ShowError(const std::string& text) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The view handles the message at once, in the order of the keys.
    void TellView(uint32_t msg, uintptr_t wParam);
    // Handles a typed character; false leaves it to the edit.
    bool OnChar(int32_t character);
    // Handles the key before the edit sees it; true when it is used up.
    bool OnKeyDown(QKeyEvent* event);
    void FitToText();

    bool typedText_ = false;
    bool numeric_ = true;
    bool blankLiteral_ = false;
};
