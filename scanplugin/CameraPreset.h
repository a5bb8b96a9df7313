// One preset of the scope tool: the crosshair's offset from the picture centre, the circle's radius
// and the machine position when it was saved, kept under a name ("One", "Two", "Three") in the
// settings store below "Software\KESP\Camera\Records\".
#pragma once

#include "trace/Point3d.h"

#include <cstdint>
#include <string>

class CameraPreset {
public:
    static constexpr const char* kRegistryKey = "Software\\KESP\\Camera\\Records\\";
    static constexpr int32_t kDefaultRadius = 30;
    static constexpr int32_t kDefaultStep = 8;

    CameraPreset();

    // Offset 0, 0, radius 30, both steps 8, the machine's current position; the title stays.
    void SetDefaults();
    // Reads the preset under its name; a missing or unreadable value takes its default. False, with the
    // defaults and an empty title, when the preset was never saved.
    bool Load();
    // Records the machine's current position and writes every value; false when the key cannot be made.
    bool Save();

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    int32_t GetOffsetX() const { return offsetX_; }
    int32_t GetOffsetY() const { return offsetY_; }
    void SetOffset(int32_t x, int32_t y)
    {
        offsetX_ = x;
        offsetY_ = y;
    }
    int32_t GetRadius() const { return radius_; }
    void SetRadius(int32_t radius) { radius_ = radius; }
    int32_t GetStepForCross() const { return stepForCross_; }
    int32_t GetStepForCircle() const { return stepForCircle_; }
    const Point3d& GetMachinePos() const { return machinePos_; }
    void SetMachinePos(const Point3d& pos) { machinePos_ = pos; }
    bool ShowCircle() const { return showCircle_; }
    bool ShowHorizontalLine() const { return showHorizontal_; }
    bool ShowVerticalLine() const { return showVertical_; }

private:
    std::string KeyPath() const { return kRegistryKey + name_; }

    std::string name_;
    std::string title_;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    int32_t radius_ = kDefaultRadius;
    int32_t stepForCross_ = kDefaultStep;
    int32_t stepForCircle_ = kDefaultStep;
    Point3d machinePos_;
    bool showCircle_ = true;
    bool showHorizontal_ = true;
    bool showVertical_ = true;
};
