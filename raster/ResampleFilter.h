// Reconstruction filters of the resampling, in the order of the resample dialog's filter list.
#pragma once

#include <memory>

class ResampleFilter {
public:
    virtual ~ResampleFilter() = default;
    // The half width beyond which the filter is 0.
    float Support() const { return support_; }
    // The weight at distance x (in source pixels).
    virtual float Evaluate(float x) const = 0;

protected:
    explicit ResampleFilter(float support) : support_(support) {}

private:
    float support_;
};

class TriangleFilter : public ResampleFilter {
public:
    TriangleFilter() : ResampleFilter(1.0f) {}
    float Evaluate(float x) const override;
};

class BoxFilter : public ResampleFilter {
public:
    BoxFilter() : ResampleFilter(0.5f) {}
    float Evaluate(float x) const override;
};

class HermiteFilter : public ResampleFilter {
public:
    HermiteFilter() : ResampleFilter(1.0f) {}
    float Evaluate(float x) const override;
};

class BellFilter : public ResampleFilter {
public:
    BellFilter() : ResampleFilter(1.5f) {}
    float Evaluate(float x) const override;
};

class BSplineFilter : public ResampleFilter {
public:
    BSplineFilter() : ResampleFilter(2.0f) {}
    float Evaluate(float x) const override;
};

class Lanczos3Filter : public ResampleFilter {
public:
    Lanczos3Filter() : ResampleFilter(3.0f) {}
    float Evaluate(float x) const override;
};

// Mitchell-Netravali cubic with B = C = 1/3.
class MitchellFilter : public ResampleFilter {
public:
    MitchellFilter() : ResampleFilter(2.0f) {}
    float Evaluate(float x) const override;
};

constexpr int kResampleFilterCount = 7;

// The filter of a dialog index 0 .. 6 (triangle, box, Hermite, bell, B-spline, Lanczos3,
// Mitchell); null for any other index.
std::unique_ptr<ResampleFilter> MakeResampleFilter(int index);
