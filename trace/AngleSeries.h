// A named list of angle ranges: a segment direction inside a range's window is turned to the
// range's main angle. Directions are undirected, so angles lie between 0 and pi (radians).
// Series are kept in the settings store below "Software\KESP\CAD\AngleSeries\<name>"; "Default",
// "Ortho series" and "Tinily Adjust" are built in.
#pragma once

#include <list>
#include <string>
#include <vector>

struct AngleRange {
    double MainAngle = 0;
    double MaxAngle = 0; // upper bound of the window
    double MinAngle = 0; // lower bound of the window
};

using AngleRangeList = std::list<AngleRange>;

class AngleSeries {
public:
    AngleSeries() = default;

    const std::string& GetName() const { return name_; }
    // False for an empty name or the current one (compared with case); otherwise sets it.
    bool SetName(const std::string& name);

    // Keeps the ranges ordered by main angle with windows that do not overlap (touching bounds
    // are allowed); a range with the main angle of an existing one replaces it. False when the
    // main angle lies outside the window or the window overlaps a neighbour.
    bool AddRange(const AngleRange& range);
    bool RemoveAt(int index);
    // Replaces the range at the index when its window stays clear of the neighbours' windows.
    bool SetAt(int index, const AngleRange& range);
    // Removes the range stored at that address; false when it is not one of this series.
    bool RemoveRange(const AngleRange* range);
    const AngleRangeList& Ranges() const { return ranges_; }
    int Count() const { return static_cast<int>(ranges_.size()); }

    // Removes the ranges and the name.
    void Clear();
    void CopyFrom(const AngleSeries& other);
    void SetDefault();
    void SetOrtho();
    void SetTinilyAdjust();

    // Stores the series under its name, replacing a stored one. False for an empty name and when
    // the store cannot be written (the message box then says so).
    bool Save() const;
    // Loads the stored series of that name, or a built-in one. A stored series that cannot be
    // read completely, or an unknown name, gives "Default" and false.
    bool Load(const std::string& name);
    void Reload();
    static void Delete(const std::string& name);
    static bool Exists(const std::string& name);
    // The stored names in store order, then the built-in names that are not stored.
    static void GetNames(std::vector<std::string>& names);

    // Turns the angle to the main angle of the first range whose window holds it and whose main
    // angle differs from it; false (angle unchanged) when there is none.
    bool Snap(double& angle) const;

private:
    void SetBuiltIn(const char* name, const std::vector<AngleRange>& rangesInDegrees);

    std::string name_;
    AngleRangeList ranges_;
};
