#include "platform/SafeFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

// The folder of a path ("." when it names none).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a new file beside the target that no one else has opened (never through a planted link).
int CreateFileBeside(const std::string& target, std::string& created)
{
    static std::atomic<uint32_t> counter{0};
    const std::string folder = FolderOf(target);
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = folder + "/." + name + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int file = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file >= 0)
            return file;
        if (errno != EEXIST)
            break;
    }
    created.clear();
    return -1;
}

// The file a save really replaces: a symbolic link's target (the link stays a link), else the path.
std::string ResolveTarget(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;  // a dangling link: the save makes a file in its place
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Whether the user may write the existing file, as its permission bits say for the user's class
// (owner, group or others); root is held to the owner's bits too, as an editor would.
bool MayWrite(const struct stat& existing)
{
    const uid_t user = ::geteuid();
    if (user == existing.st_uid)
        return (existing.st_mode & S_IWUSR) != 0;
    if (::getegid() == existing.st_gid)
        return (existing.st_mode & S_IWGRP) != 0;
    return (existing.st_mode & S_IWOTH) != 0 || user == 0;
}

// Removes the new files that saves into this folder left behind when their process died: names
// ".<name>.saving-<pid>-<n>" of our own, regular files only, whose process no longer runs.
void SweepStaleFiles(const std::string& folder)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        const size_t mark = name.rfind(".saving-");
        if (name.empty() || name[0] != '.' || mark == std::string::npos)
            continue;
        const char* digits = name.c_str() + mark + 8;
        char* end = nullptr;
        const long pid = std::strtol(digits, &end, 10);
        if (end == digits || *end != '-' || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;  // alive, or not ours to judge
        const std::string path = folder + "/" + name;
        struct stat file {};
        if (::lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
    ::closedir(directory);
}

// Writes every byte; false with errno saying why (ENOSPC for a write that wrote nothing).
bool WriteAll(int file, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(file, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes the rename durable: the folder's entry is written as well (best effort).
void SyncFolder(const std::string& path)
{
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

}  // namespace

// Every failure leaves errno saying why, for the caller's message (a full disk, a read-only file, a
// missing folder, a folder in the file's place): Open, Write and Commit set it before returning false.

SafeFileWriter::~SafeFileWriter()
{
    Abandon();
}

bool SafeFileWriter::Open(const std::string& path)
{
    Abandon();
    const std::string target = ResolveTarget(path);
    // Only a regular file is replaced: a folder, a device or a pipe in its place is never renamed over.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (exists && !MayWrite(existing)) {
        errno = EACCES;
        return false;
    }
    SweepStaleFiles(FolderOf(target));
    file_ = CreateFileBeside(target, newPath_);
    if (file_ < 0)
        return false;
    // A file saved over keeps its permissions.
    if (exists)
        ::fchmod(file_, existing.st_mode & 07777);
    targetPath_ = target;
    failed_ = false;
    return true;
}

bool SafeFileWriter::Write(const void* data, size_t size)
{
    if (file_ < 0)
        return false;
    if (!failed_ && !WriteAll(file_, static_cast<const uint8_t*>(data), size))
        failed_ = true;
    return !failed_;
}

bool SafeFileWriter::TruncateTo(uint64_t size)
{
    if (file_ < 0)
        return false;
    if (::ftruncate(file_, off_t(size)) != 0 || ::lseek(file_, off_t(size), SEEK_SET) != off_t(size))
        return false;
    failed_ = false;
    return true;
}

bool SafeFileWriter::Commit()
{
    if (file_ < 0)
        return false;
    bool ok = !failed_ && ::fsync(file_) == 0;
    ok = ::close(file_) == 0 && ok;
    file_ = -1;
    if (ok)
        ok = ::rename(newPath_.c_str(), targetPath_.c_str()) == 0;
    if (!ok) {
        const int error = failed_ || errno == 0 ? EIO : errno;
        Abandon();
        errno = error;
        return false;
    }
    newPath_.clear();
    SyncFolder(targetPath_);
    targetPath_.clear();
    return true;
}

std::string SafeFileWriter::CommitUnderFreeName(const std::function<std::string(int)>& nameFor, int attempts)
{
    if (file_ < 0)
        return {};
    bool ok = !failed_ && ::fsync(file_) == 0;
    ok = ::close(file_) == 0 && ok;
    file_ = -1;
    std::string given;
    for (int attempt = 1; ok && given.empty() && attempt <= attempts; ++attempt) {
        const std::string candidate = FolderOf(targetPath_) + "/" + nameFor(attempt);
        // A hard link is made only where no file is: an existing one is never replaced. A file system
        // without hard links gets the name by a rename once no file is seen under it.
        if (::link(newPath_.c_str(), candidate.c_str()) == 0)
            given = candidate;
        else if (errno == EPERM || errno == ENOTSUP) {
            struct stat existing {};
            if (::lstat(candidate.c_str(), &existing) == 0)
                continue;
            if (::rename(newPath_.c_str(), candidate.c_str()) != 0)
                ok = false;
            else {
                given = candidate;
                newPath_.clear();
            }
        } else if (errno != EEXIST)
            ok = false;
    }
    Abandon();  // removes the new file's own name; the given one stays
    if (!given.empty())
        SyncFolder(given);
    return given;
}

void SafeFileWriter::Abandon()
{
    if (file_ >= 0) {
        ::close(file_);
        file_ = -1;
    }
    if (!newPath_.empty()) {
        ::unlink(newPath_.c_str());
        newPath_.clear();
    }
    targetPath_.clear();
    failed_ = false;
}

bool SafeFileWriter::WriteFile(const std::string& target, std::string_view bytes)
{
    SafeFileWriter writer;
    return writer.Open(target) && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}
