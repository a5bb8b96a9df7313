// The constant and variable tables: lookup, setting, sorting, and their binary file.
#include "expr/ExprConstantTable.h"

#include "expr/ExprBuiltinTable.h"
#include "ExprTablesFixture.h"
#include "ExprTestSupport.h"
#include "common/ScratchDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// One name, value and comment for the round-trip test; the comment may be empty, and the name may
// hold characters outside ASCII.
struct Entry {
    std::string name;
    double value;
    std::string comment;
};

// Collects the names in the table's stored order, so a test checks which entries are present and
// also how they are ordered; an empty table gives an empty vector.
std::vector<std::string> Names(const ExprConstantTable& table)
{
    std::vector<std::string> names;
    for (const ExprConstant& constant : table.constants)
        names.push_back(constant.name);
    return names;
}

// Copies the string with its explicit size, so embedded zero bytes and multi-byte UTF-8 reach the
// byte array unchanged.
QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Builds one record as the file holds it: the name, a zero byte, the eight bytes of the double,
// the comment and a zero byte. For example, "a", 1.5, "c" gives 1 + 1 + 8 + 1 + 1 = 12 bytes.
QByteArray RecordBytes(const std::string& name, double value, const std::string& comment)
{
    QByteArray bytes = Bytes(name);
    bytes.append('\0');
    // bit_cast keeps the exact bit pattern, including the sign of -0.0. The loop takes the lowest
    // byte first and shifts by 8 each step, so the record is little-endian whatever the host's
    // byte order.
    uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        bytes.append(static_cast<char>(bits & 0xFF));
    bytes.append(Bytes(comment));
    bytes.append('\0');
    return bytes;
}

// The ASSERT macros in a void helper return only from the helper; the test that called it carries
// on after a failed open or a short write.
void WriteFile(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives an empty array when the file cannot be opened.
QByteArray ReadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Read returns false for a missing file. With the default flag the table still gets g and PI,
// listed g first because the order ignores case. Without the flag the table stays empty.
TEST(ExprConstantTable, MissingFileWithDefaultsGivesPiAndG)
{
    ScratchDir dir;
    ExprConstantTable table;
    EXPECT_FALSE(table.Read(dir.File("missing.bin"), true));
    EXPECT_EQ(Names(table), (std::vector<std::string>{"g", "PI"}));
    EXPECT_EQ(table.Find("pi")->value, std::atan2(0.0, -1.0));
    EXPECT_EQ(table.Find("PI")->comment, "The ratio of the circumference of a circle to its diameter.");
    EXPECT_EQ(table.Find("G")->value, 9.80665);
    EXPECT_EQ(table.Find("g")->comment, "Acceleration of gravity");

    ExprConstantTable withoutDefaults;
    EXPECT_FALSE(withoutDefaults.Read(dir.File("missing.bin"), false));
    EXPECT_EQ(withoutDefaults.constants.count, 0);
}

// The defaults go into the table on which Read is called; the global ExprConstants keeps the count
// it had before.
TEST(ExprConstantTable, DefaultsGoIntoTheTableBeingRead)
{
    ScratchDir dir;
    ExprConstantTable variables;
    const int32_t constantsBefore = ExprConstants.constants.count;
    variables.Read(dir.File("missing.bin"), true);
    EXPECT_EQ(variables.constants.count, 2);
    EXPECT_EQ(ExprConstants.constants.count, constantsBefore);
}

// Lookup ignores case. The first spelling "PI" is kept. A std::nullopt comment leaves the stored
// comment as it was, and a given comment replaces it.
TEST(ExprConstantTable, SetFindsNamesWithoutRegardToCase)
{
    ExprConstantTable table;
    EXPECT_TRUE(table.Set("PI", 3, "first", true));
    EXPECT_TRUE(table.Set("pi", 3.5, std::nullopt, true));
    EXPECT_EQ(table.constants.count, 1);
    EXPECT_EQ(table.Find("Pi")->name, "PI");
    EXPECT_EQ(table.Find("Pi")->value, 3.5);
    EXPECT_EQ(table.Find("Pi")->comment, "first") << "no comment given: the old one stays";
    EXPECT_TRUE(table.Set("pI", 4, "second", true));
    EXPECT_EQ(table.Find("PI")->comment, "second");

    // An empty name, infinity and NaN are each refused, and the table still holds one entry.
    EXPECT_FALSE(table.Set("", 1, std::nullopt, true));
    EXPECT_FALSE(table.Set("inf", std::numeric_limits<double>::infinity(), std::nullopt, true));
    EXPECT_FALSE(table.Set("nan", std::nan(""), std::nullopt, true));
    EXPECT_EQ(table.constants.count, 1);
    EXPECT_EQ(table.Find("e"), nullptr);
}

// With false as the last argument, Set appends in call order. Sort then orders the names without
// regard to case. "_x" comes first, which holds when letters are compared in lower case, because
// the underscore lies below 'a'. "alpha" precedes "Alpha2" as its prefix.
TEST(ExprConstantTable, SortsByNameWithoutRegardToCase)
{
    ExprConstantTable table;
    for (const char* name : {"zeta", "Beta", "alpha", "_x", "Alpha2", "b"})
        table.Set(name, 1, std::nullopt, false);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"zeta", "Beta", "alpha", "_x", "Alpha2", "b"}));
    table.Sort();
    EXPECT_EQ(Names(table), (std::vector<std::string>{"_x", "alpha", "Alpha2", "b", "Beta", "zeta"}));
    // With true, the new name goes to its sorted place: "c" follows "Beta" at index 5, ahead of
    // "zeta".
    table.Set("c", 1, std::nullopt, true);
    EXPECT_EQ(Names(table)[5], "c");
}

// The values are compared by bit pattern, because EXPECT_EQ on doubles would treat -0.0 and 0.0 as
// equal. denorm_min and max test both ends of the range.
TEST(ExprConstantTable, FileRoundTripKeepsValuesBitForBit)
{
    ScratchDir dir;
    const std::vector<Entry> entries = {
        {"a", 0.1, "one tenth"},
        {"B", -0.0, ""},
        {"huge", std::numeric_limits<double>::max(), "largest"},
        {"tiny", std::numeric_limits<double>::denorm_min(), "smallest"},
        {"长度", -123456.789, "中文注释"},
    };
    ExprConstantTable table;
    for (const Entry& e : entries)
        table.Set(e.name, e.value, e.comment, true);
    ASSERT_TRUE(table.Write(dir.File("constants.bin")));

    ExprConstantTable read;
    ASSERT_TRUE(read.Read(dir.File("constants.bin"), true));
    // The order matches because Set with true kept the table sorted, and Read keeps the order of
    // the file.
    EXPECT_EQ(Names(read), Names(table));
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const ExprConstant* found = read.Find(e.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::bit_cast<uint64_t>(found->value), std::bit_cast<uint64_t>(e.value));
        EXPECT_EQ(found->comment, e.comment);
    }
}

// "b" is set first but written second, because Set sorted the table. The missing comment of b is
// written as just its terminating zero byte.
TEST(ExprConstantTable, FileLayoutIsNameValueCommentPerRecord)
{
    ScratchDir dir;
    ExprConstantTable table;
    table.Set("b", -2, std::nullopt, true);
    table.Set("a", 1.5, "c", true);
    ASSERT_TRUE(table.Write(dir.File("t.bin")));
    EXPECT_EQ(ReadFile(dir.File("t.bin")), RecordBytes("a", 1.5, "c") + RecordBytes("b", -2, ""));
    // The first record is written out byte by byte, so the layout is checked without RecordBytes:
    // 12 bytes for the name, zero, eight value bytes, comment and zero.
    const QByteArray expectedA("a\0\0\0\0\0\0\0\xF8\x3F" "c\0", 12);
    EXPECT_EQ(ReadFile(dir.File("t.bin")).left(12), expectedA);

    // An empty table produces an empty file, and Write still reports success.
    ExprConstantTable empty;
    ASSERT_TRUE(empty.Write(dir.File("t.bin")));
    EXPECT_TRUE(ReadFile(dir.File("t.bin")).isEmpty());
}

// Read merges into the table. w stays, y is added, and the file's "X" replaces the value and
// comment of x while the stored spelling "x" remains.
TEST(ExprConstantTable, ReadingAddsToTheTableAndOverwritesSameNames)
{
    ScratchDir dir;
    WriteFile(dir.File("t.bin"), RecordBytes("X", 2, "from file") + RecordBytes("y", 3, ""));
    ExprConstantTable table;
    table.Set("x", 1, "old", true);
    table.Set("w", 9, std::nullopt, true);
    ASSERT_TRUE(table.Read(dir.File("t.bin"), true));
    EXPECT_EQ(Names(table), (std::vector<std::string>{"w", "x", "y"}));
    EXPECT_EQ(table.Find("x")->value, 2);
    EXPECT_EQ(table.Find("x")->comment, "from file");
}

// Every prefix of two records is tried. Read returns true only at a record boundary, and an
// incomplete trailing record is dropped while the complete ones before it stay. An empty file
// counts as a clean read.
TEST(ExprConstantTable, TruncatedFileKeepsTheCompleteRecordsOnly)
{
    ScratchDir dir;
    const QByteArray first = RecordBytes("first", 1, "one");
    const QByteArray whole = first + RecordBytes("second", 2, "two");
    for (qsizetype length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        WriteFile(dir.File("cut.bin"), whole.left(length));
        ExprConstantTable table;
        const bool clean = table.Read(dir.File("cut.bin"), true);
        const bool atBoundary = length == 0 || length == first.size() || length == whole.size();
        EXPECT_EQ(clean, atBoundary);
        // first is "first\0" (6) + 8 + "one\0" (4) = 18 bytes, and whole is 18 + 7 + 8 + 4 = 37
        // bytes. So lengths 0–17 give no entry, 18–36 give one, and 37 gives two.
        const int32_t expected = length < first.size() ? 0 : (length < whole.size() ? 1 : 2);
        EXPECT_EQ(table.constants.count, expected);
        if (expected >= 1) {
            EXPECT_EQ(table.Find("first")->comment, "one");
        }
    }
}

// Each case puts a damaged record after "good": a NaN value, an infinite value, an empty name, or
// text with no terminating zero. Reading stops there and returns false, and nothing after the
// damaged record is read.
TEST(ExprConstantTable, DamagedRecordsStopTheReading)
{
    ScratchDir dir;
    const QByteArray good = RecordBytes("good", 1, "");
    const QByteArray cases[] = {
        good + RecordBytes("bad", std::nan(""), "") + RecordBytes("later", 2, ""),
        good + RecordBytes("bad", std::numeric_limits<double>::infinity(), ""),
        good + QByteArray(1, '\0') + RecordBytes("later", 2, ""), // an empty name
        good + QByteArray("no zero byte anywhere after this"),
    };
    for (const QByteArray& bytes : cases) {
        WriteFile(dir.File("bad.bin"), bytes);
        ExprConstantTable table;
        EXPECT_FALSE(table.Read(dir.File("bad.bin"), true));
        EXPECT_EQ(Names(table), (std::vector<std::string>{"good"}));
    }
}

// Write fails on a missing folder and leaves no file at that path.
TEST(ExprConstantTable, WriteIntoAMissingFolderFailsAndKeepsNothingHalfWritten)
{
    ScratchDir dir;
    ExprConstantTable table;
    table.Set("a", 1, std::nullopt, true);
    EXPECT_FALSE(table.Write(dir.File("no/such/folder/t.bin")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("no/such/folder/t.bin"))));
}

// Write stops the name and the comment at their first zero byte, so they read back as "ab" and
// "x". Read with false still succeeds because the records are complete.
TEST(ExprConstantTable, ANameWithAZeroByteIsWrittenUpToIt)
{
    ScratchDir dir;
    ExprConstantTable table;
    table.Set(std::string("ab\0cd", 5), 1, std::string("x\0y", 3), true);
    ASSERT_TRUE(table.Write(dir.File("t.bin")));
    ExprConstantTable read;
    EXPECT_TRUE(read.Read(dir.File("t.bin"), false));
    EXPECT_EQ(Names(read), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(read.Find("ab")->comment, "x");
}
