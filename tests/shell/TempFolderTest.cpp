/*
 * Checks how TempFolder picks scratch names in its instance folder. GetFreeFileName gives the
 * lowest N whose N.<extension> has no directory entry, and it judges each extension on its own. It
 * fails after trying every number below kMaxFileNumber, and GetTempFolder hands out a single
 * object.
 */
#include "shell/TempFolder.h"

#include "common/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}
}

TEST(TempFolder, GetFreeFileNameTakesTheFirstUnusedNumber)
{
    ScratchDir scratch;
    TempFolder folder;
    folder.SetInstanceFolder(scratch.Path());
    std::string path;
    ASSERT_TRUE(folder.GetFreeFileName("rst", path));
    EXPECT_EQ(path, scratch.File("0.rst"));

    Touch(scratch.File("0.rst"));
    Touch(scratch.File("1.rst"));
    Touch(scratch.File("0.tmp"));  // another extension does not count
    ASSERT_TRUE(folder.GetFreeFileName("rst", path));
    EXPECT_EQ(path, scratch.File("2.rst"));
    ASSERT_TRUE(folder.GetFreeFileName("tmp", path));
    EXPECT_EQ(path, scratch.File("1.tmp"));

    // Once 0.rst is freed it is the answer again, so each search starts from 0 rather than after
    // the last name given.
    std::filesystem::remove(scratch.File("0.rst"));
    ASSERT_TRUE(folder.GetFreeFileName("rst", path));
    EXPECT_EQ(path, scratch.File("0.rst"));
}

TEST(TempFolder, DanglingLinkCountsAsTaken)
{
    ScratchDir scratch;
    TempFolder folder;
    folder.SetInstanceFolder(scratch.Path());
    // A link to a missing file still holds the name, so the check looks at the entry itself, not
    // at what it points to.
    ASSERT_EQ(symlink(scratch.File("nowhere").c_str(), scratch.File("0.rst").c_str()), 0);
    std::string path;
    ASSERT_TRUE(folder.GetFreeFileName("rst", path));
    EXPECT_EQ(path, scratch.File("1.rst"));
}

TEST(TempFolder, FailsWhenAllNamesAreTaken)
{
    ScratchDir scratch;
    TempFolder folder;
    folder.SetInstanceFolder(scratch.Path());
    for (int n = 0; n < TempFolder::kMaxFileNumber; ++n)
        Touch(scratch.File(std::to_string(n) + ".rst"));
    std::string path;
    EXPECT_FALSE(folder.GetFreeFileName("rst", path));
    EXPECT_EQ(path, scratch.File("1999.rst"));  // the last name tried
}

TEST(TempFolder, OneObjectPerProcess)
{
    EXPECT_EQ(&GetTempFolder(), &GetTempFolder());
}
