/*
 * Turns UTF-8 strings into straight strokes through two SHX fonts. LayOut decodes each code point
 * and has PlaceGlyph fill its own StrokeBuffer. PlaceGlyph gets the glyph from GetGlyphStrokes,
 * which handles code 0 and space itself, asks ReadFontGlyph for the main and then the big font,
 * and falls back to a question mark. PlaceGlyph then scales and places that glyph at a pen that
 * moves along +x. After the last glyph, LayOut rotates all points and hands each stroke to a
 * StrokeSink. DrawText and WriteDxfText differ only in that sink. SetFont, SetBigFont and Load
 * resolve font names through the mutex-guarded search path.
 */
#include "display/TextStyle.h"

#include "display/ShapePrimitive.h"
#include "display/StrokeBuffer.h"
#include "display/ViewContext.h"
#include "drawing/AffineMatrix.h"
#include "drawing/NameCompare.h"
#include "drawing/PathHelpers.h"
#include "drawing/ProjectArchive.h"
#include "drawing/TextEncoding.h"

#include <mutex>

namespace {
// The degree sign of the simplified-Chinese code page, drawn as the main font's 176.
constexpr uint32_t kGbkDegree = 0xA1E3;
constexpr uint32_t kDegree = 176;
constexpr uint32_t kSpace = 32;
constexpr uint16_t kLetterA = 65;
constexpr uint16_t kLetterJ = 106;
// Codes up to this one are never looked up in the big font.
constexpr uint32_t kLastSingleByteCode = 256;
// Font advances become glyph units as Advance / above * 100; for example, an advance of 6 with an
// above of 10 gives 60.
constexpr double kGlyphUnits = 100.0;
constexpr double kFallbackAdvance = 60.0;

// Guards searchPath; FontSearchPath returns a copy, so no caller holds the lock while it searches.
std::mutex searchPathMutex;
std::string searchPath;

// Keeps the first kMaxNameLength (511) characters; shorter names come back unchanged.
std::string Truncated(std::string_view name)
{
    return std::string(name.substr(0, TextStyle::kMaxNameLength));
}

// Adds ".shx" only when GetFileExt finds no extension, so "romans" becomes "romans.shx" and
// "a.fnt" stays as it is.
std::string WithShxExtension(std::string_view name)
{
    std::string path(name);
    if (GetFileExt(path).empty())
        path += ".shx";
    return path;
}

bool FindInSearchPath(const std::string& name, std::string& found)
{
    return FindFileInDirs(name, TextStyle::FontSearchPath(), found);
}

// Where a font that a file names is read from: an absolute path as it is, a relative name only by its
// file name in the font search path (never against the working folder, nor outside the font
// folders); empty when there is none.
std::string StoredFontPath(std::string_view name)
{
    const std::string path = WithShxExtension(name);
    // A leading '/' counts as absolute and is used without any search.
    if (!path.empty() && path.front() == '/')
        return path;
    std::string found;
    // Only the file name is searched, so "sub/romans" is looked for as "romans.shx" in the font
    // folders.
    return FindInSearchPath(GetFileNameWithExt(path), found) ? found : std::string();
}

void AddStroke(StrokeBuffer& buffer, std::initializer_list<Point2d> points)
{
    // The last point of the list ends the stroke, so each call adds exactly one stroke.
    const Point2d* last = points.end() - 1;
    for (const Point2d& point : points)
        buffer.AddPoint(point.x, point.y, &point == last ? StrokeBuffer::kEndStroke : StrokeBuffer::kAppend);
}

// The question mark drawn for a character that no font has.
void FallbackGlyph(StrokeBuffer& buffer)
{
    // Drops anything a font wrote before failing, so the mark never mixes with partial strokes.
    buffer.Clear();
    buffer.SetKind(1);
    AddStroke(buffer, {{25, 0}, {25, 10}});
    AddStroke(buffer, {{25, 20}, {25, 40}, {40, 60}, {40, 90}, {35, 100}, {15, 100}, {10, 90}, {10, 70}});
}
}

void TextStyle::SetFontSearchPath(std::string_view directories)
{
    std::lock_guard lock(searchPathMutex);
    searchPath = directories;
}

std::string TextStyle::FontSearchPath()
{
    std::lock_guard lock(searchPathMutex);
    return searchPath;
}

void TextStyle::SetFont(std::string_view name)
{
    // The same name returns early, keeping the loaded font without reading the file again.
    if (NamesEqualNoCase(name, mainFontName_))
        return;
    std::string path = WithShxExtension(name);
    std::string found;
    // The name is tried in the search path first; only a path that still does not exist is retried
    // by its bare file name.
    if (FindInSearchPath(path, found))
        path = found;
    if (!FileExists(path) && FindInSearchPath(GetFileNameWithExt(path), found))
        path = found;
    // The old font is cleared before loading, so a failed load leaves the main font empty.
    mainFont_.Clear(ShxFont::kMainTable);
    ShxFont scratch;
    int32_t type = 0;
    // Probing uses a scratch font so the selected font is untouched, and only a main-font file
    // stores the bare file name.
    if (scratch.Detect(path, type) && type == ShxFont::kMainFontFile) {
        mainFontName_ = Truncated(GetFileNameWithExt(path));
        mainFont_.Load(path, nullptr);
    } else {
        mainFontName_ = Truncated(name);
        mainFont_.Load(std::string(name), nullptr);
    }
}

void TextStyle::RemoveBigFont()
{
    bigFont_.Clear(ShxFont::kBigTable);
    bigFontName_.clear();
    bigFont_.ResetKinds();
}

void TextStyle::SetBigFont(std::string_view name)
{
    if (name.empty()) {
        RemoveBigFont();
        return;
    }
    std::string path = WithShxExtension(name);
    // An existing path is used as given; otherwise the bare file name is searched, and finding
    // nothing removes the big font.
    if (!FileExists(path)) {
        std::string found;
        if (!FindInSearchPath(GetFileNameWithExt(path), found)) {
            RemoveBigFont();
            return;
        }
        path = found;
    }
    if (NamesEqualNoCase(path, bigFontName_))
        return;
    ShxFont scratch;
    int32_t type = 0;
    // A file that Detect reports as a main font is rejected here and removes the big font.
    if (FileExists(path) && scratch.Detect(path, type) && type != ShxFont::kMainFontFile) {
        bigFontName_ = Truncated(GetFileNameWithExt(path));
        bigFont_.Load(path, nullptr);
    } else {
        RemoveBigFont();
    }
}

TextStyle& TextStyle::CopyFrom(const TextStyle& other)
{
    if (this == &other)
        return *this;
    // Only differing names reload, so copying between styles with the same fonts reads no font
    // file.
    if (!NamesEqualNoCase(mainFontName_, other.mainFontName_))
        SetFont(other.mainFontName_);
    if (!NamesEqualNoCase(bigFontName_, other.bigFontName_))
        SetBigFont(other.bigFontName_);
    styleFlags = other.styleFlags;
    for (int i = 0; i < 4; ++i)
        styleValues[i] = other.styleValues[i];
    return *this;
}

bool TextStyle::ReadFontGlyph(uint32_t code, Point2d& advance, StrokeBuffer& buffer)
{
    ShapeComposite composite;
    // Codes above 0xFFFF skip the main font, whose lookup takes 16-bit codes, and can still reach
    // the big font.
    if (code <= 0xFFFF && mainFont_.ReadGlyph(uint16_t(code), ShxFont::kMainTable, composite)) {
        // The advance is set only for a non-zero MainAbove; otherwise it stays the 0 that
        // GetGlyphStrokes set, for example Advance 20 over MainAbove 20 gives 100.
        if (mainFont_.MainAbove() != 0)
            advance.x = mainFont_.Advance() / mainFont_.MainAbove() * kGlyphUnits;
    } else if (code > kLastSingleByteCode && bigFont_.BigKind() != 0) {
        // A GBK code of 0 means the code point has no mapping, so the glyph counts as missing.
        const uint16_t gbk = CodePointToGbk(char32_t(code));
        if (gbk == 0 || !bigFont_.ReadGlyph(gbk, ShxFont::kBigTable, composite))
            return false;
        if (bigFont_.BigAbove() != 0)
            advance.x = bigFont_.Advance() / bigFont_.BigAbove() * kGlyphUnits;
    } else {
        return false;
    }
    composite.Draw(buffer);
    return true;
}

bool TextStyle::GetGlyphStrokes(uint32_t code, Point2d& advance, StrokeBuffer& buffer)
{
    // Both outputs are reset first, so every branch below starts from an empty buffer and a zero
    // advance.
    buffer.Clear();
    advance = Point2d();
    if (code == kGbkDegree)
        code = kDegree;
    // The "j" goes into a scratch buffer only to measure its height; without a "j" both extents
    // are 0 and the bars collapse onto y = 0.
    if (code == 0) {
        // A text-cursor mark as tall as the main font's "j".
        ShapeComposite composite;
        StrokeBuffer scratch;
        if (mainFont_.ReadGlyph(kLetterJ, ShxFont::kMainTable, composite))
            composite.Draw(scratch);
        Point2d low, high;
        scratch.GetExtents(low, high);
        buffer.SetKind(1);
        // The four strokes are a bar from 5 to 25 at y = 0 and bars at the lowest and highest y of
        // "j", joined at x = 15. The advance stays 0.
        AddStroke(buffer, {{5, 0}, {25, 0}});
        AddStroke(buffer, {{0, low.y}, {30, low.y}});
        AddStroke(buffer, {{15, low.y}, {15, high.y}});
        AddStroke(buffer, {{0, high.y}, {30, high.y}});
        return true;
    }
    if (code == kSpace) {
        ShapeComposite composite;
        // A space gets the advance of "A" and no strokes; without "A" its advance is 0.
        if (mainFont_.ReadGlyph(kLetterA, ShxFont::kMainTable, composite) && mainFont_.MainAbove() != 0)
            advance.x = mainFont_.Advance() / mainFont_.MainAbove() * kGlyphUnits;
        return true;
    }
    // A glyph that is found but has no points also gets the question mark.
    if (ReadFontGlyph(code, advance, buffer) && buffer.PointCount() > 0)
        return true;
    FallbackGlyph(buffer);
    advance = Point2d(kFallbackAdvance, 0.0);
    return true;
}

bool TextStyle::PlaceGlyph(uint32_t code, double height, double widthFactor, double oblique, bool mirror,
                           Point2d& pen, StrokeBuffer& buffer)
{
    Point2d advance;
    GetGlyphStrokes(code, advance, buffer);
    // Example: height 2.5 gives s = 0.025, so a fallback advance of 60 moves the pen 1.5 at width
    // factor 1.
    const double s = height / kGlyphUnits;
    AffineMatrix placement;
    placement.SetScale(widthFactor * s, s);
    // Only the scale reaches the advance, so shear, flip and the pen offset never change how far
    // the pen moves.
    advance.Transform(placement);
    // The placement steps are appended in the order scale, shear, optional flip, translation to
    // the pen. An empty buffer, such as a space, is not transformed.
    if (buffer.PointCount() > 0) {
        AffineMatrix step;
        step.SetShear(oblique);
        placement.Append(step);
        if (mirror) {
            step.SetFlipY();
            placement.Append(step);
        }
        step.SetTranslation(pen.x, pen.y);
        placement.Append(step);
        Point2d* points = buffer.Points();
        for (int32_t i = 0; i < buffer.PointCount(); ++i)
            points[i].Transform(placement);
    }
    pen.x += advance.x;
    return true;
}

bool TextStyle::LayOut(const Point2d& insertion, double height, double angle, const char* text, bool centred,
                       StrokeSink& sink)
{
    if (!text)
        return false;
    const ShxTextWork work;
    StrokeBufferList glyphs;
    Point2d pen = insertion;
    const std::string_view string(text);
    for (size_t pos = 0; pos < string.size();) {
        // NextCodePoint moves pos past the decoded character, which ends the loop at the string's
        // end.
        const char32_t code = NextCodePoint(string, pos);
        StrokeBuffer* buffer = glyphs.Append();
        // When no buffer can be added, the text stops there, and the glyphs placed so far are
        // still emitted.
        if (!buffer)
            break;
        PlaceGlyph(code, height, 1.0, 0.0, false, pen, *buffer);
    }
    // The width is known only after the last advance, so the rotation waits until every glyph is
    // placed. Example: insertion (10,0), width 6, height 2 rotates about (13,1) with a shift of
    // (-3,-1).
    const double width = pen.x - insertion.x;
    AffineMatrix rotation;
    if (centred) {
        rotation.SetRotationAbout(insertion.x + width / 2.0, insertion.y + height / 2.0, angle);
        AffineMatrix shift;
        shift.SetTranslation(-width / 2.0, -height / 2.0);
        rotation.Append(shift);
    } else {
        rotation.SetRotationAbout(insertion.x, insertion.y, angle);
    }
    for (StrokeBuffer& buffer : glyphs) {
        Point2d* points = buffer.Points();
        for (int32_t i = 0; i < buffer.PointCount(); ++i)
            points[i].Transform(rotation);
        // Strokes lie one after another in the point array, so first is the sum of the lengths
        // before this one. Points of a stroke left open are not emitted.
        int32_t first = 0;
        for (int32_t stroke = 0; stroke < buffer.StrokeCount(); ++stroke) {
            sink.AddPolyline(buffer.StrokeLength(stroke), points + first);
            first += buffer.StrokeLength(stroke);
        }
    }
    glyphs.Clear();
    return true;
}

bool TextStyle::DrawText(const Point2d& insertion, double height, double angle, const char* text, bool centred,
                         ViewContext& view)
{
    // The view as a stroke sink. (One plain sink type for both users: two lambda instantiations of a
    // template here were folded into one by the optimiser, sending DXF strokes to the view.)
    class ViewSink : public StrokeSink {
    public:
        explicit ViewSink(ViewContext& view) : view_(view) {}
        void AddPolyline(int32_t count, const Point2d* points) override { view_.DrawPolyline(count, points); }

    private:
        ViewContext& view_;
    } sink(view);
    return LayOut(insertion, height, angle, text, centred, sink);
}

bool TextStyle::WriteDxfText(const Point2d& insertion, double height, double angle, const char* text,
                             bool centred, StrokeSink& sink)
{
    return LayOut(insertion, height, angle, text, centred, sink);
}

bool TextStyle::GetTextExtent(const char* text, double height, Point2d& size)
{
    // Zeroed first, so an empty text reports (0,0).
    size = Point2d();
    if (!text)
        return false;
    const ShxTextWork work;
    // One scratch buffer serves every glyph, because only the pen movement is kept.
    StrokeBuffer scratch;
    const std::string_view string(text);
    for (size_t pos = 0; pos < string.size();) {
        // size is the pen, so x sums the advances; y is set to the height after each glyph because
        // PlaceGlyph moves only x.
        PlaceGlyph(NextCodePoint(string, pos), height, 1.0, 0.0, false, size, scratch);
        size.y = height;
    }
    return true;
}

bool TextStyle::Save(ProjectArchive& archive) const
{
    // Load reads these fields in the same order.
    if (!archive.WriteString(mainFontName_) || !archive.WriteString(bigFontName_) || !archive.WriteI16(styleFlags))
        return false;
    for (double value : styleValues) {
        if (!archive.WriteF64(value))
            return false;
    }
    return true;
}

bool TextStyle::Load(ProjectArchive& archive)
{
    std::string name;
    if (!archive.ReadString(name))
        return false;
    if (!name.empty()) {
        // A name that resolves to no path leaves the current main font selected.
        const std::string path = StoredFontPath(name);
        if (!path.empty())
            SetFont(path);
    }
    if (!archive.ReadString(name))
        return false;
    // An empty resolved path removes the big font, because SetBigFont treats an empty name that
    // way.
    if (!name.empty())
        SetBigFont(StoredFontPath(name));
    if (!archive.ReadI16(styleFlags))
        return false;
    for (double& value : styleValues) {
        if (!archive.ReadF64(value))
            return false;
    }
    return true;
}
