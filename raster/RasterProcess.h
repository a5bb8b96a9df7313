// The parameters and the operation of each raster processing page, apart from its window.
//
// The processing dialog computes its previews through a page while the page's window exists; after
// OK the raster command processes the whole picture on the command thread, when the window is gone.
// So every page keeps its parameters in one of these objects, which the command owns and the page's
// window edits.
#pragma once

#include "raster/TemplateRecord.h"

#include <cstdint>
#include <string>

class ProgressSink;
class RasterImage;

// Raster pixels: columns left .. right - 1, rows top .. bottom - 1 from the top.
struct RasterRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

class RasterProcess {
public:
    virtual ~RasterProcess() = default;
    // With a target and a rectangle (preview): the processed copy of the rectangle of the source goes
    // into the target; true when the target holds a picture to show. Otherwise (whole mode): the
    // source is processed in place, reporting to the optional sink; the operation's result. A null
    // source gives false.
    bool Process(RasterImage* source, RasterImage* target, const RasterRect* rect, ProgressSink* progress);
    // Whether processing the whole picture would change it.
    virtual bool HasEffect() const { return true; }

protected:
    virtual bool Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect) = 0;
    virtual bool Whole(RasterImage& source, ProgressSink* progress) = 0;
    // Copies the rectangle of the source into the target.
    static bool CopyArea(const RasterImage& source, RasterImage& target, const RasterRect& rect);
};

// Global threshold: grey <= threshold becomes ink.
class ThresholdProcess : public RasterProcess {
public:
    int32_t threshold = 200;
    bool automatic = true;

protected:
    bool Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect) override;
    bool Whole(RasterImage& source, ProgressSink* progress) override;
};

// Local threshold: grey < box mean * ratio becomes ink.
class DynamicThresholdProcess : public RasterProcess {
public:
    int32_t boxSize = 200;
    float contrastRatio = 0.65f;

protected:
    bool Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect) override;
    bool Whole(RasterImage& source, ProgressSink* progress) override;
};

class BrightContrastProcess : public RasterProcess {
public:
    int32_t brightness = 0;  // -100 .. 100
    int32_t contrast = 0;    // -100 .. 100
    bool HasEffect() const override { return brightness != 0 || contrast != 0; }

protected:
    bool Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect) override;
    bool Whole(RasterImage& source, ProgressSink* progress) override;
};

class ColorReplaceProcess : public RasterProcess {
public:
    uint32_t sourceColor = 0;  // red in the low byte
    uint32_t newColor = 0;
    bool sourceChosen = false;
    bool newChosen = false;
    int32_t colorBound = 2000;  // the engine's bound is four times the slider position
    bool HasEffect() const override { return sourceChosen && newChosen; }

protected:
    bool Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect) override;
    bool Whole(RasterImage& source, ProgressSink* progress) override;
};

// Closing of a 1-bit picture with the hole size (1 .. 10) as its passes.
class FillHolesProcess : public RasterProcess {
public:
    static constexpr int32_t kMaxHoleSize = 10;
    std::string sizeText = "2";
    // The integer of the text (0 when it is none), at most 10; a larger one also sets the text to "10".
    int32_t HoleSize();
    bool HasEffect() const override;

protected:
    bool Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect) override;
    bool Whole(RasterImage& source, ProgressSink* progress) override;
};

// The majority filter for 1-bit pictures, the luminance median for all others.
class MedianFilterProcess : public RasterProcess {
public:
    int32_t filterSize = 3;  // 3 or 5

protected:
    bool Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect) override;
    bool Whole(RasterImage& source, ProgressSink* progress) override;
};

// The template last read from the template page's controls.
class TemplateProcess : public RasterProcess {
public:
    TemplateRecord working;
    bool HasEffect() const override { return working.Window().IsValid(); }

protected:
    bool Preview(const RasterImage& source, RasterImage& target, const RasterRect& rect) override;
    bool Whole(RasterImage& source, ProgressSink* progress) override;
};

// The integer at the start of the text (after blanks, with a sign), 0 when there is none.
int32_t LeadingInteger(const std::string& text);
