#include "shell/InstanceTable.h"
#include "shell/TempFolder.h"

#include "common/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every test gets a table of its own, removed afterwards.
class InstanceTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = InstanceTableName();
        name_ = "/kesp-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        SetInstanceTableName(name_);
    }
    void TearDown() override
    {
        shm_unlink(name_.c_str());
        SetInstanceTableName(previous_);
    }

    std::string previous_;
    std::string name_;
};

// A process id that no process has: a child that has ended and was reaped.
pid_t DeadProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A copy of the program in a child process: enters the table (unless told not to) and makes its
// folder, reports "ready", then closes as the frame does when the parent writes to its pipe.
struct Copy {
    pid_t pid = -1;
    int commands = -1;

    Copy(const std::string& root, bool takeSlot)
    {
        int ready[2], command[2];
        if (pipe(ready) != 0 || pipe(command) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            TempFolder folder;
            folder.SetRoot(root);
            if (takeSlot)
                RegisterInstanceWindow(CurrentInstanceId(), true);
            const char ok = folder.CreateInstanceFolder(CurrentInstanceId()) ? '1' : '0';
            (void)!write(ready[1], &ok, 1);
            char c = 0;
            (void)!read(command[0], &c, 1);
            RegisterInstanceWindow(CurrentInstanceId(), false);
            folder.DeleteInstanceFolder(CurrentInstanceId());
            _exit(0);
        }
        close(ready[1]);
        close(command[0]);
        char ok = 0;
        if (read(ready[0], &ok, 1) != 1 || ok != '1')
            pid = -1;
        close(ready[0]);
        commands = command[1];
    }
    void CloseAndWait()
    {
        const char c = 'q';
        (void)!write(commands, &c, 1);
        close(commands);
        waitpid(pid, nullptr, 0);
    }
};

}  // namespace

TEST_F(InstanceTableTest, SlotsAreTakenFreedAndReusedAfterTheirOwnerDied)
{
    const int64_t self = CurrentInstanceId();
    EXPECT_FALSE(IsInstanceWindow(self));
    EXPECT_TRUE(RegisterInstanceWindow(self, true));
    EXPECT_TRUE(IsInstanceWindow(self));
    EXPECT_TRUE(RegisterInstanceWindow(self, false));
    EXPECT_FALSE(IsInstanceWindow(self));
    EXPECT_FALSE(RegisterInstanceWindow(self, false));  // not in the table any more

    // A full table of live owners refuses; a slot of a dead owner is reused.
    const int64_t parent = getppid();
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(RegisterInstanceWindow(parent, true));
    const pid_t dead = DeadProcessId();
    ASSERT_TRUE(RegisterInstanceWindow(self, true));
    EXPECT_FALSE(RegisterInstanceWindow(self, true));
    ASSERT_TRUE(RegisterInstanceWindow(self, false));
    // Slot 99 is free again; a dead id entered there is taken over by the next copy.
    ASSERT_TRUE(RegisterInstanceWindow(dead, true));
    EXPECT_TRUE(RegisterInstanceWindow(self, true));
    EXPECT_FALSE(IsInstanceWindow(dead));
}

TEST_F(InstanceTableTest, TheSharedObjectIsPrivateToTheUser)
{
    ASSERT_TRUE(RegisterInstanceWindow(CurrentInstanceId(), true));
    const std::filesystem::path object = "/dev/shm" + name_;
    ASSERT_TRUE(std::filesystem::exists(object));
    const auto permissions = std::filesystem::status(object).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(InstanceTableTest, TwoCopiesHaveTheirOwnFoldersAndClosingOneRemovesOnlyItsOwn)
{
    ScratchDir scratch;
    const std::string root = scratch.File("root");
    std::filesystem::create_directory(root);
    // Left behind: a folder of a copy that died, and a folder that is no copy's.
    const std::string leftover = root + "/" + std::to_string(DeadProcessId());
    std::filesystem::create_directories(leftover + "/inner");
    std::ofstream(leftover + "/0.rst") << "x";
    std::filesystem::create_directory(root + "/notanumber");
    std::ofstream(root + "/loose-file") << "x";
    // A link in the root is never followed out of it.
    const std::string outside = scratch.File("outside");
    std::filesystem::create_directory(outside);
    std::ofstream(outside + "/keep") << "x";
    std::filesystem::create_directory_symlink(outside, root + "/123456789");

    Copy first(root, true);
    Copy second(root, false);  // found no slot (a full table)
    ASSERT_GT(first.pid, 0);
    ASSERT_GT(second.pid, 0);
    const std::string firstFolder = root + "/" + std::to_string(first.pid);
    const std::string secondFolder = root + "/" + std::to_string(second.pid);
    EXPECT_TRUE(std::filesystem::is_directory(firstFolder));
    EXPECT_TRUE(std::filesystem::is_directory(secondFolder));
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_FALSE(std::filesystem::exists(root + "/notanumber"));
    EXPECT_TRUE(std::filesystem::exists(root + "/loose-file"));
    EXPECT_TRUE(std::filesystem::exists(outside + "/keep"));

    first.CloseAndWait();
    EXPECT_FALSE(std::filesystem::exists(firstFolder));
    EXPECT_TRUE(std::filesystem::is_directory(secondFolder));  // alive, though without a slot
    second.CloseAndWait();
    EXPECT_FALSE(std::filesystem::exists(secondFolder));
    EXPECT_TRUE(std::filesystem::exists(outside + "/keep"));
}

TEST_F(InstanceTableTest, ANewFolderOfAReusedIdStartsEmpty)
{
    ScratchDir scratch;
    TempFolder folder;
    folder.SetRoot(scratch.File("root"));
    const int64_t self = CurrentInstanceId();
    std::filesystem::create_directories(folder.Root() + "/" + std::to_string(self));
    std::ofstream(folder.Root() + "/" + std::to_string(self) + "/0.rst") << "old";
    ASSERT_TRUE(folder.CreateInstanceFolder(self));
    EXPECT_TRUE(std::filesystem::is_empty(folder.InstanceFolder()));
    std::string path;
    ASSERT_TRUE(folder.GetFreeFileName("rst", path));
    EXPECT_EQ(path, folder.InstanceFolder() + "/0.rst");
    EXPECT_TRUE(folder.DeleteInstanceFolder(self));
    EXPECT_FALSE(folder.DeleteInstanceFolder(self));
}
