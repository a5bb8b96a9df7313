/*
 * Checks ProjectArchive's byte format against fixed expectations: the compact handle code,
 * little-endian numbers and zero-terminated strings, then whole records with their owners, and the
 * index, class table and trailer that WriteTables appends. Each test writes with one archive
 * opened on memory and reads those bytes back with a second archive, both bound to the fixture's
 * current database. ReadTables has to run before GetObject, which loads a record only when asked
 * and returns the same object when asked twice. The fixture calls RegisterTestShapes before any
 * archive reads a test shape's record, and the damage cases patch single bytes of a good file so
 * that each refusal comes from one field.
 */
#include "CurrentDrawing.h"
#include "TestShapes.h"

#include "drawing/GxObject.h"
#include "drawing/ProjectArchive.h"
#include "common/RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
// Narrows each int to a byte so expected tables can mix character and number literals in one brace
// list; a value above 255 would wrap to its low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}


class ProjectArchiveTest : public CurrentDrawingTest {
protected:
    ProjectArchiveTest() { RegisterTestShapes(); }
};
}

// The first byte holds the number of handle bytes less one, and the handle follows high byte first
// with no leading zero bytes: 0x1234 needs two bytes, so it is 0x01, 0x12, 0x34, while 0x010000
// needs three and begins with 0x02. The null handle 0 is the single byte 0xFF.
TEST_F(ProjectArchiveTest, CompactHandleEncoding)
{
    struct Case {
        uint64_t handle;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0, Bytes({0xFF})},
        {1, Bytes({0x00, 0x01})},
        {0xFF, Bytes({0x00, 0xFF})},
        {0x1234, Bytes({0x01, 0x12, 0x34})},
        {0x010000, Bytes({0x02, 0x01, 0x00, 0x00})},
        {0x0100000000ull, Bytes({0x04, 0x01, 0x00, 0x00, 0x00, 0x00})},
        {0xFFFFFFFFFFFFFFFFull, Bytes({0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {0x8000000000000001ull, Bytes({0x07, 0x80, 0, 0, 0, 0, 0, 0, 0x01})},
    };
    for (const Case& c : cases) {
        ProjectArchive writer(&Database());
        writer.OpenMemoryForWriting();
        ASSERT_TRUE(writer.WriteCompactHandle(ObjectHandle(c.handle)));
        EXPECT_EQ(writer.Bytes(), c.bytes) << std::hex << c.handle;

        ProjectArchive reader(&Database());
        reader.OpenMemoryForReading(c.bytes);
        // The handle starts at 12345, so a read that left it untouched could not pass as the value
        // 0 or 1.
        ObjectHandle read(12345);
        ASSERT_TRUE(reader.ReadCompactHandle(read));
        EXPECT_EQ(read.Value(), c.handle);
        // The reader has to stop right after the handle's last byte, or the field that follows in
        // a record would be read from the wrong place.
        EXPECT_EQ(reader.Position(), c.bytes.size());
    }
}

TEST_F(ProjectArchiveTest, CompactHandleReadingOfOddAndDamagedBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        uint64_t handle;
    };
    // Worked cases: 0x7F asks for 128 handle bytes and 0x08 for nine, more than a 64-bit handle
    // holds, while 0x02 asks for three bytes where only one follows.
    const Case cases[] = {
        {Bytes({0x80}), true, 0},          // any first byte of 128-255 is the null handle
        {Bytes({0xFE, 0x01}), true, 0},
        {Bytes({0x08, 1, 2, 3, 4, 5, 6, 7, 8, 9}), false, 0},  // no handle has 9 bytes
        {Bytes({0x7F}), false, 0},
        {Bytes({0x02, 0x01}), false, 0},   // short
        {Bytes({}), false, 0},
        {Bytes({0x01, 0x00, 0x05}), true, 5},  // a leading zero byte is still read right
    };
    for (const Case& c : cases) {
        ProjectArchive reader(&Database());
        reader.OpenMemoryForReading(c.bytes);
        ObjectHandle read(999);
        // The handle's value is compared only when the read succeeds.
        EXPECT_EQ(reader.ReadCompactHandle(read), c.ok) << testing::PrintToString(c.bytes);
        if (c.ok) {
            EXPECT_EQ(read.Value(), c.handle);
        }
    }
}

TEST_F(ProjectArchiveTest, PrimitivesAreLittleEndianAndRoundTrip)
{
    ProjectArchive writer(&Database());
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(writer.WriteU8(0xAB));
    ASSERT_TRUE(writer.WriteU16(0x1234));
    ASSERT_TRUE(writer.WriteI16(-2));
    ASSERT_TRUE(writer.WriteU32(0xDEADBEEF));
    ASSERT_TRUE(writer.WriteI32(-5));
    ASSERT_TRUE(writer.WriteU64(0x0102030405060708ull));
    ASSERT_TRUE(writer.WriteF64(1.0));
    ASSERT_TRUE(writer.WriteString("Inch"));
    ASSERT_TRUE(writer.WriteString(""));
    ASSERT_TRUE(writer.WriteString("图层"));
    ASSERT_TRUE(writer.WriteRawHandle(ObjectHandle::FromWords(0x11223344, 0x55667788)));

    // Worked bytes: 0x1234 is 34 12, -2 as 16 bits is FE FF, -5 as 32 bits is FB FF FF FF, the
    // 64-bit value runs 08 down to 01, and 1.0 is the double whose two high bytes are F0 3F.
    // "Inch" ends in its zero byte and the empty string is that zero byte alone.
    const std::vector<uint8_t> expectedStart = Bytes({0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE,
                                                      0xFB, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1,
                                                      0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 'I', 'n', 'c', 'h', 0, 0});
    // The expected prefix stops after the empty string, so the two-character name is checked only
    // by reading it back.
    ASSERT_GE(writer.Bytes().size(), expectedStart.size());
    EXPECT_EQ(std::vector<uint8_t>(writer.Bytes().begin(), writer.Bytes().begin() + expectedStart.size()),
              expectedStart);
    // A raw handle is two 32-bit words, low word first, each little-endian, with no length byte,
    // so it always takes 8 bytes, unlike a compact handle.
    const std::vector<uint8_t> rawHandle = Bytes({0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55});
    EXPECT_EQ(std::vector<uint8_t>(writer.Bytes().end() - 8, writer.Bytes().end()), rawHandle);

    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(writer.Bytes());
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    double f64 = 0;
    std::string inch = "old";
    std::string empty = "old";
    std::string chinese;
    ObjectHandle raw;
    // The reads run in the order the values were written; && stops at the first read that fails.
    ASSERT_TRUE(reader.ReadU8(u8) && reader.ReadU16(u16) && reader.ReadI16(i16) && reader.ReadU32(u32)
                && reader.ReadI32(i32) && reader.ReadU64(u64) && reader.ReadF64(f64) && reader.ReadString(inch)
                && reader.ReadString(empty) && reader.ReadString(chinese) && reader.ReadRawHandle(raw));
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0xDEADBEEF);
    EXPECT_EQ(i32, -5);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(f64, 1.0);
    EXPECT_EQ(inch, "Inch");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(chinese, "图层");
    EXPECT_EQ(raw, ObjectHandle::FromWords(0x11223344, 0x55667788));

    EXPECT_FALSE(reader.ReadU8(u8));  // at the end
    std::string unterminated = "kept?";
    // Opening on new bytes makes the reader start again at their first byte.
    reader.OpenMemoryForReading(Bytes({'a', 'b'}));
    EXPECT_FALSE(reader.ReadString(unterminated));
    EXPECT_EQ(unterminated, "");  // emptied first
    uint32_t shortValue = 7;
    // At most two bytes remain after the failed string, fewer than a 32-bit value needs.
    EXPECT_FALSE(reader.ReadU32(shortValue));
}

TEST_F(ProjectArchiveTest, RecordsRoundTripThroughBytesWithTheirOwners)
{
    std::vector<uint8_t> bytes;
    ObjectHandle parentHandle;
    ObjectHandle childHandle;
    {
        GxTestShape parent;
        parent.sides = 6;
        parent.label = "hexagon";
        GxTestSquare child;
        child.SetOwner(&parent);
        child.sides = 4;
        child.label = "square";
        child.size = -2.75;
        GxObject loose;
        parentHandle = parent.Handle();
        childHandle = child.Handle();

        RecordingSink progress;
        ProjectArchive writer(&Database(), &progress);
        writer.OpenMemoryForWriting();
        // Children after their container, as the containers write them.
        ASSERT_TRUE(child.WriteRecord(writer));
        // Nothing owns this plain object; its record goes into the index but is never fetched
        // below.
        ASSERT_TRUE(loose.WriteRecord(writer));
        ASSERT_TRUE(parent.WriteRecord(writer));
        ASSERT_TRUE(writer.WriteTables());
        // Three records were written, so the sink counted three steps.
        EXPECT_EQ(progress.stepIts, 3);  // one step per record
        bytes = writer.Bytes();
    }

    // The next handle is taken before the load, to show that objects made from records keep their
    // stored handles instead of drawing new ones.
    const ObjectHandle counter = Database().NextHandle();
    RecordingSink progress;
    ProjectArchive reader(&Database(), &progress);
    reader.OpenMemoryForReading(bytes);
    ASSERT_TRUE(reader.ReadTables());
    // ReadTables opens one progress range, sized by the index's three entries.
    EXPECT_EQ(progress.begins, 1);
    EXPECT_EQ(progress.lastRange, 3);

    // The test owns the loaded objects and deletes them through unique_ptr when it ends.
    std::unique_ptr<GxObject> child(reader.GetObject(childHandle));
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->IsKindOf(&GxTestSquare::classDescriptor));
    const auto& square = static_cast<const GxTestSquare&>(*child);
    EXPECT_EQ(square.Handle(), childHandle);
    EXPECT_EQ(square.sides, 4);
    EXPECT_EQ(square.label, "square");
    EXPECT_EQ(square.size, -2.75);

    // The owner was loaded on demand, once: asking again gives the same object.
    GxObject* parent = reader.GetObject(parentHandle);
    std::unique_ptr<GxObject> parentOwner(parent);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(square.Owner(), parent);
    // The reader still holds the child, so a second GetObject returns the same pointer instead of
    // making another object.
    EXPECT_EQ(reader.GetObject(childHandle), child.get());
    ASSERT_TRUE(parent->IsKindOf(&GxTestShape::classDescriptor));
    EXPECT_FALSE(parent->IsKindOf(&GxTestSquare::classDescriptor));
    EXPECT_EQ(static_cast<GxTestShape*>(parent)->label, "hexagon");
    EXPECT_EQ(parent->Owner(), nullptr);
    // Only the two fetched records stepped the progress; the loose object's record was never read.
    EXPECT_EQ(progress.stepIts, 2);

    EXPECT_EQ(Database().NextHandle(), counter);  // loading consumed no handles
    // A handle with no index entry gives null.
    EXPECT_EQ(reader.GetObject(ObjectHandle(0x7777)), nullptr);
}

TEST_F(ProjectArchiveTest, TablesLayout)
{
    GxTestShape a;
    // The high word 1 makes this handle larger than 3, although its low word 2 is smaller; sorting
    // on the low word alone would put a first.
    a.SetHandle(ObjectHandle(0x0100000002ull));
    GxTestShape b;
    b.SetHandle(ObjectHandle(3));
    ProjectArchive writer(&Database());
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(a.WriteRecord(writer));
    const uint32_t secondRecord = writer.Position();
    ASSERT_TRUE(b.WriteRecord(writer));
    const uint32_t indexOffset = writer.Position();
    ASSERT_TRUE(writer.WriteTables());
    const std::vector<uint8_t>& bytes = writer.Bytes();

    // Index sorted by handle: b (3) before a (high word 1).
    const std::vector<uint8_t> index(bytes.begin() + indexOffset, bytes.begin() + indexOffset + 36);
    // The index is its byte count, 32 for two 16-byte entries, and then for each entry the handle
    // as low and high words, the record's offset and four zero bytes. a's record starts the file,
    // so its offset is 0.
    EXPECT_EQ(index, Bytes({32, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(secondRecord), 0, 0, 0, 0, 0, 0, 0,
                            2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const uint32_t classOffset = indexOffset + 36;
    // The class table lies between the index and the trailer: a count of 1, then a length byte 11
    // and the name with no zero byte after it.
    const std::vector<uint8_t> classes(bytes.begin() + classOffset, bytes.end() - 8);
    EXPECT_EQ(classes, Bytes({1, 0, 0, 0, 11, 'G', 'x', 'T', 'e', 's', 't', 'S', 'h', 'a', 'p', 'e'}));
    const std::vector<uint8_t> trailer(bytes.end() - 8, bytes.end());
    // The trailer's two little-endian offsets let a reader find both tables from the end of the
    // file.
    EXPECT_EQ(trailer, Bytes({static_cast<int>(indexOffset), 0, 0, 0, static_cast<int>(classOffset), 0, 0, 0}));
    // Both records start with class index 0.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[secondRecord], 0);
}

TEST_F(ProjectArchiveTest, UnresolvableOwnerFailsTheLoadAndLeavesNothingCached)
{
    GxTestShape owner;
    GxTestShape child;
    child.SetOwner(&owner);  // the owner's record is never written
    ProjectArchive writer(&Database());
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(child.WriteRecord(writer));
    ASSERT_TRUE(writer.WriteTables());

    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(writer.Bytes());
    ASSERT_TRUE(reader.ReadTables());
    // The child cannot be made without its owner, and the owner has no index entry, so the whole
    // load gives null.
    EXPECT_EQ(reader.GetObject(child.Handle()), nullptr);
    EXPECT_EQ(reader.GetObject(child.Handle()), nullptr);  // tried again, not a dangling cache entry
}

TEST_F(ProjectArchiveTest, DamagedTablesAreRefused)
{
    GxTestShape shape;
    ProjectArchive writer(&Database());
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(shape.WriteRecord(writer));
    const uint32_t indexOffset = writer.Position();
    ASSERT_TRUE(writer.WriteTables());
    const std::vector<uint8_t> good = writer.Bytes();
    // With one record the index is a 4-byte count and one 16-byte entry, so the class table begins
    // 20 bytes after the index.
    const uint32_t classOffset = indexOffset + 4 + 16;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each case copies the good bytes and overwrites them starting at the given offset.
    auto patched = [&](uint32_t at, std::initializer_list<int> values) {
        std::vector<uint8_t> bytes = good;
        for (int v : values)
            bytes[at++] = static_cast<uint8_t>(v);
        return bytes;
    };
    const uint32_t trailer = static_cast<uint32_t>(good.size()) - 8;
    // Worked values: an index offset of 0xFFFF and a class table offset of 0x7FFFFFFF both lie
    // past the end, 0x0FFFFFFF index bytes and 0xFFFF classes cannot fit in the file, and a name
    // length of 64 is one over the limit of 63.
    const Case cases[] = {
        {"shorter than a trailer", Bytes({1, 2, 3})},
        {"index beyond the end", patched(trailer, {0xFF, 0xFF, 0, 0})},
        {"class table beyond the end", patched(trailer + 4, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"index larger than the file", patched(indexOffset, {0xFF, 0xFF, 0xFF, 0x0F})},
        {"class name longer than 63", patched(classOffset + 4, {64})},
        {"class count larger than the file", patched(classOffset, {0xFF, 0xFF, 0, 0})},
    };
    for (const Case& c : cases) {
        ProjectArchive reader(&Database());
        reader.OpenMemoryForReading(c.bytes);
        EXPECT_FALSE(reader.ReadTables()) << c.what;
        // After a refused table GetObject finds nothing, even for a handle the good file holds.
        EXPECT_EQ(reader.GetObject(shape.Handle()), nullptr) << c.what;
    }

    // The unpatched bytes load, so each refusal above comes from its patch alone.
    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(good);
    ASSERT_TRUE(reader.ReadTables());
    std::unique_ptr<GxObject> loaded(reader.GetObject(shape.Handle()));
    EXPECT_NE(loaded, nullptr);
}

TEST_F(ProjectArchiveTest, BadRecordsGiveNull)
{
    GxTestShape shape;
    ProjectArchive writer(&Database());
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(shape.WriteRecord(writer));
    ASSERT_TRUE(writer.WriteTables());
    std::vector<uint8_t> badClass = writer.Bytes();
    badClass[0] = 5;  // class index beyond the table
    ProjectArchive reader(&Database());
    reader.OpenMemoryForReading(badClass);
    ASSERT_TRUE(reader.ReadTables());
    // The tables are sound here; only the record's class lookup fails, and that is enough to give
    // null.
    EXPECT_EQ(reader.GetObject(shape.Handle()), nullptr);

    // An index entry with a spare remainder (not a multiple of 16 bytes) still reads its whole entries.
    GxObject object;
    writer.OpenMemoryForWriting();
    ASSERT_TRUE(object.WriteRecord(writer));
    const uint32_t indexOffset = writer.Position();
    ASSERT_TRUE(writer.WriteTables());
    std::vector<uint8_t> bytes = writer.Bytes();
    bytes[indexOffset] = 20;  // one whole entry and 4 stray bytes
    reader.OpenMemoryForReading(bytes);
    // The count was 16 for the single entry; 20 divided by 16 still gives one entry, and the 4
    // bytes left over are skipped rather than making the index fail.
    ASSERT_TRUE(reader.ReadTables());
    std::unique_ptr<GxObject> loaded(reader.GetObject(object.Handle()));
    EXPECT_NE(loaded, nullptr);
}
