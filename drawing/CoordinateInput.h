// Typed coordinate input: a point typed on the command line instead of clicked.
//
// Accepted forms: "x,y" (Cartesian) and "d<A" (polar: distance d at A degrees counter-clockwise from
// the positive x axis), each optionally preceded by "@" for an offset relative to the last point.
// The comma is looked for first, so a text holding both separators is read in Cartesian form.
// Numbers are C-locale decimals: optional leading white space, sign, digits with an optional ".",
// optional exponent; nothing may follow a number, and an empty part reads as 0.
#pragma once

#include <cstdint>
#include <string_view>

// Results of ParsePoint.
constexpr int32_t kNotAPoint = 0;       // x and y may have been written partly; do not use them
constexpr int32_t kAbsolutePoint = 1;   // (x, y) is the point
constexpr int32_t kRelativeOffset = 2;  // (x, y) is an offset from the last point ("@")

// Reads a typed point. The text is not changed; the caller applies a relative offset.
int32_t ParsePoint(std::string_view text, double& x, double& y);
// The same for a C string; null gives kNotAPoint.
int32_t ParsePoint(const char* text, double& x, double& y);
