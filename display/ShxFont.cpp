/*
 * Recognises and indexes compiled SHX fonts. Each variant test reads past its header and checks
 * the count, the leading code 0 and the font-information shape, leaving above and below in the
 * object. Load runs the tests, then one index loader fills the main or big table and KeepBytes
 * keeps the file's bytes. Files are opened only through FontFile, whose reads report a short count
 * as failure, so a truncated file stops a test or loader at its first missing field.
 */
#include "display/ShxFont.h"

#include "display/ShapePrimitive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// Where the i16 shape count sits in each layout; in a big font the range count follows the count,
// at 29.
constexpr long kShapeCountOffset = 28;
constexpr long kUnicodeCountOffset = 25;
constexpr long kBigCountOffset = 27;
// Bounds of a sound font: 1 to 20 escape ranges in a big font and modes 0 to 2.
constexpr int32_t kMaxEscapeRanges = 20;
constexpr int32_t kMaxModes = 2;
// A big font whose font-information shape says above 0 is scaled as if it said 8.
constexpr int32_t kDefaultBigAbove = 8;

// Opens a regular file for binary reading; null for anything else. A pipe or device is opened without
// waiting (a pipe with no writer would block the open) and then refused.
std::FILE* OpenRegularFile(const std::string& path)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; only a regular file gets
    // further.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    std::FILE* file = nullptr;
    // F_SETFL 0 clears O_NONBLOCK so later reads block as usual; O_CLOEXEC is a descriptor flag
    // and survives. Once fdopen succeeds, the FILE owns fd.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::fcntl(fd, F_SETFL, 0) == 0)
        file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

// A font file opened for binary reading (regular files only); every read reports whether it got all
// its bytes.
class FontFile {
public:
    explicit FontFile(const std::string& path) : file_(OpenRegularFile(path)) {}
    ~FontFile()
    {
        if (file_)
            std::fclose(file_);
    }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    long Size() const
    {
        struct stat status {};
        // A failing fstat reads as size 0, which KeepBytes turns into an empty byte buffer.
        return ::fstat(::fileno(file_), &status) == 0 ? long(status.st_size) : 0;
    }
    // Negative offsets are refused before fseek; an offset past the end still succeeds, and the
    // next read then fails.
    bool Seek(long offset) { return offset >= 0 && std::fseek(file_, offset, SEEK_SET) == 0; }
    bool Skip(long count) { return std::fseek(file_, count, SEEK_CUR) == 0; }
    bool Read(void* buffer, size_t n) { return std::fread(buffer, 1, n, file_) == n; }
    size_t ReadSome(void* buffer, size_t n) { return std::fread(buffer, 1, n, file_); }
    bool U8(uint8_t& value) { return Read(&value, 1); }
    bool U16(uint16_t& value)
    {
        uint8_t b[2];
        if (!Read(b, 2))
            return false;
        value = uint16_t(b[0] | (b[1] << 8));
        return true;
    }
    bool I16(int16_t& value)
    {
        uint16_t raw = 0;
        if (!U16(raw))
            return false;
        // The raw word is taken as two's complement: 0xFFFF becomes -1, which the count checks
        // reject.
        value = int16_t(raw);
        return true;
    }
    bool I32(int32_t& value)
    {
        uint8_t b[4];
        if (!Read(b, 4))
            return false;
        value = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
        return true;
    }
    // Passes over a name up to and including its zero byte; false when the file ends first.
    bool SkipName()
    {
        for (;;) {
            const int c = std::fgetc(file_);
            if (c == EOF)
                return false;
            if (c == 0)
                return true;
        }
    }

private:
    std::FILE* file_;
};

struct FontInfo {
    uint8_t above = 0;
    uint8_t below = 0;
    uint8_t modes = 0;
};

// The font-information shape at the file's current position: name, above, below, modes.
bool ReadFontInfo(FontFile& file, FontInfo& info)
{
    return file.SkipName() && file.U8(info.above) && file.U8(info.below) && file.U8(info.modes);
}

bool IsSoundMainInfo(const FontInfo& info)
{
    // Example: above 8, below 2, modes 0 passes; above 8 with below 9, or above 0, fails.
    return info.modes <= kMaxModes && info.below <= info.above && info.above != 0;
}

// One shape of a table's index: its code, where its bytes start and how many there are.
void IndexShape(ShxCodeTable& table, int32_t& maxBytes, uint32_t code, long offset, uint16_t bytes)
{
    // A duplicate code keeps one entry, and the later index entry's offset wins; maxBytes keeps
    // the largest shape so a glyph read knows how far it may run.
    table.FindOrInsert(code) = int32_t(offset);
    maxBytes = std::max<int32_t>(maxBytes, bytes);
}

bool ReadHeader(FontFile& file, long size)
{
    // The header bytes are read and dropped. This checks that the file is at least that long and
    // leaves the position just past them.
    std::vector<uint8_t> header(size_t(size), 0);
    return file.Read(header.data(), header.size());
}
}

// ---- ShxCodeTable ----

int32_t ShxCodeTable::LowerBound(uint32_t code) const
{
    const ShxCodeEntry* found = std::lower_bound(
        entries_.begin(), entries_.end(), code,
        [](const ShxCodeEntry& entry, uint32_t wanted) { return entry.code < wanted; });
    return int32_t(found - entries_.begin());
}

int32_t& ShxCodeTable::FindOrInsert(uint32_t code)
{
    const int32_t at = LowerBound(code);
    if (at < entries_.Count() && entries_[at].code == code)
        return entries_[at].offset;
    const int32_t count = entries_.Count();
    if (!entries_.SetSize(count + 1)) {
        // Out of memory: the code gets no entry; its offset goes to a slot nothing reads.
        static thread_local int32_t discarded;
        return discarded;
    }
    // Shifts the tail up one slot to open the sorted place: inserting 20 into codes 10 and 30
    // gives at = 1, and one entry moves.
    std::memmove(entries_.Data() + at + 1, entries_.Data() + at, size_t(count - at) * sizeof(ShxCodeEntry));
    entries_[at] = ShxCodeEntry{code, 0};
    return entries_[at].offset;
}

int32_t ShxCodeTable::Lookup(uint32_t code) const
{
    const int32_t at = LowerBound(code);
    // A code above every entry gives at == Count, so the bound is checked before the entry is
    // read.
    return at < entries_.Count() && entries_[at].code == code ? entries_[at].offset : -1;
}

// ---- ShxFont: tables and files ----

ShxFont::ShxFont() = default;

ShxFont::~ShxFont()
{
    mainTable_.RemoveAll();
    bigTable_.RemoveAll();
}

void ShxFont::Clear(int32_t table)
{
    advance_ = 0.0;
    scale_ = 1.0;
    if (table == kMainTable) {
        mainAbove_ = mainBelow_ = mainMaxBytes_ = 0;
        mainTable_.RemoveAll();
        mainPath_.clear();
        mainBytes_ = {};
        mainOverWork_.clear();
    } else {
        bigAbove_ = bigBelow_ = bigMaxBytes_ = 0;
        bigTable_.RemoveAll();
        bigPath_.clear();
        bigBytes_ = {};
        bigOverWork_.clear();
    }
}

bool ShxFont::ShapeTest(const std::string& path)
{
    FontFile file(path);
    int16_t count = 0;
    uint16_t firstCode = 0;
    FontInfo info;
    // The font-information shape starts right after the N four-byte index entries: with N = 3, at
    // 28 + 2 + 12 = 42.
    if (!file.IsOpen() || !ReadHeader(file, kShapeCountOffset) || !file.I16(count) || count <= 0
        || !file.U16(firstCode) || firstCode != 0 || !file.Seek(kShapeCountOffset + 2 + 4L * count)
        || !ReadFontInfo(file, info) || !IsSoundMainInfo(info))
        return false;
    mainAbove_ = info.above;
    mainBelow_ = info.below;
    return true;
}

bool ShxFont::UnicodeTest(const std::string& path)
{
    FontFile file(path);
    int16_t count = 0;
    uint16_t high = 0;
    FontInfo info;
    // After the count and the zero word, the two bytes of L are skipped and the font-information
    // shape is read at 31.
    if (!file.IsOpen() || !ReadHeader(file, kUnicodeCountOffset) || !file.I16(count) || count <= 0
        || !file.U16(high) || high != 0 || !file.Skip(2) || !ReadFontInfo(file, info) || !IsSoundMainInfo(info))
        return false;
    mainAbove_ = info.above;
    mainBelow_ = info.below;
    return true;
}

int32_t ShxFont::MainTest(const std::string& path)
{
    // The shape test runs first, so a file accepted by both reads as a shape font.
    if (ShapeTest(path))
        return kShapeFontKind;
    if (UnicodeTest(path))
        return kUnicodeFontKind;
    return 0;
}

bool ShxFont::BigTest(const std::string& path)
{
    FontFile file(path);
    int16_t ranges = 0;
    uint16_t firstCode = 0;
    int32_t offset = 0;
    FontInfo info;
    // The first index entry must be code 0. Its byte count is skipped, and its i32 offset, which
    // must be positive, locates the font-information shape; above is not checked here.
    if (!file.IsOpen() || !ReadHeader(file, kBigCountOffset) || !file.Skip(2) || !file.I16(ranges) || ranges < 1
        || ranges > kMaxEscapeRanges || !file.Skip(4L * ranges) || !file.U16(firstCode) || firstCode != 0
        || !file.Skip(2) || !file.I32(offset) || offset <= 0 || !file.Seek(offset) || !ReadFontInfo(file, info)
        || info.modes > kMaxModes)
        return false;
    bigAbove_ = info.above;
    bigBelow_ = info.below;
    return true;
}

bool ShxFont::Detect(const std::string& path, int32_t& type)
{
    // Starts at the big-font value, so a file passing only the big test needs no change; the
    // return value says whether either test passed.
    type = kBigFontFile;
    bool found = false;
    if (MainTest(path) != 0) {
        type = kMainFontFile;
        found = true;
    }
    if (BigTest(path)) {
        type = type == kMainFontFile ? kMainAndBigFontFile : kBigFontFile;
        found = true;
    }
    return found;
}

bool ShxFont::Load(const std::string& path, int32_t* outType)
{
    int32_t scratch = 0;
    int32_t& type = outType ? *outType : scratch;
    type = kBigFontFile;
    mainKind_ = MainTest(path);
    if (mainKind_ != 0)
        type = kMainFontFile;
    if (BigTest(path)) {
        bigKind_ = kBigFontKind;
        type = type == kMainFontFile ? kMainAndBigFontFile : kBigFontFile;
    } else {
        bigKind_ = 0;
    }
    if (mainKind_ == 0 && bigKind_ == 0)
        return false;

    bool loaded = false;
    // One table loads per call: the main table whenever the main test passed. A file passing both
    // leaves the big table as it was, though bigKind_ is set.
    if (mainKind_ != 0) {
        Clear(kMainTable);
        mainPath_ = path;
        // Both the loader and KeepBytes must succeed; a loader that fails midway leaves the table
        // partly filled and KeepBytes is skipped.
        loaded = (mainKind_ == kShapeFontKind ? LoadShapeIndex(path) : LoadUnicodeIndex(path))
            && KeepBytes(path, mainBytes_);
        if (loaded)
            type = kMainFontFile;
    } else {
        Clear(kBigTable);
        bigPath_ = path;
        loaded = LoadBigIndex(path) && KeepBytes(path, bigBytes_);
        if (loaded)
            type = kBigFontFile;
    }
    return loaded;
}

bool ShxFont::LoadShapeIndex(const std::string& path)
{
    FontFile file(path);
    int16_t count = 0;
    uint16_t firstCode = 0;
    uint16_t firstBytes = 0;
    FontInfo info;
    if (!file.IsOpen() || !file.Seek(kShapeCountOffset) || !file.I16(count) || count <= 0 || !file.U16(firstCode)
        || !file.U16(firstBytes))
        return false;
    // Shapes sit back to back after the index, so offsets are running sums. With N = 3 and counts
    // 10 and 6, code 1 starts at 42 + 10 = 52.
    const long dataStart = kShapeCountOffset + 2 + 4L * count;
    if (!file.Seek(dataStart) || !ReadFontInfo(file, info))
        return false;
    mainAbove_ = info.above;
    mainBelow_ = info.below;
    long running = dataStart + firstBytes;
    // Entry 0 is the font information and gets no table entry. Each later entry is sought by its
    // slot, because reading the font information moved the position.
    for (int32_t i = 1; i < count; ++i) {
        uint16_t code = 0;
        uint16_t bytes = 0;
        if (!file.Seek(kShapeCountOffset + 2 + 4L * i) || !file.U16(code) || !file.U16(bytes))
            return false;
        IndexShape(mainTable_, mainMaxBytes_, code, running, bytes);
        running += bytes;
    }
    return true;
}

bool ShxFont::LoadUnicodeIndex(const std::string& path)
{
    FontFile file(path);
    int16_t count = 0;
    uint16_t high = 0;
    uint16_t infoBytes = 0;
    FontInfo info;
    if (!file.IsOpen() || !file.Seek(kUnicodeCountOffset) || !file.I16(count) || count <= 0 || !file.U16(high)
        || !file.U16(infoBytes) || !ReadFontInfo(file, info))
        return false;
    mainAbove_ = info.above;
    mainBelow_ = info.below;
    // Records follow the count, the zero word, L and the L bytes, and each offset points past its
    // 4-byte record head: L = 12 puts the first record at 43 and its bytes at 47.
    long position = kUnicodeCountOffset + 6 + infoBytes;
    for (int32_t i = 1; i < count; ++i) {
        uint16_t code = 0;
        uint16_t bytes = 0;
        if (!file.Seek(position) || !file.U16(code) || !file.U16(bytes))
            return false;
        IndexShape(mainTable_, mainMaxBytes_, code, position + 4, bytes);
        position += bytes + 4;
    }
    return true;
}

bool ShxFont::LoadBigIndex(const std::string& path)
{
    FontFile file(path);
    int16_t count = 0;
    int16_t ranges = 0;
    int32_t infoOffset = 0;
    FontInfo info;
    if (!file.IsOpen() || !file.Seek(kBigCountOffset) || !file.I16(count) || !file.I16(ranges) || ranges < 1
        || ranges > kMaxEscapeRanges)
        return false;
    // Index entries follow the count, the range count and the 4R range bytes: with R = 2, at 27 +
    // 4 + 8 = 39.
    const long indexStart = kBigCountOffset + 4 + 4L * ranges;
    // The info offset is the third field of entry 0, 4 bytes in.
    if (!file.Seek(indexStart + 4) || !file.I32(infoOffset) || !file.Seek(infoOffset) || !ReadFontInfo(file, info))
        return false;
    bigAbove_ = info.above != 0 ? info.above : kDefaultBigAbove;
    bigBelow_ = info.below;
    // Entry 0 is eight bytes, so entry 1 starts at indexStart + 8, and the rest are read in
    // sequence.
    if (!file.Seek(indexStart + 8))
        return false;
    for (int32_t i = 1; i < count; ++i) {
        uint16_t code = 0;
        uint16_t bytes = 0;
        int32_t offset = 0;
        if (!file.U16(code) || !file.U16(bytes) || !file.I32(offset))
            return false;
        IndexShape(bigTable_, bigMaxBytes_, code, offset, bytes);
    }
    return true;
}

bool ShxFont::KeepBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    FontFile file(path);
    if (!file.IsOpen())
        return false;
    // Keeps at most kMaxKeptBytes, and none when the size is unknown. A short read shrinks the
    // buffer to what arrived, and the result is still true.
    bytes.assign(std::min(size_t(std::max(file.Size(), 0L)), kMaxKeptBytes), 0);
    bytes.resize(file.ReadSome(bytes.data(), bytes.size()));
    return true;
}
