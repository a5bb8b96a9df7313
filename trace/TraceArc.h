// An arc of a trace: counter-clockwise from the start angle to the end angle on the circle of its
// base class. The start angle lies in [0, 2*pi]; the end angle is never below it (it may exceed
// 2*pi). The end points are kept up to date by the angle setters.
#pragma once

#include "trace/TraceCircle.h"

class TraceArc : public TraceCircle {
public:
    TraceArc();

    void SetStartAngle(double angle);
    void SetEndAngle(double angle);
    // Recomputes the end points from centre, radius and angles.
    void UpdateEndPoints();
    // The point at the mean of start and end angle.
    void GetMidPoint(double& x, double& y) const;
    // Whether this arc and the other continue each other on one circle (ends within the connect
    // distance of the live settings); gives the merged circle's centre, radius and angles. When both
    // pairs of ends touch, both angles are 0 and the caller makes a circle.
    bool TryMerge(const TraceArc& other, Point3d& mergedCentre, double& mergedRadius, double& mergedStart,
                  double& mergedEnd) const;

    bool GetBoundingBox(TraceBox* accumulate, TraceBox& out) override;
    bool CopyFrom(const TracePrimitive& source) override;
    TracePrimitive* Clone() const override;

    double startAngle = 0.0;
    double endAngle = 0.0;
    Point3d startPoint;
    Point3d endPoint;

private:
    void NormalizeAngles();
};

// A new arc; null when out of memory.
TraceArc* MakeArc(const Point3d& centre, double radius, double startAngle, double endAngle);
