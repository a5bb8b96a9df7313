// A single line of text at an insertion point. It has no height, rotation or style of its own: it is
// always drawn from TrueType glyph outlines at one fixed size (a cell height of 320 drawing units and
// a character width of 160), filled as triangles.
#pragma once

#include "drawing/GxEntity.h"
#include "drawing/Point2d.h"

#include <string>

class GxText : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(GxText)
public:
    // The fixed font of every text entity.
    static constexpr double kCellHeight = 320.0;
    static constexpr double kCharacterWidth = 160.0;
    static constexpr int32_t kCurveSteps = 10;
    // How tall a capital letter is drawn above the baseline (the insertion point's y): the height a DXF
    // text carries. Measured once from the outline of "H".
    static double CapHeight();

    GxText() = default;
    GxText(const Point2d& insertion, std::string text) : insertion_(insertion), text_(std::move(text)) {}

    void CopyFrom(const GxObject& source) override;
    // The entity record, the insertion point (x, y as f64) and the text (its bytes and a zero byte).
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    // The glyphs' triangles as filled polygons; an empty text draws nothing.
    bool Draw(ViewContext& view) override;
    // Both corners become the insertion point.
    void GetExtents(Point2d& minimum, Point2d& maximum) const override;
    // Moves the insertion point; the text keeps its size.
    void Transform(const AffineMatrix& matrix) override;
    // The insertion point (0).
    void GetGripPoints(PointArray& points) const override;
    // Index 0 moves the whole text.
    void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    void GetInfoText(std::string& text) const override;
    // One point record at the insertion point offering the end-point mode.
    void GetSnapFeatures(const Point2d* reference, const Point2d& cursor, int32_t unused, const AffineMatrix& matrix,
                         DynArray<SnapFeature>& features) const override;
    void GetTypeName(std::string& name) const override;

    const Point2d& Insertion() const { return insertion_; }
    const std::string& Text() const { return text_; }
    void SetInsertion(const Point2d& point) { insertion_ = point; }
    void SetText(std::string text) { text_ = std::move(text); }

private:
    Point2d insertion_;
    std::string text_;
};
