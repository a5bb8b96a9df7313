/*
 * Keeps one log path behind one mutex. DebugLogInit names a file for the current day;
 * DebugLogWrite opens that file for append on every entry and closes it again; DebugLogClose
 * clears the path, so later writes fail. The name is fixed at init, so a session running past
 * midnight keeps writing to its first day's file.
 */
#include "drawing/DebugLog.h"

#include "drawing/PathHelpers.h"

#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>

namespace {

// Function-local statics are built on first use, so the lock and the path exist before any caller
// reaches them.
std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

std::string& LogPath()
{
    static std::string path;
    return path;
}

std::string LogDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/kesp/log";
}

std::string LocalTimestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The millisecond part of the same instant: for example, 1234 ms past a whole second gives
    // 234.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(millis));
    return text;
}

}  // namespace

void DebugLogInit()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[16];
    // Eight date digits, ".log" and the terminating zero fit the 16-byte buffer.
    std::strftime(name, sizeof(name), "%Y%m%d.log", &local);
    const std::string directory = LogDirectory();
    CreateDirectoryPath(directory);
    // The directory is created outside the lock; only setting the path is guarded.
    std::lock_guard hold(LogLock());
    LogPath() = directory + "/" + name;
}

bool DebugLogWrite(const char* sourceFile, int line, const std::string& text)
{
    std::string_view file = sourceFile ? sourceFile : "";
    if (const size_t slash = file.rfind('/'); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    std::string entry = LocalTimestamp() + "\t" + std::string(file) + "(" + std::to_string(line) + ")\r\n";
    entry += std::string(67, '-');
    entry += "\r\n" + text + "\r\n\r\n";

    std::lock_guard hold(LogLock());
    if (LogPath().empty())
        return false;
    std::FILE* log = std::fopen(LogPath().c_str(), "ab");
    if (!log)
        return false;
    const bool written = std::fwrite(entry.data(), 1, entry.size(), log) == entry.size();
    // True only when every byte was written and the close succeeded.
    return std::fclose(log) == 0 && written;
}

void DebugLogClose()
{
    std::lock_guard hold(LogLock());
    LogPath().clear();
}

std::string DebugLogPath()
{
    std::lock_guard hold(LogLock());
    return LogPath();
}
