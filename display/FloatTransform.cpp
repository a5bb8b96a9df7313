/*
 * Narrows the view parameters to single precision and derives every size threshold from one value,
 * so all size tests compare in pixels of the current scale. NearlyEquals compares only the six
 * matrix entries, with a fixed tolerance.
 */
#include "display/FloatTransform.h"

#include <cmath>

void FloatTransform::Init(double a_, double b_, double c_, double d_, double e_, double f_, double scale_,
                          double windowLeft, double windowBottom, double windowRight, double windowTop)
{
    a = static_cast<float>(a_);
    b = static_cast<float>(b_);
    c = static_cast<float>(c_);
    d = static_cast<float>(d_);
    e = static_cast<float>(e_);
    f = static_cast<float>(f_);
    scale = static_cast<float>(scale_);

    // Example: scale 2 gives inverse 0.5 and h 0.495, so dotSize 0.99, boxSize 1.485 and fillSize
    // 2.475; a scale of 0 or below is clamped, which keeps the division finite.
    const float usedScale = scale <= 0.0001f ? 0.0001f : scale;
    const float inverse = 1.0f / usedScale;
    const float h = inverse * 0.99f;
    tolerance = h;
    pixelSize = h;
    dotSize = 2.0f * h;
    boxSize = 3.0f * h;
    spareSize = 4.0f * h;
    fillSize = 5.0f * h;

    yMax = static_cast<float>(windowTop);
    xMin = static_cast<float>(windowLeft);
    xMax = static_cast<float>(windowRight);
    yMin = static_cast<float>(windowBottom);
}

bool FloatTransform::NearlyEquals(const FloatTransform& other) const
{
    // c and f are pixel offsets, so for them 0.01 means a hundredth of a pixel.
    const auto near = [](float p, float q) { return std::fabs(p - q) <= 0.01f; };
    return near(a, other.a) && near(b, other.b) && near(c, other.c) && near(d, other.d) && near(e, other.e)
        && near(f, other.f);
}
