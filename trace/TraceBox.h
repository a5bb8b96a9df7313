// The box record of the trace primitives: minimum x, maximum x, minimum y, maximum y, in this order.
#pragma once

struct TraceBox {
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;

    // The box of a single point.
    void SetPoint(double x, double y)
    {
        minX = maxX = x;
        minY = maxY = y;
    }

    void Include(double x, double y)
    {
        if (x < minX)
            minX = x;
        if (x > maxX)
            maxX = x;
        if (y < minY)
            minY = y;
        if (y > maxY)
            maxY = y;
    }

    void Include(const TraceBox& other)
    {
        Include(other.minX, other.minY);
        Include(other.maxX, other.maxY);
    }

    // Whether the two closed boxes have a common point.
    bool Overlaps(const TraceBox& other) const
    {
        return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
    }
};
