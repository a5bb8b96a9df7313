/*
 * Keeps this copy's working folder under a root shared by all copies. Each call that creates or
 * deletes an instance folder first sweeps the root and deletes the folders of processes that have
 * exited. Every check uses symlink_status, so a link is never followed as if it were a directory.
 * GetFreeFileName then hands out numbered file names inside the instance folder. GetTempFolder
 * makes the one object on its first call.
 */
#include "shell/TempFolder.h"

#include "drawing/PathHelpers.h"
#include "drawing/StringHelpers.h"
#include "platform/TempRoot.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kRootName = "~~QorvTraceTempPath";

bool PathIsTaken(const std::string& path)
{
    std::error_code error;
    // symlink_status: a link is a taken name even when it points nowhere.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    return std::filesystem::exists(status);
}

bool IsRealDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
}

// The owner of a folder still runs (a process of another user counts as running).
bool OwnerIsAlive(int32_t id)
{
    // Signal 0 sends nothing and only tests whether the process exists; EPERM means it exists but
    // belongs to another user. Ids of 0 or below are refused because kill would read them as
    // process groups.
    return id > 0 && (kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM);
}

}  // namespace

TempFolder::TempFolder() : root_(TempRoot::DefaultPath() + "/" + kRootName) {}

bool TempFolder::PrepareRoot() const
{
    const std::filesystem::path root(root_);
    if (!TempRoot::Prepare(root.parent_path().string()))
        return false;
    std::error_code error;
    std::filesystem::create_directory(root, error);
    // The error from create_directory is ignored because an existing root is fine; only a real
    // directory standing there afterwards counts as success, so a link in its place fails.
    return IsRealDirectory(root);
}

void TempFolder::RemoveStaleFolders() const
{
    if (!IsRealDirectory(root_))
        return;
    std::error_code error;
    std::filesystem::directory_iterator it(root_, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        // Files and links are skipped, so a link placed in the root never leads a deletion outside
        // it.
        if (!IsRealDirectory(entry))
            continue;
        int32_t id = 0;
        // For example, "1234" whose process has exited is deleted, and so is "abc", because
        // ParseInt fails on it.
        if (!ParseInt(entry.filename().string(), id) || !OwnerIsAlive(id))
            DeleteDirectoryTree(entry.string());
    }
}

bool TempFolder::CreateInstanceFolder(int64_t id)
{
    if (!PrepareRoot())
        return false;
    RemoveStaleFolders();
    instanceFolder_ = FolderOf(id);
    // A folder left under the same id by an earlier process with that id is deleted first, so the
    // copy starts with an empty folder.
    if (DirectoryExists(instanceFolder_))
        DeleteDirectoryTree(instanceFolder_);
    return CreateDirectoryPath(instanceFolder_);
}

bool TempFolder::DeleteInstanceFolder(int64_t id)
{
    RemoveStaleFolders();
    const std::string folder = FolderOf(id);
    // The real-directory test comes first, so a link bearing the folder's name is not deleted.
    return IsRealDirectory(folder) && DeleteDirectoryTree(folder);
}

bool TempFolder::GetFreeFileName(std::string_view extension, std::string& path) const
{
    // For extension "dat" this tries 0.dat, 1.dat and so on up to 1999.dat, and stops at the first
    // name that is free.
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
