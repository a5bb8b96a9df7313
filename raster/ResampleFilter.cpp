/*
 * Gives the weight of each resampling kernel at a signed distance in source pixels, zero from the
 * support its class passes to the base. The factory maps dialog indices to kernels.
 */
#include "raster/ResampleFilter.h"

#include <cmath>

namespace {

float Sinc(float t)
{
    // Normalised sinc, sin(πt)/(πt); t = 0 is handled apart to avoid 0/0.
    if (t == 0.0f)
        return 1.0f;
    t *= 3.1415927f;
    return std::sin(t) / t;
}

} // namespace

float TriangleFilter::Evaluate(float x) const
{
    const float a = std::fabs(x);
    return a < 1.0f ? 1.0f - a : 0.0f;
}

float BoxFilter::Evaluate(float x) const
{
    // Half-open, so a sample exactly halfway is counted once: x = 0.5 weighs 1 and x = -0.5 weighs
    // 0.
    return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f;
}

float HermiteFilter::Evaluate(float x) const
{
    const float a = std::fabs(x);
    // Falls from 1 at 0 to 0 at 1 with flat ends; a = 0.5 gives 0.25 - 0.75 + 1 = 0.5.
    return a < 1.0f ? 2.0f * a * a * a - 3.0f * a * a + 1.0f : 0.0f;
}

float BellFilter::Evaluate(float x) const
{
    const float a = std::fabs(x);
    // The pieces meet at a = 0.5: 0.75 - 0.25 and 0.5 × 1² both give 0.5.
    if (a < 0.5f)
        return 0.75f - a * a;
    if (a < 1.5f) {
        const float t = a - 1.5f;
        return 0.5f * t * t;
    }
    return 0.0f;
}

float BSplineFilter::Evaluate(float x) const
{
    const float a = std::fabs(x);
    // At a = 1 both pieces give 1/6, and the peak at 0 is 2/3.
    if (a < 1.0f)
        return 0.5f * a * a * a - a * a + 2.0f / 3.0f;
    if (a < 2.0f) {
        const float t = 2.0f - a;
        return t * t * t / 6.0f;
    }
    return 0.0f;
}

float Lanczos3Filter::Evaluate(float x) const
{
    const float a = std::fabs(x);
    // Zero at every nonzero whole distance below 3, so source pixels that fall exactly on a target
    // keep their value.
    return a < 3.0f ? Sinc(a) * Sinc(a / 3.0f) : 0.0f;
}

float MitchellFilter::Evaluate(float x) const
{
    const float a = std::fabs(x);
    // Peak (16/3)/6 = 8/9 at 0; at a = 1 both pieces give 1/18, and the outer one reaches 0 at a =
    // 2.
    if (a < 1.0f)
        return (7.0f * a * a * a - 12.0f * a * a + 16.0f / 3.0f) / 6.0f;
    if (a < 2.0f)
        return (-(7.0f / 3.0f) * a * a * a + 12.0f * a * a - 20.0f * a + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

std::unique_ptr<ResampleFilter> MakeResampleFilter(int index)
{
    switch (index) {
    case 0: return std::make_unique<TriangleFilter>();
    case 1: return std::make_unique<BoxFilter>();
    case 2: return std::make_unique<HermiteFilter>();
    case 3: return std::make_unique<BellFilter>();
    case 4: return std::make_unique<BSplineFilter>();
    case 5: return std::make_unique<Lanczos3Filter>();
    case 6: return std::make_unique<MitchellFilter>();
    // Callers must check for null, since any index outside 0 .. 6 gives none.
    default: return nullptr;
    }
}
