/*
 * Loads a picture strip that holds four faces of equal width and draws one face at a time, leaving
 * out one colour. Each load takes the sizes again, so DrawState always cuts faces from the newest
 * strip.
 */
#include "scanplugin/CKbcBmp.h"

#include "scanplugin/CDib.h"

#include <QPainter>

using namespace kesptools;

bool CKbcBmp::LoadFromResource(int id, const QString& type)
{
    const bool loaded = picture_.LoadFromResource(id, type);
    TakeSize();
    return loaded;
}

bool CKbcBmp::LoadFromFile(const QString& path)
{
    const bool loaded = picture_.LoadFromFile(path);
    TakeSize();
    return loaded;
}

void CKbcBmp::TakeSize()
{
    stripWidth_ = picture_.GetWidth();
    height_ = picture_.GetHeight();
    // Integer division: a 102-pixel strip gives faces 25 pixels wide, and its last 2 columns are
    // never drawn. A strip under 4 pixels wide gives width 0, which DrawState treats as nothing to
    // draw.
    faceWidth_ = stripWidth_ / 4;
}

void CKbcBmp::DrawState(QPainter& dc, int face, int x, int y, uint32_t transparent) const
{
    if (faceWidth_ <= 0 || height_ <= 0)
        return;
    const QImage faceImage = picture_.Picture().copy(face * faceWidth_, 0, faceWidth_, height_);
    BlitBitmapTransparent(dc, faceImage, x, y, transparent);
}
