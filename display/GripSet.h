// The grips of one selected entity: the points its grip operation returns, a selected flag per grip
// and the hot grip found nearest to the cursor. The view context keeps one grip set per entity that
// shows grips, draws them and picks grips with them.
//
// The stretch command uses grip sets of stretch points, selected by its crossing window or polygon.
#pragma once

#include "drawing/DynArray.h"
#include "drawing/PointArray.h"

#include <cstdint>

class DisplayDevice;
class GxEntity;
class ViewTransform;

class GripSet {
public:
    GripSet() = default;
    virtual ~GripSet() = default;
    GripSet(const GripSet&) = delete;
    GripSet& operator=(const GripSet&) = delete;

    // Stores the entity (not owned) and a copy of the points; every grip unselected.
    bool Set(GxEntity* entity, const PointArray& grips);
    // Each grip's flag: whether it lies within the square point -/+ tolerance (borders included).
    // True when any grip is selected.
    bool SelectAt(const Point2d& point, double tolerance);
    // Each grip's flag: whether it lies in the box (borders included). True when any is selected.
    bool SelectInBox(const Point2d& minimum, const Point2d& maximum);
    // Each grip's flag: whether it lies inside the polygon or on its outline. True when any is selected.
    bool SelectInPolygon(const PointArray& polygon);
    // Among the grips inside the box (borders included) the one nearest to the box centre becomes the
    // hot grip (the earlier of equal ones); false when no grip is inside. Flags are not touched.
    bool FindNearestInBox(const Point2d& minimum, const Point2d& maximum);
    // Empties the output and appends the indices of the selected grips in order.
    void GetSelectedGrips(DynArray<int32_t>& indices) const;
    void ClearSelection();
    // Draws the grips inside the current zoom window as squares, selected ones filled, with the pen
    // and brush the caller has set.
    void Draw(ViewTransform& transform, DisplayDevice& device) const;

    GxEntity* Entity() const { return entity_; }
    const PointArray& Grips() const { return grips_; }
    bool IsSelected(int32_t index) const { return selected_[index] != 0; }
    const Point2d& HotGrip() const { return hotGrip_; }
    double HotDistance() const { return hotDistance_; }

private:
    GxEntity* entity_ = nullptr;
    PointArray grips_;
    DynArray<int32_t> selected_{16};
    Point2d hotGrip_;
    double hotDistance_ = 0.0;
};
