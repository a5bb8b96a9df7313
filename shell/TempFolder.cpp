#include "shell/TempFolder.h"

#include <filesystem>
#include <system_error>

namespace {
bool PathIsTaken(const std::string& path)
{
    std::error_code error;
    // symlink_status: a link is a taken name even when it points nowhere.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    return std::filesystem::exists(status);
}
}

bool TempFolder::GetFreeFileName(std::string_view extension, std::string& path) const
{
    for (int n = 0; n < kMaxFileNumber; ++n) {
        path = instanceFolder_;
        path += '/';
        path += std::to_string(n);
        path += '.';
        path += extension;
        if (!PathIsTaken(path))
            return true;
    }
    return false;
}

TempFolder& GetTempFolder()
{
    static TempFolder folder;
    return folder;
}
