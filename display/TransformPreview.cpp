/*
 * Builds a drag preview in which each selected entity is paired with a clone. SetEntities makes
 * the pairs. Update turns the cursor into a matrix and starts a pass that re-derives the clones
 * from their sources. Draw paints the clones and then continues a pass cut short by the time
 * budget. nextPair_ carries the unfinished pass across calls, while complete and dirty tell the
 * painter whether more paints are needed.
 */
#include "display/TransformPreview.h"

#include "display/ViewContext.h"
#include "drawing/Angle.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"

#include <chrono>
#include <cmath>

void EntityClonePair::Set(GxEntity* entity)
{
    entity_ = entity;
    // A null entity gets no clone; Apply and Draw skip such pairs.
    clone_.reset(entity ? static_cast<GxEntity*>(entity->Clone().release()) : nullptr);
}

void EntityClonePair::Clear()
{
    clone_.reset();
    entity_ = nullptr;
}

void EntityClonePair::Apply(const AffineMatrix& matrix)
{
    if (!clone_ || !entity_)
        return;
    // The clone's handle is saved before CopyFrom and restored after it, so the clone keeps its
    // own handle rather than the source's.
    const ObjectHandle own = clone_->Handle();
    // Copying from the source each time keeps the transforms from accumulating, since every matrix
    // is measured from the base point.
    clone_->CopyFrom(*entity_);
    clone_->SetHandle(own);
    clone_->Transform(matrix);
}

TransformPreview::~TransformPreview()
{
    Clear();
}

void TransformPreview::SetEntities(const HandleArray& handles, DrawingDatabase& database)
{
    Clear();
    GxBlock* block = database.CurrentBlock();
    if (!block)
        return;
    pairs_.reserve(static_cast<size_t>(handles.Count()));
    for (const ObjectHandle handle : handles) {
        auto pair = std::make_unique<EntityClonePair>();
        // Handles not found still get a pair with no entity, so Count matches the handle count.
        pair->Set(block->FindEntity(handle));
        pairs_.push_back(std::move(pair));
    }
    nextPair_ = 0;
    // A fresh or empty set counts as complete and needs one paint.
    complete = 1;
    dirty = 1;
}

void TransformPreview::SetReferenceAngle(double angle)
{
    NormalizeAngle(angle);
    refAngle = angle;
}

void TransformPreview::Clear()
{
    pairs_.clear();
    nextPair_ = 0;
}

AffineMatrix TransformPreview::CurrentMatrix() const
{
    AffineMatrix m;
    const double dx = cursor.x - basePoint.x;
    const double dy = cursor.y - basePoint.y;
    double angle = std::atan2(dy, dx);
    NormalizeAngle(angle);
    switch (mode) {
    case kMove:
        m.SetTranslation(dx, dy);
        break;
    case kRotate:
        m.SetRotationAbout(basePoint.x, basePoint.y, angle);
        break;
    case kRotateByReference:
        m.SetRotationAbout(basePoint.x, basePoint.y, angle - refAngle);
        break;
    case kScale:
        // The scale is the cursor's distance from the base point; an offset of (3,4) gives 5.
        m.SetScaleAbout(basePoint.x, basePoint.y, std::hypot(dx, dy));
        break;
    case kScaleByReference:
        // A zero reference length leaves the identity matrix.
        if (refLength != 0.0)
            m.SetScaleAbout(basePoint.x, basePoint.y, std::hypot(dx, dy) / refLength);
        break;
    case kMirror:
        m.SetMirrorLine(basePoint.x, basePoint.y, cursor.x, cursor.y);
        break;
    default:
        break;
    }
    return m;
}

void TransformPreview::Update(const Point2d& point)
{
    if (std::fabs(point.x - cursor.x) <= 1e-7 && std::fabs(point.y - cursor.y) <= 1e-7)
        return;
    cursor = point;
    ApplyTransform(true);
    dirty = 1;
}

// Re-derives the clones with the current matrix, from the first one (restart) or from where the
// last pass stopped; stops when the time budget is spent.
void TransformPreview::ApplyTransform(bool restart)
{
    complete = 0;
    if (restart) {
        matrix_ = CurrentMatrix();
        nextPair_ = 0;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::milliseconds(timeBudgetMs);
    while (nextPair_ < pairs_.size()) {
        pairs_[nextPair_++]->Apply(matrix_);
        // The budget is checked after each clone, so every pass advances by at least one.
        // Finishing on the last clone falls through to set complete.
        if (std::chrono::steady_clock::now() - start > budget && nextPair_ < pairs_.size())
            return;
    }
    complete = 1;
}

int TransformPreview::Draw(DrawingDatabase*, ViewContext& view)
{
    for (const auto& pair : pairs_) {
        if (GxEntity* clone = pair->Clone())
            clone->Draw(view);
    }
    // Clones are drawn before the pass continues, so clones not yet redone still show the previous
    // matrix.
    if (complete) {
        dirty = 0;
    } else {
        ApplyTransform(false);
        dirty = 1;
    }
    return 1;
}
