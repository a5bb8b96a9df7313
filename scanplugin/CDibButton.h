// An owner-drawn button that shows a bitmap of the plug-in's resources, optionally with its caption
// beside it, flat unless the mouse is over it, and optionally a check button.
#pragma once

#include <QAbstractButton>
#include <QImage>

#include <cstdint>

class CDibButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CDibButton(QWidget* parent = nullptr);

    // Each setter returns the previous value and redraws when the value changed. Bitmaps are the
    // resources ":/kesptools/BITMAP/<id>"; the setters answer the previous id (0 for none).
    int SetBitmap(int id);
    int SetDisabledBitmap(int id);
    int SetTransparent(int transparent);
    uint32_t SetTransparentColor(uint32_t colour);
    int ShowText(int show);
    int SetCheckStyle(int style);
    int SetChecked(int checked);
    int SetFlat(int flat);
    short SetAlignment(short alignment);
    short SetGap(short gap);
    uint32_t SetTextColor(uint32_t colour);
    uint32_t SetBackColor(uint32_t colour);

    int GetChecked() const { return checked_; }
    bool IsMouseOver() const { return mouseOver_ != 0; }
    // Where the image is drawn now (widget coordinates); empty without an image.
    QRect ImageRect() const;
    bool IsPressedLook() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    template <typename T>
    T Change(T& member, T value);
    const QImage& ChosenImage() const;
    void Layout(QRect& imageRect, QRect& textRect) const;

    QImage normal_, disabled_;
    int normalId_ = 0, disabledId_ = 0;
    int checked_ = 0;
    int toggles_ = 0;
    short alignment_ = 1;
    short gap_ = 4;
    int transparent_ = 1;
    uint32_t transparentColour_ = 0;
    int showText_ = 0;
    uint32_t textColour_;
    int checkStyle_ = 0;
    int flat_ = 1;
    int mouseOver_ = 0;
    uint32_t background_;
    int savedChecked_ = 0;
};
