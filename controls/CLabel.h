// A static text in its own font and colours, or a bitmap instead of the text, with its own cursor
// and an optionally transparent background.
//
// The about dialog shows coloured lines with it (one underlined, with a hand cursor); raster and
// tracing dialogs show texts and bitmaps. The font setters do not repaint: owners call them before
// the label is shown, or repaint it. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QCursor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

// DrawText format bits that a label's text format may hold.
namespace DrawTextFormat {
constexpr uint32_t kLeft = 0x0000;
constexpr uint32_t kCenter = 0x0001;
constexpr uint32_t kRight = 0x0002;
constexpr uint32_t kVCenter = 0x0004;
constexpr uint32_t kBottom = 0x0008;
constexpr uint32_t kSingleLine = 0x0020;
}

// The Qt alignment of a single-line DrawText format.
Qt::Alignment AlignmentOfTextFormat(uint32_t format);

class CLabel : public QWidget {
    Q_OBJECT
public:
    explicit CLabel(QWidget* parent = nullptr);
    ~CLabel() override;

    // A bitmap of the program's resources (a Qt resource path or a file); false leaves none.
    bool LoadBitmap(const QString& resourceName);
    const QPixmap& Bitmap() const { return bitmap_; }

    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBackColor(COLORREF colour);
    COLORREF GetTextColor() const { return textColour_; }
    COLORREF GetBackColor() const { return backColour_; }
    // The cursor over the label; Qt::BlankCursor hides the pointer (an empty cursor handle).
    CLabel& SetCursor(const QCursor& cursor);
    uint8_t SetTransparent(uint8_t transparent);
    int32_t SetFontHeight(int32_t height);
    QString SetFaceName(const QString& face);
    int32_t SetBold(int32_t bold);
    int32_t SetItalic(int32_t italic);
    uint32_t SetTextFormat(uint32_t format);
    // The font the text is drawn with.
    QFont TextFont() const;

    int32_t underline = 0;
    int32_t bitmapMode = 0;
    int32_t bitmapTransparent = 0;  // leave black out of the bitmap

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    COLORREF backColour_ = 0;
    COLORREF textColour_ = 0;
    uint8_t transparent_ = 0;
    int32_t fontHeight_ = 15;
    QString face_ = QStringLiteral("Tahoma");
    int32_t bold_ = 0;
    int32_t italic_ = 0;
    uint32_t textFormat_ = DrawTextFormat::kVCenter;
    QPixmap bitmap_;
};
