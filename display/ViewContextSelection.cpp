// The selection queries of the view: each asks the display device, whose item grid visits only the
// items near the query shape, for the entities on visible layers.
#include "display/DisplayDevice.h"
#include "display/ViewContext.h"

void ViewContext::SelectInsideBox(const Point2d& corner1, const Point2d& corner2, HandleArray& out)
{
    if (busy_)
        return;
    out.SetSize(0);
    if (device_)
        device_->InsideBox(corner1, corner2, transform_.LayerStates(), out);
}

void ViewContext::SelectInsideCircle(const Point2d& centre, double radius, HandleArray& out)
{
    if (busy_)
        return;
    out.SetSize(0);
    if (device_)
        device_->InsideCircle(centre, radius, transform_.LayerStates(), out);
}

void ViewContext::SelectCrossingCircle(const Point2d& centre, double radius, HandleArray& out)
{
    if (busy_)
        return;
    out.SetSize(0);
    if (device_)
        device_->CrossingCircle(centre, radius, transform_.LayerStates(), out);
}

void ViewContext::SelectInsidePolygon(int32_t count, const Point2d* points, HandleArray& out)
{
    if (busy_)
        return;
    out.SetSize(0);
    if (device_ && count > 0 && points)
        device_->InsidePolygon(count, points, transform_.LayerStates(), out);
}

void ViewContext::SelectCrossingPolygon(int32_t count, const Point2d* points, HandleArray& out)
{
    if (busy_)
        return;
    out.SetSize(0);
    if (device_ && count > 0 && points)
        device_->CrossingPolygon(count, points, transform_.LayerStates(), out);
}

void ViewContext::SelectFence(int32_t count, const Point2d* points, HandleArray& out)
{
    if (busy_)
        return;
    out.SetSize(0);
    if (device_ && count > 0 && points)
        device_->Fence(count, points, transform_.LayerStates(), out);
}

bool ViewContext::IsOnLockedLayer(ObjectHandle handle) const
{
    const EntityDisplayRecord* record = FindDisplayRecord(handle);
    return record && IsOnLockedLayer(*record);
}

bool ViewContext::IsOnLockedLayer(const EntityDisplayRecord& record) const
{
    const LayerStateArray& layers = transform_.LayerStates();
    const int32_t index = record.layerStateIndex;
    return index >= 0 && index < layers.Count() && layers.At(index).locked != 0;
}
