// The drag preview of move, copy, rotate, scale and mirror: a clone of every selected entity,
// re-derived from its source (copy, then transform) whenever the cursor moves, and drawn into the
// device's temporary list. The source entities are never changed.
//
// A pass over many clones stops after its time budget with `complete` clear; the next update or
// paint goes on from the clone where it stopped, so a large selection never stalls the cursor.
#pragma once

#include "display/DragPreview.h"
#include "drawing/AffineMatrix.h"
#include "drawing/HandleArray.h"
#include "drawing/Point2d.h"

#include <cstdint>
#include <memory>
#include <vector>

class DrawingDatabase;
class GxEntity;

// A source entity (not owned) and its clone.
class EntityClonePair {
public:
    void Set(GxEntity* entity);
    void Clear();
    // The clone becomes the entity transformed by the matrix.
    void Apply(const AffineMatrix& matrix);
    GxEntity* Entity() const { return entity_; }
    GxEntity* Clone() const { return clone_.get(); }

private:
    GxEntity* entity_ = nullptr;
    std::unique_ptr<GxEntity> clone_;
};

class TransformPreview : public DragPreview {
public:
    // Modes: how the cursor turns into the matrix.
    static constexpr int32_t kMove = 0;
    static constexpr int32_t kRotate = 1;
    static constexpr int32_t kRotateByReference = 2;
    static constexpr int32_t kScale = 3;
    static constexpr int32_t kScaleByReference = 4;
    static constexpr int32_t kMirror = 5;
    // Milliseconds one pass may take before it yields.
    static constexpr int32_t kTimeBudgetMs = 75;

    TransformPreview() = default;
    ~TransformPreview() override;

    // One pair per handle found in the drawing's current block.
    void SetEntities(const HandleArray& handles, DrawingDatabase& database);
    void SetReferenceAngle(double angle);
    void Clear();
    // Ignores moves within 1e-7 of the last cursor on both axes.
    void Update(const Point2d& point) override;
    // Draws every clone; an unfinished pass goes on afterwards and keeps the preview dirty.
    int Draw(DrawingDatabase* database, ViewContext& view) override;
    // The matrix that the current cursor gives.
    AffineMatrix CurrentMatrix() const;

    int32_t Count() const { return static_cast<int32_t>(pairs_.size()); }
    const EntityClonePair& At(int32_t index) const { return *pairs_[index]; }

    Point2d basePoint;
    Point2d cursor;
    double refAngle = 0.0;
    double refLength = 1.0;
    int32_t mode = kMove;
    uint8_t complete = 1;
    // Milliseconds a pass may run (tests shorten it).
    int32_t timeBudgetMs = kTimeBudgetMs;

private:
    void ApplyTransform(bool restart);

    std::vector<std::unique_ptr<EntityClonePair>> pairs_;
    AffineMatrix matrix_;
    size_t nextPair_ = 0;  // where an unfinished pass goes on
};
