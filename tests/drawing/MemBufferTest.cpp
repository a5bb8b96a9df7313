/*
 * Checks a byte buffer that either owns its memory or views memory owned elsewhere. It compresses
 * its contents into a form led by a four-byte little-endian length of the original bytes. It also
 * moves blocks to and from files, Qt devices and a settings store. Helpers build test bytes:
 * Pattern repeats a short cycle and compresses well, while Noise is seeded pseudo-random and does
 * not. The failure cases expect a refused operation to leave the buffer's bytes as they were or,
 * for reads, to leave the buffer empty.
 */
#include "drawing/MemBuffer.h"

#include "common/ScratchDir.h"
#include "platform/SettingsStore.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
// (i * 7) % 13 runs through a cycle of 13 byte values, so long patterns shrink far below their
// size.
std::vector<uint8_t> Pattern(int32_t n)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7) % 13);
    return bytes;
}

std::vector<uint8_t> Noise(int32_t n)
{
    // A fixed seed makes the noise the same on every run while still giving deflate nothing to
    // shrink.
    std::mt19937 random(42);
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<uint8_t> Contents(const MemBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Length());
}

// Reads the first four bytes as a little-endian length; the bytes 03 00 00 00 give 3, as in the
// block test below.
uint32_t StoredLength(const MemBuffer& buffer)
{
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(buffer.Data()[i]) << (8 * i);
    return length;
}

std::string ReadText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}
}

TEST(MemBuffer, AllocateRefusesZeroAndEmptiesTheBuffer)
{
    MemBuffer buffer;
    EXPECT_TRUE(buffer.IsEmpty());
    ASSERT_TRUE(buffer.Allocate(10));
    EXPECT_EQ(buffer.Length(), 10);
    EXPECT_TRUE(buffer.OwnsData());
    // Allocating zero bytes fails and also releases what the buffer held. A negative size fails
    // too.
    EXPECT_FALSE(buffer.Allocate(0));
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_FALSE(buffer.Allocate(-5));
}

TEST(MemBuffer, CompressThenDecompressRestoresTheBytes)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"one byte", {0x5A}},
        {"repetitive", Pattern(100000)},
        // Incompressible data must still fit the room left for it (n + n / 1000 + 12 after the header).
        {"incompressible small", Noise(5)},
        {"incompressible large", Noise(300000)},
    };
    for (const Case& c : cases) {
        MemBuffer buffer;
        ASSERT_TRUE(buffer.Allocate(static_cast<int32_t>(c.bytes.size())));
        std::memcpy(buffer.MutableData(), c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(buffer.Compress(false)) << c.name;
        // The header must record the original size before the bytes are decompressed back.
        EXPECT_EQ(StoredLength(buffer), c.bytes.size()) << c.name;
        ASSERT_TRUE(buffer.Decompress(false)) << c.name;
        EXPECT_EQ(Contents(buffer), c.bytes) << c.name;
    }
}

TEST(MemBuffer, EmptyBufferCompressesToAHeaderThatDoesNotDecompress)
{
    MemBuffer buffer;
    ASSERT_TRUE(buffer.Compress(false));
    ASSERT_GE(buffer.Length(), 4 + 8);  // zlib's empty stream: header, empty block, checksum
    EXPECT_EQ(StoredLength(buffer), 0u);
    const std::vector<uint8_t> before = Contents(buffer);
    EXPECT_FALSE(buffer.Decompress(false));
    EXPECT_EQ(Contents(buffer), before);
}

TEST(MemBuffer, CompressingAViewLeavesTheViewedBytesAlone)
{
    const std::vector<uint8_t> original = Pattern(4096);
    std::vector<uint8_t> owner = original;
    for (bool detach : {false, true}) {
        MemBuffer buffer;
        buffer.SetView(owner.data(), static_cast<int32_t>(owner.size()));
        EXPECT_FALSE(buffer.OwnsData());
        // A view gives read access only, so MutableData answers null.
        EXPECT_EQ(buffer.MutableData(), nullptr);
        // With either flag value, compressing writes the result into memory the buffer owns, away
        // from the viewed vector, which the last check proves untouched.
        ASSERT_TRUE(buffer.Compress(detach));
        EXPECT_TRUE(buffer.OwnsData());
        EXPECT_NE(buffer.Data(), owner.data());
        ASSERT_TRUE(buffer.Decompress(false));
        EXPECT_EQ(Contents(buffer), original);
    }
    EXPECT_EQ(owner, original);
}

TEST(MemBuffer, DamagedCompressedFormsAreRefusedAndLeaveTheBuffer)
{
    MemBuffer good;
    ASSERT_TRUE(good.Allocate(1000));
    std::memset(good.MutableData(), 7, 1000);
    ASSERT_TRUE(good.Compress(false));
    const std::vector<uint8_t> packed = Contents(good);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> flipped = packed;
    // Index 6 lies past the four-byte length and zlib's two header bytes, so the flip lands in the
    // deflate data.
    flipped[6] ^= 0xFF;
    std::vector<uint8_t> huge = packed;  // a length no stream of this size can produce
    // Byte 3 is the top byte of the little-endian length. 0x7F makes it at least 0x7F000000, far
    // beyond what 1000 bytes of sevens can produce; 0x80 below sets the sign bit of a 32-bit
    // length.
    huge[3] = 0x7F;
    std::vector<uint8_t> negative = packed;
    negative[3] = 0x80;
    const Case cases[] = {
        {"shorter than the header", {1, 0, 0}},
        {"header only", {1, 0, 0, 0}},
        {"stream damaged", flipped},
        {"stream cut short", std::vector<uint8_t>(packed.begin(), packed.end() - 3)},
        {"length beyond what deflate can expand to", huge},
        {"length above 2 GB", negative},
    };
    for (const Case& c : cases) {
        MemBuffer buffer;
        ASSERT_TRUE(buffer.Allocate(static_cast<int32_t>(c.bytes.size())));
        std::memcpy(buffer.MutableData(), c.bytes.data(), c.bytes.size());
        // Every damaged form must be refused, with the buffer still holding exactly the bytes it
        // was given.
        EXPECT_FALSE(buffer.Decompress(false)) << c.name;
        EXPECT_EQ(Contents(buffer), c.bytes) << c.name;
    }
}

TEST(MemBuffer, SaveAndLoadFile)
{
    ScratchDir dir;
    const std::vector<uint8_t> bytes = Noise(70000);
    MemBuffer out;
    ASSERT_TRUE(out.Allocate(static_cast<int32_t>(bytes.size())));
    std::memcpy(out.MutableData(), bytes.data(), bytes.size());
    ASSERT_TRUE(out.SaveFile(dir.File("block.rst")));

    MemBuffer in;
    ASSERT_TRUE(in.LoadFile(dir.File("block.rst")));
    EXPECT_EQ(Contents(in), bytes);
}

TEST(MemBuffer, FileHelpersReportFailures)
{
    ScratchDir dir;
    MemBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(64));
    std::memset(buffer.MutableData(), 1, 64);

    // A device that takes no byte: the write fails although the file opened.
    EXPECT_FALSE(buffer.SaveFile("/dev/full"));
    // SaveFile does not create missing folders, so this write fails.
    EXPECT_FALSE(buffer.SaveFile(dir.File("missing/folder/block.rst")));
    EXPECT_FALSE(buffer.DumpText("/dev/full", 3, ','));

    MemBuffer in;
    EXPECT_FALSE(in.LoadFile(dir.File("nothing-here")));
    QFile empty(QString::fromStdString(dir.File("empty")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_FALSE(in.LoadFile(dir.File("empty")));
    EXPECT_FALSE(in.LoadFile(dir.Path()));  // a folder cannot be read as a file
    // After three failed loads the buffer still holds nothing.
    EXPECT_TRUE(in.IsEmpty());
}

TEST(MemBuffer, BlocksOnAStream)
{
    QBuffer device;
    ASSERT_TRUE(device.open(QIODevice::ReadWrite));
    MemBuffer out;
    EXPECT_FALSE(out.WriteBlock(device));  // an empty block is not written
    ASSERT_TRUE(out.Allocate(3));
    std::memcpy(out.MutableData(), "abc", 3);
    ASSERT_TRUE(out.WriteBlock(device));
    // A block is a four-byte little-endian length followed by that many bytes.
    EXPECT_EQ(device.data(), QByteArray("\x03\x00\x00\x00" "abc", 7));

    device.seek(0);
    MemBuffer in;
    ASSERT_TRUE(in.ReadBlock(device));
    EXPECT_EQ(Contents(in), std::vector<uint8_t>({'a', 'b', 'c'}));

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case bad[] = {
        {"no length", QByteArray("\x03\x00", 2)},
        {"zero length", QByteArray("\x00\x00\x00\x00", 4)},
        {"fewer bytes than the length", QByteArray("\x05\x00\x00\x00" "ab", 6)},
        {"length far beyond the device", QByteArray("\xFF\xFF\xFF\x7F" "ab", 6)},
    };
    for (const Case& c : bad) {
        QBuffer source;
        source.setData(c.bytes);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        // Before the first bad case, in still holds "abc". Each failed read must leave it empty
        // rather than keep old or partial bytes.
        EXPECT_FALSE(in.ReadBlock(source)) << c.name;
        EXPECT_TRUE(in.IsEmpty()) << c.name;
    }
}

TEST(MemBuffer, RegistryValues)
{
    ScratchDir dir;
    SettingsStore store(dir.File("settings.reg"));
    MemBuffer out;
    EXPECT_FALSE(out.WriteRegistry(store, "Software\\KESP\\Test", "Block"));
    ASSERT_TRUE(out.Allocate(2));
    out.MutableData()[0] = 9;
    out.MutableData()[1] = 250;
    ASSERT_TRUE(out.WriteRegistry(store, "Software\\KESP\\Test", "Block"));

    MemBuffer in;
    // The value was written as "Block" and is read back as "block", so the store matches value
    // names regardless of case.
    ASSERT_TRUE(in.ReadRegistry(store, "Software\\KESP\\Test", "block"));
    EXPECT_EQ(Contents(in), std::vector<uint8_t>({9, 250}));
    ASSERT_TRUE(store.SetDword("Software\\KESP\\Test", "Number", 5));
    // A DWORD value is not accepted as a block, and a missing value fails as well.
    EXPECT_FALSE(in.ReadRegistry(store, "Software\\KESP\\Test", "Number"));
    EXPECT_FALSE(in.ReadRegistry(store, "Software\\KESP\\Test", "Missing"));
}

TEST(MemBuffer, DumpTextBreaksLinesAfterTwoMoreValuesThanAsked)
{
    ScratchDir dir;
    MemBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(12));
    for (int i = 0; i < 12; ++i)
        buffer.MutableData()[i] = static_cast<uint8_t>(i == 11 ? 255 : i);
    ASSERT_TRUE(buffer.DumpText(dir.File("dump.txt"), 3, ','));
    // With 3 asked for, each line holds 5 values, each followed by a comma. After the "count= 12"
    // header, 12 values give two full lines and a last line of 10 and 255 with no newline.
    EXPECT_EQ(ReadText(dir.File("dump.txt")), "count= 12\n0,1,2,3,4,\n5,6,7,8,9,\n10,255,");
}
