// Edits whose background is light green while they have the focus and white otherwise, and the
// numeric one of them with a keyboard filter for numbers.
//
// The raster pages and dialogs (filter template, raster information, resample, threshold) use
// CFocusEdit; the brightness and contrast page and the filter template page use CNumberEdit.
// Read-only edits keep the default colours. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QLineEdit>

#include <cstdint>

// The program-wide pair of background colours of the focus edits.
struct FocusBrushes {
    COLORREF normal = 0xFFFFFF;
    COLORREF focus = MakeColorRef(210, 255, 210);
};
const FocusBrushes& GetFocusBrushes();

class CFocusEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CFocusEdit(QWidget* parent = nullptr);
    // The background the edit shows now (the normal or the focus colour).
    COLORREF CurrentBackColor() const { return current_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UseBackground(COLORREF colour);

    COLORREF current_;
};

class CNumberEdit : public CFocusEdit {
    Q_OBJECT
public:
    explicit CNumberEdit(QWidget* parent = nullptr);

    // The text read as atoi and atof read it (0 when it does not start with a number).
    int GetInt() const;
    double GetDouble() const;
    // The number formatted with the caller's printf format ("%d", "%.2f") as the text.
    void SetInt(const char* format, int value);
    void SetDouble(const char* format, double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
