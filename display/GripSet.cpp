/*
 * Keeps a copy of one entity's grip points with a parallel array of selection flags sized by Set,
 * which must come first since selection and drawing index both arrays together. Each Select call
 * rewrites every flag rather than adding to earlier picks. FindNearestInBox tracks a hot grip
 * separately, and Draw shows the grips through a view transform on a display device.
 */
#include "display/GripSet.h"

#include "display/DisplayDevice.h"
#include "display/ViewTransform.h"
#include "drawing/Geometry.h"
#include "drawing/IndexColorTable.h"
#include "drawing/PointInPolygon.h"
#include "drawing/Preference.h"

bool GripSet::Set(GxEntity* entity, const PointArray& grips)
{
    entity_ = entity;
    // On failure both arrays are emptied, though the entity pointer is still stored.
    if (!grips_.Copy(grips) || !selected_.SetSize(grips.Count())) {
        grips_.RemoveAll();
        selected_.Clear();
        return false;
    }
    ClearSelection();
    return true;
}

bool GripSet::SelectAt(const Point2d& point, double tolerance)
{
    bool any = false;
    for (int32_t i = 0; i < grips_.Count(); ++i) {
        const Point2d& grip = grips_[i];
        const bool inside = grip.x >= point.x - tolerance && grip.x <= point.x + tolerance
            && grip.y >= point.y - tolerance && grip.y <= point.y + tolerance;
        selected_[i] = inside ? 1 : 0;
        any = any || inside;
    }
    return any;
}

bool GripSet::SelectInBox(const Point2d& minimum, const Point2d& maximum)
{
    bool any = false;
    for (int32_t i = 0; i < grips_.Count(); ++i) {
        const Point2d& grip = grips_[i];
        const bool inside = grip.x >= minimum.x && grip.x <= maximum.x && grip.y >= minimum.y && grip.y <= maximum.y;
        selected_[i] = inside ? 1 : 0;
        any = any || inside;
    }
    return any;
}

bool GripSet::SelectInPolygon(const PointArray& polygon)
{
    bool any = false;
    for (int32_t i = 0; i < grips_.Count(); ++i) {
        // Any result other than -1 from PointInPolygon counts as selected.
        const bool inside = PointInPolygon(grips_[i], polygon.Data(), polygon.Count()) != -1;
        selected_[i] = inside ? 1 : 0;
        any = any || inside;
    }
    return any;
}

bool GripSet::FindNearestInBox(const Point2d& minimum, const Point2d& maximum)
{
    const Point2d centre((minimum.x + maximum.x) / 2.0, (minimum.y + maximum.y) / 2.0);
    bool found = false;
    for (const Point2d& grip : grips_) {
        if (grip.x < minimum.x || grip.x > maximum.x || grip.y < minimum.y || grip.y > maximum.y)
            continue;
        const double distance = PointDistance(grip, centre);
        // Strict less-than keeps the earlier grip on ties; when no grip is inside, the previous
        // hot grip and distance stay as they were.
        if (!found || distance < hotDistance_) {
            hotGrip_ = grip;
            hotDistance_ = distance;
            found = true;
        }
    }
    return found;
}

void GripSet::GetSelectedGrips(DynArray<int32_t>& indices) const
{
    indices.Clear();
    for (int32_t i = 0; i < selected_.Count(); ++i) {
        if (selected_[i])
            indices.Add(i);
    }
}

void GripSet::ClearSelection()
{
    for (int32_t& flag : selected_)
        flag = 0;
}

void GripSet::Draw(ViewTransform& transform, DisplayDevice& device) const
{
    const ZoomWindowNode& window = transform.CurrentWindow();
    const Viewport& viewport = transform.GetViewport();
    const Preference& preference = GetPreference();
    const int32_t h = preference.GripHalfSize;
    // Grips go from last to first, and those outside the zoom window in world units are skipped
    // before any conversion.
    for (int32_t i = grips_.Count() - 1; i >= 0; --i) {
        const Point2d& grip = grips_[i];
        if (grip.x < window.x0 || grip.x > window.x1 || grip.y < window.y0 || grip.y > window.y1)
            continue;
        int32_t x = 0;
        int32_t y = 0;
        transform.WorldToScreen(grip.x, grip.y, &x, &y);
        // Flips y within the viewport height: a viewport 600 high turns y 100 into 500.
        y = viewport.y1 - viewport.y0 - y;
        if (selected_[i])
            device.FillRect(x - h, y - h, x + h, y + h, IndexColorToRgb(preference.HotGripColor));
        else
            device.Rectangle(x - h, y - h, x + h, y + h);
    }
}
