// Turns the base point of an editing drag and the cursor into the drag matrix with which the view
// shows the dragged items.
#pragma once

class AffineMatrix;
class Point2d;

class DragTransform {
public:
    DragTransform() = default;
    virtual ~DragTransform() = default;
    DragTransform(const DragTransform&) = delete;
    DragTransform& operator=(const DragTransform&) = delete;

    virtual void Compute(const Point2d& base, const Point2d& current, AffineMatrix& matrix) = 0;
};
