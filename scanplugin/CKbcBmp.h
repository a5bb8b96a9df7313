// One picture strip: four faces of equal width side by side, of which one is drawn at a time with
// one colour left out.
#pragma once

#include "scanplugin/CIPicture.h"

#include <cstdint>

class QPainter;

class CKbcBmp {
public:
    bool LoadFromResource(int id, const QString& type);
    bool LoadFromFile(const QString& path);
    // Draws face `face` (columns face x faceWidth onward) at (x, y); pixels of exactly the
    // transparent colour (0x00BBGGRR) let what is drawn there show through.
    void DrawState(QPainter& dc, int face, int x, int y, uint32_t transparent) const;
    int GetFrameWidth() const { return faceWidth_; }
    int GetHeight() const { return height_; }

private:
    void TakeSize();

    CIPicture picture_;
    int stripWidth_ = 0;
    int height_ = 0;
    int faceWidth_ = 0;
};
