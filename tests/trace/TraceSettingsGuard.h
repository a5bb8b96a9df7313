// Restores the live trace settings when a test that changes them ends.
#pragma once

#include "trace/TraceOptions.h"

#include <cmath>
#include <numbers>

class TraceSettingsGuard {
public:
    TraceSettingsGuard() { saved_.Copy(TraceSettings); }
    ~TraceSettingsGuard() { TraceSettings.Copy(saved_); }
    TraceSettingsGuard(const TraceSettingsGuard&) = delete;
    TraceSettingsGuard& operator=(const TraceSettingsGuard&) = delete;

private:
    TraceOptions saved_;
};

inline double Degrees(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}
