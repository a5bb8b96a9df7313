// An edit with its own font (face, size, weight, italic, underline, character set), text and
// background colours, and a two-colour frame around it that shows whether it has the focus.
//
// The dynamic-input box of the drawing view derives from it. The font is made by ApplyFont only
// (the setters of size, style and face call it); until then the edit has its parent's font. The
// colour setters do not repaint. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QFont>
#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <utility>

class CFontEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxFaceLength = 31;
    static constexpr uint8_t kGb2312Charset = 134;

    explicit CFontEdit(QWidget* parent = nullptr);

    CFontEdit& SetTextColor(COLORREF colour);
    void SetBackColor(COLORREF colour);
    COLORREF GetTextColor() const { return textColour_; }
    COLORREF GetBackColor() const { return backColour_; }
    // Tenths of a point.
    void SetPointSize(int32_t tenths);
    void SetStyle(bool italic, bool bold, bool underline);
    // At most 31 characters of the face are used.
    void SetFace(const QString& face, uint8_t characterSet);
    // Makes the font from the stored values and gives it to the edit.
    void ApplyFont();

    int32_t PointSize() const { return size_; }
    const QString& Face() const { return face_; }
    uint8_t CharacterSet() const { return characterSet_; }
    bool HasFocusFlag() const { return hasFocus_; }
    // The frame's inner and outer colours for a state.
    static std::pair<COLORREF, COLORREF> FocusFrameColors(bool enabled, bool focusFrame, bool focused);

    // Chooses the frame colours (focused and not focused) over the plain ones.
    bool focusFrame = false;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyColours();

    int32_t size_ = 90;
    COLORREF textColour_ = 0;
    COLORREF backColour_ = 0xFFFFFF;
    bool italic_ = false;
    bool bold_ = false;
    bool underline_ = false;
    bool hasFocus_ = false;
    QString face_ = QStringLiteral("Arial");
    uint8_t characterSet_ = kGb2312Charset;
};
