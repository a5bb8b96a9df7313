// An edit of the tracing dialogs with its own colours, a per-character filter supplied by the owner,
// and a lock that still lets the text be selected; CFilterComboBox puts one in its edit part.
//
// The filter is a (context, function) pair, the context first. GUI thread only; the filter runs inside
// the edit's key handling.
#pragma once

#include "drawing/ColorRef.h"

#include <QLineEdit>

#include <cstdint>

class CLockableEdit;

// Called for every typed character with the character code, the repeat count and the key flags, which
// it may change in place; a character set to 0 is swallowed. The result is not used.
using CharFilterProc = void (*)(void* context, CLockableEdit* edit, uint32_t* character, uint32_t* repeat,
                                uint32_t* flags);

// '0'-'9' and backspace.
void FilterDigits(void* context, CLockableEdit* edit, uint32_t* character, uint32_t* repeat, uint32_t* flags);
// Digits, backspace and the user's decimal separator while the text has none yet.
void FilterUnsignedDecimal(void* context, CLockableEdit* edit, uint32_t* character, uint32_t* repeat,
                           uint32_t* flags);
// As above, and '-' while the text has none yet (at any position).
void FilterSignedDecimal(void* context, CLockableEdit* edit, uint32_t* character, uint32_t* repeat,
                         uint32_t* flags);

class CLockableEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr COLORREF kNoColor = 0xFFFFFFFF;

    explicit CLockableEdit(QWidget* parent = nullptr);
    ~CLockableEdit() override;

    // A null filter turns filtering off.
    void SetCharFilter(void* context, CharFilterProc filter);
    // Locked: typing, deleting, inserting, pasting and undo are refused and there is no context menu;
    // the caret moves and text can be selected and copied.
    void SetLocked(bool locked);
    bool IsLocked() const { return locked_; }

    // Each returns the previous colour. The text background kNoColor means the background colour.
    COLORREF SetBkColor(COLORREF color);
    COLORREF SetTextBkColor(COLORREF color);
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetBkColor() const { return background_; }
    COLORREF GetTextBkColor() const { return textBackground_; }
    COLORREF GetTextColor() const { return text_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ApplyColors();

    bool locked_ = false;
    void* filterContext_ = nullptr;
    CharFilterProc filter_ = nullptr;
    COLORREF background_;
    COLORREF textBackground_ = kNoColor;
    COLORREF text_;
};

