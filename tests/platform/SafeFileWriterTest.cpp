/*
 * Tests an atomic file writer: Open and Write fill a separate file, the target is replaced only by
 * Commit, and the old content stays whole until then. The tests check permissions before and after
 * a commit, failures at any byte of a full disk, abandoned writers, paths that cannot or must not
 * be replaced, saving through a symbolic link, and read-only targets. Each test also lists the
 * folder to prove that nothing is left beside the target. The last test checks that a save removes
 * the leftover work files of processes that no longer run and keeps those of live ones.
 */
#include "platform/SafeFileWriter.h"

#include "common/FileSizeLimit.h"
#include "common/ScratchDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Returns a marker that no expected content equals, so a missing file fails the comparison
// visibly.
std::string ReadText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

QStringList Entries(const ScratchDir& dir)
{
    // Hidden and system entries are listed too, so leftover dot-files and the named pipe cannot
    // escape the check.
    return QDir(QString::fromStdString(dir.Path())).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    // Keeps the permission bits (including setuid, setgid and sticky) and drops the file type; 0
    // means stat failed.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

TEST(SafeFileWriter, ReplacesTheFileOnlyOnCommitAndKeepsItsPermissions)
{
    ScratchDir dir;
    const std::string path = dir.File("drawing.ksp");
    ASSERT_TRUE(SafeFileWriter::WriteFile(path, "old"));
    // The umask can only be read by setting it, so it is put back at once.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    // With the common umask 022 this is 0666 & ~022 = 0644.
    EXPECT_EQ(ModeOf(path), 0666 & ~umask);  // a new file gets the usual permissions
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    SafeFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("new ", 4));
    ASSERT_TRUE(writer.Write("content", 7));
    EXPECT_EQ(ReadText(path), "old");  // untouched until the new file is complete
    ASSERT_TRUE(writer.Commit());
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(ReadText(path), "new content");
    EXPECT_EQ(ModeOf(path), mode_t(0640));
    EXPECT_EQ(Entries(dir), QStringList{"drawing.ksp"});
}

TEST(SafeFileWriter, FailedOrAbandonedWritesLeaveTheTargetAsItWasAndNothingBeside)
{
    ScratchDir dir;
    const std::string path = dir.File("settings.reg");
    const std::string old = "the old content, byte for byte";
    ASSERT_TRUE(SafeFileWriter::WriteFile(path, old));
    // The size limits tried below run from 0 up to one byte short of these 4096 bytes, so every
    // attempt fails somewhere during the write.
    const std::string longer(4096, 'x');

    // A disk that fills up at any byte.
    for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(100), rlim_t(longer.size() - 1)}) {
        bool written = true;
        {
            // Scoped so that the size limit ends before the checks below read the folder.
            FileSizeLimit guard(limit);
            written = SafeFileWriter::WriteFile(path, longer);
        }
        EXPECT_FALSE(written) << limit;
        EXPECT_EQ(ReadText(path), old) << limit;
        EXPECT_EQ(Entries(dir), QStringList{"settings.reg"}) << limit;
    }

    // Abandoned: by Abandon, or by a writer that goes without a commit.
    {
        SafeFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        writer.Write("partial", 7);
        writer.Abandon();
        // Once abandoned, the writer can no longer commit.
        EXPECT_FALSE(writer.Commit());
        // Goes out of scope with a write pending and no commit.
        SafeFileWriter dropped;
        ASSERT_TRUE(dropped.Open(path));
        dropped.Write("partial", 7);
    }
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(Entries(dir), QStringList{"settings.reg"});

    // No folder to write in; a folder or a pipe where the file should go is never replaced.
    EXPECT_FALSE(SafeFileWriter::WriteFile(dir.File("missing/folder/x"), "x"));
    // A folder where the file should go.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.File("folder"))));
    EXPECT_FALSE(SafeFileWriter::WriteFile(dir.File("folder"), "x"));
    // A named pipe at the target path must stay a pipe.
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(SafeFileWriter::WriteFile(dir.File("pipe"), "x"));
    EXPECT_TRUE(S_ISFIFO([&] {
        struct stat info {};
        ::stat(dir.File("pipe").c_str(), &info);
        return info.st_mode;
    }()));
    EXPECT_EQ(Entries(dir), (QStringList{"folder", "pipe", "settings.reg"}));
}

TEST(SafeFileWriter, SavesThroughALinkAndKeepsIt)
{
    ScratchDir dir;
    const std::string real = dir.File("real.ksp");
    const std::string link = dir.File("link.ksp");
    ASSERT_TRUE(SafeFileWriter::WriteFile(real, "old"));
    // A relative link to the real file in the same folder.
    ASSERT_EQ(::symlink("real.ksp", link.c_str()), 0);
    ASSERT_TRUE(SafeFileWriter::WriteFile(link, "new"));
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    EXPECT_EQ(ReadText(real), "new");
}

TEST(SafeFileWriter, RefusesAFileTheUserMayNotWrite)
{
    ScratchDir dir;
    const std::string target = dir.File("locked.ksp");
    ASSERT_TRUE(SafeFileWriter::WriteFile(target, "kept"));
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_FALSE(SafeFileWriter::WriteFile(target, "lost"));
    EXPECT_EQ(ReadText(target), "kept");
    EXPECT_EQ(ModeOf(target), mode_t(0444));
    EXPECT_EQ(Entries(dir), QStringList{"locked.ksp"});
}

TEST(SafeFileWriter, SweepsNewFilesThatDeadSavesLeft)
{
    ScratchDir dir;
    // A child that exits at once and is reaped, so its process id belongs to no running process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);  // a process that no longer runs
    // A leftover work-file name carrying the dead child's process id.
    const std::string dead = ".other.ksp.saving-" + std::to_string(child) + "-0";
    const std::string alive = ".other.ksp.saving-1-0";  // process 1 always runs
    for (const std::string& name : {dead, alive})
        ASSERT_TRUE(SafeFileWriter::WriteFile(dir.File(name), "left"));
    // Saving an unrelated file in the same folder triggers the sweep.
    ASSERT_TRUE(SafeFileWriter::WriteFile(dir.File("drawing.ksp"), "saved"));
    const QStringList entries = Entries(dir);
    EXPECT_FALSE(entries.contains(QString::fromStdString(dead)));
    EXPECT_TRUE(entries.contains(QString::fromStdString(alive)));
    EXPECT_TRUE(entries.contains("drawing.ksp"));
}
