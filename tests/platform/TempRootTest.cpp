/*
 * Tests that TempRoot::Prepare leaves a per-user directory whose permission bits are exactly 0700
 * under any umask. They also check that it refuses a symlink, a plain file, a directory open to
 * group or others, or one owned by another user, naming the reason in the error string. Each case
 * plants its entry inside a fresh ScratchDir, so no case sees another's files. The last test ties
 * DefaultPath and User to TMPDIR, "/kesp-" and the effective uid.
 */
#include "platform/TempRoot.h"

#include "common/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat rather than stat, so a planted symlink reports its own mode and not its target's; on
// failure the EXPECT records the path and the zeroed mode is returned.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

// Restores the umask when a test changed it.
class UmaskGuard {
public:
    // umask hands back the old mask, which the destructor puts back even when an ASSERT leaves the
    // loop body early.
    explicit UmaskGuard(mode_t mask) : previous_(umask(mask)) {}
    ~UmaskGuard() { umask(previous_); }

private:
    mode_t previous_;
};

} // namespace

TEST(TempRoot, CreatesAPrivateFolderWhateverTheUmask)
{
    // 0277 also strips the owner's write bit and 0 strips nothing, yet 0700 must come out each
    // time, so Prepare cannot rely on the mask alone.
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(0277), mode_t(0)}) {
        ScratchDir dir;
        const std::string root = dir.File("kesp-root");
        UmaskGuard guard(mask);
        std::string error;
        ASSERT_TRUE(TempRoot::Prepare(root, &error)) << error;
        EXPECT_TRUE(S_ISDIR(ModeOf(root)));
        // Masking with 07777 drops the file type bits but keeps setuid, setgid and sticky, so any
        // of those also fails the check.
        EXPECT_EQ(ModeOf(root) & 07777, 0700u) << "umask " << mask;
        // Prepared again: it exists and passes the checks.
        EXPECT_TRUE(TempRoot::Prepare(root, &error)) << error;
    }
}

TEST(TempRoot, RefusesWhatOthersCouldHavePlanted)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& root, const std::string& elsewhere)> plant;
        const char* errorPart;
    };
    const std::vector<Case> cases = {
        {"link to a private folder",
         [](const std::string& root, const std::string& elsewhere) {
             ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
             ASSERT_EQ(symlink(elsewhere.c_str(), root.c_str()), 0);
         },
         "not a real directory"},
        {"dangling link",
         [](const std::string& root, const std::string& elsewhere) {
             ASSERT_EQ(symlink(elsewhere.c_str(), root.c_str()), 0);
         },
         "not a real directory"},
        {"plain file",
         [](const std::string& root, const std::string&) {
             const int fd = open(root.c_str(), O_CREAT | O_WRONLY, 0700);
             ASSERT_GE(fd, 0);
             close(fd);
         },
         "not a real directory"},
        {"folder open to others",
         [](const std::string& root, const std::string&) {
             ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
             ASSERT_EQ(chmod(root.c_str(), 0777), 0);
         },
         "mode is not 0700"},
        {"folder readable by the group",
         [](const std::string& root, const std::string&) {
             ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
             ASSERT_EQ(chmod(root.c_str(), 0750), 0);
         },
         "mode is not 0700"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScratchDir dir;
        const std::string root = dir.File("kesp-root");
        const std::string elsewhere = dir.File("elsewhere");
        test.plant(root, elsewhere);
        // Taken before the call so that a chmod made through a link or on the planted entry shows
        // as a change afterwards.
        const mode_t before = ModeOf(root);
        struct stat info {};
        // Only the first case creates elsewhere; in the dangling-link case Prepare must not create
        // it by following the link.
        const bool elsewhereExisted = lstat(elsewhere.c_str(), &info) == 0;
        std::string error;
        EXPECT_FALSE(TempRoot::Prepare(root, &error));
        EXPECT_NE(error.find(test.errorPart), std::string::npos) << error;
        // Nothing was changed or created through the planted entry.
        EXPECT_EQ(ModeOf(root), before);
        EXPECT_EQ(lstat(elsewhere.c_str(), &info) == 0, elsewhereExisted);
        if (elsewhereExisted) {
            // The link target keeps its 0700, so Prepare did not chmod through the link.
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        }
    }
}

TEST(TempRoot, RefusesAFolderOfAnotherUser)
{
    // Handing a folder to a uid other than the caller's needs root, so other users skip this case.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    ScratchDir dir;
    const std::string root = dir.File("kesp-root");
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(chown(root.c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(TempRoot::Prepare(root, &error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

TEST(TempRoot, UserRootLivesUnderTmpdir)
{
    // For example TMPDIR=/tmp and euid 1000 give /tmp/kesp-1000.
    const std::string expected = std::string(std::getenv("TMPDIR")) + "/kesp-" + std::to_string(geteuid());
    EXPECT_EQ(TempRoot::DefaultPath(), expected);
    std::string error;
    const auto root = TempRoot::User(&error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(*root, expected);
    // User both returns the path and creates it, since its mode is checked right after.
    EXPECT_EQ(ModeOf(*root) & 07777, 0700u);
}
