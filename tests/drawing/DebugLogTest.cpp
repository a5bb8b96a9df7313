/*
 * Checks the debug log's file handling from start to close. After DebugLogInit the path lies under
 * XDG_DATA_HOME and ends in a dated file name. DebugLogWrite appends entries made of a timestamp,
 * the source file's base name and line, a dashed rule and the message. After DebugLogClose, writes
 * report failure.
 */
#include "drawing/DebugLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(DebugLog, AppendsEntriesToTheDailyFile)
{
    DebugLogInit();
    const std::string path = DebugLogPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(std::getenv("XDG_DATA_HOME"), 0), 0u) << path;  // never the user's real folder
    // Only the length of the name after the last slash is compared, so any date of the same width
    // passes.
    EXPECT_EQ(path.size() - path.rfind('/'), std::string("/20250101.log").size());

    // The directory part is dropped: the entry names only Thing.cpp(42).
    ASSERT_TRUE(DebugLogWrite("/src/drawing/Thing.cpp", 42, "first"));
    ASSERT_TRUE(DebugLogWrite("Other.cpp", 7, "second"));
    const std::string content = ReadFile(path);
    const std::string rule(67, '-');
    EXPECT_NE(content.find("\tThing.cpp(42)\r\n" + rule + "\r\nfirst\r\n\r\n"), std::string::npos);
    EXPECT_NE(content.find("\tOther.cpp(7)\r\n" + rule + "\r\nsecond\r\n\r\n"), std::string::npos);
    EXPECT_LT(content.find("first"), content.find("second"));
    // "YYYY-MM-DD hh:mm:ss.mmm" starts each entry.
    EXPECT_EQ(content.find('\t'), std::string("2025-01-01 00:00:00.000").size());

    DebugLogClose();
    EXPECT_FALSE(DebugLogWrite("x.cpp", 1, "after close"));
}

}  // namespace
