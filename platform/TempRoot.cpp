#include "platform/TempRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

std::string SystemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

std::string TempRoot::DefaultPath()
{
    const char* tmpDir = std::getenv("TMPDIR");
    std::string base = (tmpDir && tmpDir[0] == '/') ? tmpDir : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/kesp-" + std::to_string(geteuid());
}

bool TempRoot::Prepare(const std::string& path, std::string* error)
{
    bool created = false;
    if (mkdir(path.c_str(), 0700) == 0)
        created = true;
    else if (errno != EEXIST)
        return Fail(error, SystemError("cannot create temporary folder", path));

    // O_NOFOLLOW refuses a symbolic link in place of the folder; the checks below are made on
    // what was opened, so nothing can be swapped in between.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, SystemError("temporary folder is not a real directory:", path));
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    // mkdir's mode is narrowed by the umask: give a folder we just made exactly 0700.
    if (ok && created && info.st_uid == geteuid() && (info.st_mode & 07777) != 0700)
        ok = fchmod(fd, 0700) == 0 && fstat(fd, &info) == 0;
    close(fd);
    if (!ok)
        return Fail(error, SystemError("cannot check temporary folder", path));
    if (!S_ISDIR(info.st_mode))
        return Fail(error, "temporary folder is not a directory: " + path);
    if (info.st_uid != geteuid())
        return Fail(error, "temporary folder " + path + " belongs to another user");
    if ((info.st_mode & 07777) != 0700)
        return Fail(error, "temporary folder " + path + " is open to other users (mode is not 0700)");
    return true;
}

std::optional<std::string> TempRoot::User(std::string* error)
{
    std::string path = DefaultPath();
    if (!Prepare(path, error))
        return std::nullopt;
    return path;
}
