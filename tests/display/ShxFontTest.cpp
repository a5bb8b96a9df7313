// SHX font files: recognition of the three variants, the code index, glyph reads, hostile files and
// the program's own txt.shx.
#include "ShxTestFonts.h"

#include "../drawing/ByteBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {
// Two shapes, codes 65 and 66, each ending in its zero byte; shape 66 has three shape bytes, which
// makes it the largest and sets the expected max-bytes value of 7 below.
const std::vector<TestShape> kTwoShapes = {{65, {0x14, 0}}, {66, {0x24, 0x20, 0}}};

// Reads the whole file in binary mode, so the bytes are exactly as stored and offsets from the
// code table can index straight into the result.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes under the given name and returns that path; writing to a name that already
// exists overwrites it, which the truncation test relies on.
std::string Save(const ScratchDir& scratch, const std::string& name, const std::vector<uint8_t>& bytes)
{
    Bytes file;
    file.data = bytes;
    file.Save(scratch.File(name));
    return scratch.File(name);
}
}

// Each writer kind must be recognised by both Detect and Load, and its two shapes must land in the
// table its kind selects, with the header's heights and size limit.
TEST(ShxFont, EachVariantLoadsItsTable)
{
    ScratchDir scratch;
    struct Case {
        ShxFontWriter::Kind kind;
        int32_t detected;
        int32_t mainKind;
        int32_t bigKind;
    };
    // Shape fonts and Unicode fonts both report a main-font file and differ only in main kind (1
    // or 3); a big font reports a big-font file and fills only the big table, with big kind 2.
    for (const Case& c : {Case{ShxFontWriter::kShapeFont, ShxFont::kMainFontFile, 1, 0},
                          Case{ShxFontWriter::kUnicodeFont, ShxFont::kMainFontFile, 3, 0},
                          Case{ShxFontWriter::kBigFont, ShxFont::kBigFontFile, 0, 2}}) {
        SCOPED_TRACE(c.kind);
        // The numbers 21 and 7 are the above and below heights that the checks further down expect
        // back.
        const std::string path = WriteTestFont(scratch, "v.shx", c.kind, 21, kTwoShapes, 7);
        int32_t type = 0;
        // Detect runs on its own object, so the Load below starts from a fresh ShxFont.
        ShxFont scratchFont;
        ASSERT_TRUE(scratchFont.Detect(path, type));
        EXPECT_EQ(type, c.detected);

        ShxFont font;
        ASSERT_TRUE(font.Load(path, &type));
        EXPECT_EQ(type, c.detected);
        EXPECT_EQ(font.MainKind(), c.mainKind);
        EXPECT_EQ(font.BigKind(), c.bigKind);
        // A zero big kind picks the main-table accessors for the rest of the loop body, and the
        // big-table accessors otherwise.
        const bool main = c.bigKind == 0;
        const ShxCodeTable& table = main ? font.MainTable() : font.BigTable();
        ASSERT_EQ(table.Count(), 2);
        EXPECT_EQ(table.At(0).code, 65u);
        EXPECT_EQ(table.At(1).code, 66u);
        EXPECT_EQ(main ? font.MainAbove() : font.BigAbove(), 21);
        EXPECT_EQ(main ? font.MainBelow() : font.BigBelow(), 7);
        // The largest shape: name "s66", its zero byte and three shape bytes.
        EXPECT_EQ(main ? font.MainMaxBytes() : font.BigMaxBytes(), 7);
        EXPECT_EQ(font.TablePath(main ? ShxFont::kMainTable : ShxFont::kBigTable), path);

        // The offset points at the shape's name.
        const std::vector<uint8_t> bytes = FileBytes(path);
        const int32_t offset = table.Lookup(66);
        // A miss would return -1, so this guards the byte indexing on the next line.
        ASSERT_GT(offset, 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + offset), "s66");

        ShapeComposite composite;
        EXPECT_TRUE(font.ReadGlyph(66, main ? ShxFont::kMainTable : ShxFont::kBigTable, composite));
        EXPECT_DOUBLE_EQ(font.Advance(), 2.0);  // the pen ends at x = 2/21, times above
        // Code 67 is absent from the table, so the read must fail.
        EXPECT_FALSE(font.ReadGlyph(67, main ? ShxFont::kMainTable : ShxFont::kBigTable, composite));
    }
}

// Every damaged file must fail in both Detect and Load and leave both tables empty, so nothing
// half-loaded survives a refusal.
TEST(ShxFont, HostileFilesAreRefused)
{
    ScratchDir scratch;
    ShxFontWriter good(ShxFontWriter::kShapeFont);
    good.SetInfo("f", 21, 7);
    good.AddShape(65, "a", {0x14, 0});
    const std::vector<uint8_t> sound = good.Bytes();

    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::vector<uint8_t> firstCode = sound;
    firstCode[30] = 5;  // the first index code is not 0
    files.emplace_back("first code not 0", firstCode);
    ShxFontWriter tall(ShxFontWriter::kShapeFont);
    // Below larger than above.
    tall.SetInfo("f", 7, 21);
    files.emplace_back("below over above", tall.Bytes());
    ShxFontWriter flat(ShxFontWriter::kUnicodeFont);
    flat.SetInfo("f", 0, 0);
    files.emplace_back("above 0", flat.Bytes());
    ShxFontWriter modes(ShxFontWriter::kShapeFont);
    modes.SetInfo("f", 21, 7, 3);
    files.emplace_back("modes 3", modes.Bytes());
    // A big font is refused both with no escape ranges and with 21 of them.
    for (size_t ranges : {size_t(0), size_t(21)}) {
        ShxFontWriter big(ShxFontWriter::kBigFont);
        big.SetInfo("b", 21, 7);
        big.SetEscapeRanges(std::vector<std::pair<uint16_t, uint16_t>>(ranges, {0x81, 0xFE}));
        big.AddShape(0x8140, "a", {0x14, 0});
        files.emplace_back("big font with " + std::to_string(ranges) + " ranges", big.Bytes());
    }
    // Truncated copies of the sound file: 20 bytes stop inside the header and 40 stop inside the
    // font name.
    files.emplace_back("cut in the header", std::vector<uint8_t>(sound.begin(), sound.begin() + 20));
    files.emplace_back("cut in the font name", std::vector<uint8_t>(sound.begin(), sound.begin() + 40));
    files.emplace_back("empty", std::vector<uint8_t>());

    for (const auto& [label, bytes] : files) {
        SCOPED_TRACE(label);
        const std::string path = Save(scratch, "bad.shx", bytes);
        ShxFont font;
        int32_t type = 0;
        EXPECT_FALSE(font.Detect(path, type));
        EXPECT_FALSE(font.Load(path, &type));
        EXPECT_EQ(font.MainTable().Count(), 0);
        EXPECT_EQ(font.BigTable().Count(), 0);
    }
    ShxFont font;
    // A missing file fails as well, and a null type pointer is accepted.
    EXPECT_FALSE(font.Load(scratch.File("missing.shx"), nullptr));
}

// A big font written with above 0 still loads and reports 8, whereas the Unicode font with above 0
// is refused in the test above.
TEST(ShxFont, BigFontWithoutAboveScalesByEight)
{
    ScratchDir scratch;
    ShxFont font;
    ASSERT_TRUE(font.Load(WriteTestFont(scratch, "b.shx", ShxFontWriter::kBigFont, 0, {{0x8140, {0x14, 0}}}), nullptr));
    EXPECT_EQ(font.BigAbove(), 8);
}

// Inserts arrive out of order, yet At walks the codes in ascending order; Lookup returns -1 for a
// code that is absent, including the largest 32-bit code.
TEST(ShxFont, IndexIsSortedAndLookupsMiss)
{
    ShxCodeTable table(256);
    table.FindOrInsert(5) = 50;
    table.FindOrInsert(3) = 30;
    table.FindOrInsert(9) = 90;
    table.FindOrInsert(5) = 55;  // a code that comes twice keeps the offset assigned last
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.At(0).code, 3u);
    EXPECT_EQ(table.At(1).code, 5u);
    EXPECT_EQ(table.At(2).code, 9u);
    EXPECT_EQ(table.Lookup(5), 55);
    EXPECT_EQ(table.Lookup(4), -1);
    EXPECT_EQ(table.Lookup(0xFFFFFFFFu), -1);
}

// A second Load replaces both the table contents and the above height instead of merging them.
TEST(ShxFont, LoadingASecondFileEmptiesTheTable)
{
    ScratchDir scratch;
    ShxFont font;
    ASSERT_TRUE(font.Load(WriteTestFont(scratch, "one.shx", ShxFontWriter::kShapeFont, 21, kTwoShapes), nullptr));
    ASSERT_TRUE(font.Load(WriteTestFont(scratch, "two.shx", ShxFontWriter::kShapeFont, 10, {{70, {0x14, 0}}}), nullptr));
    ASSERT_EQ(font.MainTable().Count(), 1);
    EXPECT_EQ(font.MainTable().At(0).code, 70u);
    EXPECT_EQ(font.MainAbove(), 10);
}

// With above 10 the glyph is pen up, pen down and then vectors; after the cut, reading stops at
// the file end and keeps the single polyline drawn so far, with its end at y = 1/10.
TEST(ShxFont, GlyphCutShortByTheFileEndsThere)
{
    ScratchDir scratch;
    const std::string path = WriteTestFont(scratch, "cut.shx", ShxFontWriter::kShapeFont, 10,
                                           {{65, {2, 1, 0x14, 0x14, 0x14, 0}}});
    // Truncates the bytes and saves them over the same file, so the Load below reads the shortened
    // version.
    std::vector<uint8_t> bytes = FileBytes(path);
    bytes.resize(bytes.size() - 3);  // the last vector and the end byte are gone
    Save(scratch, "cut.shx", bytes);
    ShxFont font;
    ASSERT_TRUE(font.Load(path, nullptr));
    ShapeComposite composite;
    ASSERT_TRUE(font.ReadGlyph(65, ShxFont::kMainTable, composite));
    ASSERT_EQ(composite.Count(), 1);
    const auto& line = static_cast<const ShapePolyline&>(composite.At(0));
    ASSERT_EQ(line.Points().size(), 2u);
    EXPECT_DOUBLE_EQ(line.Points()[1].y, 0.1);
}

// The built font must cover every printable ASCII code from 32 to 126 plus codes 176, 177 and 216,
// with heights 21 above and 7 below.
TEST(ShxFont, ProgramMainFontIsAShapeFontWithTheTextGlyphs)
{
    ShxFont font;
    int32_t type = 0;
    ASSERT_TRUE(font.Load(BuiltMainFontPath(), &type));
    EXPECT_EQ(type, ShxFont::kMainFontFile);
    EXPECT_EQ(font.MainKind(), ShxFont::kShapeFontKind);
    EXPECT_EQ(font.MainAbove(), 21);
    EXPECT_EQ(font.MainBelow(), 7);
    for (uint16_t code = 32; code < 127; ++code)
        EXPECT_GE(font.MainTable().Lookup(code), 0) << code;
    for (uint16_t code : {176, 177, 216})
        EXPECT_GE(font.MainTable().Lookup(code), 0) << code;

    // "H": two uprights and a bar, reaching from the baseline to the cap height.
    ShapeComposite composite;
    ASSERT_TRUE(font.ReadGlyph('H', ShxFont::kMainTable, composite));
    EXPECT_EQ(composite.Count(), 3);
    EXPECT_GT(font.Advance(), 0.0);
}
