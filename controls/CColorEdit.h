// An edit with its own text, text-background and background colours, an optional character filter
// and an operation that appends a line and scrolls to it.
//
// The number fields of the tracing preferences and of the print configuration filter their keys
// with FilterSignedReal or FilterUnsignedReal; the Set Parameter dialog colours one edit and appends
// its lines to a multi-line one. Single-line unless SetMultiLine is given (the dialog template's
// multi-line style): a single-line edit leaves Enter to its dialog. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QPlainTextEdit>

#include <cstdint>

class CColorEdit;

// Called for every typed character with copies of the character, the repeat count and the key
// flags, which it may change; a character set to 0 drops the key.
using EditCharFilter = void (*)(void* context, CColorEdit* edit, int32_t* character, uint32_t* repeat,
                                uint32_t* flags);

// Digits, ".", "-" and backspace; a second "." or "-" is dropped.
void FilterSignedReal(void* context, CColorEdit* edit, int32_t* character, uint32_t* repeat, uint32_t* flags);
// Digits, "." and backspace; a second "." is dropped.
void FilterUnsignedReal(void* context, CColorEdit* edit, int32_t* character, uint32_t* repeat, uint32_t* flags);

class CColorEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr COLORREF kNoTextBackColor = 0xFFFFFFFF;  // the background colour is used

    explicit CColorEdit(QWidget* parent = nullptr);

    void SetMultiLine(bool multiLine);
    bool IsMultiLine() const { return multiLine_; }

    // Each returns the previous colour and repaints.
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetTextBackColor(COLORREF colour);
    COLORREF SetBackColor(COLORREF colour);
    COLORREF GetTextColor() const { return textColour_; }
    COLORREF GetTextBackColor() const { return textBackColour_; }
    COLORREF GetBackColor() const { return backColour_; }

    // A null filter removes it.
    void SetCharFilter(void* context, EditCharFilter filter);
    // Appends the text on a new line (no line break in an empty edit) and scrolls to it.
    void AppendLine(const QString& text);

    QString Text() const { return toPlainText(); }
    void SetText(const QString& text) { setPlainText(text); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyColours();
    void TypeCharacter(int32_t character, QKeyEvent* original);

    void* filterContext_ = nullptr;
    EditCharFilter filter_ = nullptr;
    COLORREF backColour_;
    COLORREF textBackColour_ = kNoTextBackColor;
    COLORREF textColour_;
    bool multiLine_ = false;
};
