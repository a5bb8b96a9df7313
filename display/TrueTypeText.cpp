/*
 * Turns a UTF-8 string into filled triangle geometry, one glyph per character. BuildOutlines
 * places each glyph with GlyphOutline::Build, which looks the glyph up in a thread-local cache
 * and, on a miss, has FreeType walk the character's outline at the origin through OutlineWalk.
 * OutlineWalk flattens curves with Sample into closed contours. GetTriangleStrips then asks each
 * glyph for strips; the cached glyph is tessellated once by GLU through the Tessellation
 * callbacks, and each placed copy gets those strips moved to its origin. The FreeType library, its
 * open faces and the kept glyphs are all per thread, so no locking is involved.
 */
#include "display/TrueTypeText.h"

#include "drawing/PathHelpers.h"
#include "drawing/TextEncoding.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>

namespace {
// An edge whose ends differ in y by less than this is treated as horizontal: if it spans opposite
// quadrants, PointInContour calls the point on the boundary.
constexpr double kHorizontalTolerance = 1e-7;
constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";
// Regular, bold, oblique, bold oblique.
constexpr const char* kDejaVuFaces[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                         "DejaVuSans-BoldOblique.ttf"};

// The FreeType library and the faces opened on this thread, kept for the thread's lifetime: opening a
// face parses the font file, far more work than one glyph's outline.
class FaceCache {
public:
    FaceCache()
    {
        // On failure library_ stays null, and every later Get on this thread returns null without
        // trying again.
        if (FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
    }
    ~FaceCache()
    {
        // Faces are released before the library, because FT_Done_FreeType would otherwise release
        // them itself.
        for (auto& [path, face] : faces_) {
            if (face)
                FT_Done_Face(face);
        }
        if (library_)
            FT_Done_FreeType(library_);
    }
    FaceCache(const FaceCache&) = delete;
    FaceCache& operator=(const FaceCache&) = delete;

    // Null when the file is no font FreeType can read.
    FT_Face Get(const std::string& path)
    {
        if (!library_)
            return nullptr;
        // A failed open is cached as null as well, so a path that is not a readable font is tried
        // only once per thread.
        const auto found = faces_.find(path);
        if (found != faces_.end())
            return found->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, path.c_str(), 0, &face) != 0)
            face = nullptr;
        faces_.emplace(path, face);
        return face;
    }

private:
    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

FaceCache& Faces()
{
    thread_local FaceCache cache;
    return cache;
}

// An empty or non-regular face name selects one of the four fallback files by index (bold adds 1,
// italic adds 2). For example, bold and italic gives index 3, the bold oblique file.
std::string FaceFile(const char* face, bool bold, bool italic)
{
    const std::string name(face);
    // Only a regular file: FreeType would wait on a pipe, or read a device without end.
    std::error_code error;
    if (!name.empty() && std::filesystem::is_regular_file(name, error))
        return name;
    return std::string(kDejaVuFolder) + kDejaVuFaces[(bold ? 1 : 0) + (italic ? 2 : 0)];
}

// Font units to device units of a font of that cell height and average character width.
struct FontScale {
    double x = 1.0;
    double y = 1.0;
};

// The cell height is the first positive one of usWinAscent + usWinDescent, ascender − descender,
// or units per em. For example, ascent 1600 + descent 400 gives 2000 units, and a height of 10
// gives y = 0.005. A height of −10 with 2048 units per em gives y = 10/2048. A width below 2
// counts as 2, so with an average width of 1000 the x scale is at least 0.002. A height of 0
// returns false.
bool ScaleOf(FT_Face face, double height, double width, FontScale& scale)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double cell = os2 ? double(os2->usWinAscent) + double(os2->usWinDescent) : 0.0;
    if (cell <= 0.0)
        cell = double(face->ascender) - double(face->descender);
    if (cell <= 0.0)
        cell = face->units_per_EM;
    // A positive height is the cell height, a negative one the em height.
    if (height > 0.0)
        scale.y = height / cell;
    else if (height < 0.0 && face->units_per_EM > 0)
        scale.y = -height / face->units_per_EM;
    else
        return false;
    // The average character width falls back to half an em when the OS/2 table is absent or gives
    // no positive width.
    const double average = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : face->units_per_EM / 2.0;
    scale.x = std::max(width, 2.0) / average;
    return true;
}

// FreeType's walk over an outline's contours, feeding a glyph's AddPoint.
struct OutlineWalk {
    // The outline that receives the points. It is the glyph being built, and it outlives the
    // decomposition.
    GlyphOutline* glyph;
    FontScale font;
    // An extra factor applied on top of the font scale, in both x and y.
    double scale;
    double originX;
    double originY;
    int32_t subdivisions;
    // start is the first point of the open contour, and last is the end of the most recent
    // segment, where the next curve begins.
    Point2d start;
    Point2d last;
    bool open = false;
    // Reused for every curve, so flattening does not allocate a new vector per segment.
    std::vector<Point2d> samples;

    // Font units are multiplied by the font scale and by the extra scale, then shifted by the
    // origin, which is 0 in BuildFromFont.
    Point2d Map(const FT_Vector* v) const
    {
        return Point2d(double(v->x) * font.x * scale + originX, double(v->y) * font.y * scale + originY);
    }
    void Add(const Point2d& p) { glyph->AddPoint(p.x, p.y, GlyphOutline::kPoint); }
    // FreeType ends every contour with an explicit segment back to its start, so the contour is
    // already closed; a new one begins.
    void Close(int32_t flag)
    {
        // If the contour already ends on its start point, nothing is appended and a new contour is
        // opened. Otherwise the start point is appended with the flag, which closes the contour
        // with a repeated first point and also opens the next one.
        if (last == start)
            glyph->EndContour();
        else
            glyph->AddPoint(start.x, start.y, flag);
    }
    void AddSamples(const Point2d& end)
    {
        // The piece's first point is the one added last.
        for (size_t i = 1; i < samples.size(); ++i)
            Add(samples[i]);
        // last is set even when every sample was a duplicate of the previous point, so the next
        // segment still starts from the curve's end.
        last = end;
    }

    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* walk = static_cast<OutlineWalk*>(user);
        // A move-to starts a new contour, so a contour still open from the previous move-to is
        // closed first.
        if (walk->open)
            walk->Close(GlyphOutline::kEndContour);
        walk->start = walk->last = walk->Map(to);
        walk->Add(walk->start);
        walk->open = true;
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        auto* walk = static_cast<OutlineWalk*>(user);
        walk->last = walk->Map(to);
        walk->Add(walk->last);
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* walk = static_cast<OutlineWalk*>(user);
        const Point2d end = walk->Map(to);
        // The curve starts at last, the end of the previous segment, which was already added.
        // AddSamples therefore skips the first sample.
        FlattenQuadratic(walk->last, walk->Map(control), end, walk->subdivisions, walk->samples);
        walk->AddSamples(end);
        return 0;
    }
    static int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
    {
        auto* walk = static_cast<OutlineWalk*>(user);
        const Point2d end = walk->Map(to);
        FlattenCubic(walk->last, walk->Map(control1), walk->Map(control2), end, walk->subdivisions, walk->samples);
        walk->AddSamples(end);
        return 0;
    }
};

// The steps of a flattened piece: t from 1/n to 1, the last landing exactly on 1.
template <class Evaluate>
void Sample(const Point2d& a, int32_t n, const Evaluate& evaluate, std::vector<Point2d>& out)
{
    // out always starts with a. Sample 0 of the curve is never evaluated.
    out.clear();
    out.push_back(a);
    // A step count below 1 is treated as 1, which gives just the end point. With n = 4, t takes
    // the values 0.25, 0.5, 0.75 and 1.0.
    const int32_t steps = std::max(n, 1);
    for (int32_t i = 1; i <= steps; ++i) {
        const Point2d p = evaluate(i == steps ? 1.0 : double(i) / steps);
        // Consecutive samples equal in both x and y are dropped, so a curve that collapses to a
        // point adds nothing.
        if (!(p.x == out.back().x && p.y == out.back().y))
            out.push_back(p);
    }
}

// ---- Tessellation ----

struct Tessellation {
    // A deque never moves its elements on push_back, so the vertex pointers given to GLU stay
    // valid until gluTessEndPolygon, including those created by Combine.
    std::deque<std::array<GLdouble, 3>> vertices;  // stable storage, also for vertices GLU combines
    // Output of the current tessellation. It is set before gluTessBeginPolygon.
    TriangleStripSet* strips = nullptr;
    GLenum mode = 0;
    std::vector<Point2d> current;
    // Set by any GLU error. The caller then clears all strips produced so far.
    bool failed = false;

    static Point2d PointOf(void* vertex)
    {
        const auto* v = static_cast<const GLdouble*>(vertex);
        return Point2d(v[0], v[1]);
    }
    static void Begin(GLenum mode, void* data)
    {
        auto* t = static_cast<Tessellation*>(data);
        t->mode = mode;
        t->current.clear();
    }
    // Vertices collect in current until End flushes them into strips according to the mode given
    // by Begin.
    static void Vertex(void* vertex, void* data) { static_cast<Tessellation*>(data)->current.push_back(PointOf(vertex)); }
    static void End(void* data) { static_cast<Tessellation*>(data)->Flush(); }
    static void Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
    {
        auto* t = static_cast<Tessellation*>(data);
        // GLU asks for a vertex where edges intersect. Only the position is kept, and the new
        // vertex lives in the same stable deque as the others.
        t->vertices.push_back({coords[0], coords[1], 0.0});
        *out = t->vertices.back().data();
    }
    static void Error(GLenum, void* data) { static_cast<Tessellation*>(data)->failed = true; }

    void Flush()
    {
        const auto& v = current;
        switch (mode) {
        case GL_TRIANGLE_STRIP:
            // A strip is kept as it is if it has at least one triangle.
            if (v.size() >= 3)
                strips->strips.push_back(TriangleStrip{v});
            break;
        case GL_TRIANGLE_FAN:
            // A fan becomes separate three-vertex strips. For example, v0..v4 gives (v0,v1,v2),
            // (v0,v2,v3) and (v0,v3,v4).
            for (size_t i = 2; i < v.size(); ++i)
                strips->strips.push_back(TriangleStrip{{v[0], v[i - 1], v[i]}});
            break;
        case GL_TRIANGLES:
            // For plain triangles, each complete group of three becomes one strip. A trailing one
            // or two vertices are dropped.
            for (size_t i = 2; i < v.size(); i += 3)
                strips->strips.push_back(TriangleStrip{{v[i - 2], v[i - 1], v[i]}});
            break;
        default:
            break;
        }
        current.clear();
    }
};

using TessCallback = void (*)();

// A glyph as built at the origin, and its strips once tessellated.
struct KeptGlyph {
    // False when the face or character has no outline. This failure is cached too, so a space is
    // not reloaded every time.
    bool built = false;
    bool outerClockwise = true;
    GlyphMetrics metrics;
    // The contours at the origin. Each GlyphOutline built from this entry adds its own origin to
    // them.
    std::vector<std::vector<Point2d>> contours;
    bool tessellated = false;
    // tessellated records that tessellation was tried, and tessellationFailed records its result.
    // Together they ensure GLU runs at most once per kept glyph.
    bool tessellationFailed = false;
    TriangleStripSet strips;
};

// The kept glyphs of this thread; emptied when it grows past a limit (a text of many distinct
// characters, sizes or faces), so it stays small.
std::map<std::string, KeptGlyph>& KeptGlyphs()
{
    // An entry is keyed by GlyphKey. The key leaves out the origin, so the same character at the
    // same size shares one entry wherever it is placed.
    thread_local std::map<std::string, KeptGlyph> kept;
    return kept;
}
// When the cache reaches this size, it is cleared completely rather than trimmed. Outlines that
// held a key now missing fall back to tessellating their own contours.
constexpr size_t kMaxKeptGlyphs = 4096;

std::string GlyphKey(const std::string& file, uint32_t code, double height, double width, double scale,
                     int32_t subdivisions)
{
    // The file path comes first, followed by a NUL, then the raw bytes of each number. Doubles
    // therefore match only when their bit patterns are equal, so 0.0 and −0.0 produce different
    // keys.
    std::string key = file;
    key.push_back('\0');
    const auto append = [&key](const auto& value) {
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    append(code);
    append(height);
    append(width);
    append(scale);
    append(subdivisions);
    return key;
}

Point2d Moved(const Point2d& p, const Point2d& by)
{
    return Point2d(p.x + by.x, p.y + by.y);
}
}

// ---- Geometry helpers ----

void FlattenQuadratic(const Point2d& a, const Point2d& b, const Point2d& c, int32_t n, std::vector<Point2d>& out)
{
    // This is the quadratic Bézier in power form: a + 2(b − a)t + (a − 2b + c)t².
    Sample(a, n,
           [&](double t) {
               return Point2d(a.x + 2.0 * (b.x - a.x) * t + (a.x - 2.0 * b.x + c.x) * t * t,
                              a.y + 2.0 * (b.y - a.y) * t + (a.y - 2.0 * b.y + c.y) * t * t);
           },
           out);
}

void FlattenCubic(const Point2d& a, const Point2d& b1, const Point2d& b2, const Point2d& c, int32_t n,
                  std::vector<Point2d>& out)
{
    Sample(a, n,
           [&](double t) {
               // These are the cubic Bernstein weights. They sum to 1 for every t.
               const double u = 1.0 - t;
               const double w0 = u * u * u, w1 = 3.0 * u * u * t, w2 = 3.0 * u * t * t, w3 = t * t * t;
               return Point2d(w0 * a.x + w1 * b1.x + w2 * b2.x + w3 * c.x, w0 * a.y + w1 * b1.y + w2 * b2.y + w3 * c.y);
           },
           out);
}

int16_t PointInContour(const Point2d& p, const Point2d* v, int32_t n)
{
    if (n <= 0)
        return -1;
    // The quadrants are numbered counter-clockwise around p. The boundary rays are assigned so
    // that every point other than p itself falls into exactly one quadrant.
    const auto quadrant = [&p](const Point2d& q) {
        if (q.x > p.x && q.y >= p.y)
            return 0;
        if (q.x <= p.x && q.y > p.y)
            return 1;
        if (q.x < p.x && q.y <= p.y)
            return 2;
        return 3;
    };
    for (int32_t i = 0; i < n; ++i) {
        // A point that coincides with a vertex counts as on the boundary. The quadrant test cannot
        // place it.
        if (v[i] == p)
            return 0;
    }
    // The winding is counted in quarter turns, so one counter-clockwise loop gives +4. Square
    // (0,0), (2,0), (2,2), (0,2) around p = (1,1) has quadrants 2, 3, 0, 1, four steps of +1,
    // winding 4, and returns 1.
    int32_t winding = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Point2d& from = v[i == 0 ? n - 1 : i - 1];
        const Point2d& to = v[i];
        const int32_t q0 = quadrant(from);
        const int32_t step = quadrant(to) - q0;
        // A step of ±3 is the wrap between quadrants 3 and 0, a quarter turn the other way.
        if (step == 1 || step == -3) {
            winding += 1;
        } else if (step == -1 || step == 3) {
            winding -= 1;
        } else if (step == 2 || step == -2) {
            // The edge crosses the horizontal through the point: on which side?
            if (std::abs(to.y - from.y) < kHorizontalTolerance)
                return 0;
            const double crossing = from.x + (p.y - from.y) * (to.x - from.x) / (to.y - from.y);
            if (crossing == p.x)
                return 0;
            // An edge leaving the upper half (quadrant 0 or 1) and crossing left of p passes
            // around p counter-clockwise, which gives +2. Crossing right of p gives −2, and the
            // signs flip when the edge leaves the lower half.
            const int32_t sign = q0 <= 1 ? 2 : -2;
            winding += crossing < p.x ? sign : -sign;
        }
    }
    if (winding == 0)
        return -1;
    return winding < 0 ? 2 : 1;
}

int16_t ContourWinding(const Point2d* points, int32_t count)
{
    // A centroid can fall outside a concave contour, or on the boundary when three points are
    // collinear. Such a triple answers −1 or 0, and the next one is tried.
    for (int32_t i = 0; i + 2 < count; ++i) {
        const Point2d centroid((points[i].x + points[i + 1].x + points[i + 2].x) / 3.0,
                               (points[i].y + points[i + 1].y + points[i + 2].y) / 3.0);
        const int16_t answer = PointInContour(centroid, points, count);
        if (answer == 1 || answer == 2)
            return answer;
    }
    return 0;
}

bool IsOuterContour(const Point2d* points, int32_t count)
{
    // A contour whose winding cannot be determined (0) is counted as outer.
    return ContourWinding(points, count) != 2;
}

// ---- GlyphContour ----

Point2d* GlyphContour::SetSize(int32_t n)
{
    // The array is reserved before it is resized. Either step failing gives null.
    if (n > points_.Capacity() && !points_.Reserve(n - points_.Count()))
        return nullptr;
    if (!points_.SetSize(n))
        return nullptr;
    return points_.Data();
}

bool GlyphContour::ToVertexList(const Point2d*& points, int32_t& count, bool& hole, bool outerClockwise) const
{
    points = points_.Data();
    count = points_.Count();
    const int16_t winding = ContourWinding(points, count);
    // A contour is a hole when it winds opposite to the font's outer contours. With
    // outerClockwise, a counter-clockwise winding (1) marks a hole. The call always returns true.
    hole = winding == (outerClockwise ? 1 : 2);
    return true;
}

// ---- GlyphOutline ----

void GlyphOutline::AddPoint(double x, double y, int32_t flag)
{
    // The first point creates the first contour. Later points go to the last contour, which may be
    // one a previous flag opened.
    GlyphContour* contour = contours_.IsEmpty() ? contours_.AddNew() : &contours_.LastNode()->payload;
    if (!contour)
        return;
    contour->Add(Point2d(x, y));
    if (flag != kPoint)
        contours_.AddNew();
}

void GlyphOutline::EndContour()
{
    // The list can end with an empty contour. Tessellation skips contours with fewer than 3
    // points.
    contours_.AddNew();
}

bool GlyphOutline::Build(uint32_t code, const char* faceName, double height, double width, bool bold, bool italic,
                         bool, double originX, double originY, double scale, GlyphMetrics& metrics,
                         int32_t subdivisions)
{
    // Underlining is no part of a glyph's outline.
    if (!faceName)
        return false;
    // Code, origin and contours are reset before the lookup, so a failed build leaves no contours
    // from an earlier one.
    code_ = code;
    origin_ = Point2d(originX, originY);
    contours_.RemoveAll();
    // When the face name is a file path, bold and italic have no effect. Only the fallback family
    // picks a face by them.
    const std::string file = FaceFile(faceName, bold, italic);
    auto& kept = KeptGlyphs();
    cacheKey_ = GlyphKey(file, code, height, width, scale, subdivisions);
    auto found = kept.find(cacheKey_);
    if (found == kept.end()) {
        // The whole cache is emptied before a new entry is added, so the size never exceeds
        // kMaxKeptGlyphs.
        if (kept.size() >= kMaxKeptGlyphs)
            kept.clear();
        KeptGlyph glyph;
        // BuildFromFont writes into contours_ at the origin. Those contours are then copied into
        // the cache entry and cleared, and the placed copies are added below.
        glyph.built = BuildFromFont(file, height, width, scale, glyph.metrics, subdivisions);
        glyph.outerClockwise = outerClockwise_;
        for (const GlyphContour& contour : contours_)
            glyph.contours.emplace_back(contour.Points(), contour.Points() + contour.Count());
        // The entry is stored even when building failed. It records that failure.
        found = kept.emplace(cacheKey_, std::move(glyph)).first;
        contours_.RemoveAll();
    }
    const KeptGlyph& glyph = found->second;
    if (!glyph.built)
        return false;
    metrics = glyph.metrics;
    // outerClockwise_ comes from the cached entry, so a hit restores the winding found when the
    // glyph was first built.
    outerClockwise_ = glyph.outerClockwise;
    for (const auto& points : glyph.contours) {
        GlyphContour* contour = contours_.AddNew();
        if (!contour)
            return false;
        for (const Point2d& p : points)
            contour->Add(Moved(p, origin_));
    }
    return true;
}

bool GlyphOutline::BuildFromFont(const std::string& file, double height, double width, double scale,
                                 GlyphMetrics& metrics, int32_t subdivisions)
{
    FT_Face face = Faces().Get(file);
    FontScale font;
    if (!face || !ScaleOf(face, height, width, font))
        return false;
    // FT_LOAD_NO_SCALE keeps the outline and metrics in font units, which FontScale then converts.
    // A character absent from the face maps to glyph index 0. A glyph with no contours, such as a
    // space, fails here.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code_), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)
            != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours <= 0)
        return false;

    const FT_Glyph_Metrics& m = face->glyph->metrics;
    // Metrics take the font scale only, not the extra scale. For example, an advance of 1000 units
    // at x scale 0.005 gives cellIncX = lround(5.0) = 5.
    metrics.blackBoxX = int32_t(std::ceil(double(m.width) * font.x));
    metrics.blackBoxY = int32_t(std::ceil(double(m.height) * font.y));
    metrics.originX = int32_t(std::floor(double(m.horiBearingX) * font.x));
    metrics.originY = int32_t(std::ceil(double(m.horiBearingY) * font.y));
    metrics.cellIncX = int32_t(std::lround(double(m.horiAdvance) * font.x));
    metrics.cellIncY = 0;

    FT_Outline& outline = face->glyph->outline;
    // Any orientation other than PostScript, including an undetermined one, counts as clockwise
    // outer contours.
    outerClockwise_ = FT_Outline_Get_Orientation(&outline) != FT_ORIENTATION_POSTSCRIPT;
    // The walk maps at origin (0, 0) and uses at least one subdivision per curve.
    OutlineWalk walk{this, font, scale, 0.0, 0.0, std::max(subdivisions, 1), {}, {}, false, {}};
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineWalk::MoveTo;
    funcs.line_to = &OutlineWalk::LineTo;
    funcs.conic_to = &OutlineWalk::ConicTo;
    funcs.cubic_to = &OutlineWalk::CubicTo;
    if (FT_Outline_Decompose(&outline, &funcs, &walk) != 0)
        return false;
    // The last contour is left open by the walk, because only a later move-to would close it.
    if (walk.open)
        walk.Close(kEndLastContour);
    return true;
}

bool GlyphOutline::ToTriangleStrips(TriangleStripSet& strips) const
{
    auto& kept = KeptGlyphs();
    // An outline with no key (never built through Build) or a key evicted by clearing the cache is
    // tessellated from its own placed contours.
    const auto found = cacheKey_.empty() ? kept.end() : kept.find(cacheKey_);
    if (found == kept.end())
        return TessellateContours(strips);
    KeptGlyph& glyph = found->second;
    if (!glyph.tessellated) {
        // Tessellated once at the origin; every later use copies and moves the strips.
        GlyphOutline atOrigin;
        atOrigin.outerClockwise_ = glyph.outerClockwise;
        for (const auto& points : glyph.contours) {
            if (GlyphContour* contour = atOrigin.contours_.AddNew()) {
                for (const Point2d& p : points)
                    contour->Add(p);
            }
        }
        // A failure is cached, so later calls return false without running GLU again.
        glyph.tessellationFailed = !atOrigin.TessellateContours(glyph.strips);
        glyph.tessellated = true;
    }
    if (glyph.tessellationFailed)
        return false;
    strips.strips.clear();
    strips.strips.reserve(glyph.strips.strips.size());
    for (const TriangleStrip& strip : glyph.strips.strips) {
        TriangleStrip& moved = strips.strips.emplace_back();
        moved.vertices.reserve(strip.vertices.size());
        for (const Point2d& p : strip.vertices)
            moved.vertices.push_back(Moved(p, origin_));
    }
    return true;
}

bool GlyphOutline::TessellateContours(TriangleStripSet& strips) const
{
    strips.strips.clear();
    // Every vertex pointer passed to GLU refers to t.vertices, which outlives gluTessEndPolygon
    // and gluDeleteTess.
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return false;
    Tessellation t;
    t.strips = &strips;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&Tessellation::Begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&Tessellation::Vertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(&Tessellation::End));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&Tessellation::Combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(&Tessellation::Error));
    // A glyph is filled where its contours wind around a point, as the font's own rule fills it:
    // holes wind the other way and stay open.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The normal is fixed as +z instead of computed by GLU, so the winding of every contour is
    // judged in the xy plane.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &t);
    for (const GlyphContour& contour : contours_) {
        const Point2d* points = nullptr;
        int32_t count = 0;
        bool hole = false;
        // Only the points and count are used here. The nonzero winding rule already separates
        // holes from outer contours.
        contour.ToVertexList(points, count, hole, outerClockwise_);
        // The repeated first point closes the contour; the tessellator closes it by itself.
        if (count > 1 && points[count - 1] == points[0])
            --count;
        if (count < 3)
            continue;
        gluTessBeginContour(tess);
        for (int32_t i = 0; i < count; ++i) {
            // GLU keeps the vertex pointer until the polygon ends, so each point is copied into
            // stable storage first.
            t.vertices.push_back({points[i].x, points[i].y, 0.0});
            gluTessVertex(tess, t.vertices.back().data(), t.vertices.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // On any GLU error, partial output is discarded, so a glyph gives either all its strips or
    // none.
    if (t.failed)
        strips.strips.clear();
    return !t.failed;
}

// ---- TrueTypeText ----

bool TrueTypeText::BuildOutlines(const char* text, const char* face, double height, double width, bool bold,
                                 bool italic, bool underline, double& x, double& y, int32_t subdivisions)
{
    // Glyphs from the previous call are freed even when the text is null.
    glyphs_.RemoveAll();
    text_.clear();
    if (!text)
        return false;
    text_ = text;
    GlyphMetrics metrics;
    for (size_t pos = 0; pos < text_.size();) {
        // NextCodePoint reads one code point starting at pos and moves pos past it.
        const char32_t code = NextCodePoint(text_, pos);
        GlyphOutline* glyph = glyphs_.AddNew();
        // If allocation fails, the loop stops and the glyphs built so far are kept. The call still
        // returns true.
        if (!glyph)
            break;
        metrics = GlyphMetrics();
        // Each glyph is placed at the current pen position (x, y). For example, cellIncX 6 and
        // originX 1 advance x by 7.
        if (glyph->Build(code, face, height, width, bold, italic, underline, x, y, 1.0, metrics, subdivisions))
            x += metrics.cellIncX + metrics.originX;
        else
            x += width;
    }
    // cellIncY is 0 for every glyph built here, so y comes back unchanged.
    y -= metrics.cellIncY;
    return true;
}

bool TrueTypeText::GetTriangleStrips(TriangleStripList& out) const
{
    out.RemoveAll();
    // A glyph whose tessellation failed gets no set. List positions then no longer match glyph
    // positions.
    for (const GlyphOutline& glyph : glyphs_) {
        TriangleStripSet strips;
        if (!glyph.ToTriangleStrips(strips))
            continue;
        if (TriangleStripSet* set = out.AddNew())
            *set = std::move(strips);
    }
    return !out.IsEmpty();
}
