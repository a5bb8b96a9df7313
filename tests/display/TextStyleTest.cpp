// The SHX text style: font selection, glyph strokes, the fallback glyph, layout and the style block.
#include "ShxTestFonts.h"

#include "display/StrokeBuffer.h"
#include "display/TextStyle.h"
#include "drawing/ProjectArchive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace {
// Main font, above 10: "A" a diagonal to (0.5, 1) ending at x = 0.6, "B" an upright ending at 0.4,
// the degree sign a bar, "j" from y = -0.3 to 0.7, and "S" without strokes. The big font's glyph is a
// short diagonal that leaves the pen where it started.
const std::vector<TestShape> kMainShapes = {
    {'A', {2, 1, 9, 5, 10, 0, 0, 2, 8, 1, 0xF6, 0}},
    {'B', {2, 1, 0x1C, 0x1C, 0x14, 0x14, 0x14, 0x14, 2, 8, 4, 0, 0}},
    {'j', {2, 8, 1, 0xFD, 1, 8, 0, 10, 0}},
    {'S', {2, 8, 3, 0, 0}},
    {176, {2, 8, 0, 5, 1, 0x30, 2, 8, 2, 0xFB, 0}},
};
// The GBK code of U+4E2D.
constexpr uint16_t kGbkMiddle = 0xD6D0;

class RecordingSink : public StrokeSink {
public:
    void AddPolyline(int32_t count, const Point2d* points) override { strokes.emplace_back(points, points + count); }
    std::vector<std::vector<Point2d>> strokes;
};

struct StyleFixture {
    ScratchDir scratch;
    std::string mainPath = WriteTestFont(scratch, "main.shx", ShxFontWriter::kShapeFont, 10, kMainShapes);
    std::string bigPath = WriteTestFont(scratch, "big.shx", ShxFontWriter::kBigFont, 10,
                                        {{kGbkMiddle, {2, 1, 0x16, 2, 8, 1, 0xFF, 0}}});
    TextStyle style;
    StyleFixture()
    {
        style.SetFont(mainPath);
        style.SetBigFont(bigPath);
    }
    std::vector<Point2d> Points(uint32_t code, Point2d& advance)
    {
        StrokeBuffer buffer;
        style.GetGlyphStrokes(code, advance, buffer);
        return std::vector<Point2d>(buffer.Points(), buffer.Points() + buffer.PointCount());
    }
};

void ExpectNear(const Point2d& actual, const Point2d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// Shape bytes that draw a short line, then run the subshape call that many times.
std::vector<uint8_t> Calling(const std::vector<uint8_t>& call, int times)
{
    std::vector<uint8_t> bytes = {2, 1, 0x14};
    for (int i = 0; i < times; ++i)
        bytes.insert(bytes.end(), call.begin(), call.end());
    bytes.push_back(0);
    return bytes;
}

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}
}

TEST(TextStyle, FontSelection)
{
    StyleFixture f;
    EXPECT_EQ(f.style.MainFontName(), "main.shx");
    EXPECT_EQ(f.style.BigFontName(), "big.shx");
    EXPECT_EQ(f.style.MainFont().MainTable().Count(), 5);
    EXPECT_EQ(f.style.BigFont().BigKind(), ShxFont::kBigFontKind);

    // The same name in another case changes nothing; a name without extension gets ".shx".
    f.style.SetFont("MAIN.SHX");
    EXPECT_EQ(f.style.MainFont().MainTable().Count(), 5);
    TextStyle other;
    other.SetFont(f.scratch.File("main"));
    EXPECT_EQ(other.MainFontName(), "main.shx");
    EXPECT_EQ(other.MainFont().MainTable().Count(), 5);

    // A main font is no big font, and an empty name removes the big font.
    other.SetBigFont(f.mainPath);
    EXPECT_EQ(other.BigFontName(), "");
    EXPECT_EQ(other.BigFont().BigKind(), 0);
    f.style.SetBigFont("");
    EXPECT_EQ(f.style.BigFontName(), "");
    EXPECT_EQ(f.style.BigFont().BigKind(), 0);

    // A file that is no font keeps its name, and the font stays empty.
    other.SetFont(f.scratch.File("missing.shx"));
    EXPECT_EQ(other.MainFontName(), f.scratch.File("missing.shx"));
    EXPECT_EQ(other.MainFont().MainTable().Count(), 0);

    // Copying selects the other style's fonts and takes its values.
    f.style.styleFlags = 5;
    f.style.styleValues[1] = 0.25;
    TextStyle copy;
    copy.CopyFrom(f.style);
    EXPECT_EQ(copy.MainFontName(), "main.shx");
    EXPECT_EQ(copy.BigFontName(), "");
    EXPECT_EQ(copy.styleFlags, 5);
    EXPECT_EQ(copy.styleValues[1], 0.25);

    // The search path finds a font named without its folder.
    TextStyle::SetFontSearchPath(f.scratch.Path());
    TextStyle found;
    found.SetBigFont("big");
    TextStyle::SetFontSearchPath("");
    EXPECT_EQ(found.BigFontName(), "big.shx");
    EXPECT_EQ(found.BigFont().BigTable().Count(), 1);
}

TEST(TextStyle, GlyphStrokesAndAdvances)
{
    StyleFixture f;
    Point2d advance;
    std::vector<Point2d> points = f.Points('A', advance);
    ASSERT_EQ(points.size(), 2u);
    ExpectNear(points[1], {50, 100});
    ExpectNear(advance, {60, 0});

    // The GBK degree sign draws the main font's 176.
    const std::vector<Point2d> degree = f.Points(176, advance);
    EXPECT_EQ(f.Points(0xA1E3, advance), degree);
    ASSERT_EQ(degree.size(), 2u);

    // A space advances like "A" and draws nothing.
    EXPECT_TRUE(f.Points(' ', advance).empty());
    ExpectNear(advance, {60, 0});

    // A code the main font lacks comes from the big font by its GBK code.
    points = f.Points(0x4E2D, advance);
    ASSERT_EQ(points.size(), 2u);
    ExpectNear(points[1], {-10, 10});

    // Neither font, a glyph without strokes, or a code above 16 bits: the two-stroke question mark.
    for (uint32_t code : {0x4E2Eu, uint32_t('S'), uint32_t('?'), 0x1F600u}) {
        StrokeBuffer buffer;
        f.style.GetGlyphStrokes(code, advance, buffer);
        EXPECT_EQ(buffer.StrokeCount(), 2) << code;
        EXPECT_EQ(buffer.PointCount(), 10) << code;
        ExpectNear(advance, {60, 0});
    }

    // Code 0: a cursor mark as tall as "j", no advance.
    StrokeBuffer buffer;
    f.style.GetGlyphStrokes(0, advance, buffer);
    EXPECT_EQ(buffer.StrokeCount(), 4);
    Point2d low, high;
    buffer.GetExtents(low, high);
    ExpectNear(low, {0, -30});
    ExpectNear(high, {30, 70});
    ExpectNear(advance, {0, 0});

    // Without any font every character is the question mark and a space advances 0.
    TextStyle empty;
    EXPECT_EQ(empty.GetGlyphStrokes('A', advance, buffer), true);
    EXPECT_EQ(buffer.StrokeCount(), 2);
    EXPECT_TRUE(empty.GetGlyphStrokes(' ', advance, buffer));
    ExpectNear(advance, {0, 0});
}

TEST(TextStyle, ShapesCallingThemselvesOverAndOverAreMissingQuickly)
{
    // Damaged fonts whose shapes call themselves, or each other, six to twelve times at each of the
    // sixteen nesting levels (unbounded, a glyph would run 6^16 shapes or more). Such a glyph draws as
    // a character no font has, at once, and the glyphs after it as usual, also after twenty of them.
    // A long shape ('L', 15000 bytes) makes every shape of the main font that long to read.
    const auto started = std::chrono::steady_clock::now();
    ScratchDir scratch;
    std::vector<uint8_t> longShape(15000, 0);
    longShape[0] = 0x14;
    const std::string mainPath = WriteTestFont(scratch, "calls.shx", ShxFontWriter::kShapeFont, 10,
                                               {{'A', Calling({7, 'A'}, 12)},
                                                {'B', kMainShapes[1].bytes},
                                                {'C', Calling({7, 'D'}, 6)},
                                                {'D', Calling({7, 'C'}, 6)},
                                                {'L', longShape}});
    const std::string bigPath = WriteTestFont(scratch, "bigcalls.shx", ShxFontWriter::kBigFont, 10,
                                              {{kGbkMiddle, Calling({7, 0, 0xD6, 0xD0}, 6)}});
    TextStyle style;
    style.SetFont(mainPath);
    style.SetBigFont(bigPath);
    ASSERT_EQ(style.MainFont().MainTable().Count(), 5);
    ASSERT_EQ(style.BigFont().BigTable().Count(), 1);

    // 'Z' is in neither font.
    const std::string reference = Repeated("Z", 20) + "B";
    RecordingSink expected;
    ASSERT_TRUE(style.WriteDxfText({0, 0}, 10, 0, reference.c_str(), false, expected));
    ASSERT_EQ(expected.strokes.size(), 41u);  // twenty question marks of two strokes, and "B"
    Point2d expectedSize;
    style.GetTextExtent(reference.c_str(), 10, expectedSize);
    for (const std::string glyph : {"A", "C", "D", "\xE4\xB8\xAD"}) {
        SCOPED_TRACE(glyph);
        const std::string text = Repeated(glyph, 20) + "B";
        RecordingSink sink;
        ASSERT_TRUE(style.WriteDxfText({0, 0}, 10, 0, text.c_str(), false, sink));
        ASSERT_EQ(sink.strokes.size(), expected.strokes.size());
        for (size_t s = 0; s < sink.strokes.size(); ++s) {
            ASSERT_EQ(sink.strokes[s].size(), expected.strokes[s].size());
            for (size_t i = 0; i < sink.strokes[s].size(); ++i)
                ExpectNear(sink.strokes[s][i], expected.strokes[s][i]);
        }
        Point2d size;
        style.GetTextExtent(text.c_str(), 10, size);
        ExpectNear(size, expectedSize);
    }
    // Unbounded, these fonts run for hours; bounded, for milliseconds. A second leaves room for a
    // loaded machine and the sanitizers.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST(TextStyle, PlaceGlyphScalesShearsMirrorsAndMoves)
{
    StyleFixture f;
    StrokeBuffer buffer;
    Point2d pen(10, 20);
    f.style.PlaceGlyph('A', 5, 2, std::numbers::pi / 4, true, pen, buffer);
    ASSERT_EQ(buffer.PointCount(), 2);
    // (50, 100) scaled to (5, 5), sheared by 45 degrees to (10, 5), mirrored, then placed.
    ExpectNear(buffer.Points()[1], {20, 15});
    ExpectNear(pen, {16, 20});
}

TEST(TextStyle, LayoutAlongTheLineCentredAndTurned)
{
    StyleFixture f;
    RecordingSink plain;
    ASSERT_TRUE(f.style.WriteDxfText({0, 0}, 10, 0, "AB", false, plain));
    ASSERT_EQ(plain.strokes.size(), 2u);
    // "B" starts at 10/100 of the advance of "A" (60).
    ExpectNear(plain.strokes[1][0], {6, 0});

    Point2d size;
    ASSERT_TRUE(f.style.GetTextExtent("AB", 10, size));
    ExpectNear(size, {10, 10});
    ASSERT_TRUE(f.style.GetTextExtent("", 10, size));
    ExpectNear(size, {0, 0});
    EXPECT_FALSE(f.style.GetTextExtent(nullptr, 10, size));

    // Centred: the middle of the box (W/2, h/2) lands on the insertion point.
    RecordingSink centred;
    ASSERT_TRUE(f.style.WriteDxfText({100, 50}, 10, 0, "AB", true, centred));
    ASSERT_EQ(centred.strokes.size(), 2u);
    for (size_t s = 0; s < 2; ++s) {
        for (size_t i = 0; i < plain.strokes[s].size(); ++i)
            ExpectNear(centred.strokes[s][i], {plain.strokes[s][i].x + 95, plain.strokes[s][i].y + 45});
    }

    // Turned by a quarter about the insertion point.
    RecordingSink turned;
    ASSERT_TRUE(f.style.WriteDxfText({0, 0}, 10, std::numbers::pi / 2, "AB", false, turned));
    ExpectNear(turned.strokes[0][1], {-10, 5});

    EXPECT_FALSE(f.style.WriteDxfText({0, 0}, 10, 0, nullptr, false, plain));
}

TEST(TextStyle, StringsDecodeAsUtf8)
{
    StyleFixture f;
    // A single-byte character followed by a double-byte one: two characters, the second from the big
    // font; an unknown one advances 60 * h / 100.
    Point2d size;
    f.style.GetTextExtent("A\xE4\xB8\xAD", 10, size);
    ExpectNear(size, {6 + 0, 10});  // the big glyph leaves its pen at x = 0
    f.style.GetTextExtent("\xE4\xB8\xAE", 10, size);
    ExpectNear(size, {6, 10});
    // A stray byte is one unknown character.
    f.style.GetTextExtent("\xFF" "A", 10, size);
    ExpectNear(size, {12, 10});
}

TEST(TextStyle, StyleBlockRoundTripsAndAShortBlockFails)
{
    StyleFixture f;
    f.style.styleFlags = 7;
    f.style.styleValues[2] = 2.5;
    ProjectArchive writer(nullptr);
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(f.style.Save(writer));
    std::vector<uint8_t> bytes = writer.Bytes();
    // main.shx\0 big.shx\0 i16 4 x f64
    EXPECT_EQ(bytes.size(), 9u + 8u + 2u + 32u);

    // Names without folders are found through the search path.
    TextStyle::SetFontSearchPath(f.scratch.Path());
    TextStyle loaded;
    ProjectArchive reader(nullptr);
    reader.OpenMemoryForReading(bytes);
    EXPECT_TRUE(loaded.Load(reader));
    TextStyle::SetFontSearchPath("");
    EXPECT_EQ(loaded.MainFontName(), "main.shx");
    EXPECT_EQ(loaded.BigFontName(), "big.shx");
    EXPECT_EQ(loaded.BigFont().BigTable().Count(), 1);
    EXPECT_EQ(loaded.styleFlags, 7);
    EXPECT_EQ(loaded.styleValues[2], 2.5);

    bytes.resize(bytes.size() - 1);
    TextStyle cut;
    reader.OpenMemoryForReading(bytes);
    EXPECT_FALSE(cut.Load(reader));
    EXPECT_EQ(cut.styleFlags, 7);  // what was read before the end stays
}

TEST(TextStyle, ProgramFontDrawsText)
{
    TextStyle style;
    style.SetFont(BuiltMainFontPath());
    ASSERT_EQ(style.MainFontName(), "txt.shx");
    RecordingSink sink;
    ASSERT_TRUE(style.WriteDxfText({0, 0}, 2.5, 0, "R12.5\xC2\xB0", false, sink));
    EXPECT_GE(sink.strokes.size(), 8u);
    Point2d low(1e9, 1e9), high(-1e9, -1e9);
    for (const auto& stroke : sink.strokes) {
        for (const Point2d& p : stroke) {
            low = Point2d(std::min(low.x, p.x), std::min(low.y, p.y));
            high = Point2d(std::max(high.x, p.x), std::max(high.y, p.y));
        }
    }
    // Capitals reach the cap height from the baseline.
    EXPECT_NEAR(low.y, 0, 1e-9);
    EXPECT_NEAR(high.y, 2.5, 1e-9);
    Point2d size;
    style.GetTextExtent("R12.5\xC2\xB0", 2.5, size);
    EXPECT_GT(size.x, high.x);
}
