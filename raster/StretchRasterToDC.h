// Paints a rectangle of a RasterImage, scaled, through a QPainter.
#pragma once

class QPainter;
class QRect;
class RasterImage;

// source: image pixels counted from the top-left corner; destination: the painter's logical
// units. Scaling picks whole pixels (shrinking drops rows and columns instead of blending them).
// False when the image is null or empty.
bool StretchRasterToDC(const RasterImage* image, const QRect& source, QPainter* painter, const QRect& destination);
