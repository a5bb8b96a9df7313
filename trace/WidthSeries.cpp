/*
 * Keeps a named, ascending list of line widths, together with a unit and a policy for widths past
 * the largest. It stores the series under its own settings key and rounds measured pixel widths to
 * it. AddWidth keeps the list sorted and drops widths within kSameWidth of one already held, and
 * SetDefault and Load both build their lists through it. Save replaces the stored key as a whole.
 * Load clears first and succeeds only for a stored series with a nonzero width count, or for the
 * built-in default name.
 */
#include "trace/WidthSeries.h"

#include "platform/SettingsStore.h"
#include "trace/TraceRegistry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

constexpr double kSameWidth = 0.00001;
constexpr const char* kDefaultName = "Default";

std::string SeriesKey(const std::string& name)
{
    return TraceAppKeyPath("WidthSeries\\" + name);
}

std::string WidthValueName(int index)
{
    return "w" + std::to_string(index);
}

// The index of a value named like WidthValueName writes it ("w" and a decimal without leading
// zeros, any case), or -1.
int64_t WidthValueIndex(const std::string& name)
{
    // Accepts "w0" and "W12" but not "w012", "w" or "w-3"; the digit check keeps from_chars from
    // taking a sign, and a value too large for int64_t makes from_chars fail, giving -1.
    if (name.size() < 2 || (name[0] != 'w' && name[0] != 'W'))
        return -1;
    if (name[1] == '0' && name.size() > 2)
        return -1;
    int64_t index = -1;
    const char* first = name.data() + 1;
    const char* last = name.data() + name.size();
    if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const auto result = std::from_chars(first, last, index);
    if (result.ec != std::errc() || result.ptr != last)
        return -1;
    return index;
}

} // namespace

bool WidthSeries::SetName(const std::string& name)
{
    // An empty name or the current one is refused with false and leaves the name unchanged.
    if (name.empty() || name == name_)
        return false;
    name_ = name;
    return true;
}

void WidthSeries::SetMoreWidth(int32_t policy)
{
    // Zero or less selects kShrinkToLargest, 1 selects kKeepMeasured and anything above 1 selects
    // kContinueSpacing.
    if (policy <= 0)
        MoreWidth = kShrinkToLargest;
    else if (policy > 1)
        MoreWidth = kContinueSpacing;
    else
        MoreWidth = kKeepMeasured;
}

bool WidthSeries::AddWidth(double width)
{
    // With widths 0, 1 and 2, adding 0.5 inserts it before 1, while 1.000001 is refused as the
    // same as 1.
    for (auto it = widths_.begin(); it != widths_.end(); ++it) {
        if (std::fabs(*it - width) < kSameWidth)
            return false;
        if (*it > width) {
            widths_.insert(it, width);
            return true;
        }
    }
    widths_.push_back(width);
    return true;
}

bool WidthSeries::RemoveWidth(double width)
{
    const auto it = std::find_if(widths_.begin(), widths_.end(),
                                 [&](double w) { return std::fabs(w - width) < kSameWidth; });
    if (it == widths_.end())
        return false;
    widths_.erase(it);
    return true;
}

bool WidthSeries::RemoveAt(int index)
{
    // An index out of range changes nothing, and the result is still true.
    if (index >= 0 && index < Count())
        widths_.erase(std::next(widths_.begin(), index));
    return true;
}

void WidthSeries::Clear()
{
    // Unit and MoreWidth are kept.
    widths_.clear();
    name_.clear();
}

void WidthSeries::CopyFrom(const WidthSeries& other)
{
    // Without this check, Clear would empty the series being copied.
    if (&other == this)
        return;
    Clear();
    name_ = other.name_;
    Unit = other.Unit;
    MoreWidth = other.MoreWidth;
    widths_ = other.widths_;
}

void WidthSeries::SetDefault()
{
    Clear();
    name_ = kDefaultName;
    Unit = kMillimetre;
    MoreWidth = kKeepMeasured;
    for (double w : {0.0, 0.5, 1.0, 2.0})
        AddWidth(w);
}

bool WidthSeries::Save() const
{
    if (name_.empty())
        return false;
    const std::string key = SeriesKey(name_);
    SettingsStore& store = TraceRegistryStore();
    // A longer series stored before must not leave widths behind.
    store.DeleteKey(key);
    bool written = store.CreateKey(key);
    if (written) {
        // The count and settings come first, then w0, w1 and so on in list order; writing stops at
        // the first failure, and the message is shown once.
        written = WriteTraceDword(key, "WidthCount", static_cast<uint32_t>(widths_.size()))
                  && WriteTraceDword(key, "MoreWidth", static_cast<uint32_t>(MoreWidth))
                  && WriteTraceDword(key, "Unit", static_cast<uint32_t>(Unit));
        int index = 0;
        for (auto it = widths_.begin(); written && it != widths_.end(); ++it)
            written = WriteTraceDouble(key, WidthValueName(index++), *it);
    }
    if (!written)
        ShowWriteRegistryFailMessage();
    return written;
}

bool WidthSeries::Load(const std::string& name)
{
    // Clearing first leaves a failed load with no name and no widths; Unit and MoreWidth keep
    // their old values unless stored ones are read.
    Clear();
    if (name.empty())
        return false;
    const std::string key = SeriesKey(name);
    if (!TraceRegistryStore().KeyExists(key)) {
        // The default series needs no stored key; its name matches in any case.
        if (EqualsNoCase(name, kDefaultName)) {
            SetDefault();
            return true;
        }
        return false;
    }
    name_ = name;
    const uint32_t count = ReadTraceDword(key, "WidthCount").value_or(0);
    if (count == 0) {
        name_.clear();
        return false;
    }
    if (const auto policy = ReadTraceDword(key, "MoreWidth"))
        MoreWidth = static_cast<int32_t>(*policy);
    if (const auto unit = ReadTraceDword(key, "Unit"))
        Unit = static_cast<int32_t>(*unit);

    // Read "w0" .. "w<count-1>" in index order. Only the values that exist are visited, so a
    // damaged count cannot keep the loop busy.
    std::vector<int64_t> indices;
    // With count 3 and stored values w0, w2 and w7, only w0 and w2 are read, and the missing w1 is
    // skipped.
    for (const std::string& valueName : TraceRegistryStore().ValueNames(key)) {
        const int64_t index = WidthValueIndex(valueName);
        if (index >= 0 && index < static_cast<int64_t>(count))
            indices.push_back(index);
    }
    std::sort(indices.begin(), indices.end());
    for (int64_t index : indices) {
        // AddWidth sorts the widths and drops near-duplicates again; a value that cannot be read
        // is skipped.
        if (const auto width = ReadTraceDouble(key, "w" + std::to_string(index)))
            AddWidth(*width);
    }
    return true;
}

void WidthSeries::Reload()
{
    // The name is copied because Clear empties name_.
    const std::string name = name_;
    Clear();
    if (!name.empty())
        Load(name);
}

void WidthSeries::Delete(const std::string& name)
{
    if (name.empty() || !TraceRegistryStore().DeleteKey(SeriesKey(name)))
        ShowWriteRegistryFailMessage();
}

bool WidthSeries::Exists(const std::string& name)
{
    if (name.empty())
        return false;
    if (EqualsNoCase(name, kDefaultName))
        return true;
    return TraceRegistryStore().KeyExists(SeriesKey(name));
}

void WidthSeries::GetNames(std::vector<std::string>& names)
{
    // The built-in default is added when no stored series has its name, compared in any case.
    names = TraceRegistryStore().SubKeys(TraceAppKeyPath("WidthSeries"));
    const bool hasDefault = std::any_of(names.begin(), names.end(),
                                        [](const std::string& n) { return EqualsNoCase(n, kDefaultName); });
    if (!hasDefault)
        names.emplace_back(kDefaultName);
}

double WidthSeries::Quantize(double measured, double pixelsPerMetre) const
{
    // Below 0.9 pixels per metre a physical unit has no usable scale, so the measurement is kept.
    if (Unit != kPixel && pixelsPerMetre < 0.9)
        return measured;
    if (widths_.empty())
        return measured;

    double pixelsPerUnit = 1.0;
    switch (Unit) {
    case kInch: pixelsPerUnit = pixelsPerMetre * 0.0254; break;
    case kCentimetre: pixelsPerUnit = pixelsPerMetre / 100; break;
    case kMillimetre: pixelsPerUnit = pixelsPerMetre / 1000; break;
    case kPixel: break;
    default: return measured; // a unit this program does not know: nothing to round to
    }
    const auto toPixels = [&](double w) { return Unit == kPixel ? w : w * pixelsPerUnit; };

    // Each width wins when the measurement lies below its midpoint to the next width. In
    // millimetres at 10000 pixels per metre, the default widths become 0, 5, 10 and 20 pixels, and
    // a measurement of 7 gives 5 because 5 + 2.5 > 7.
    double half = 0;
    double spacing = 0;
    bool hadGap = false;
    double current = 0;
    for (auto it = widths_.begin(); it != widths_.end(); ++it) {
        current = toPixels(*it);
        const auto next = std::next(it);
        if (next != widths_.end()) {
            half = (toPixels(*next) - current) / 2;
            hadGap = true;
        } else if (!hadGap) {
            half = current / 2;
            spacing = current;
        } else {
            // The last width keeps the margin of the gap before it, so the spacing repeats that
            // gap: after 10 and 20 pixels, the spacing is 10.
            spacing = 2 * half;
        }
        if (current + half > measured)
            return current;
    }

    switch (MoreWidth) {
    case kShrinkToLargest:
        return current;
    case kContinueSpacing: {
        // A lone width of 0 gives no spacing to continue with: keep the measured width.
        if (!(spacing > 0))
            return measured;
        // A measurement of 25 after a last width of 20 with spacing 10 gives 0 steps; 20 + 5 is
        // not above 25, so the result rounds up to 30.
        const double steps = std::trunc((measured - current) / spacing);
        if (current + steps * spacing + spacing / 2 > measured)
            return current + steps * spacing;
        return current + (steps + 1) * spacing;
    }
    default:
        // kKeepMeasured and any other policy value return the measurement unchanged.
        return measured;
    }
}
