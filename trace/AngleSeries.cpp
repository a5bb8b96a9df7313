/*
 * Keeps a list of angle ranges sorted by main angle, builds the three built-in series from degree
 * tables, stores and reads series in the trace settings store, and snaps an angle to a range's
 * main angle. AddRange keeps the order and the non-overlapping windows, and both the built-ins and
 * Load fill the list through it. Save writes a count and then three doubles per index under the
 * series key, and Load reads them back in that order. Clear empties the name as well as the
 * ranges, so Reload copies the name before calling it.
 */
#include "trace/AngleSeries.h"

#include "platform/SettingsStore.h"
#include "trace/TraceRegistry.h"

#include <algorithm>
#include <iterator>
#include <numbers>

namespace {

// AddRange still accepts a main angle that lies up to this far (in radians) outside its window.
constexpr double kMainInWindowTolerance = 1e-7;
constexpr const char* kDefaultName = "Default";
constexpr const char* kOrthoName = "Ortho series";
constexpr const char* kTinilyAdjustName = "Tinily Adjust";

double DegreesToRadians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Each series gets its own key, e.g. "Ortho series" gives TraceAppKeyPath("AngleSeries\\Ortho
// series").
std::string SeriesKey(const std::string& name)
{
    return TraceAppKeyPath("AngleSeries\\" + name);
}

// Builds the value names of one range, e.g. index 2 with "_MaxAngle" gives "2_MaxAngle".
std::string RangeValueName(int index, const char* suffix)
{
    return std::to_string(index) + suffix;
}

// Built-in ranges in degrees: main, upper bound, lower bound.
const std::vector<AngleRange>& DefaultRanges()
{
    static const std::vector<AngleRange> ranges = {
        {0, 5, 0},         {30, 32.5, 27.5},   {45, 47.5, 42.5},   {60, 62.5, 57.5},   {90, 92.5, 87.5},
        {120, 122.5, 117.5}, {135, 137.5, 132.5}, {150, 152.5, 147.5}, {180, 180, 175},
    };
    return ranges;
}

const std::vector<AngleRange>& OrthoRanges()
{
    static const std::vector<AngleRange> ranges = {{0, 10, 0}, {90, 95, 85}, {180, 180, 170}};
    return ranges;
}

const std::vector<AngleRange>& TinilyAdjustRanges()
{
    static const std::vector<AngleRange> ranges = {
        {0, 1.5, 0},     {30, 31, 29},    {45, 46, 44},    {60, 61, 59},      {90, 91.5, 88.5},
        {120, 121, 119}, {135, 136, 134}, {150, 151, 149}, {180, 180, 178.5},
    };
    return ranges;
}

} // namespace

bool AngleSeries::SetName(const std::string& name)
{
    if (name.empty() || name == name_)
        return false;
    name_ = name;
    return true;
}

bool AngleSeries::AddRange(const AngleRange& r)
{
    if (r.MinAngle - kMainInWindowTolerance > r.MainAngle || r.MaxAngle + kMainInWindowTolerance < r.MainAngle)
        return false;
    // The list is sorted by main angle, so r belongs before the first range whose main is equal or
    // larger. Example in degrees on Default: adding {40, 42, 38} stops at 45; that range's min
    // 42.5 is not below 42, and the 30 range's max 32.5 is not above 38, so r is inserted between
    // them.
    for (auto it = ranges_.begin(); it != ranges_.end(); ++it) {
        const bool sameMain = it->MainAngle == r.MainAngle;
        if (!sameMain && !(it->MainAngle > r.MainAngle))
            continue;
        // 'after' is the range that will follow r, 'before' the one that will precede it.
        const auto after = sameMain ? std::next(it) : it;
        // When replacing, the range being replaced is no neighbour and its successor is checked
        // instead; equal bounds count as touching, not overlapping.
        if (after != ranges_.end() && after->MinAngle < r.MaxAngle)
            return false;
        if (it != ranges_.begin() && std::prev(it)->MaxAngle > r.MinAngle)
            return false;
        if (sameMain)
            *it = r;
        else
            ranges_.insert(it, r);
        return true;
    }
    // No main angle is larger, so r goes last and only the current last window can overlap it.
    if (!ranges_.empty() && ranges_.back().MaxAngle > r.MinAngle)
        return false;
    ranges_.push_back(r);
    return true;
}

bool AngleSeries::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return false;
    ranges_.erase(std::next(ranges_.begin(), index));
    return true;
}

bool AngleSeries::SetAt(int index, const AngleRange& r)
{
    if (index < 0 || index >= Count())
        return false;
    const auto it = std::next(ranges_.begin(), index);
    // Only the windows of the two neighbours are compared with r.
    if (it != ranges_.begin() && std::prev(it)->MaxAngle > r.MinAngle)
        return false;
    const auto after = std::next(it);
    if (after != ranges_.end() && after->MinAngle < r.MaxAngle)
        return false;
    *it = r;
    return true;
}

bool AngleSeries::RemoveRange(const AngleRange* range)
{
    // Matching is by address, which std::list keeps stable, so the pointer has to come from this
    // series' Ranges(); an equal range held elsewhere never matches.
    const auto it = std::find_if(ranges_.begin(), ranges_.end(), [&](const AngleRange& r) { return &r == range; });
    if (it == ranges_.end())
        return false;
    ranges_.erase(it);
    return true;
}

void AngleSeries::Clear()
{
    ranges_.clear();
    name_.clear();
}

void AngleSeries::CopyFrom(const AngleSeries& other)
{
    // Without this check, Clear would empty the source before it is copied.
    if (&other == this)
        return;
    Clear();
    name_ = other.name_;
    ranges_ = other.ranges_;
}

void AngleSeries::SetBuiltIn(const char* name, const std::vector<AngleRange>& rangesInDegrees)
{
    Clear();
    name_ = name;
    // The tables list main, max and min in AngleRange's field order; each value is turned into
    // radians before AddRange places it.
    for (const AngleRange& r : rangesInDegrees)
        AddRange({DegreesToRadians(r.MainAngle), DegreesToRadians(r.MaxAngle), DegreesToRadians(r.MinAngle)});
}

void AngleSeries::SetDefault()
{
    SetBuiltIn(kDefaultName, DefaultRanges());
}

void AngleSeries::SetOrtho()
{
    SetBuiltIn(kOrthoName, OrthoRanges());
}

void AngleSeries::SetTinilyAdjust()
{
    SetBuiltIn(kTinilyAdjustName, TinilyAdjustRanges());
}

bool AngleSeries::Save() const
{
    if (name_.empty())
        return false;
    const std::string key = SeriesKey(name_);
    SettingsStore& store = TraceRegistryStore();
    // The old key is deleted first so that indices of a longer earlier series do not remain beside
    // the new count.
    store.DeleteKey(key);
    bool written = store.CreateKey(key) && WriteTraceDword(key, "AngleCount", static_cast<uint32_t>(ranges_.size()));
    int index = 0;
    // Writing stops at the first value that fails, and the message is then shown once.
    for (auto it = ranges_.begin(); written && it != ranges_.end(); ++it, ++index) {
        written = WriteTraceDouble(key, RangeValueName(index, "_MainAngle"), it->MainAngle)
                  && WriteTraceDouble(key, RangeValueName(index, "_MaxAngle"), it->MaxAngle)
                  && WriteTraceDouble(key, RangeValueName(index, "_MinAngle"), it->MinAngle);
    }
    if (!written)
        ShowWriteRegistryFailMessage();
    return written;
}

bool AngleSeries::Load(const std::string& name)
{
    // An empty name returns with the series cleared and unnamed.
    Clear();
    if (name.empty())
        return false;
    const std::string key = SeriesKey(name);
    if (!TraceRegistryStore().KeyExists(key)) {
        // Built-in names count only when no stored key of that name exists; they are compared
        // without case.
        if (EqualsNoCase(name, kOrthoName)) {
            SetOrtho();
            return true;
        }
        if (EqualsNoCase(name, kTinilyAdjustName)) {
            SetTinilyAdjust();
            return true;
        }
        SetDefault();
        return EqualsNoCase(name, kDefaultName);
    }
    name_ = name;
    const uint32_t count = ReadTraceDword(key, "AngleCount").value_or(0);
    // A missing or zero count gives Default and false, as an unreadable range does below.
    if (count == 0) {
        SetDefault();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int index = static_cast<int>(i);
        const auto mainAngle = ReadTraceDouble(key, RangeValueName(index, "_MainAngle"));
        const auto maxAngle = ReadTraceDouble(key, RangeValueName(index, "_MaxAngle"));
        const auto minAngle = ReadTraceDouble(key, RangeValueName(index, "_MinAngle"));
        if (!mainAngle || !maxAngle || !minAngle) {
            SetDefault();
            return false;
        }
        AddRange({*mainAngle, *maxAngle, *minAngle}); // a range that does not fit is dropped
    }
    return true;
}

void AngleSeries::Reload()
{
    // The name is copied because Clear empties name_.
    const std::string name = name_;
    Clear();
    if (!name.empty())
        Load(name);
}

void AngleSeries::Delete(const std::string& name)
{
    // An empty name or a failed delete shows the write-failure message; the caller gets no result.
    if (name.empty() || !TraceRegistryStore().DeleteKey(SeriesKey(name)))
        ShowWriteRegistryFailMessage();
}

bool AngleSeries::Exists(const std::string& name)
{
    if (name.empty())
        return false;
    // Built-in names exist whether or not they are stored.
    for (const char* builtIn : {kDefaultName, kOrthoName, kTinilyAdjustName})
        if (EqualsNoCase(name, builtIn))
            return true;
    return TraceRegistryStore().KeyExists(SeriesKey(name));
}

void AngleSeries::GetNames(std::vector<std::string>& names)
{
    names = TraceRegistryStore().SubKeys(TraceAppKeyPath("AngleSeries"));
    for (const char* builtIn : {kDefaultName, kOrthoName, kTinilyAdjustName}) {
        const bool present
            = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualsNoCase(n, builtIn); });
        if (!present)
            names.emplace_back(builtIn);
    }
}

bool AngleSeries::Snap(double& angle) const
{
    for (const AngleRange& r : ranges_) {
        // Ranges are tried in main-angle order, so at a bound shared by two windows the lower
        // range wins. Example on Default: 44° lies in the window 42.5..47.5 and becomes 45°.
        if (r.MinAngle <= angle && angle <= r.MaxAngle && r.MainAngle != angle) {
            angle = r.MainAngle;
            return true;
        }
    }
    return false;
}
