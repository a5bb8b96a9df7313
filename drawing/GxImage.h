// The background image of a drawing: a raster placed at a world rectangle.
//
// The drawing database owns one and loads it between its modify brackets; the view shows it as its
// background raster. The raster and the values of the scan it came from live in the embedded raster
// holder (GxImageDef). Loading a file sizes the image to the raster's resolution in the drawing's unit
// (a .ksi scan sets that unit first), so a scan appears at its true size.
//
// Record (after the entity part): insertion x, y, width, height (f64), fade (i16), the source path
// (archive string), then the holder's record.
#pragma once

#include "drawing/GxEntity.h"
#include "drawing/GxImageDef.h"
#include "drawing/Point2d.h"
#include "raster/RasterImage.h"

#include <cstdint>
#include <string>

class ProgressSink;

class GxImage : public GxEntity {
    GX_DECLARE_OBJECT_CLASS(GxImage)
public:
    static constexpr int16_t kDefaultFade = 100;
    // The range the property panel offers for the fade.
    static constexpr int16_t kMinimumFade = 10;
    static constexpr int16_t kMaximumFade = 100;
    // Group codes of the property rows.
    static constexpr int16_t kCodeSource = 8;
    static constexpr int16_t kCodeScale = 49;
    static constexpr int16_t kCodeResolution = 51;
    static constexpr int16_t kCodeScanScale = 52;
    static constexpr int16_t kCodeDesiredResolution = 53;
    static constexpr int16_t kCodeResolutionPixels = 54;
    static constexpr int16_t kCodeFade = 55;

    // The holder is part of the image, not an object of its own: it takes no handle of the drawing.
    GxImage();

    // The entity part, then insertion point, width, height and fade from another image; neither the
    // raster nor the path is copied.
    void CopyFrom(const GxObject& source) override;
    bool Save(ProjectArchive& archive) const override;
    bool Load(ProjectArchive& archive) override;

    // Adds the raster to the view's display list at the image's rectangle.
    bool Draw(ViewContext& view) override;
    // With a raster: the rectangle from the insertion point.
    void GetExtents(Point2d& minimum, Point2d& maximum) const override;
    // Moves the insertion point only; the size stays.
    void Transform(const AffineMatrix& matrix) override;
    // The four corners: lower left, upper left, upper right, lower right.
    void GetGripPoints(PointArray& points) const override;
    // Grips do not move an image.
    void MoveGripPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    // The insertion point.
    void GetStretchPoints(PointArray& points) const override;
    // Any chosen point moves the insertion point.
    void MoveStretchPoints(const DynArray<int32_t>& indices, const Point2d& offset) override;
    void GetInfoText(std::string& text) const override;
    void GetTypeName(std::string& name) const override { name = "Image"; }
    // Empties the list first, then the rows of the source, the scan and the display.
    bool FillProperties(PropertyList& list) const override;
    // Code 55 sets the fade (held in 10 .. 100); any other code is refused.
    bool SetProperty(const PropertyItem& item) override;

    // Loads a raster or .ksi file and sizes the image to its resolution; the insertion point stays.
    // False (LastError says why) with the image as it was.
    bool LoadFile(const std::string& path, ProgressSink* progress = nullptr);
    // Width and height from the raster's resolution in the current drawing's unit; false without raster.
    bool ScaleToResolution();
    // With a raster: width = columns x sx, height = rows x sy.
    void SetPixelSize(double sx, double sy);
    // Hands the view the raster and its placement as the background picture.
    void ShowInView(ViewContext& view) const;
    // The pixel under a world point (column from the left, row from the top; the lower edge gives
    // row = rows) and back. False without raster or size.
    bool WorldToPixel(const Point2d& point, int32_t& column, int32_t& row) const;
    bool PixelToWorld(int32_t column, int32_t row, Point2d& point) const;

    GxImageDef& Def() { return def_; }
    const GxImageDef& Def() const { return def_; }
    RasterImage& Raster() { return def_.Raster(); }
    const RasterImage& Raster() const { return def_.Raster(); }
    bool HasRaster() const { return def_.HasRaster(); }
    const std::string& SourcePath() const { return sourcePath_; }
    // The raster came from elsewhere than a file (a scanner's page): the source file and the scan
    // values, which described the picture it replaced, are forgotten.
    void ForgetSource();
    const std::string& LastError() const { return def_.LastError(); }

    Point2d insertion;      // world position of the lower-left corner
    double width = 0.0;     // world size of the whole image
    double height = 0.0;
    int16_t fade = kDefaultFade;  // percent of the picture's own strength

private:
    GxImageDef def_;
    std::string sourcePath_;
};
