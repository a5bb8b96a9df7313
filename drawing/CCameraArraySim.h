// The camera-array simulation: how an array of camera pictures covers a scanned area. It draws the
// grid of camera positions, each picture's full field of view, the step area each position contributes
// and, for a camera turned against the machine axes, the axis-parallel tiles the turned pictures cover.
// It is anchored at the drawing origin; its one grip sets the camera angle (between -40 and 40 degrees).
//
// Derived values: field of view fovW = camera width / resolution (drawing units), fovH likewise; the
// step between positions stepW = fovW * FOV percent, stepH likewise; margins (fov - step) / 2.
#pragma once

#include "drawing/GxEntity.h"

#include <cstdint>

class CCameraArraySim : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(CCameraArraySim)
public:
    // The resolution of a camera array that nothing gave one (an old project file holds none).
    static constexpr uint32_t kDefaultResolution = 200;
    // The most camera positions an array may have: drawing makes three rectangles per position, and a
    // scan of a machine table plans a few hundred. Beyond it a project file is refused, carr declines
    // and Draw draws no grid.
    static constexpr uint64_t kMaxPositions = 10000;

    CCameraArraySim() = default;

    // Base fields; from a camera array every field but the spare value.
    void CopyFrom(const GxObject& source) override;
    // The entity record, then area width and height (f64), camera width and height (u32), resolution
    // (u32), FOV percent, spare factor and angle (f64). Load reads these only while the record extends to
    // them; a record that ends after the entity part (as older files hold) keeps the defaults, unless
    // the file's next record does not begin there. Load fails for fields outside IsWithinBounds.
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    // True when the numbers are finite and the array has at most kMaxPositions positions
    // at angle 0.
    bool IsWithinBounds() const;

    // False, with only the colour set, when the camera, the resolution or the step is empty; otherwise
    // the straight drawing at angle 0 and the rotated one at any other angle. Stores columns and rows;
    // more than kMaxPositions positions draw no grid (columns and rows 0).
    bool Draw(ViewContext& view) override;
    // Never widens the box.
    void GetExtents(Point2d& minimum, Point2d& maximum) const override;
    // The width only: the array stays at the origin.
    void Transform(const AffineMatrix& matrix) override;
    // The angle grip: (area width / 4) in the camera's direction.
    void GetGripPoints(PointArray& points) const override;
    // The grip moved by the offset gives the new direction: taken between 0 and 40 degrees, or between
    // 320 and 360 degrees as a negative angle; any other direction leaves the angle. Indices are ignored.
    void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    void GetStretchPoints(PointArray& points) const override;
    void MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    void GetInfoText(std::string& text) const override;
    void GetTypeName(std::string& name) const override;

    double areaWidth = 3.0;
    double areaHeight = 2.5;
    uint32_t cameraWidth = 640;
    uint32_t cameraHeight = 480;
    double spareValue = 3000.0;  // read by nothing, not copied
    uint32_t resolution = kDefaultResolution;  // dots per inch of the scanned picture
    double fovPercent = 0.9;     // step as a fraction of the field of view (0.9: 10 % overlap)
    double spareFactor = 1.0;    // copied, read by nothing
    double angle = 0.0;          // radians against the machine axes
    uint32_t columns = 0;        // written by Draw
    uint32_t rows = 0;

private:
    void DrawStraight(ViewContext& view, double stepW, double stepH, double fovW, double fovH);
    void DrawRotated(ViewContext& view, double stepW, double stepH, double fovW, double fovH);
    void DrawAngleLine(ViewContext& view) const;
};
