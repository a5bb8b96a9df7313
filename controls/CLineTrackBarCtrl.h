// A thin horizontal slider: a coloured track line with ticks at both ends and at the initial value,
// and a triangular thumb below it. It mirrors its position as a number into a buddy control of the
// parent dialog and reports every change made through SetPos (so every drag) by the change callback.
//
// The brightness and contrast page holds two of them, each with one slider (the range -100..100,
// one pixel per step) and the edit beside it as buddy; typed numbers come back through SetPos.
// A control holds one slider in this program: a further AddSlider appends its record and resizes the
// window to it, while drawing and positions stay on the first record. GUI thread only.
#pragma once

#include "drawing/ColorRef.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

// One slider's range, position and buddy.
struct TrackSlider {
    COLORREF colour = 0;
    int32_t min = 0;
    int32_t max = 0;
    int32_t initial = 0;
    int32_t position = 0;
    int32_t step = 1;         // pixels per position unit, at least 1
    int32_t noBuddyText = 0;  // non-zero: the buddy's text is never written
    int32_t focusBuddy = 0;   // 1: a press on the slider gives the focus to the buddy
    QWidget* buddy = nullptr;
};

// The track's left end: position min lies at x = 5.
constexpr int kTrackBarMargin = 5;
// Width of the window for a slider: the range in pixels and 11 pixels for the thumb at both ends.
int TrackBarWindowWidth(const TrackSlider& slider);
// The x of a position on the track.
int TrackBarXOfPosition(const TrackSlider& slider, int32_t position);
// The position under client x: (x - 5) / step + min, truncated toward zero and clamped to min..max.
int32_t TrackBarPositionAtX(const TrackSlider& slider, int x);

class CLineTrackBarCtrl : public QWidget {
    Q_OBJECT
public:
    using ChangeCallback = void (*)(void* context, CLineTrackBarCtrl* control);
    static constexpr int kHeight = 15;

    explicit CLineTrackBarCtrl(QWidget* parent = nullptr);
    ~CLineTrackBarCtrl() override;

    // Adds a slider whose buddy is the parent's control with that id (-1: none), sizes the window to
    // it and writes the buddy text. Returns 1, or 0 when the record cannot be added.
    int AddSlider(int buddyId, COLORREF colour, int32_t min, int32_t initial, int32_t max, int32_t step,
                  int32_t focusBuddy, int32_t noBuddyText);
    // Clamps to the range; a new position is drawn, written into the buddy and reported.
    void SetPos(int32_t value);
    int32_t GetPos() const;

    const TrackSlider* CurrentSlider() const { return current_; }
    const QImage& Picture() const { return picture_; }

    void* changeContext = nullptr;
    ChangeCallback changeCallback = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawPicture();
    void WriteBuddyText();

    QImage picture_;  // the memory bitmap, made at the first drawing
    std::vector<std::unique_ptr<TrackSlider>> sliders_;
    TrackSlider* current_ = nullptr;
    bool dragging_ = false;
};
