// A named, ascending series of line widths in one unit, with a policy for widths above its largest
// value. The trace rounds measured line widths to the nearest width of the series; series are kept
// in the settings store below "Software\KESP\CAD\WidthSeries\<name>", and "Default" is built in.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class WidthSeries {
public:
    enum UnitCode : int32_t { kInch = 0, kCentimetre = 1, kMillimetre = 2, kPixel = 3 };
    enum MoreWidthPolicy : int32_t { kShrinkToLargest = 0, kKeepMeasured = 1, kContinueSpacing = 2 };

    WidthSeries() = default;

    std::string GetName() const { return name_; }
    // False for an empty name or the current one (compared with case); otherwise sets it.
    bool SetName(const std::string& name);
    // 0 and below give 0, above 1 give 2.
    void SetMoreWidth(int32_t policy);

    // Inserts in ascending order; false when a width within 0.00001 exists already.
    bool AddWidth(double width);
    // Removes the first width within 0.00001 of the value; false when there is none.
    bool RemoveWidth(double width);
    // Removes the width at the index when there is one; always true.
    bool RemoveAt(int index);
    const std::list<double>& Widths() const { return widths_; }
    int Count() const { return static_cast<int>(widths_.size()); }

    // Removes the widths and the name; unit and policy stay.
    void Clear();
    void CopyFrom(const WidthSeries& other);
    // The built-in "Default": mm, keep measured widths above 2, widths 0, 0.5, 1, 2.
    void SetDefault();

    // Stores the series under its name, replacing a stored series of that name. False for an
    // empty name and when the store cannot be written (the message box then says so).
    bool Save() const;
    // Loads the stored series of that name, or the built-in "Default". False (empty, unnamed
    // series) for a name that is neither stored nor "Default".
    bool Load(const std::string& name);
    // Loads the stored series of its own name again.
    void Reload();
    // Removes a stored series; a failure shows the registry failure message.
    static void Delete(const std::string& name);
    static bool Exists(const std::string& name);
    // The stored names in store order, then "Default" unless stored.
    static void GetNames(std::vector<std::string>& names);

    // The width in pixels to use for a measured width (pixels) on a raster of the resolution
    // (pixels per metre): the nearest series width, halfway going up; above the series as the
    // policy says.
    double Quantize(double measured, double pixelsPerMetre) const;

    int32_t Unit = kMillimetre;
    int32_t MoreWidth = kContinueSpacing;

private:
    std::string name_;
    std::list<double> widths_;
};
