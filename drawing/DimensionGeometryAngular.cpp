// The angular kind of DimensionGeometry: from two lines and a location point it finds the vertex,
// decides in which of the four angles around it the user placed the dimension, and builds the
// extension lines, the dimension arc, two arrows and the angle text.
#include "drawing/DimensionGeometry.h"

#include "drawing/Angle.h"
#include "drawing/Geometry.h"
#include "drawing/Intersections.h"
#include "drawing/Preference.h"
#include "drawing/StringHelpers.h"

#include <cmath>

namespace {

// The point `distance` away from `from` in the direction `angle` (radians, counter-clockwise from
// +x); a negative distance goes the opposite way.
Point2d Along(const Point2d& from, double distance, double angle)
{
    return Point2d(from.x + distance * std::cos(angle), from.y + distance * std::sin(angle));
}

// Into (-1e-7, 2 pi + 1e-7] by whole turns.
double WrapTurn(double angle)
{
    // Whole turns are added or taken off one at a time, e.g. -3 pi / 2 becomes pi / 2, and 2 pi
    // itself is kept rather than folded to 0.
    while (angle < -kGeometryTolerance)
        angle += kTwoPi;
    while (angle > kTwoPi + kGeometryTolerance)
        angle -= kTwoPi;
    return angle;
}

}  // namespace

void DimensionGeometry::GenerateAngular(int16_t code, const Sizes& s)
{
    // Emptied first, so parallel lines, which have no vertex, leave the dimension with nothing
    // drawn.
    primitives.RemoveAll();
    const Point2d& p12 = DefPoint(12);
    const Point2d& p13 = DefPoint(13);
    const Point2d& p14 = DefPoint(14);
    const Point2d& p15 = DefPoint(15);
    Point2d vertex;
    if (!IntersectLines(p13, p15, p14, p12, kLinesUnlimited, vertex))
        return;
    const double r12 = PointDistance(vertex, p12);
    const double r13 = PointDistance(vertex, p13);
    const double r14 = PointDistance(vertex, p14);
    const double r15 = PointDistance(vertex, p15);

    const double v = VectorAngle(vertex, p15);
    const double w = VectorAngle(vertex, p12);
    const Point2d& location = code == 11 ? DefPoint(11) : DefPoint(10);
    const double l = VectorAngle(vertex, location);
    // v and w are the directions toward p15 and toward p12; sweep is the counter-clockwise angle
    // from v to w, and f0 is the angle from v to the location, both in [0, 2 pi].
    const double sweep = WrapTurn(w - v);
    const double f0 = WrapTurn(l - v);
    // With the text point as input, the arc runs h/2 + g inside it, which undoes the text
    // placement made further below.
    const double radius = code == 11 ? PointDistance(DefPoint(11), vertex) - s.g - s.h / 2.0
                                     : PointDistance(DefPoint(10), vertex);
    // When both lines start at one point, only extensions past their far ends are drawn.
    const bool together = ArePointsClose(p13, p14);
    const double e = s.e;
    const double o = s.o;

    // The extension of the first or second line: from its near end toward the vertex when the arc
    // lies inside the line, from its far end outward when the arc lies beyond it, none otherwise.
    auto extendFirst = [&] {
        if (o + radius < r13)
            AddLine(Along(p13, o, v - kPi), Along(vertex, radius - e, v));
        else if (radius > o + r15)
            AddLine(Along(p15, o, v), Along(vertex, e + radius, v));
    };
    auto extendSecond = [&] {
        if (o + radius < r14)
            AddLine(Along(p14, o, w - kPi), Along(vertex, radius - e, w));
        else if (radius > o + r12)
            AddLine(Along(p12, o, w), Along(vertex, e + radius, w));
    };

    // The four angles around the vertex are tried counter-clockwise from v; e.g. with v = 0 and w
    // = 60 degrees, a location at 100 degrees gives pos 2 (120 degrees, text at 120) and one at
    // 200 degrees gives pos 3 (60 degrees, text at 210).
    double textAngle, arcPointAngle, measured;
    if (f0 <= sweep) {
        textAngle = v + sweep / 2.0;
        arcPointAngle = textAngle - sweep / 4.0;
        measured = sweep;
        pos = 1;
        if (together) {
            if (radius > o + r15)
                AddLine(Along(vertex, e + radius, v), Along(p15, o, v));
            if (radius > o + r12)
                AddLine(Along(vertex, e + radius, w), Along(p12, o, w));
        } else {
            extendFirst();
            extendSecond();
        }
        AddArc(vertex, radius, v, w);
        AddArrow(Along(vertex, radius, v), v + kHalfPi);
        AddArrow(Along(vertex, radius, w), w - kHalfPi);
    } else if (together) {
        textAngle = w + (kTwoPi - sweep) / 2.0;
        arcPointAngle = textAngle - (kTwoPi - sweep) / 4.0;
        measured = kTwoPi - sweep;
        pos = 2;
        if (radius > o + r15)
            AddLine(Along(vertex, e + radius, v), Along(p15, o, v + kPi));
        if (radius > o + r12)
            AddLine(Along(vertex, e + radius, w), Along(p12, o, w + kPi));
        AddArc(vertex, radius, w, v);
        AddArrow(Along(vertex, radius, w), w + kHalfPi);
        AddArrow(Along(vertex, radius, v), v - kHalfPi);
    } else if (f0 <= kPi) {
        textAngle = w + (kPi - sweep) / 2.0;
        arcPointAngle = textAngle - (kPi - sweep) / 4.0;
        measured = kPi - sweep;
        pos = 2;
        extendSecond();
        AddLine(vertex, Along(vertex, e + radius, v + kPi));
        AddArc(vertex, radius, w, v + kPi);
        AddArrow(Along(vertex, radius, w), w + kHalfPi);
        AddArrow(Along(vertex, radius, v + kPi), v + kHalfPi);
    } else if (f0 <= kPi + sweep) {
        textAngle = kPi + v + sweep / 2.0;
        arcPointAngle = textAngle - sweep / 4.0;
        measured = sweep;
        pos = 3;
        AddLine(vertex, Along(vertex, e + radius, v + kPi));
        AddLine(vertex, Along(vertex, e + radius, w + kPi));
        AddArc(vertex, radius, v + kPi, w + kPi);
        AddArrow(Along(vertex, radius, v + kPi), v + 3.0 * kHalfPi);
        AddArrow(Along(vertex, radius, w + kPi), w + kHalfPi);
    } else {
        textAngle = kPi + w + (kPi - sweep) / 2.0;
        arcPointAngle = textAngle - (kPi - sweep) / 4.0;
        measured = kPi - sweep;
        pos = 4;
        AddLine(vertex, Along(vertex, e + radius, w + kPi));
        extendFirst();
        AddArc(vertex, radius, w - kPi, v);
        AddArrow(Along(vertex, radius, w - kPi), w - kHalfPi);
        AddArrow(Along(vertex, radius, v), v - kHalfPi);
    }

    // Point 10 goes onto the arc a quarter of the way along it, inside the chosen angle, so a
    // later call with code 10 finds the same radius and the same case.
    DefPoint(10) = Along(vertex, radius, arcPointAngle);
    // A placed text keeps its own direction; otherwise the text is centred beyond the arc's
    // middle, h/2 + g out.
    if (code == 11)
        textAngle = VectorAngle(vertex, DefPoint(11));
    else
        DefPoint(11) = Along(vertex, radius + s.h / 2.0 + s.g, textAngle);
    // Turned a quarter turn back from its radius, so the text runs along the arc.
    AddText(DefPoint(11), s.h, textAngle - kHalfPi, true);
    // The angle is converted to degrees, shown with at most 2 decimals, and followed by the
    // preferred degree sign.
    text = FormatRealTrimmed(measured * kRadiansToDegrees, 2) + GetPreference().DegreeSign;
}
