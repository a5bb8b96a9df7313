/*
 * Parses a point typed on the command line. A leading @ marks an offset; the rest is a Cartesian
 * x,y pair or a polar distance<angle pair, which cosine and sine turn into x and y.
 */
#include "drawing/CoordinateInput.h"

#include "drawing/Angle.h"
#include "drawing/StringHelpers.h"

#include <cmath>

namespace {

// A number part of a typed point: an empty part is 0, anything else must be one number with
// nothing after it.
bool ReadNumberPart(std::string_view part, double& value)
{
    if (part.empty()) {
        value = 0.0;
        return true;
    }
    return ParseDouble(part, value);
}

}  // namespace

int32_t ParsePoint(std::string_view text, double& x, double& y)
{
    if (text.empty())
        return kNotAPoint;
    int32_t result = kAbsolutePoint;
    // Only the first character may be @; after it, relative and absolute input are parsed the same
    // way.
    if (text.front() == '@') {
        result = kRelativeOffset;
        text.remove_prefix(1);
    }

    const size_t comma = text.find(',');
    if (comma != std::string_view::npos) {
        // An empty side reads as 0, so "@,5" gives the offset (0, 5).
        if (!ReadNumberPart(text.substr(0, comma), x) || !ReadNumberPart(text.substr(comma + 1), y))
            return kNotAPoint;
        return result;
    }

    const size_t angleMark = text.find('<');
    if (angleMark == std::string_view::npos)
        return kNotAPoint;
    double distance = 0.0;
    double degrees = 0.0;
    if (!ReadNumberPart(text.substr(0, angleMark), distance) || !ReadNumberPart(text.substr(angleMark + 1), degrees))
        return kNotAPoint;
    // Example: "2<90" gives pi/2 radians, so x = 2·cos(pi/2), which is about 0 but not exactly 0
    // because of rounding, and y = 2.
    const double radians = degrees * kPi / 180.0;
    x = distance * std::cos(radians);
    y = distance * std::sin(radians);
    return result;
}

int32_t ParsePoint(const char* text, double& x, double& y)
{
    return text ? ParsePoint(std::string_view(text), x, y) : kNotAPoint;
}
