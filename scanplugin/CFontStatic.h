// A static text of the plug-in's dialogs that paints itself in its own font, colour and alignment:
// step titles, prompts and read-outs.
#pragma once

#include <QLabel>

#include <cstdint>

class CFontStatic : public QLabel {
    Q_OBJECT
public:
    static constexpr int kBold = 0x01, kItalic = 0x02, kUnderline = 0x04, kStrikeOut = 0x08, kAntialiased = 0x10;
    static constexpr int kCentre = 0x20, kLeft = 0x40, kRight = 0x80;

    explicit CFontStatic(QWidget* parent = nullptr);

    // Face, height (pixels), colour (0x00BBGGRR) and style flags; a style once set stays set, the
    // alignment follows each call (centre, else right, else left).
    void SetFont(const QString& face, int height, uint32_t colour, int flags);
    void SetBackColour(uint32_t colour);

    bool IsBold() const { return bold_; }
    bool IsCentred() const { return alignCentre_; }
    bool IsRightAligned() const { return alignRight_; }
    QFont PaintFont() const;
    uint32_t TextColour() const { return textColour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool bold_ = false, italic_ = false, underline_ = false, strikeOut_ = false, antialiased_ = false;
    bool ownBackground_ = false;
    bool alignCentre_ = false, alignLeft_ = true, alignRight_ = false;
    QString faceName_ = QStringLiteral("MS Sans Serif");
    uint32_t textColour_ = 0;
    uint32_t backColour_ = 0;
    int height_ = 8;
};
