/*
 * Holds one line of text at an insertion point, saves and loads it as two coordinates and a
 * string, and draws it by building TrueType glyph outlines at the fixed cell size, turning them
 * into triangle strips and filling each triangle as a polygon. Transforms and grip moves change
 * only the insertion point. CapHeight measures the same font once and reuses the result.
 */
#include "drawing/GxText.h"

#include "display/TrueTypeText.h"
#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/GxLayer.h"
#include "drawing/LanguageTable.h"
#include "drawing/PointArray.h"
#include "drawing/ProjectArchive.h"
#include "drawing/SnapFeature.h"
#include "drawing/StringHelpers.h"

#include <algorithm>

GX_IMPLEMENT_OBJECT_CLASS(GxText, GxEntity)

namespace {
// The face name asks for no installed face: the text engine substitutes its own sans face.
constexpr const char* kFaceName = "txt";
constexpr int32_t kInsertionGrip = 0;
}

// The base fields are always copied; the point and text only when the source is a GxText, so
// copying from another entity kind leaves this text's own fields unchanged.
void GxText::CopyFrom(const GxObject& source)
{
    GxEntity::CopyFrom(source);
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& text = static_cast<const GxText&>(source);
    insertion_ = text.insertion_;
    text_ = text.text_;
}

// The && chain stops at the first failed write and returns false. Load must read the same order:
// the entity record, x, y, then the string.
bool GxText::Save(ProjectArchive& archive) const
{
    return GxEntity::Save(archive) && archive.WriteF64(insertion_.x) && archive.WriteF64(insertion_.y)
        && archive.WriteString(text_);
}

bool GxText::Load(ProjectArchive& archive)
{
    return GxEntity::Load(archive) && archive.ReadF64(insertion_.x) && archive.ReadF64(insertion_.y)
        && archive.ReadString(text_);
}

bool GxText::Draw(ViewContext& view)
{
    // The base Draw result is ignored, and this method returns true even when no glyphs could be
    // built.
    GxEntity::Draw(view);
    TrueTypeText outlines;
    // Copies are passed, so whatever BuildOutlines does with x and y cannot move the stored
    // insertion point.
    double x = insertion_.x;
    double y = insertion_.y;
    if (!outlines.BuildOutlines(text_.c_str(), kFaceName, kCellHeight, kCharacterWidth, false, false, false, x, y,
                                kCurveSteps)
        || outlines.Glyphs().IsEmpty())
        return true;
    TriangleStripList strips;
    outlines.GetTriangleStrips(strips);
    for (const TriangleStripSet& set : strips) {
        for (const TriangleStrip& strip : set.strips) {
            // A strip of n vertices gives n - 2 triangles, each made of three consecutive
            // vertices. For example, 5 vertices give (0,1,2), (1,2,3) and (2,3,4). A strip with
            // fewer than 3 vertices draws nothing.
            for (size_t j = 2; j < strip.vertices.size(); ++j) {
                const Point2d triangle[3] = {strip.vertices[j - 2], strip.vertices[j - 1], strip.vertices[j]};
                view.DrawPolygon(3, triangle);
            }
        }
    }
    return true;
}

double GxText::CapHeight()
{
    // A function-local static, so it is built on the first call only. "H" is laid out with its
    // baseline at y = 0, so the highest contour y is the cap height. If the build fails or no
    // point rises above 0, kCellHeight is used instead.
    static const double height = [] {
        TrueTypeText outlines;
        double x = 0.0, y = 0.0;
        double top = 0.0;
        if (outlines.BuildOutlines("H", kFaceName, kCellHeight, kCharacterWidth, false, false, false, x, y,
                                   kCurveSteps))
            for (const GlyphOutline& glyph : outlines.Glyphs())
                for (const GlyphContour& contour : glyph.Contours())
                    for (int32_t i = 0; i < contour.Count(); ++i)
                        top = std::max(top, contour.Points()[i].y);
        return top > 0.0 ? top : kCellHeight;
    }();
    return height;
}

void GxText::GetExtents(Point2d& minimum, Point2d& maximum) const
{
    // The extents are one point, so they never cover the drawn glyphs.
    minimum = insertion_;
    maximum = insertion_;
}

void GxText::Transform(const AffineMatrix& matrix)
{
    GxEntity::Transform(matrix);
    insertion_.Transform(matrix);
}

void GxText::GetGripPoints(PointArray& points) const
{
    points.Add(insertion_);
}

void GxText::MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset)
{
    // Only grip 0 exists, and other indices are ignored. The move goes through Transform, so the
    // base transform is applied as well.
    if (std::find(indices.begin(), indices.end(), kInsertionGrip) == indices.end())
        return;
    AffineMatrix translation;
    translation.SetTranslation(offset.x, offset.y);
    Transform(translation);
}

void GxText::GetInfoText(std::string& text) const
{
    // Coordinates are shown to 4 decimals. A text with no layer shows an empty layer name.
    text = GetLangString("InfoTextType", "图元类型：文字", false) + "\n" + GetLangString("InfoHandle", "句柄:", false)
        + Handle().ToHexString() + GetLangString("InfoLayer", "，层:", false) + (Layer() ? Layer()->Name() : std::string())
        + "\n" + GetLangString("InfoInsertion", "插入点: X=", false) + FormatReal(insertion_.x, 4) + ", Y="
        + FormatReal(insertion_.y, 4) + ",\n" + GetLangString("InfoContent", "内容:", false) + " " + text_;
}

// The reference and cursor are ignored. Only the reported point is mapped through the matrix; the
// stored insertion point is left unchanged.
void GxText::GetSnapFeatures(const Point2d*, const Point2d&, int32_t, const AffineMatrix& matrix,
                             DynArray<SnapFeature>& features) const
{
    SnapFeature feature;
    feature.type = SnapFeature::kPoint;
    feature.modes = kSnapEndPoint;
    feature.handle = Handle();
    feature.point = insertion_;
    feature.point.Transform(matrix);
    features.Add(feature);
}

void GxText::GetTypeName(std::string& name) const
{
    name = "Text";
}
