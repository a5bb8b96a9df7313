/*
 * Tests the path and file helpers. They split a path into directory, name, base name and
 * extension, and they change extensions and add name suffixes. They read lines and zero-terminated
 * strings from a Qt device, and they check, create, delete and search folders on disk. The
 * FolderTree fixture gives each test a fresh scratch folder and builds paths inside it. The disk
 * tests create files with Touch and links with std::filesystem before calling the helpers.
 */
#include "drawing/PathHelpers.h"

#include "common/ScratchDir.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// The bytes of a literal, zero bytes inside included.
template <size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // N - 1 drops only the literal's terminating zero, so zero bytes written inside the text stay
    // in the array.
    return QByteArray(text, qsizetype(N - 1));
}

struct SplitCase {
    const char* path;
    const char* directory;
    const char* nameWithExt;
    const char* baseName;
    const char* ext;
};

TEST(PathSplit, DirectoryNameAndExtension)
{
    // The edge cases: a dot in a directory is no extension, and only the last dot splits
    // "b.tar.gz". A name starting with a dot is all extension, and a trailing dot leaves "." as
    // the extension. A path ending in a slash has no name.
    const SplitCase cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt", "c", ".txt"},
        {"c.txt", "", "c.txt", "c", ".txt"},
        {"/a/b/", "/a/b/", "", "", ""},
        {"/a.b/c", "/a.b/", "c", "c", ""},
        {"/a/b.tar.gz", "/a/", "b.tar.gz", "b.tar", ".gz"},
        {"/a/.hidden", "/a/", ".hidden", "", ".hidden"},
        {"/a/name.", "/a/", "name.", "name", "."},
        {"/", "/", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        // None of these paths has a drive part, and GetFileDirectory and GetFileDir must agree on
        // each.
        EXPECT_EQ(GetFileDrive(c.path), "") << c.path;
        EXPECT_EQ(GetFileDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(GetFileDir(c.path), c.directory) << c.path;
        EXPECT_EQ(GetFileNameWithExt(c.path), c.nameWithExt) << c.path;
        EXPECT_EQ(GetFileBaseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(GetFileExt(c.path), c.ext) << c.path;
    }
}

TEST(PathSplit, ReplaceExtensionAndAppendSuffix)
{
    EXPECT_EQ(ReplaceFileExt("/scans/table.ksi", ".ksp"), "/scans/table.ksp");
    // A path without an extension gets one appended, and only the last dot of the name counts, not
    // the dot in "sc.ans".
    EXPECT_EQ(ReplaceFileExt("/scans/table", ".ksp"), "/scans/table.ksp");
    EXPECT_EQ(ReplaceFileExt("/sc.ans/table.v1.ksi", ".dxf"), "/sc.ans/table.v1.dxf");
    std::string path = "/scans/table.ksp";
    // The suffix goes before the extension, joined by a hyphen, or at the end when there is no
    // extension.
    AppendFileNameSuffix(path, "2");
    EXPECT_EQ(path, "/scans/table-2.ksp");
    path = "table";
    AppendFileNameSuffix(path, "copy");
    EXPECT_EQ(path, "table-copy");
}

std::vector<std::string> ReadAllLines(const QByteArray& bytes)
{
    // Copies the bytes so the QBuffer has an array of its own to read from.
    QByteArray data = bytes;
    QBuffer file(&data);
    file.open(QIODevice::ReadOnly);
    std::vector<std::string> lines;
    std::string line;
    while (ReadTextLine(file, line))
        lines.push_back(line);
    // The final call that reports false must leave the line string empty.
    EXPECT_TRUE(line.empty());
    return lines;
}

TEST(ReadTextLine, SkipsEmptyLinesAndEveryKindOfLineEnd)
{
    using Lines = std::vector<std::string>;
    // CR LF, LF and a zero byte each end a line, and empty lines are skipped, so four lines come
    // out; leading and trailing spaces are kept.
    EXPECT_EQ(ReadAllLines(Bytes("\r\n\r\nfirst\r\nsecond\0third\nlast")),
              (Lines{"first", "second", "third", "last"}));
    EXPECT_EQ(ReadAllLines("only"), Lines{"only"});
    EXPECT_EQ(ReadAllLines(""), Lines{});
    EXPECT_EQ(ReadAllLines(Bytes("\r\n\0\n")), Lines{});
    EXPECT_EQ(ReadAllLines("  padded \n"), Lines{"  padded "});
}

TEST(ReadZeroTerminatedString, StopsAtZeroOrEnd)
{
    QByteArray data = Bytes("abc\0def");
    QBuffer file(&data);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadZeroTerminatedString(file), "abc");
    EXPECT_EQ(ReadZeroTerminatedString(file), "def");
    // At the end of the device it answers an empty string.
    EXPECT_EQ(ReadZeroTerminatedString(file), "");
}

class FolderTree : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string Path(const std::string& relative) const { return scratch.File(relative); }
};

TEST_F(FolderTree, FilesAndDirectoriesAreToldApart)
{
    Touch(Path("file.txt"));
    fs::create_directory(Path("dir"));
    // "dir/" still counts as a directory, a missing path counts as neither, and "/" is a
    // directory.
    const struct {
        std::string path;
        bool file, directory;
    } cases[] = {
        {Path("file.txt"), true, false},
        {Path("dir"), false, true},
        {Path("dir/"), false, true},
        {Path("missing"), false, false},
        {Path("missing/"), false, false},
        {"", false, false},
        {"/", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(DirectoryExists(c.path), c.directory) << c.path;
    }
}

TEST_F(FolderTree, CreateDirectoryPathMakesEveryLevel)
{
    EXPECT_TRUE(CreateDirectoryPath(Path("a/b/c")));
    EXPECT_TRUE(DirectoryExists(Path("a/b/c")));
    // Creating a path that already exists succeeds, and trailing and doubled slashes are accepted.
    EXPECT_TRUE(CreateDirectoryPath(Path("a/b/c")));       // already there
    EXPECT_TRUE(CreateDirectoryPath(Path("x/y/")));
    EXPECT_TRUE(DirectoryExists(Path("x/y")));
    EXPECT_TRUE(CreateDirectoryPath(Path("p//q")));
    EXPECT_TRUE(DirectoryExists(Path("p/q")));
    Touch(Path("blocker"));
    // A file in the way of the path, or at the path itself, makes creation fail. So do an empty
    // path and a single 5000-character name.
    EXPECT_FALSE(CreateDirectoryPath(Path("blocker/sub")));
    EXPECT_FALSE(CreateDirectoryPath(Path("blocker")));
    EXPECT_FALSE(CreateDirectoryPath(""));
    EXPECT_FALSE(CreateDirectoryPath(Path(std::string(5000, 'n'))));
}

TEST_F(FolderTree, DeleteDirectoryTreeRemovesEverything)
{
    ASSERT_TRUE(CreateDirectoryPath(Path("tree/a/b")));
    ASSERT_TRUE(CreateDirectoryPath(Path("tree/c")));
    Touch(Path("tree/one"));
    Touch(Path("tree/a/two"));
    Touch(Path("tree/a/b/three"));
    // The folder goes with every file and subfolder in it. Deleting it again, or deleting a plain
    // file, fails, and the file stays.
    EXPECT_TRUE(DeleteDirectoryTree(Path("tree")));
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_FALSE(DeleteDirectoryTree(Path("tree")));
    Touch(Path("plain"));
    EXPECT_FALSE(DeleteDirectoryTree(Path("plain")));
    EXPECT_TRUE(fs::exists(Path("plain")));
}

TEST_F(FolderTree, DeleteDirectoryTreeNeverFollowsLinks)
{
    ASSERT_TRUE(CreateDirectoryPath(Path("outside")));
    Touch(Path("outside/keep"));
    ASSERT_TRUE(CreateDirectoryPath(Path("tree")));
    fs::create_directory_symlink(Path("outside"), Path("tree/link"));
    fs::create_symlink(Path("outside/keep"), Path("tree/filelink"));
    fs::create_directory_symlink(Path("outside"), Path("dirlink"));

    // A link to a folder is refused as the root to delete. Links inside the tree are removed as
    // links, so the target file outside survives both calls.
    EXPECT_FALSE(DeleteDirectoryTree(Path("dirlink")));
    EXPECT_TRUE(fs::exists(Path("outside/keep")));
    EXPECT_TRUE(DeleteDirectoryTree(Path("tree")));
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_TRUE(fs::exists(Path("outside/keep")));
}

TEST_F(FolderTree, FindFileInDirsStopsAtTheFirstEmptyEntry)
{
    ASSERT_TRUE(CreateDirectoryPath(Path("a")));
    ASSERT_TRUE(CreateDirectoryPath(Path("b")));
    Touch(Path("b/txt.shx"));
    const std::string a = Path("a"), b = Path("b");
    std::string found;
    // Entries may be separated by ";" or ",", and a trailing slash on an entry does not double the
    // slash in the result.
    EXPECT_TRUE(FindFileInDirs("txt.shx", a + ";" + b, found));
    EXPECT_EQ(found, b + "/txt.shx");
    EXPECT_TRUE(FindFileInDirs("txt.shx", a + "/," + b + "/", found));
    EXPECT_EQ(found, b + "/txt.shx");
    // The empty entry between ";;" ends the search before b is tried, and found keeps the last
    // candidate built.
    EXPECT_FALSE(FindFileInDirs("txt.shx", a + ";;" + b, found));
    EXPECT_EQ(found, a + "/txt.shx");  // the last path tried
    // An empty first entry stops the search at once, and an empty name or empty list fails as
    // well.
    EXPECT_FALSE(FindFileInDirs("txt.shx", ";" + b, found));
    EXPECT_FALSE(FindFileInDirs("", b, found));
    EXPECT_FALSE(FindFileInDirs("txt.shx", "", found));
    // Path("") names the scratch folder, where "b" exists only as a folder, so no file is found.
    EXPECT_FALSE(FindFileInDirs("b", Path(""), found));  // a directory is no file
}

}  // namespace
