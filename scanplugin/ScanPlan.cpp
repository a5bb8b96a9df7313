#include "scanplugin/ScanPlan.h"

#include "drawing/Angle.h"
#include "platform/NumberText.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kAxisAlignedAngle = 0.00001;
constexpr double kTolerance = 1e-7;
constexpr double kLineLength = 100.0;

// The crossing of the unbounded lines p1-p2 and p3-p4; false when they are parallel.
bool CrossLines(const Point2d& p1, const Point2d& p2, const Point2d& p3, const Point2d& p4, Point2d& out)
{
    const double dx1 = p2.x - p1.x, dy1 = p2.y - p1.y;
    const double dx2 = p4.x - p3.x, dy2 = p4.y - p3.y;
    const double cross = dx1 * dy2 - dy1 * dx2;
    if (std::fabs(cross) <= kTolerance)
        return false;
    const double t = ((p3.x - p1.x) * dy2 - (p3.y - p1.y) * dx2) / cross;
    out = Point2d(p1.x + t * dx1, p1.y + t * dy1);
    return true;
}

double Distance(const Point2d& a, const Point2d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The second point of the line through p with direction phi.
Point2d Towards(const Point2d& p, double phi)
{
    return Point2d(p.x + kLineLength * std::cos(phi), p.y + kLineLength * std::sin(phi));
}

// The crossing of the line through p with direction phi and the line q1-q2.
bool Cross(const Point2d& p, double phi, const Point2d& q1, const Point2d& q2, Point2d& out)
{
    return CrossLines(p, Towards(p, phi), q1, q2, out);
}

// Whether `corner`, known to lie on the edge line from `end` through `mid` (the edge's midpoint),
// lies on the edge segment itself.
bool OnEdgeSegment(const Point2d& corner, const Point2d& end, const Point2d& mid)
{
    const double ex = mid.x - end.x, ey = mid.y - end.y;
    const double t = ((corner.x - end.x) * ex + (corner.y - end.y) * ey) / (ex * ex + ey * ey);
    return t >= -kTolerance && t <= 2.0 + kTolerance;
}

bool Finite(double v)
{
    return std::isfinite(v);
}

}  // namespace

bool ScanPlan::CheckSetup()
{
    const ScanSetup& s = setup_;
    if (!s.HasCameraSize())
        error_ = "The camera size is not known: open the camera first.";
    else if (!Finite(s.GetScale()) || s.GetScale() <= 0.0)
        error_ = "The camera is not calibrated: its scale must be above 0.";
    else if (!Finite(s.GetFovPercent()) || s.GetFovPercent() <= 0.0 || s.GetFovPercent() > 100.0)
        error_ = "The usable field of view must lie between 0 and 100 percent.";
    else if (!Finite(s.GetWidth()) || !Finite(s.GetDepth()) || s.GetWidth() < 0.0 || s.GetDepth() < 0.0)
        error_ = "The size of the area to scan must not be negative.";
    else if (!Finite(s.GetAngle()))
        error_ = "The camera angle is not a number.";
    else
        return true;
    return false;
}

bool ScanPlan::Build()
{
    error_.clear();
    if (!CheckSetup() ||
        !(std::fabs(setup_.GetAngle()) <= kAxisAlignedAngle ? BuildAxisAligned() : BuildRotated())) {
        nX_ = nY_ = 0;
        return false;
    }
    return true;
}

// Pictures per row and rows, each rounded up; refused beyond what a scan can count.
bool ScanPlan::SetCounts()
{
    const double columns = std::ceil(setup_.GetScanWidth() / stepX_);
    const double rows = std::ceil(setup_.GetScanDepth() / stepY_);
    if (!(columns >= 1.0) || !(rows >= 1.0) || columns * rows > double(std::numeric_limits<int32_t>::max())) {
        error_ = "The area needs more pictures than a scan can hold: check the scale and the size.";
        return false;
    }
    nX_ = int32_t(columns);
    nY_ = int32_t(rows);
    return true;
}

bool ScanPlan::BuildAxisAligned()
{
    const double fov = setup_.GetFovPercent();
    stepX_ = fov * (setup_.GetCameraWidth() * setup_.GetScale()) / 100.0;
    stepY_ = fov * (setup_.GetCameraHeight() * setup_.GetScale()) / 100.0;
    if (!SetCounts())
        return false;
    start_ = Point2d(stepX_ / 2.0, stepY_ / 2.0);
    centre_ = start_;
    transform_.SetIdentity();
    return true;
}

namespace {

// The rectangle P1 P2 P3 P4 inside the field of view A (0, 0), B (0, h), C (w, h), D (w, 0) whose
// sides P1P4 and P2P3 run in direction -a, P1P2 and P4P3 in direction pi/2 - a, for a in [-pi, pi]. Construction A starts from the corner on edge AB (a > 0) or CD
// (a <= 0) and fits while that corner lies on its edge; construction B starts from a corner of the
// field of view. False when a line crossing fails.
bool InscribedRectangle(double a, double w, double h, Point2d p[4])
{
    const Point2d A(0, 0), B(0, h), C(w, h), D(w, 0);
    const double alongX = -a, backX = kPi - a, alongY = kHalfPi - a, downY = -a - kHalfPi;
    Point2d& p1 = p[0];
    Point2d& p2 = p[1];
    Point2d& p3 = p[2];
    Point2d& p4 = p[3];
    if (a > 0) {
        if (Cross(D, backX, A, B, p1) && OnEdgeSegment(p1, A, Point2d(0, h / 2)))
            return Cross(p1, downY, B, C, p2) && Cross(p2, alongX, C, D, p3) && Cross(p3, downY, D, p1, p4);
        return Cross(A, alongY, B, C, p2) && Cross(p2, alongX, C, D, p3) && Cross(p3, downY, A, D, p4) &&
               Cross(p4, backX, A, p2, p1);
    }
    if (Cross(A, alongX, C, D, p4) && OnEdgeSegment(p4, D, Point2d(w, h / 2)))
        return Cross(p4, downY, B, C, p3) && Cross(p3, backX, A, B, p2) && Cross(p2, downY, A, p4, p1);
    return Cross(D, alongY, B, C, p3) && Cross(p3, backX, A, B, p2) && Cross(p2, downY, A, D, p1) &&
           Cross(p1, alongX, D, p3, p4);
}

bool InsideFieldOfView(const Point2d p[4], double w, double h)
{
    for (int i = 0; i < 4; ++i)
        if (!(p[i].x >= -kTolerance && p[i].x <= w + kTolerance && p[i].y >= -kTolerance && p[i].y <= h + kTolerance))
            return false;
    return true;
}

}  // namespace

bool ScanPlan::BuildRotated()
{
    const double fov = setup_.GetFovPercent();
    const double w = fov * (setup_.GetCameraWidth() * setup_.GetScale()) / 100.0;
    const double h = fov * (setup_.GetCameraHeight() * setup_.GetScale()) / 100.0;

    double a = setup_.GetAngle();
    NormalizeAngle(a);
    if (a > kPi)
        a -= kTwoPi;
    // The camera angle is the one calibration measures: a machine move along X shows in the picture
    // in direction +a. The rectangle's construction takes the angle whose opposite its machine-X
    // sides run along, so it gets -a; the plan, the file's transform and the reader then agree.
    const double b = -a;

    Point2d p[4];
    bool sidesSwapped = false;
    if (!InscribedRectangle(b, w, h, p) || !InsideFieldOfView(p, w, h)) {
        // Beyond about 53 degrees neither construction fits. The rectangle's sides only depend on
        // the angle up to quarter turns: build it from the angle brought into [-45, 45] degrees;
        // after an odd number of quarter turns its machine-X sides are the other pair.
        const long quarterTurns = std::lround(b / kHalfPi);
        sidesSwapped = quarterTurns % 2 != 0;
        if (!InscribedRectangle(b - double(quarterTurns) * kHalfPi, w, h, p) || !InsideFieldOfView(p, w, h)) {
            error_ = "The camera angle leaves no usable picture area.";
            return false;
        }
    }
    if (!CrossLines(p[0], p[2], p[1], p[3], centre_)) {
        error_ = "The camera angle leaves no usable picture area.";
        return false;
    }
    stepX_ = Distance(p[0], sidesSwapped ? p[1] : p[3]);
    stepY_ = Distance(p[0], sidesSwapped ? p[3] : p[1]);
    if (!(stepX_ > kTolerance) || !(stepY_ > kTolerance)) {
        error_ = "The camera angle leaves no usable picture area.";
        return false;
    }
    if (!SetCounts())
        return false;

    // From the picture onto the machine axes: the rectangle turned by -a about its centre, which
    // then moves to the middle of the cell. The start is where the field of view's centre, the
    // camera's position, lands in the cell.
    AffineMatrix shift;
    shift.SetTranslation(stepX_ / 2.0 - centre_.x, stepY_ / 2.0 - centre_.y);
    transform_.SetRotationAbout(centre_.x, centre_.y, b);
    transform_.Append(shift);
    start_ = Point2d(w / 2.0, h / 2.0);
    start_.Transform(transform_);
    return true;
}

bool ScanPlan::GetPictureCentre(int32_t column, int32_t row, Point2d& out) const
{
    if (uint32_t(column) >= uint32_t(nX_) || uint32_t(row) >= uint32_t(nY_))
        return false;
    out = Point2d(column * stepX_ + start_.x, row * stepY_ + start_.y);
    return true;
}

std::string ScanPlan::Describe() const
{
    const ScanSetup& s = setup_;
    return NumberText::Printf("DistX: %.5f, DistY: %.5f\nCamera: [%d x %d]\npic array [%d , %d]\n"
                              "startPt [%.5f, %.5f]\nstep length [%.5f , %.5f]\nscale: %.5f per pixel\n"
                              "angle: %.4f degree\nFOV: %.2f %%\nunit: %s",
                              s.GetWidth(), s.GetDepth(), int(s.GetCameraWidth()), int(s.GetCameraHeight()), int(nX_),
                              int(nY_), start_.x, start_.y, stepX_, stepY_, s.GetScale(), s.GetAngle() * 180.0 / kPi,
                              s.GetFovPercent(), s.IsInch() ? "inch" : "mm");
}
