// The scan plan: the grid of camera positions that covers the area to scan, and the transform that
// the scan image file records with the pictures.
//
// For a camera turned against the machine axes the plan uses only a machine-aligned rectangle fitted
// inside the camera's usable field of view, so neighbouring pictures still tile the table.
// Lengths are in the setup's unit; positions in the host's work coordinates.
#pragma once

#include "drawing/AffineMatrix.h"
#include "drawing/Point2d.h"
#include "scanplugin/ScanSetup.h"

#include <cstdint>
#include <string>

class ScanPlan {
public:
    ScanPlan() = default;

    // Builds the grid from the setup. False, with a message in GetError(), when the setup cannot give
    // a grid: camera size unknown, scale or field of view not positive, or more pictures than a scan
    // can hold.
    bool Build();
    const std::string& GetError() const { return error_; }

    // The camera position of one picture; false (out untouched) for a column or row outside the grid.
    bool GetPictureCentre(int32_t column, int32_t row, Point2d& out) const;
    int64_t GetPictureCount() const { return int64_t(nX_) * int64_t(nY_); }
    int32_t GetColumnCount() const { return nX_; }
    int32_t GetRowCount() const { return nY_; }
    double GetStepX() const { return stepX_; }
    double GetStepY() const { return stepY_; }
    const Point2d& GetStart() const { return start_; }
    const Point2d& GetCentre() const { return centre_; }
    const AffineMatrix& GetTransform() const { return transform_; }
    ScanSetup& GetSetup() { return setup_; }
    const ScanSetup& GetSetup() const { return setup_; }

    // The information text of the scanning dialog.
    std::string Describe() const;

private:
    bool CheckSetup();
    bool SetCounts();
    bool BuildAxisAligned();
    bool BuildRotated();

    Point2d start_;
    Point2d centre_;
    double stepX_ = 0.0;
    double stepY_ = 0.0;
    int32_t nX_ = 0;
    int32_t nY_ = 0;
    ScanSetup setup_;
    AffineMatrix transform_;
    std::string error_;
};
